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
  // Answers with box slot (1..5) as a tap at its centre would.
  void ChooseSlot(int slot);
  // The painter drew box again on the window: a marked box gets its frame back.
  void BoxRedrawn(int box);

  std::uint8_t selected;  // marked answer slot 1..5; 0 none
  COLORREF color;

 private:
  void TapBox(int box);
  bool erasing_ = false;
};

// The marker frame's width at scale 1 (twice that at 480 x 640).
constexpr int CursorFrameWidth = 2;

// The one cursor of the process, constructed before the entry function.
extern AnswerCursor TheAnswerCursor;

// Writes the cursor's colour to nColorCursor: its exit hook.
void WriteCursorColor();
