// Today's exam in the running program as a learner sits it: on from a first
// start, the handheld's exam with a stored 0; the answer strip on the screen;
// "Билеты..." and its results; the report's dialog opening a wrong answer in
// training.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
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
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_history.h"
#include "study/exam_rules.h"
#include "study/screen_geometry.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/exam_records.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"

namespace {

// The pointer from utf16() belongs to the local QString, so the text is copied into the result
// before s goes. The size counts UTF-16 units, not characters.
std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

std::u16string Title() {
  WCHAR title[64] = {};
  GetWindowTextW(MainWindow, title, 64);
  return title;
}

// Matches the item by its exact text. A label that is not on the bar also fails the test, so an
// EXPECT_FALSE on the result cannot pass just because the item is missing or renamed.
bool LabelEnabled(const QString& label) {
  QWidget* bar = MainWidgetOf(MainWindow)->Bar();
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->text() == label) return a->isEnabled();
  ADD_FAILURE() << "no item " << label.toStdString();
  return false;
}

// Calls the stylus handler directly with a point halfway down box k, so the boxes must already be
// laid out for the question on the screen.
void TapAnswer(int k) {
  const RECT& r = AnswerBoxes[k];
  HandleStylusUp(MAKELPARAM(120, static_cast<WORD>((r.top + r.bottom) / 2)));
}
// The current entry is looked up at each call, so calls in a row answer successive questions. A
// wrong answer is box 1, or box 2 when 1 is right: right 3 taps 1, right 1 taps 2. Each question
// therefore needs at least two answers.
void Answer(bool right) {
  const ExamEntry& e = ExamSheet[StudyState.ExamIndex];
  TapAnswer(right ? e.right : (e.right == 1 ? 2 : 1));
}

void Click(QWidget* widget, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The buttons argument is the state after the event, hence none held on the release.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and the widget has handled it when Click goes on.
    QCoreApplication::sendEvent(widget, &event);
  }
}
// Item rectangles are in the viewport's coordinates, so the click goes to the viewport and not to
// the list itself. The row must be scrolled into view.
void ClickLine(QListWidget* list, int row) {
  Click(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// The strip's cell outlines drawn at the bottom of the screen: the ink in the
// rows of cell index.
int StripInk(int index) {
  RECT client{};
  GetClientRect(MainWindow, &client);
  const RECT r = StripCellRect(index, client.bottom, ScaleFactor());
  return Ink(r.left, r.top, r.right, r.bottom);
}

class TodaysExamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(&onBox);
    Device().modulePath = W(folder.Join("marvik"));
    // Settings one test stores, such as nExamRules or nVGA, would otherwise reach the next.
    // Without the file each test begins as a first start.
    RemoveOptionFile();
    // The study state and the done table are globals that outlive a run, so they are cleared by
    // hand.
    StudyState = {};
    for (auto& d : DoneTable) d = 0;
    folder.WriteComments(800);
    // Each question's text carries its ticket and number, which lets the report's lines be matched
    // to the exact question.
    folder.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
      return {"Question " + std::to_string(t) + "-" + std::to_string(q), "A", "B", "C"};
    });
    // Plays the user for every dialog shown: notes the caption, lets pending events run so that
    // the controls can be clicked, then runs the test's inDialog if one is set.
    Device().onDialogShown = [this](HWND dialog) {
      WCHAR caption[64] = {};
      GetWindowTextW(dialog, caption, 64);
      captions.push_back(caption);
      QCoreApplication::processEvents();
      if (inDialog) inDialog(dialog);
      // A click in inDialog may have closed the dialog already. Only one still open is ended here,
      // so that the click's own result stands.
      if (dialog->widget && dialog->widget->isVisible()) EndDialog(dialog, IDOK);
    };
  }
  // The hook captures this fixture, so it must not outlast it.
  void TearDown() override { Device().onDialogShown = nullptr; }

  void Run(std::function<void()> script) {
    // Queued before WinMain and run by its event loop, once the program is up. An ASSERT that
    // fails in the script returns from the script alone, so the close below still happens and
    // WinMain can return.
    QTimer::singleShot(0, [&] {
      script();
      if (MainWidgetOf(MainWindow)) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW), 0);
  }

  // The id must name a control of this dialog, as its widget is read unchecked. A control of
  // another kind gives null.
  static QListWidget* ListOf(HWND dialog, int id) {
    return qobject_cast<QListWidget*>(GetDlgItem(dialog, id)->widget);
  }

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
  std::function<void(HWND)> inDialog;
  std::vector<std::u16string> captions;
};

TEST_F(TodaysExamTest, AFirstStartRunsTodaysExamWithItsStrip) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    // The second pass must be a first start too, whatever the first one stored.
    RemoveOptionFile();
    if (scale == 2) WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", 1);
    Run([&] {
      EXPECT_EQ(Settings.nExamRules, 1);
      SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
      ASSERT_EQ(StudyState.Mode, Exam);
      EXPECT_EQ(RulesExam.running, 1);
      EXPECT_EQ(Title(), u"20:00 (1 из 20)");
      for (int i = 1; i <= 20; ++i) EXPECT_GT(StripInk(i), 0) << i;
      EXPECT_EQ(StripInk(21), 0);  // no extra block yet
      // The boxes end above the strip.
      RECT client{};
      GetClientRect(MainWindow, &client);
      const int stripTop = client.bottom - AnswerStripRows * ScaleFactor();
      for (int k = 0; k <= 3; ++k) EXPECT_LE(AnswerBoxes[k].bottom, stripTop) << k;
      Answer(false);  // one error: an extra block, its cells and its notice
      ASSERT_EQ(StudyState.Mode, Exam);
      for (int i = 21; i <= 25; ++i) EXPECT_GT(StripInk(i), 0) << i;
      EXPECT_EQ(StripInk(26), 0);
      // Five minutes more: 25:00 less the time gone.
      const int left = 25 * 60 - StudyState.ElapsedSeconds;
      EXPECT_EQ(Title(), W(QStringLiteral("%1:%2 (2 из 25)")
                               .arg(left / 60, 2, 10, QChar('0'))
                               .arg(left % 60, 2, 10, QChar('0'))
                               .toStdString()));
      // Still above the first twenty minutes, which shows that the extra five were added.
      EXPECT_GT(left, 20 * 60);
      SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    });
    bool noticed = false;
    for (const MessageBoxRecord& box : Device().messageBoxes)
      noticed = noticed || box.text == u"Дополнительный блок: 5 вопросов, +5 минут";
    EXPECT_TRUE(noticed);
    // Emptied, like the captions below, so that the second scale cannot pass on what the first one
    // showed.
    Device().messageBoxes.clear();
    EXPECT_NE(std::find(captions.begin(), captions.end(), u"Результат экзамена"), captions.end());
    captions.clear();
  }
}

TEST_F(TodaysExamTest, AStoredZeroRunsTheHandheldsExamWithoutAStrip) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 0);
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    ASSERT_EQ(StudyState.Mode, Exam);
    EXPECT_EQ(RulesExam.running, 0);
    EXPECT_EQ(Title(), u"Вопрос 1");
    RECT client{};
    GetClientRect(MainWindow, &client);
    // No nVGA is stored here, so the strip's rows are not multiplied by the scale.
    EXPECT_EQ(Ink(0, client.bottom - AnswerStripRows, client.right, client.bottom), 0);
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
  });
  // The whole list is compared: the comment dialog came up and no result dialog did.
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"Комментарий"}));
}

TEST_F(TodaysExamTest, TheTicketsListShowsLastResultsAndStartsTheChosenTicket) {
  // Ticket 7 stands twice, 12/20 and later 19/20, and the list must show the later. The 19/20
  // record ending in 0 belongs to no listed ticket, and ticket 1 has no record, hence its dash.
  folder.Write("history.dat", ExamHistoryBytes({{2026, 1, 2, 3, 4, 5, 1, 12, 20, 0, 7},
                                               {2026, 1, 2, 3, 4, 6, 0, 19, 20, 1, 0},
                                               {2026, 1, 2, 3, 4, 7, 1, 19, 20, 1, 7},
                                               {2026, 1, 2, 3, 4, 8, 1, 3, 5, 0, 8}}));
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 0);  // chosen, it runs today's
  Run([&] {
    EXPECT_TRUE(LabelEnabled(QStringLiteral("Билеты...")));
    inDialog = [&](HWND dialog) {
      QListWidget* list = ListOf(dialog, IDC_TICKET_LIST);
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 40);
      EXPECT_EQ(list->item(6)->text(), QStringLiteral("Билет 7   сдан 19/20"));
      EXPECT_EQ(list->item(7)->text(), QStringLiteral("Билет 8   не сдан 3/5"));
      EXPECT_EQ(list->item(0)->text(), QStringLiteral("Билет 1   —"));
      // Rows count from 0, so row 2 is ticket 3.
      ClickLine(list, 2);
    };
    SendMessageW(MainWindow, WM_COMMAND, CmdTickets, 0);
    // Cleared before the exam ends, because the report is a dialog as well and has no ticket list.
    inDialog = nullptr;
    ASSERT_EQ(StudyState.Mode, Exam);
    EXPECT_EQ(RulesExam.running, 1);
    EXPECT_EQ(ExamSheet[1].ticket, 3);
    EXPECT_EQ(Title(), u"20:00 (1 из 20)");
    EXPECT_FALSE(LabelEnabled(QStringLiteral("Билеты...")));
    // Finished with nothing answered, which is stored as 0/20.
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    QCoreApplication::processEvents();  // the paint after the report
    EXPECT_TRUE(LabelEnabled(QStringLiteral("Билеты...")));
    // The ticket's result is there the next time.
    inDialog = [&](HWND dialog) {
      EXPECT_EQ(ListOf(dialog, IDC_TICKET_LIST)->item(2)->text(),
                QStringLiteral("Билет 3   не сдан 0/20"));
    };
    SendMessageW(MainWindow, WM_COMMAND, CmdTickets, 0);
    // This time no line was clicked, so closing the list starts no exam.
    EXPECT_EQ(StudyState.Mode, Idle);
  });
}

TEST_F(TodaysExamTest, WithNoWholeTicketTheItemIsGreyed) {
  // Taking question 20 from each of the 40 tickets leaves none complete.
  for (int t = 1; t <= 40; ++t)
    std::filesystem::remove(folder.Join("Texts/" + std::to_string(t) + "-20.txt"));
  Run([&] { EXPECT_FALSE(LabelEnabled(QStringLiteral("Билеты..."))); });
}

TEST_F(TodaysExamTest, TheReportOpensAWrongAnswerInTraining) {
  for (bool byButton : {false, true}) {
    SCOPED_TRACE(byButton);
    Run([&] {
      SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
      ASSERT_EQ(StudyState.Mode, Exam);
      const int ticket = ExamSheet[1].ticket;
      // Set before the answers, since the report opens inside the last Answer call.
      inDialog = [&](HWND dialog) {
        QListWidget* list = ListOf(dialog, IDC_RESULT_LIST);
        ASSERT_NE(list, nullptr);
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        ASSERT_EQ(lines.size(), 8) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Билет %1").arg(ticket));
        EXPECT_EQ(lines[1], QStringLiteral("Экзамен не сдан"));
        EXPECT_EQ(lines[2], QStringLiteral("Две ошибки в блоке вопросов 1-5"));
        // The match stops before the chosen answer, which depends on which one was right.
        EXPECT_TRUE(lines[4].startsWith(QStringLiteral("2. Question %1-2 : выбран ").arg(ticket)))
            << lines[4].toStdString();
        EXPECT_TRUE(lines[5].startsWith(QStringLiteral("3. Question %1-3 : выбран ").arg(ticket)))
            << lines[5].toStdString();
        EXPECT_EQ(lines[7], QStringLiteral("Правильных ответов 1 из 3"));
        // A long line is shown whole, wrapped.
        EXPECT_TRUE(list->wordWrap());
        if (byButton) {
          QWidget* button = GetDlgItem(dialog, IDC_OPEN_IN_TRAINING)->widget;
          ASSERT_NE(button, nullptr);
          Click(button, button->rect().center());  // no line marked: the first wrong answer
        } else {
          // Row 5 is the line of question 3, the second wrong one, so this way and the button lead
          // to different questions.
          ClickLine(list, 5);
        }
      };
      // The second error in questions 1-5 fails the exam at the third answer, hence 1 right of 3.
      for (bool right : {true, false, false}) Answer(right);
      // The script refers to locals of this run, so it is dropped before they go.
      inDialog = nullptr;
      EXPECT_EQ(StudyState.Mode, Training);
      EXPECT_EQ(StudyState.CurrentTicket, ticket);
      EXPECT_EQ(StudyState.CurrentQuestion, byButton ? 2 : 3);
      QCoreApplication::processEvents();
      EXPECT_EQ(Title(), W("Билет " + std::to_string(ticket) + "-" + (byButton ? "2" : "3")));
    });
    EXPECT_NE(std::find(captions.begin(), captions.end(), u"Результат экзамена"), captions.end());
    captions.clear();
  }
}

}  // namespace
