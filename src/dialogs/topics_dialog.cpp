// The topics dialog: a list of the topics and their done counts; a tap on one,
// or Enter on the marked one, starts training over it.
#include "dialogs/topics_dialog.h"

#include <string>

#include "bank/question_bank.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/relayout.h"
#include "platform/device_seam.h"
#include "study/topic_training.h"

namespace {

// "Дорожные знаки  38/121": the name, two spaces, done of the questions there.
std::u16string TopicLine(int topic) {
  const Topic& t = TrainingTopics.topics[static_cast<std::size_t>(topic)];
  WCHAR name[TopicNameSize];
  Cp1251ToWide(t.name.c_str(), name, TopicNameSize);
  const std::vector<TopicQuestion> questions = TopicQuestions(topic);
  WCHAR count[32];
  FormatWide(count, 32, "  %d/%d", CountDoneInTopic(questions), static_cast<int>(questions.size()));
  return std::u16string(name) + count;
}

void FillList(HWND dialog) {
  for (std::size_t i = 0; i < TrainingTopics.topics.size(); ++i)
    SendDlgItemMessageW(dialog, IDC_TOPIC_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(TopicLine(static_cast<int>(i)).c_str()));
}

// The marked topic starts; without a mark, or a topic with nothing to show,
// the dialog stays.
bool ChooseMarked(HWND dialog) {
  const LRESULT marked = SendDlgItemMessageW(dialog, IDC_TOPIC_LIST, LB_GETCURSEL, 0, 0);
  if (marked == LB_ERR || !StartTopicTraining(static_cast<int>(marked))) return false;
  EndDialog(dialog, IDOK);
  return true;
}

}  // namespace

void ShowTopics() { RunDialog(TopicsDialogId, TopicsDialogProc); }

INT_PTR TopicsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialogShell(dialog, FullScreenDialogFlags);
      FillList(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
          // Enter on a marked topic chooses it; the caption's OK with none closes.
          if (!ChooseMarked(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_TOPIC_LIST:
          if (HIWORD(w) == LBN_SELCHANGE) ChooseMarked(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      RelayoutDialog(AppInstance, dialog, TopicsDialogId);
      return FALSE;
    default:
      return FALSE;
  }
}
