// Commands of the menu bar, its pop-ups and the accelerators; hardware keys on
// release; the stylus release.
#include "app/commands.h"

#include <cstdint>

#include "app/main_window.h"
#include "app/shell.h"
#include "dialogs/comment_dialog.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/topics_dialog.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "study/topic_training.h"
#include "view/answer_cursor.h"

namespace {

void AskExit(HWND window) {
  const int answer = MessageBoxW(MainWindow, u"Выйти из программы?", u"Подтверждение",
                                 MB_OKCANCEL | MB_ICONQUESTION);
  if (answer == IDOK) SendMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

// The source of a command (menu, accelerator, menu bar button) is not looked
// at: every source of one id acts alike.
bool HandleCommand(HWND window, WPARAM w, LPARAM) {
  switch (LOWORD(w)) {
    case CmdTraining:
      StartTraining();
      return true;
    case CmdExam:
      StartExam();
      return true;
    case CmdFinish:
      // No repaint here: the paint after the pop-up menu closes shows the title.
      FinishStudy();
      return true;
    case CmdPrevious:
    case CmdBack:
      GoPrevious();
      return true;
    case CmdNext:
    case CmdForward:
      GoNext(0);
      return true;
    case CmdGoto:
      // The dialog starts from the question on the screen.
      Settings.nToVopr = StudyState.CurrentQuestion;
      Settings.nToBilet = StudyState.CurrentTicket;
      RunDialog(GotoDialogId, GotoQuestionDialogProc);
      return true;
    case CmdSettings: {
      const std::int32_t screen = Settings.DisplayScale.x;
      RunDialog(SettingsDialogId, SettingsDialogProc);
      // A new screen size applies at once: the window takes it, and the paint
      // that follows the dialog draws the screen anew. Otherwise the window
      // keeps the size the user gave it.
      if (Settings.DisplayScale.x != screen) FitWindowToScreen();
      return true;
    }
    case CmdAbout:
      RunDialog(AboutDialogId, AboutDialogProc);
      return true;
    case CmdProgress:
      ShowProgress();
      return true;
    case CmdTopics:
      // Greyed in the menu without topics and during an exam; no other way in.
      if (TopicsAvailable() && StudyState.Mode != Exam) ShowTopics();
      return true;
    case CmdExit:
      AskExit(window);
      return true;
    default:
      return false;
  }
}

void HandleKeyUp(UINT key) {
  switch (key) {
    case VK_LEFT:
      EraseAnswerCursor();
      GoPrevious();
      break;
    case VK_RIGHT:
      EraseAnswerCursor();
      GoNext(0);
      break;
    case VK_UP:
      SelectPreviousAnswer();
      break;
    case VK_DOWN:
      SelectNextAnswer();
      break;
    case VK_RETURN:
      ChooseSelectedAnswer();
      break;
    case '1': case '2': case '3': case '4': case '5':
      ChooseAnswerSlot(static_cast<int>(key - '0'));
      break;
    case VK_NUMPAD0 + 1: case VK_NUMPAD0 + 2: case VK_NUMPAD0 + 3: case VK_NUMPAD0 + 4:
    case VK_NUMPAD0 + 5:
      ChooseAnswerSlot(static_cast<int>(key - VK_NUMPAD0));
      break;
    default:
      break;  // other keys do nothing
  }
}

void HandleStylusUp(LPARAM l) {
  HandleAnswerTap(LOWORD(static_cast<std::uintptr_t>(l)), HIWORD(static_cast<std::uintptr_t>(l)));
}
