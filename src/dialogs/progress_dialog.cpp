// The progress dialog. Its numbers come from the one done table that training and
// the exam use; the grid is a control of its own window class drawn with GDI.
#include "dialogs/progress_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dialogs/dialog_shell.h"
#include "dialogs/history_chart.h"
#include "dialogs/relayout.h"
#include "platform/device_seam.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/exam_mistakes.h"
#include "study/exam_rules.h"
#include "study/mistake_practice.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "view/answer_cursor.h"

namespace {

constexpr int GroupRows = 5;  // a line between every five tickets

// The cell the direction keys have marked; ticket 0 while none is.
struct GridMark {
  int ticket;
  int question;
};
GridMark Mark = {};

bool IsDone(int ticket, int question) { return DoneTable[DoneIndex(ticket, question)] != 0; }

// During an exam its twenty drawn questions are marked done (so that later
// exams draw others) without being learned: the grid shows them apart. Today's
// exam marks nothing.
bool DrawnForExam(int ticket, int question) {
  if (StudyState.Mode != Exam || !StudyState.SheetBuilt || RulesExam.running) return false;
  for (int i = 1; i <= ExamLength; ++i)
    if (ExamSheet[i].ticket == ticket && ExamSheet[i].question == question) return true;
  return false;
}

bool IsLearned(int ticket, int question) {
  return IsDone(ticket, question) && !DrawnForExam(ticket, question);
}

int CountLearned() {
  int learned = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) learned += IsLearned(t, q);
  return learned;
}

// Fills [left, right) x [top, bottom): without a pen Rectangle leaves out its
// last column and row.
void Fill(HDC dc, HBRUSH brush, int left, int top, int right, int bottom) {
  SelectObject(dc, brush);
  Rectangle(dc, left, top, right + 1, bottom + 1);
}

void DrawGrid(HDC dc, const RECT& client) {
  const GridLayout grid = GridLayout::ForSize(client.right, client.bottom);
  HBRUSH open = CreateSolidBrush(GridOpenFill);
  HBRUSH done = CreateSolidBrush(GridDoneFill);
  HBRUSH drawn = CreateSolidBrush(GridExamFill);
  HBRUSH cellLine = CreateSolidBrush(GridCellLine);
  HBRUSH groupLine = CreateSolidBrush(GridGroupLine);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, open);

  Fill(dc, open, 0, 0, client.right, client.bottom);
  Fill(dc, cellLine, 0, 0, grid.Right(), grid.Bottom());
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      Fill(dc, DrawnForExam(t, q) ? drawn : IsDone(t, q) ? done : open, grid.Left(q), grid.Top(t),
           grid.Left(q) + grid.CellWidth(), grid.Top(t) + grid.CellHeight());
  for (int row = 0; row <= TicketCount; row += GroupRows) {
    const int y = row * grid.pitchY;
    Fill(dc, groupLine, 0, y, grid.Right(), y + grid.line);
  }
  Fill(dc, groupLine, 0, 0, grid.line, grid.Bottom());
  Fill(dc, groupLine, grid.Right() - grid.line, 0, grid.Right(), grid.Bottom());

  HBRUSH marker = CreateSolidBrush(TheAnswerCursor.color);
  if (Mark.ticket != 0) {
    // A frame in the answer cursor's colour, over the lines around the cell.
    const int l = grid.Left(Mark.question) - grid.line, t = grid.Top(Mark.ticket) - grid.line;
    const int r = l + grid.pitchX + grid.line, b = t + grid.pitchY + grid.line;
    const int w = 2 * grid.line;
    Fill(dc, marker, l, t, r, t + w);
    Fill(dc, marker, l, b - w, r, b);
    Fill(dc, marker, l, t, l + w, b);
    Fill(dc, marker, r - w, t, r, b);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  for (HBRUSH brush : {open, done, drawn, cellLine, groupLine, marker}) DeleteObject(brush);
}

// The cell under a point of the grid, false outside the cells' area.
bool CellAt(HWND grid, int x, int y, GridMark* cell) {
  RECT client{};
  GetClientRect(grid, &client);
  const GridLayout layout = GridLayout::ForSize(client.right, client.bottom);
  if (x < 0 || y < 0 || x >= layout.Right() || y >= layout.Bottom()) return false;
  cell->question = std::clamp(x / layout.pitchX + 1, 1, QuestionsPerTicket);
  cell->ticket = std::clamp(y / layout.pitchY + 1, 1, TicketCount);
  return true;
}

// An open question chosen on the grid is shown in training, as the go-to dialog
// shows one; in an exam, whose sheet is drawn already, and on a done question
// nothing happens.
void ChooseCell(HWND grid, const GridMark& cell) {
  if (StudyState.Mode == Exam || IsDone(cell.ticket, cell.question)) return;
  HWND dialog = GetParent(grid);
  if (TrainAtQuestion(cell.ticket, cell.question)) EndDialog(dialog, IDOK);
}

struct MarkStep {
  UINT key;
  int tickets;  // rows down
  int questions;  // columns right
};
constexpr MarkStep MarkSteps[] = {
    {VK_LEFT, 0, -1}, {VK_RIGHT, 0, 1}, {VK_UP, -1, 0}, {VK_DOWN, 1, 0}};

// The first direction key marks where the user is (the training question, else
// 1-1); the next ones move the mark, stopping at the edges.
void MoveMark(UINT key) {
  if (Mark.ticket == 0) {
    const bool inTraining = StudyState.Mode == Training && StudyState.CurrentTicket != 0;
    Mark = inTraining ? GridMark{StudyState.CurrentTicket, StudyState.CurrentQuestion}
                      : GridMark{1, 1};
    return;
  }
  for (const MarkStep& step : MarkSteps) {
    if (step.key != key) continue;
    Mark.ticket = std::clamp(Mark.ticket + step.tickets, 1, TicketCount);
    Mark.question = std::clamp(Mark.question + step.questions, 1, QuestionsPerTicket);
  }
}

// "Ошибки экзамена: 3-7, 12-1" or "Ошибок экзамена нет".
std::u16string MistakesLine() {
  if (ExamMistakes.count == 0) return u"Ошибок экзамена нет";
  std::u16string line = u"Ошибки экзамена: ";
  for (int i = 0; i < ExamMistakes.count; ++i) {
    WCHAR entry[16];
    FormatWide(entry, 16, i == 0 ? "%d-%d" : ", %d-%d", ExamMistakes.entries[i].ticket,
               ExamMistakes.entries[i].question);
    line += entry;
  }
  return line;
}

// "Сдача экзамена: 74 %, без ответа: 452", then "слабее всего: вопросы 11-15":
// today's exam as the answers so far predict it now.
std::u16string PassLine() {
  const RecallTable recall = RecallTableAt(AnswerMomentNow());
  const double chance = PassChance(recall);
  // Never 100 % short of certainty.
  long percent = std::lround(chance * 100);
  if (chance < 1 && percent == 100) percent = 99;
  const int block = WeakestBlock(recall);
  WCHAR line[128];
  FormatWide(line, 128, "Сдача экзамена: %d %%, без ответа: %d\nслабее всего: вопросы %d-%d",
             static_cast<int>(percent), CountNeverAnswered(), block * ExamBlockSize + 1,
             (block + 1) * ExamBlockSize);
  return line;
}

// The figures under the grid and which buttons may act. Both buttons change the
// done table, which an exam's draw relies on, so they wait until it ends.
void ShowFigures(HWND dialog) {
  const bool inExam = StudyState.Mode == Exam;
  const bool drawnShown = inExam && !RulesExam.running;  // today's exam marks nothing
  WCHAR learned[64];
  FormatWide(learned, 64,
             drawnShown ? "Выучено %d из %d, жёлтые - в экзамене" : "Выучено %d из %d",
             CountLearned(), QuestionCount);
  SetDlgItemTextW(dialog, IDC_PROGRESS_LEARNED, learned);
  SetDlgItemTextW(dialog, IDC_PROGRESS_MISTAKES, MistakesLine().c_str());
  SetDlgItemTextW(dialog, IDC_PROGRESS_PASS, PassLine().c_str());
  EnableWindow(GetDlgItem(dialog, IDC_START_OVER), !inExam);
  EnableWindow(GetDlgItem(dialog, IDC_REPEAT_MISTAKES), !inExam && ExamMistakes.count > 0);
  InvalidateRect(GetDlgItem(dialog, IDC_PROGRESS_GRID), nullptr, FALSE);
}

void StartOver(HWND dialog) {
  const int answer = MessageBoxW(dialog, u"Снять все отметки? Отменить это нельзя.",
                                 u"Подтверждение", MB_OKCANCEL | MB_ICONQUESTION);
  if (answer != IDOK || StudyState.Mode == Exam) return;
  OpenAllQuestions();
  ShowFigures(dialog);
}

}  // namespace

GridLayout GridLayout::ForSize(int width, int height) {
  GridLayout grid{1, 1, 1};
  // Lines a fifth of a row high: one pixel on the small screen, two on the doubled one.
  const int rowGuess = std::max(2, (height - 1) / TicketCount);
  grid.line = std::max(1, rowGuess / 5);
  grid.pitchX = std::max(grid.line + 1, (width - grid.line) / QuestionsPerTicket);
  grid.pitchY = std::max(grid.line + 1, (height - grid.line) / TicketCount);
  return grid;
}

void ShowProgress() {
  RegisterDialogControlClass(ProgressGridClass, ProgressGridProc);
  RegisterHistoryChart();
  Mark = {};
  RunDialog(ProgressDialogId, ProgressDialogProc);
}

INT_PTR ProgressDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      InitDialogShell(dialog, FullScreenDialogFlags);
      LoadExamMistakes();
      LoadChartHistory();
      ShowFigures(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDC_START_OVER:
          StartOver(dialog);
          return TRUE;
        case IDC_REPEAT_MISTAKES: {
          if (StudyState.Mode == Exam) return TRUE;
          // Back into training as before, and practised at once; the paint
          // after the dialog closes shows the first of them.
          const ExamMistakesRecord listed = ExamMistakes;
          RepeatExamMistakes();
          ShowFigures(dialog);
          if (StartExamMistakesPractice(listed)) EndDialog(dialog, IDOK);
          return TRUE;
        }
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      // Relayout sets the statics' template texts again: the figures follow.
      RelayoutDialog(AppInstance, dialog, ProgressDialogId);
      ShowFigures(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

LRESULT ProgressGridProc(HWND grid, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      PaintDialogControl(grid, DrawGrid);
      return 0;
    case WM_LBUTTONUP: {
      GridMark cell{};
      if (CellAt(grid, LOWORD(static_cast<std::uintptr_t>(l)),
                 HIWORD(static_cast<std::uintptr_t>(l)), &cell))
        ChooseCell(grid, cell);
      return 0;
    }
    case WM_GETDLGCODE:
      // Enter chooses the marked cell; with none marked it is the dialog's.
      return DLGC_WANTARROWS | (w == VK_RETURN && Mark.ticket != 0 ? DLGC_WANTALLKEYS : 0);
    case WM_KEYUP:
      if (w == VK_RETURN) {
        if (Mark.ticket != 0) ChooseCell(grid, GridMark{Mark.ticket, Mark.question});
      } else {
        MoveMark(static_cast<UINT>(w));
        InvalidateRect(grid, nullptr, FALSE);
      }
      return 0;
    default:
      return DefWindowProcW(grid, message, w, l);
  }
}
