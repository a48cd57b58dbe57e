// The comment dialog, which shows a question's comment or the exam report, and
// the About dialog. Both are full-screen, read-only and end with OK.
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
