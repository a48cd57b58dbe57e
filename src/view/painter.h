// Off-screen painting of the title and question screens, and the answer boxes.
#pragma once

#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "study/screen_geometry.h"

constexpr COLORREF QuestionFill = 0x0000FFFF;
constexpr COLORREF AnswerFill = 0x00FFFF00;
constexpr COLORREF RightColor = 0x0000FF00;
constexpr COLORREF WrongColor = 0x000D0DFF;
constexpr COLORREF BackgroundColor = 0x00FFFFFF;
constexpr COLORREF OutlineColor = 0x00000000;

// Box 0 the question, 1..5 the answers, as laid out by the last drawing.
constexpr int AnswerBoxCount = ScreenBoxCount;
extern RECT AnswerBoxes[AnswerBoxCount];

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
// The fill box was last drawn with (on the screen or its off-screen surface).
COLORREF ShownFill(int box);
