// The records of the screen the core keeps and the window side draws: the
// answer boxes as the last drawing laid them out, the colours the core fills
// them with, and the answer cursor's marked slot and colour. The drawing
// itself: view/painter.h and view/answer_cursor.h.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "study/screen_geometry.h"

constexpr COLORREF QuestionFill = 0x0000FFFF;
constexpr COLORREF AnswerFill = 0x00FFFF00;
constexpr COLORREF RightColor = 0x0000FF00;
constexpr COLORREF WrongColor = 0x000D0DFF;

// Box 0 the question, 1..5 the answers, as laid out by the last drawing.
constexpr int AnswerBoxCount = ScreenBoxCount;
extern RECT AnswerBoxes[AnswerBoxCount];

constexpr COLORREF DefaultCursorColor = 0x00FF0080;

// The marker of the direction pad over the answer boxes: which slot it marks
// and its colour, kept in nColorCursor.
struct AnswerCursor {
  // Reads nColorCursor and registers the exit hook that writes it back.
  AnswerCursor();

  std::uint8_t selected;  // marked answer slot 1..5; 0 none
  COLORREF color;
};

// The one cursor of the process, constructed before the entry function.
extern AnswerCursor TheAnswerCursor;

// Writes the cursor's colour to nColorCursor: its exit hook.
void WriteCursorColor();
