// The handlers of the command table, its dispatch and the greying of its items;
// hardware keys on release; the stylus release.
#include "app/commands.h"

#include <cstdint>

#include "app/main_window.h"
#include "dialogs/comment_dialog.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/signs_dialog.h"
#include "dialogs/tickets_dialog.h"
#include "dialogs/topics_dialog.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/exam_rules.h"
#include "study/mistake_practice.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "study/topic_training.h"
#include "view/answer_cursor.h"

void TrainingCommand(HWND) { StartTraining(); }
void ExamCommand(HWND) { StartExam(); }
// No repaint here: the paint after the pop-up menu closes shows the title.
void FinishCommand(HWND) { FinishStudy(); }
void PreviousCommand(HWND) { GoPrevious(); }
void NextCommand(HWND) { GoNext(0); }

void GotoCommand(HWND) {
  // The dialog starts from the question on the screen.
  Settings.nToVopr = StudyState.CurrentQuestion;
  Settings.nToBilet = StudyState.CurrentTicket;
  RunDialog(GotoDialogId, GotoQuestionDialogProc);
}

void SettingsCommand(HWND) {
  const std::int32_t screen = Settings.DisplayScale.x;
  RunDialog(SettingsDialogId, SettingsDialogProc);
  // A new screen size applies at once: the window takes it, and the paint
  // that follows the dialog draws the screen anew. Otherwise the window
  // keeps the size the user gave it.
  if (Settings.DisplayScale.x != screen) FitWindowToScreen();
}

void AboutCommand(HWND) { RunDialog(AboutDialogId, AboutDialogProc); }
void ProgressCommand(HWND) { ShowProgress(); }

void TopicsCommand(HWND) {
  // Greyed in the menu without topics and during an exam; no other way in.
  if (TopicsAvailable() && StudyState.Mode != Exam) ShowTopics();
}

void MistakesCommand(HWND) {
  // Greyed during an exam, which it would end.
  if (StudyState.Mode != Exam && StartMistakePractice()) Repaint();
}

void SignsCommand(HWND) {
  if (SignsAvailable()) ShowSigns();
}

void TicketsCommand(HWND) {
  // Greyed during an exam and with no whole ticket; the exam starts once the
  // list has closed.
  if (AnyTicketWhole() && StudyState.Mode != Exam)
    if (const int ticket = ChooseTicket()) StartTicketExam(ticket);
}

void ExitCommand(HWND window) {
  const int answer = MessageBoxW(MainWindow, u"Выйти из программы?", u"Подтверждение",
                                 MB_OKCANCEL | MB_ICONQUESTION);
  if (answer == IDOK) SendMessageW(window, WM_CLOSE, 0, 0);
}

// The source of a command (menu, accelerator, menu bar button) is not looked
// at: every source of one id acts alike.
bool HandleCommand(HWND window, WPARAM w, LPARAM) {
  for (const CommandRow& row : CommandTable) {
    if (row.id != LOWORD(w) || !row.handler) continue;
    row.handler(window);
    return true;
  }
  return false;
}

namespace {

bool IsGreyed(Greyed when, bool inStudy) {
  switch (when) {
    case Greyed::Never:
      return false;
    case Greyed::Idle:
      return !inStudy;
    case Greyed::InStudy:
      return inStudy;
    case Greyed::OutsideTraining:
      return !(inStudy && StudyState.Mode == Training);
    case Greyed::WithoutTopics:
      return !(TopicsAvailable() && StudyState.Mode != Exam);
    case Greyed::InExam:
      return StudyState.Mode == Exam;
    case Greyed::WithoutSigns:
      return !SignsAvailable();
    case Greyed::WithoutTickets:
      return !(AnyTicketWhole() && StudyState.Mode != Exam);
  }
  return false;
}

}  // namespace

void UpdateMenuState(bool inStudy) {
  if (!MenuBar) return;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(MenuBar, SHCMBM_GETMENU, 0, 0));
  if (!menu) return;
  for (const CommandRow& row : CommandTable) {
    if (row.greyed == Greyed::Never) continue;
    const bool greyed = IsGreyed(row.greyed, inStudy);
    EnableMenuItem(menu, row.id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED));
  }
  DrawMenuBar(MenuBar);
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
