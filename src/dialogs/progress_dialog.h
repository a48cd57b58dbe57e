// The progress dialog: the 800 questions at a glance, starting over, and the
// last exam's mistakes sent back into training.
#pragma once

#include "bank/question_bank.h"
#include "platform/win.h"
#include "res/dialog_ids.h"

// Registers the grid's window class and runs the dialog (template ProgressDialogId).
void ShowProgress();

INT_PTR ProgressDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
LRESULT ProgressGridProc(HWND grid, UINT message, WPARAM w, LPARAM l);

// The colours of the grid: a done question, one drawn for the running exam, an
// open one, the lines between questions and those between groups of five tickets.
constexpr COLORREF GridDoneFill = 0x0000FF00;
constexpr COLORREF GridExamFill = 0x0000FFFF;
constexpr COLORREF GridOpenFill = 0x00FFFFFF;
constexpr COLORREF GridCellLine = 0x00C0C0C0;
constexpr COLORREF GridGroupLine = 0x00000000;

// Where the grid of a control of width x height pixels puts its cells: cell
// (ticket t, question q) fills [Left(q), Left(q) + Width) x [Top(t), Top(t) + Height).
struct GridLayout {
  int line;   // width of every line, pixels
  int pitchX;  // from one column to the next
  int pitchY;  // from one row (ticket) to the next

  static GridLayout ForSize(int width, int height);
  int Left(int question) const { return (question - 1) * pitchX + line; }
  int Top(int ticket) const { return (ticket - 1) * pitchY + line; }
  int CellWidth() const { return pitchX - line; }
  int CellHeight() const { return pitchY - line; }
  int Right() const { return QuestionsPerTicket * pitchX + line; }
  int Bottom() const { return TicketCount * pitchY + line; }
};
