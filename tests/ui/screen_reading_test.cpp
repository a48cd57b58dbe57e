// The screen in words on the real Qt platform: the main window's accessible
// children (what a screen reader lists), the events that follow a new
// question, a marker move and an answer, and what the program's own voice
// would say (recorded, never spoken).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/ui_main.h"
#include "support/ui_screen.h"
#include "view/answer_cursor.h"
#include "view/painter.h"
#include "view/screen_reading.h"

namespace {

// The screen tests' four questions, 1-2 with a picture and a question mark.
class ScreenReadingTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Device().recordSpeech = true;
    ResetScreenReading();
    folder.WriteQuestion(1, 2, {"Q2?", "A", "B", "C", "", ""});
    folder.WritePicture(1, 2);
    MainWidgetOf(MainWindow)->activateWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    Device() = DeviceControl{};
  }

  QAccessibleInterface* Screen() const {
    return QAccessible::queryAccessibleInterface(MainWidgetOf(MainWindow));
  }
  // The screen's parts: the children ahead of the soft-key bar.
  std::vector<QAccessibleInterface*> Parts() const {
    std::vector<QAccessibleInterface*> parts;
    QAccessibleInterface* screen = Screen();
    for (int i = 0; i < screen->childCount(); ++i) {
      QAccessibleInterface* child = screen->child(i);
      if (child->object()) break;  // a widget: the bar
      parts.push_back(child);
    }
    return parts;
  }
  std::vector<QString> Names() const {
    std::vector<QString> names;
    for (QAccessibleInterface* part : Parts()) names.push_back(part->text(QAccessible::Name));
    return names;
  }
  QString Focused() const {
    for (QAccessibleInterface* part : Parts())
      if (part->state().focused) return part->text(QAccessible::Name);
    return {};
  }
  static bool Has(const char* what, const char16_t* part) {
    for (const auto& e : Device().accessibilityEvents)
      if (e.what == what && e.part == part) return true;
    return false;
  }
  static void ForgetEvents() { Device().accessibilityEvents.clear(); }

  void Tap(int slot) {
    const RECT& r = AnswerBoxes[slot];
    SendMessageW(MainWindow, WM_LBUTTONUP, 0,
                 MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                            static_cast<WORD>((r.top + r.bottom) / 2)));
  }
  int WrongSlot() const { return RightSlot % 5 + 1; }

};

TEST_F(ScreenReadingTest, TitleScreenIsOneTextAndTheBarFollows) {
  Repaint();
  ASSERT_EQ(Names(), (std::vector<QString>{QStringLiteral("Marvik 2006 год (версия 2.8)")}));
  QAccessibleInterface* screen = Screen();
  ASSERT_GT(screen->childCount(), 1);
  QAccessibleInterface* bar = screen->child(screen->childCount() - 1);
  EXPECT_EQ(bar->object(), MainWidgetOf(MainWindow)->Bar());
  EXPECT_EQ(screen->indexOfChild(bar), screen->childCount() - 1);
  EXPECT_EQ(screen->indexOfChild(Parts()[0]), 0);
  EXPECT_EQ(Parts()[0]->parent(), screen);
}

TEST_F(ScreenReadingTest, QuestionAndAnswersAreNamedByTheirTextsWhereTheyAreDrawn) {
  ShowQuestionAt(1, 1);
  const std::vector<QAccessibleInterface*> parts = Parts();
  ASSERT_EQ(Names(), (std::vector<QString>{"Q1", "A", "B", "C", "D", "E"}));
  EXPECT_EQ(parts[0]->role(), QAccessible::StaticText);
  EXPECT_EQ(parts[0]->text(QAccessible::Description), QStringLiteral("Вопрос 1-1"));
  MainWindowWidget* widget = MainWidgetOf(MainWindow);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    QAccessibleInterface* answer = parts[static_cast<std::size_t>(k)];
    EXPECT_EQ(answer->role(), QAccessible::Button);
    EXPECT_EQ(answer->text(QAccessible::Description), QStringLiteral("Ответ %1").arg(k));
    // Around the box's text, as the outline is drawn, on the desktop.
    const RECT& r = AnswerBoxes[k];
    const QRect shown = answer->rect();
    EXPECT_EQ(shown.topLeft(), widget->mapToGlobal(QPoint(r.left - 2, r.top - 1)));
    EXPECT_EQ(shown.bottom(), widget->mapToGlobal(QPoint(0, r.bottom - 1)).y());
    EXPECT_EQ(Screen()->childAt(shown.center().x(), shown.center().y()), answer);
  }
  // A new question: the reader is on the question.
  EXPECT_EQ(Focused(), "Q1");

  // Three answers and a picture: the empty slots are not there.
  ShowQuestionAt(1, 2);
  ASSERT_EQ(Names(), (std::vector<QString>{"Q2?", "A", "B", "C"}));
  EXPECT_EQ(Parts()[0]->text(QAccessible::Description), QStringLiteral("Вопрос 1-2, с рисунком"));
}

TEST_F(ScreenReadingTest, EventsFollowEachQuestionEachMarkerMoveAndEachAnswer) {
  Device().recordAccessibility = true;
  ShowQuestionAt(1, 1);
  EXPECT_TRUE(Has("name", u"Q1"));
  EXPECT_TRUE(Has("name", u"E"));
  EXPECT_TRUE(Has("focus", u"Q1"));

  ForgetEvents();
  SelectNextAnswer();
  SelectNextAnswer();  // down, down: the marker on the second answer
  EXPECT_EQ(Focused(), "B");
  ASSERT_FALSE(Device().accessibilityEvents.empty());
  EXPECT_EQ(Device().accessibilityEvents.back().what, "focus");
  EXPECT_EQ(Device().accessibilityEvents.back().part, u"B");

  // The answer given: its part says so, and the reader is on it.
  ForgetEvents();
  const int wrong = WrongSlot();
  const std::u16string given(1, static_cast<char16_t>(u'A' + wrong - 1));
  ChooseAnswerSlot(wrong);
  EXPECT_EQ(Focused(), QString::fromStdU16String(given));
  EXPECT_EQ(Parts()[static_cast<std::size_t>(wrong)]->text(QAccessible::Description),
            QStringLiteral("Ответ %1, неправильно").arg(wrong));
  EXPECT_TRUE(Has("description", given.c_str()));
  EXPECT_TRUE(Has("focus", given.c_str()));
  // The right answer shown green beside it says so, and the reader stays.
  const std::u16string shown(1, static_cast<char16_t>(u'A' + RightSlot - 1));
  EXPECT_EQ(Parts()[RightSlot]->text(QAccessible::Description),
            QStringLiteral("Ответ %1, правильно").arg(RightSlot));
  EXPECT_TRUE(Has("description", shown.c_str()));
  EXPECT_FALSE(Has("focus", shown.c_str()));

  ForgetEvents();
  ChooseAnswerSlot(RightSlot);
  const std::u16string right(1, static_cast<char16_t>(u'A' + RightSlot - 1));
  EXPECT_EQ(Parts()[RightSlot]->text(QAccessible::Description),
            QStringLiteral("Ответ %1, правильно").arg(RightSlot));
  EXPECT_TRUE(Has("focus", right.c_str()));

  // The same screen drawn again (an uncovered window) moves no one.
  ForgetEvents();
  Repaint();
  for (const auto& e : Device().accessibilityEvents) EXPECT_NE(e.what, "focus");

  // The next question: every name anew, the reader on the question.
  ForgetEvents();
  ShowQuestionAt(1, 2);
  EXPECT_TRUE(Has("name", u"Q2?"));
  EXPECT_TRUE(Has("focus", u"Q2?"));
  EXPECT_EQ(Focused(), "Q2?");
}

TEST_F(ScreenReadingTest, PressingAnAnswerGivesItAsATapWould) {
  ShowQuestionAt(1, 1);
  QAccessibleInterface* answer = Parts()[RightSlot];
  QAccessibleActionInterface* actions = answer->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList{QString::number(RightSlot)});
  actions->doAction(QAccessibleActionInterface::pressAction());
  QApplication::processEvents();
  EXPECT_EQ(ShownFill(RightSlot), RightColor);
  EXPECT_EQ(Parts()[0]->actionInterface(), nullptr);  // the question is no button
}

TEST_F(ScreenReadingTest, SpeechIsOffAtAFirstStart) {
  EXPECT_EQ(Settings.nSpeech, 0);
  ShowQuestionAt(1, 1);
  Tap(RightSlot);
  EXPECT_TRUE(Device().spoken.empty());
}

TEST_F(ScreenReadingTest, SpeechSaysEachNewQuestionWithNumberedAnswersAndEachVerdict) {
  Settings.nSpeech = 1;
  ShowQuestionAt(1, 1);
  ASSERT_EQ(Device().spoken.size(), 1u);
  EXPECT_EQ(Device().spoken[0],
            u"Q1. Ответ 1: A. Ответ 2: B. Ответ 3: C. Ответ 4: D. Ответ 5: E.");
  Repaint();  // drawn again, not new: nothing said
  EXPECT_EQ(Device().spoken.size(), 1u);
  SelectNextAnswer();  // the marker alone says nothing
  EXPECT_EQ(Device().spoken.size(), 1u);

  // A wrong answer, the right one shown green ("Показывать правильный ответ",
  // on at a first start), then the right one given.
  const std::u16string right(1, static_cast<char16_t>(u'0' + RightSlot));
  Tap(WrongSlot());
  Tap(RightSlot);
  ASSERT_EQ(Device().spoken.size(), 4u);
  EXPECT_EQ(Device().spoken[1], u"Неправильно");
  EXPECT_EQ(Device().spoken[2], u"Правильный ответ " + right);
  EXPECT_EQ(Device().spoken[3], u"Правильно");

  // A question ending in its own mark gets no second one.
  ShowQuestionAt(1, 2);
  ASSERT_EQ(Device().spoken.size(), 5u);
  EXPECT_EQ(Device().spoken[4], u"Q2? Ответ 1: A. Ответ 2: B. Ответ 3: C.");

  // Without the right answer shown, a wrong answer is its verdict alone.
  Settings.nShowRight = 0;
  ShowQuestionAt(1, 1);
  Tap(WrongSlot());
  ASSERT_EQ(Device().spoken.size(), 7u);
  EXPECT_EQ(Device().spoken[6], u"Неправильно");
  // The same question loaded again is a new showing: said again.
  ShowQuestionAt(1, 1);
  EXPECT_EQ(Device().spoken.size(), 8u);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(ScreenReadingTest, AnAnsweredExamQuestionIsReadWithItsColours) {
  Settings.nSpeech = 1;
  StudyState.ExamIndex = 1;
  ExamSheet[1] = {1, 1, 0, 0, 1};
  ExamSheet[1].right = KeyOf(1, 1);
  ExamSheet[1].chosen = ExamSheet[1].right % 5 + 1;
  ShowQuestionAt(1, 1, Exam);
  const int right = ExamSheet[1].right, chosen = ExamSheet[1].chosen;
  EXPECT_EQ(Parts()[static_cast<std::size_t>(chosen)]->text(QAccessible::Description),
            QStringLiteral("Ответ %1, неправильно").arg(chosen));
  EXPECT_EQ(Parts()[static_cast<std::size_t>(right)]->text(QAccessible::Description),
            QStringLiteral("Ответ %1, правильно").arg(right));
  ASSERT_EQ(Device().spoken.size(), 1u);
  const std::u16string& said = Device().spoken[0];
  EXPECT_NE(said.find(u"Ответ " + std::u16string(1, char16_t(u'0' + chosen)) + u": " +
                      std::u16string(1, char16_t(u'A' + chosen - 1)) + u" — неправильно"),
            std::u16string::npos);
  ExamSheet[1] = {};
}

TEST_F(ScreenReadingTest, AMachineWithoutAVoiceSaysSoOnceAndGoesOn) {
  Settings.nSpeech = 1;
  Device().voiceMissing = true;
  ShowQuestionAt(1, 1);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], u"Озвучка недоступна: в системе нет русского голоса.",
                   u"Озвучка", MB_OK | MB_ICONINFORMATION);
  Tap(RightSlot);
  ShowQuestionAt(1, 2);
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_TRUE(Device().spoken.empty());
  EXPECT_EQ(Names().size(), 4u);  // and 1-2 is on the screen
}

}  // namespace
