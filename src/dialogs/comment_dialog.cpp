// The comment dialog, which shows a question's comment or the handheld's exam
// report, and the About dialog: both full-screen, read-only, ending with OK. And
// the report of today's exam, one line of a list a line of the report: a tap on
// a wrong answer's line, or the button under the list, opens that question in
// training.
#include "dialogs/comment_dialog.h"

#include "bank/question_bank.h"
#include "bank/sign_list.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/relayout.h"
#include "dialogs/signs_dialog.h"
#include "platform/device_seam.h"

WCHAR CommentText[CommentTextSize];

namespace {

// The signs and markings the comment shown names, that the folder has.
std::vector<std::size_t> NamedSigns;

// The credits note of the About dialog. Its edit box does not wrap lines, so
// the lines are kept short.
constexpr const WCHAR* AboutCreditsNote =
    u"Программу написал\r\n"
    u"проект Marvik.\r\n"
    u"Это его первая\r\n"
    u"программа для\r\n"
    u"карманного компьютера.\r\n"
    u"Вопросы и предложения\r\n"
    u"присылайте через\r\n"
    u"трекер задач проекта.";

// The two dialogs differ only in their template and in the text of their edit.
INT_PTR MessageDialogProc(HWND dialog, UINT message, WPARAM w, UINT templateId, const WCHAR* text) {
  switch (message) {
    case WM_INITDIALOG: {
      InitDialogShell(dialog, FullScreenDialogFlags);
      SetDlgItemTextW(dialog, IDC_MESSAGE_TEXT, text);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      RelayoutDialog(AppInstance, dialog, templateId);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowComment(const char* text) {
  Sleep(300);
  Cp1251ToWide(text ? text : "", CommentText, CommentTextSize);
  // Only a folder with signs is read for them: without, the dialog is as it was.
  NamedSigns.clear();
  if (text && SignsAvailable()) NamedSigns = SignsNamedIn(text, ContentSigns());
  HRSRC resource = FindResourceW(
      AppInstance, NamedSigns.empty() ? CommentDialogId : CommentWithSignsDialogId, RT_DIALOG);
  HGLOBAL dialogTemplate = resource ? LoadResource(AppInstance, resource) : nullptr;
  if (dialogTemplate) {
    DialogBoxIndirectParamW(AppInstance, dialogTemplate, MainWindow, CommentDialogProc, 0);
  }
}

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  return MessageDialogProc(dialog, message, w, AboutDialogId, AboutCreditsNote);
}

INT_PTR CommentDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  if (message == WM_COMMAND && LOWORD(w) == IDC_COMMENT_SIGNS) {
    ShowSigns(&NamedSigns);
    return TRUE;
  }
  return MessageDialogProc(dialog, message, w,
                           NamedSigns.empty() ? CommentDialogId : CommentWithSignsDialogId,
                           CommentText);
}

namespace {

struct ShownResult {
  const char* const* lines;
  const std::int32_t* entries;
  int count;
  int opened;  // the entry chosen, 0 while none
};
ShownResult Shown{};

constexpr int LineSize = 200;

int MarkedLine(HWND dialog) {
  const LRESULT marked = SendDlgItemMessageW(dialog, IDC_RESULT_LIST, LB_GETCURSEL, 0, 0);
  return marked == LB_ERR || marked < 0 || marked >= Shown.count ? -1 : static_cast<int>(marked);
}

// The entry of the marked line; for the button, the first wrong answer when
// the mark is on no wrong answer's line.
int EntryToOpen(HWND dialog, bool firstWhenNone) {
  const int line = MarkedLine(dialog);
  if (line >= 0 && Shown.entries[line] != 0) return Shown.entries[line];
  if (!firstWhenNone) return 0;
  for (int i = 0; i < Shown.count; ++i)
    if (Shown.entries[i] != 0) return Shown.entries[i];
  return 0;
}

void Open(HWND dialog, int entry) {
  if (entry == 0) return;
  Shown.opened = entry;
  EndDialog(dialog, IDOK);
}

INT_PTR ExamResultDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      InitDialogShell(dialog, FullScreenDialogFlags);
      WCHAR wide[LineSize];
      for (int i = 0; i < Shown.count; ++i) {
        Cp1251ToWide(Shown.lines[i], wide, LineSize);
        SendDlgItemMessageW(dialog, IDC_RESULT_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(wide));
      }
      bool anyWrong = false;
      for (int i = 0; i < Shown.count; ++i) anyWrong = anyWrong || Shown.entries[i] != 0;
      EnableWindow(GetDlgItem(dialog, IDC_OPEN_IN_TRAINING), anyWrong ? TRUE : FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
          // Enter on a wrong answer's line opens it; the caption's OK closes.
          if (const int entry = EntryToOpen(dialog, false)) {
            Open(dialog, entry);
          } else {
            EndDialog(dialog, IDOK);
          }
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_RESULT_LIST:
          if (HIWORD(w) == LBN_SELCHANGE) Open(dialog, EntryToOpen(dialog, false));
          return TRUE;
        case IDC_OPEN_IN_TRAINING:
          Open(dialog, EntryToOpen(dialog, true));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      RelayoutDialog(AppInstance, dialog, ExamResultDialogId);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int ShowExamResult(const char* const* lines, const std::int32_t* entries, int count) {
  // As the comment dialog that shows the handheld's report.
  Sleep(300);
  Shown = ShownResult{lines, entries, count, 0};
  RunDialog(ExamResultDialogId, ExamResultDialogProc);
  const int opened = Shown.opened;
  Shown = ShownResult{};
  return opened;
}
