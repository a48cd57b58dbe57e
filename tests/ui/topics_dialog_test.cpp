// Training by topic in the running program: "Темы..." in "Опции" greyed without
// a whole topics file and during an exam, the dialog's list with done counts,
// and a tap on a topic that starts training over it.
#include "dialogs/topics_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "study/done_table.h"
#include "study/study_state.h"
#include "study/topic_training.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"

namespace fs = std::filesystem;

namespace {

// Copies the text out of the temporary QString before it goes. The length is in UTF-16 code units,
// as size() counts them, so a letter outside the basic plane would count as two.
std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

// The buffer holds 63 characters and the terminator; a longer title would come back cut.
std::u16string Title() {
  WCHAR title[64] = {};
  GetWindowTextW(MainWindow, title, 64);
  return title;
}

// Finds the item by its exact text among the actions under the bar, and the first match decides.
// An item that is not there adds a failure of its own, because the plain false would otherwise
// satisfy a check that the item is greyed. The main window must exist, so this belongs inside a
// script given to Run.
bool LabelEnabled(const QString& label) {
  QWidget* bar = MainWidgetOf(MainWindow)->Bar();
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->text() == label) return a->isEnabled();
  ADD_FAILURE() << "no item " << label.toStdString();
  return false;
}

// "Знаки" and "Разметка" in CP1251, as the importer writes them.
const std::string Signs = "\xC7\xED\xE0\xEA\xE8";
const std::string Markings = "\xD0\xE0\xE7\xEC\xE5\xF2\xEA\xE0";

class TopicsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(&onBox);
    Device().modulePath = W(folder.Join("marvik"));
    folder.WriteComments(800);
    folder.WriteEveryQuestionAs({"Question", "A", "B", "C", "D", "E"});
    // Called for each dialog shown, while the code that opened it still waits. Only one with the
    // topics caption is counted and handed to the test's inTopics.
    Device().onDialogShown = [this](HWND dialog) {
      WCHAR caption[64] = {};
      GetWindowTextW(dialog, caption, 64);
      if (std::u16string(caption) == u"Темы") {
        ++topicsOpened;
        // Lets queued layout and paint events run first, so inTopics measures the list at its
        // final size.
        QCoreApplication::processEvents();
        if (inTopics) inTopics(dialog);
      }
      // A tap may already have closed the dialog or taken its widget away, so only one still on
      // screen is ended here. Left open, it would keep the modal call, and with it the whole test,
      // waiting.
      if (dialog->widget && dialog->widget->isVisible()) EndDialog(dialog, IDOK);
    };
  }

  // Runs the whole program around the script. The zero timer is set before WinMain and fires once
  // its event loop turns, so the script finds the window up. Capturing by reference works because
  // WinMain returns only after the script is over. A failed ASSERT leaves just the script, and the
  // close below still follows.
  void Run(std::function<void()> script) {
    QTimer::singleShot(0, [&] {
      script();
      // The script may have closed the window itself; otherwise this is what makes WinMain return.
      if (MainWidgetOf(MainWindow)) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW), 0);
  }

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
  std::function<void(HWND)> inTopics;
  int topicsOpened = 0;
};

TEST_F(TopicsDialogTest, WithoutTheFileTheItemIsGreyed) {
  Run([&] {
    EXPECT_FALSE(LabelEnabled(QStringLiteral("Темы...")));
    // Sent straight to the window, past the greyed item, so the command handler itself has to
    // refuse it.
    SendMessageW(MainWindow, WM_COMMAND, CmdTopics, 0);  // an accelerator or old menu
    SendMessageW(MainWindow, WM_COMMAND, CmdTraining, 0);
    EXPECT_FALSE(LabelEnabled(QStringLiteral("Темы...")));
  });
  EXPECT_EQ(topicsOpened, 0);
  // A missing topics file is an ordinary state, so unlike a damaged one it brings no message.
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(TopicsDialogTest, TheListShowsDoneCountsAndATapTrainsOverThatTopic) {
  folder.Write("Texts/topics.txt", Signs + "\t3-5 1-2 40-20 7-7\r\n" + Markings + "\t2-1 2-2\r\n");
  // One byte for each of the 800 questions. DoneIndex counts from 1, hence the -1. Marking 1-2 and
  // 2-1 gives each topic one done question: 1 of 4 in the first, 1 of 2 in the second.
  std::string done(800, '\0');
  done[DoneIndex(1, 2) - 1] = 1;
  done[DoneIndex(2, 1) - 1] = 1;
  folder.Write("result.dat", done);
  Run([&] {
    EXPECT_TRUE(LabelEnabled(QStringLiteral("Темы...")));
    // Runs inside the CmdTopics send below, through the onDialogShown hook, so the tap has taken
    // effect by the time that send returns.
    inTopics = [&](HWND dialog) {
      auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, IDC_TOPIC_LIST)->widget);
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 2);
      EXPECT_EQ(list->item(0)->text(), QStringLiteral("Знаки  1/4"));
      EXPECT_EQ(list->item(1)->text(), QStringLiteral("Разметка  1/2"));
      // The dialog covers the main window, as the others do.
      EXPECT_EQ(dialog->widget->geometry(), MainWidgetOf(MainWindow)->geometry());
      // visualItemRect answers in viewport coordinates, so the events go to the viewport and not
      // to the list itself.
      const QPoint at = list->visualItemRect(list->item(1)).center();
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                        list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(list->viewport(), &press);
      // A release names the button that went up but no longer lists it as held, hence LeftButton
      // followed by NoButton.
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at),
                          list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(list->viewport(), &release);
    };
    SendMessageW(MainWindow, WM_COMMAND, CmdTopics, 0);
    inTopics = nullptr;
    // 2-1 is done: training starts at 2-2 and comes back to it.
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_EQ(StudyState.CurrentTicket, 2);
    EXPECT_EQ(StudyState.CurrentQuestion, 2);
    EXPECT_EQ(Title(), u"Билет 2-2");
    // 2-2 is the only question of the topic not yet done, so the next one is 2-2 again.
    SendMessageW(MainWindow, WM_COMMAND, CmdNext, 0);
    EXPECT_EQ(StudyState.CurrentQuestion, 2);
    // Still offered in training; not during an exam.
    EXPECT_TRUE(LabelEnabled(QStringLiteral("Темы...")));
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    ASSERT_EQ(StudyState.Mode, Exam);
    EXPECT_FALSE(LabelEnabled(QStringLiteral("Темы...")));
    // Had the exam let this through, the hook would have counted a second dialog and the check for
    // 1 at the end would fail.
    SendMessageW(MainWindow, WM_COMMAND, CmdTopics, 0);
    EXPECT_EQ(StudyState.Mode, Exam);
  });
  EXPECT_EQ(topicsOpened, 1);
}

// A topic name wider than the list (today's sets have names of 80 letters and
// more) is shortened in its middle, so its done count stays in sight; the list
// has no sideways scroll bar, as its template asks for none.
TEST_F(TopicsDialogTest, ALongNameKeepsItsCountInSight) {
  std::string longName;
  for (int i = 0; i < 9; ++i) longName += (i ? " " : "") + Signs + Signs;  // 98 bytes
  folder.Write("Texts/topics.txt", longName + "\t3-5 1-2\n" + Signs + "\t2-1\n");
  Run([&] {
    inTopics = [&](HWND dialog) {
      auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, IDC_TOPIC_LIST)->widget);
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 2);
      const QString line = list->item(0)->text();
      // No result.dat is written in this test, so neither of the two questions counts as done.
      ASSERT_TRUE(line.endsWith(QStringLiteral("  0/2")));
      const QFontMetrics metrics(list->font());
      // A precondition: were the line to fit, nothing would be shortened and the checks below
      // would prove nothing.
      ASSERT_GT(metrics.horizontalAdvance(line), list->viewport()->width()) << "a line too wide";
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
      EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
      // Works out the shortened text with the list's own elide mode and width; the painted pixels
      // are not read.
      const QString shown =
          metrics.elidedText(line, list->textElideMode(), list->viewport()->width());
      EXPECT_TRUE(shown.endsWith(QStringLiteral("  0/2"))) << shown.toStdString();
      // The ellipsis proves the text was cut; the ending alone would also match the full line.
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    };
    SendMessageW(MainWindow, WM_COMMAND, CmdTopics, 0);
    inTopics = nullptr;
  });
  EXPECT_EQ(topicsOpened, 1);
}

TEST_F(TopicsDialogTest, ADamagedFileIsNamedOnceAtStartAndTheItemGreyed) {
  // 3-5 is a good entry, yet the one bad entry beside it greys the item for the whole file.
  folder.Write("Texts/topics.txt", Signs + "\t3-5 x-y\n");
  Run([&] {
    EXPECT_FALSE(LabelEnabled(QStringLiteral("Темы...")));
    SendMessageW(MainWindow, WM_COMMAND, CmdTraining, 0);
    // Starting and finishing a training must not bring the message again, so the count below stays
    // at 1.
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
  });
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  const std::u16string& text = Device().messageBoxes[0].text;
  // rfind from position 0 tests the beginning only. The folder's path, which varies, stands
  // between the two pieces checked.
  EXPECT_EQ(text.rfind(u"Ошибка в файле тем ", 0), 0u);
  EXPECT_NE(text.find(u"topics.txt, строка 1."), std::u16string::npos);
  EXPECT_EQ(topicsOpened, 0);
}

}  // namespace
