// The marker of the direction pad over the answer boxes.
#pragma once

#include "platform/win.h"

constexpr COLORREF DefaultCursorColor = 0x00FF0080;

class AnswerCursor {
 public:
  // Reads nColorCursor and registers the exit hook that writes it back.
  AnswerCursor();

  void Draw();
  void Erase();
  void SelectPrevious();
  void SelectNext();
  void ChooseSelected();

  std::uint8_t selected;  // marked answer slot 1..5; 0 none
  COLORREF color;

 private:
  void DrawLines(COLORREF lineColor);
};

// The one cursor of the process, constructed before the entry function.
extern AnswerCursor TheAnswerCursor;

// Writes the cursor's colour to nColorCursor: its exit hook.
void WriteCursorColor();
