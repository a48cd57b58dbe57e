// Off-screen painting of the title and question screens, and the answer boxes.
#pragma once

#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "study/screen_geometry.h"
#include "study/screen_records.h"

// The screen's own colours; the boxes' fills are the core's (study/screen_records.h).
constexpr COLORREF BackgroundColor = 0x00FFFFFF;
constexpr COLORREF OutlineColor = 0x00000000;

// AnswerBoxes, laid out by the drawing, is a record of the core (study/screen_records.h).

// CP1251 texts of the title screen.
extern const char* const SplashText;
extern const char* const LoadingText;

void PaintScreen(std::uint16_t ticket, std::uint16_t question);
// DrawAnswerBox is part of the device seam (platform/device_seam.h).
void DrawFramedRect(HDC dc, int left, int top, int right, int bottom, COLORREF fill,
                    COLORREF outline);
void DrawCp1251Text(HDC dc, int left, int top, int right, int bottom, const char* text,
                    UINT format);
HFONT MakeTextFont(int size);
// How the last paint fitted the boxes of the question on the screen above the
// bar (measured as the handheld measures them when they fit).
BoxFit ShownBoxFit();
// The fill box was last drawn with (on the screen or its off-screen surface).
COLORREF ShownFill(int box);
