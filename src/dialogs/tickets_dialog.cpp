// The tickets dialog: a list of the forty tickets and how today's exam last went
// on each; a tap on one, or Enter on the marked one, chooses it.
#include "dialogs/tickets_dialog.h"

#include "platform/device_seam.h"
#include "bank/question_bank.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/relayout.h"
#include "study/exam_rules.h"

namespace {

int Chosen = 0;

void FillList(HWND dialog) {
  const TicketResultsRecord results = LastTicketResults(ReadExamHistory());
  for (int t = 1; t <= TicketCount; ++t)
    SendDlgItemMessageW(dialog, IDC_TICKET_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(TicketLine(t, results).c_str()));
}

// The marked ticket is chosen when all its questions are there; otherwise the
// dialog says so and stays.
bool ChooseMarked(HWND dialog) {
  const LRESULT marked = SendDlgItemMessageW(dialog, IDC_TICKET_LIST, LB_GETCURSEL, 0, 0);
  if (marked == LB_ERR) return false;
  const int ticket = static_cast<int>(marked) + 1;
  if (!TicketWhole(ticket)) {
    WCHAR text[80];
    FormatWide(text, 80, "В билете %d нет всех 20 вопросов.", ticket);
    MessageBoxW(dialog, text, u"Ошибка", MB_ICONINFORMATION);
    return true;
  }
  Chosen = ticket;
  EndDialog(dialog, IDOK);
  return true;
}

}  // namespace

std::u16string TicketLine(int ticket, const TicketResultsRecord& results) {
  WCHAR line[64];
  const ExamResult& r = results.last[ticket];
  if (r.asked == 0)
    FormatWide(line, 64, "Билет %d   —", ticket);
  else
    FormatWide(line, 64, r.passed ? "Билет %d   сдан %d/%d" : "Билет %d   не сдан %d/%d", ticket,
               r.right, r.asked);
  return line;
}

int ChooseTicket() {
  Chosen = 0;
  // The list shows the files as they are now, and so does the menu after it.
  LookForWholeTickets();
  RunDialog(TicketsDialogId, TicketsDialogProc);
  return Chosen;
}

INT_PTR TicketsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialogShell(dialog, FullScreenDialogFlags);
      FillList(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
          // Enter on a marked ticket chooses it; the caption's OK with none closes.
          if (!ChooseMarked(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_TICKET_LIST:
          if (HIWORD(w) == LBN_SELCHANGE) ChooseMarked(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      RelayoutDialog(AppInstance, dialog, TicketsDialogId);
      return FALSE;
    default:
      return FALSE;
  }
}
