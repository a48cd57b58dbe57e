// The marker of the direction pad: a frame around the marked answer box, drawn
// straight onto the window; and the digit keys, which answer like a tap.
#include "view/answer_cursor.h"

#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "view/painter.h"
#include "view/screen_reading.h"

namespace {

// The question screen is on the window (not the title screen).
bool QuestionShown() {
  return (StudyState.Mode == Training || StudyState.Mode == Exam) && StudyState.DataReady != 0;
}

bool SlotHasText(int slot) {
  const int t = StudyState.CurrentTicket;
  const int q = StudyState.CurrentQuestion;
  if (t > TicketCount || q > QuestionsPerTicket) return false;
  return QuestionBank[t][q].answers[slot][0] != '\0';
}

// While the marker's own erasing draws its box again, the frame stays away.
bool erasing = false;

void TapBox(int box) {
  const RECT& r = AnswerBoxes[box];
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  SendMessageW(MainWindow, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

}  // namespace

// The frame of a marked box (CursorFrameRect): it covers the box's outline and
// the fill's outer rows and columns.
void DrawAnswerCursor() {
  const std::uint8_t selected = TheAnswerCursor.selected;
  const COLORREF color = TheAnswerCursor.color;
  if (selected < 1 || selected > AnswerSlots || !MainWindow || !QuestionShown()) return;
  const int w = CursorFrameWidth * ScaleFactor();
  const RECT outer = CursorFrameRect(AnswerBoxes[selected]);
  HDC dc = GetDC(MainWindow);
  const RECT sides[] = {
      {outer.left, outer.top, outer.right, outer.top + w},
      {outer.left, outer.bottom - w, outer.right, outer.bottom},
      {outer.left, outer.top, outer.left + w, outer.bottom},
      {outer.right - w, outer.top, outer.right, outer.bottom},
  };
  for (const RECT& side : sides)
    DrawFramedRect(dc, side.left, side.top, side.right, side.bottom, color, color);
  ReleaseDC(MainWindow, dc);
}

void AnswerBoxRedrawn(int box) {
  if (erasing) return;
  if (box == TheAnswerCursor.selected) DrawAnswerCursor();
  AnswerBoxShown(box, ShownFill(box));
}

// The free rows go back to the background and the box is drawn again in the
// fill it was last drawn with (a tapped answer keeps its colour).
void EraseAnswerCursor() {
  const std::uint8_t selected = TheAnswerCursor.selected;
  if (selected < 1 || selected > AnswerSlots || !MainWindow || !QuestionShown()) return;
  const RECT& r = AnswerBoxes[selected];
  if (r.bottom <= r.top) return;
  HDC dc = GetDC(MainWindow);
  const RECT outer = CursorFrameRect(r);
  const RECT rows[] = {
      {outer.left, outer.top, outer.right, outer.top + 1},
      {outer.left, outer.bottom - 1, outer.right, outer.bottom},
  };
  for (const RECT& row : rows)
    DrawFramedRect(dc, row.left, row.top, row.right, row.bottom, BackgroundColor,
                   BackgroundColor);
  ReleaseDC(MainWindow, dc);
  erasing = true;
  if (WindowDC) DrawAnswerBox(WindowDC, selected, ShownFill(selected));
  erasing = false;
}

// Each key press tries every slot once; with no answer text anywhere (the
// title screen) nothing is marked and nothing drawn.
void SelectPreviousAnswer() {
  std::uint8_t& selected = TheAnswerCursor.selected;
  EraseAnswerCursor();
  for (int tries = 0; tries < AnswerSlots; ++tries) {
    selected = (selected == 0 || selected == 1) ? AnswerSlots : selected - 1;
    if (SlotHasText(selected)) {
      DrawAnswerCursor();
      MarkerMoved();
      return;
    }
  }
  selected = 0;
  MarkerMoved();
}

void SelectNextAnswer() {
  std::uint8_t& selected = TheAnswerCursor.selected;
  EraseAnswerCursor();
  for (int tries = 0; tries < AnswerSlots; ++tries) {
    selected = selected >= AnswerSlots ? 1 : selected + 1;
    if (SlotHasText(selected)) {
      DrawAnswerCursor();
      MarkerMoved();
      return;
    }
  }
  selected = 0;
  MarkerMoved();
}

// Answers like a tap at the centre of the marked box; with nothing marked, at
// the centre of the question box.
void ChooseSelectedAnswer() {
  const std::uint8_t selected = TheAnswerCursor.selected;
  TapBox(selected <= AnswerSlots ? selected : 0);
}

// A digit key: the answer in that box, as a tap on it; nothing where the shown
// question has no such answer. The mark stays where it is.
void ChooseAnswerSlot(int slot) {
  if (slot < 1 || slot > AnswerSlots || !QuestionShown() || !SlotHasText(slot)) return;
  TapBox(slot);
}
