// The marker of the direction pad: two lines in the free rows just above and
// just below the marked answer box, drawn straight onto the window.
#include "view/answer_cursor.h"

#include "app/shell.h"
#include "bank/question_bank.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "view/painter.h"

namespace {

bool SlotHasText(int slot) {
  const int t = StudyState.CurrentTicket;
  const int q = StudyState.CurrentQuestion;
  if (t > TicketCount || q > QuestionsPerTicket) return false;
  return QuestionBank[t][q].answers[slot][0] != '\0';
}

}  // namespace

void AnswerCursor::DrawLines(COLORREF lineColor) {
  if (selected < 1 || selected > AnswerSlots || !MainWindow) return;
  HDC dc = GetDC(MainWindow);
  HPEN pen = CreatePen(PS_SOLID, 1, lineColor);
  HGDIOBJ previousPen = SelectObject(dc, pen);
  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const RECT& r = AnswerBoxes[selected];
  // The free rows above and below the outline, across the outline's columns.
  MoveToEx(dc, r.left - BoxInset, r.top - BoxGap, nullptr);
  LineTo(dc, r.right + BoxInset, r.top - BoxGap);
  MoveToEx(dc, r.left - BoxInset, r.bottom, nullptr);
  LineTo(dc, r.right + BoxInset, r.bottom);
  SelectObject(dc, previousPen);
  SelectObject(dc, previousBrush);
  DeleteObject(pen);
  ReleaseDC(MainWindow, dc);
}

void AnswerCursor::Draw() { DrawLines(color); }

void AnswerCursor::Erase() { DrawLines(BackgroundColor); }

// Each key press tries every slot once; with no answer text anywhere (the
// title screen) nothing is marked and nothing drawn.
void AnswerCursor::SelectPrevious() {
  Erase();
  for (int tries = 0; tries < AnswerSlots; ++tries) {
    selected = (selected == 0 || selected == 1) ? AnswerSlots : selected - 1;
    if (SlotHasText(selected)) {
      Draw();
      return;
    }
  }
  selected = 0;
}

void AnswerCursor::SelectNext() {
  Erase();
  for (int tries = 0; tries < AnswerSlots; ++tries) {
    selected = selected >= AnswerSlots ? 1 : selected + 1;
    if (SlotHasText(selected)) {
      Draw();
      return;
    }
  }
  selected = 0;
}

// Answers like a tap at the centre of the marked box; with nothing marked, at
// the centre of the question box.
void AnswerCursor::ChooseSelected() {
  const RECT& r = AnswerBoxes[selected <= AnswerSlots ? selected : 0];
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  SendMessageW(MainWindow, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}
