// Commands of the running program on the real Qt platform: the greying by mode,
// the soft-key bar and its pop-ups, the accelerators, hardware keys on release,
// stylus taps, the exit question and the commands that open a dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/commands.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/screen_pixels.h"
#include "support/ui_program.h"
#include "view/painter.h"

// Runs the whole program under test: each test hands Run a body that sends commands, keys, mouse
// messages or Qt clicks, then reads the shared study state, the answer cursor, screen pixels and
// recorded message boxes. Registry settings are written and the box and dialog hooks installed
// before Run, because the hooks must answer while a box or dialog is open. Checks that follow Run
// see what the program left behind after it shut down.
constexpr COLORREF White = 0x00FFFFFF;

namespace {

// The menu follows the mode through the paint.
struct MenuItemState {
  const char16_t* label;
  // Whether the item is enabled in that study mode.
  bool idle, training, exam;
};
// Only the question jump and the error review differ between training and exam; without those two
// rows the two modes would look the same to ExpectMenu.
constexpr MenuItemState MenuItems[] = {
    {u"Обучение", true, false, false},
    {u"Проверка", true, false, false},
    {u"Завершить", false, true, true},
    {u"Предыдущий", false, true, true},
    {u"Следующий", false, true, true},
    {u"Перейти к вопросу...", false, true, false},
    {u"Работа над ошибками", true, true, false},
    {u"<-", false, true, true},
    {u"->", false, true, true},
    {u"Настройки", true, true, true},
    {u"О программе", true, true, true},
    {u"Выход", true, true, true},
    {u"Действия", true, true, true},
    {u"Опции", true, true, true},
};

// Checks each label against the column of the given mode. A mode that is neither Idle nor Training
// is read as the exam.
void ExpectMenu(StudyMode mode) {
  for (const MenuItemState& item : MenuItems) {
    const bool expected = mode == Idle ? item.idle : mode == Training ? item.training : item.exam;
    EXPECT_EQ(LabelEnabled(QString::fromUtf16(item.label)), expected)
        << QString::fromUtf16(item.label).toStdString() << " in mode " << mode;
  }
}

TEST_F(ProgramTest, MenuStateFollowsTheModeThroughThePaint) {
  Run([&] {
    ExpectMenu(Idle);
    Command(CmdTraining);
    ASSERT_EQ(StudyState.Mode, Training);
    ExpectMenu(Training);
    Command(CmdFinish);
    ASSERT_EQ(StudyState.Mode, Idle);
    ExpectMenu(Training);  // the command itself paints nothing
    Repaint();
    ExpectMenu(Idle);
    // Unlike finishing, starting a study brings the menu up to date with no Repaint from the test.
    Command(CmdExam);
    ASSERT_EQ(StudyState.Mode, Exam);
    ExpectMenu(Exam);
  });
}

TEST_F(ProgramTest, FinishFromThePopUpMenuBringsBackTheTitleScreen) {
  Run([&] {
    Command(CmdTraining);
    ASSERT_EQ(StudyState.Mode, Training);
    ASSERT_FALSE(TitleScreenShown());
    // Open "Действия" and choose "Завершить" as the user does.
    QToolButton* actions = nullptr;
    for (QToolButton* b : MainWidgetOf(MainWindow)->Bar()->findChildren<QToolButton*>())
      if (b->text() == QString::fromUtf16(u"Действия")) actions = b;
    ASSERT_NE(actions, nullptr);
    bool chose = false;
    // Queued before the click so that it runs while the pop-up is open. If no menu is up by then,
    // `chose` stays false and the assertion after the click stops the test.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->text() != QString::fromUtf16(u"Завершить")) continue;
        // Return triggers the menu's active action, so the item has to be made active first.
        menu->setActiveAction(a);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
        chose = true;
      }
    });
    actions->click();
    Settle();
    ASSERT_TRUE(chose);
    EXPECT_EQ(StudyState.Mode, Idle);
    EXPECT_TRUE(TitleScreenShown());
    ExpectMenu(Idle);
  });
}

TEST_F(ProgramTest, HeldKeyActsOnceOnRelease) {
  // Written before Run, since the checks below count from question 1.
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  Run([&] {
    Command(CmdTraining);
    ASSERT_EQ(StudyState.CurrentQuestion, 1);
    // The third argument is true for a press and false for a release; a fourth argument of true
    // marks the event as auto-repeat.
    SendKey(Qt::Key_Down, Qt::NoModifier, true);
    EXPECT_EQ(TheAnswerCursor.selected, 0) << "keys act on release";
    // A held key arrives as pairs of auto-repeat release and press. These releases must not act;
    // only the final one, sent without the repeat mark, may move the marker.
    for (int i = 0; i < 3; ++i) {
      SendKey(Qt::Key_Down, Qt::NoModifier, false, true);
      SendKey(Qt::Key_Down, Qt::NoModifier, true, true);
    }
    SendKey(Qt::Key_Down, Qt::NoModifier, false);
    EXPECT_EQ(TheAnswerCursor.selected, 1);

    SendKey(Qt::Key_Right, Qt::NoModifier, true);
    for (int i = 0; i < 3; ++i) {
      SendKey(Qt::Key_Right, Qt::NoModifier, false, true);
      SendKey(Qt::Key_Right, Qt::NoModifier, true, true);
    }
    // Three repeated releases have passed and the question is still the first; the real release
    // below then moves on by exactly one.
    EXPECT_EQ(StudyState.CurrentQuestion, 1);
    SendKey(Qt::Key_Right, Qt::NoModifier, false);
    EXPECT_EQ(StudyState.CurrentTicket, 1);
    EXPECT_EQ(StudyState.CurrentQuestion, 2);
    // The next question shows no marker until up or down.
    EXPECT_EQ(TheAnswerCursor.selected, 0);
    // Plain background just above box 1 shows that the marker is gone from the screen too, not
    // only from the cursor's state.
    EXPECT_EQ(Px(100, AnswerBoxes[1].top - 2), White);
  });
}

TEST_F(ProgramTest, ArrowKeysMoveTheMarkerAndTheQuestion) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  Run([&] {
    Command(CmdTraining);
    ASSERT_EQ(StudyState.CurrentTicket, 1);
    ASSERT_EQ(StudyState.CurrentQuestion, 1);
    struct Step {
      int key;
      // The state expected after the key. A `selected` of 0 means that no answer is marked.
      int ticket, question, selected;
    };
    // The steps build on each other, so their order matters. Down from no marker goes to 1, Up
    // from 1 wraps round to 3, and Up from no marker lands on 3 as well. Left and Right change the
    // question and reset the marker to 0.
    const Step steps[] = {
        {Qt::Key_Down, 1, 1, 1},  {Qt::Key_Down, 1, 1, 2},  {Qt::Key_Up, 1, 1, 1},
        {Qt::Key_Up, 1, 1, 3},    {Qt::Key_Right, 1, 2, 0}, {Qt::Key_Right, 1, 3, 0},
        {Qt::Key_Up, 1, 3, 3},    {Qt::Key_Left, 1, 2, 0},
    };
    for (const Step& s : steps) {
      TypeKey(s.key);
      EXPECT_EQ(StudyState.CurrentTicket, s.ticket);
      EXPECT_EQ(StudyState.CurrentQuestion, s.question);
      EXPECT_EQ(TheAnswerCursor.selected, s.selected);
    }
  });
}

TEST_F(ProgramTest, OtherKeysDoNothing) {
  Run([&] {
    Command(CmdTraining);
    // Puts the marker on answer 1, so that a key which moves or clears it by mistake is noticed
    // below.
    TypeKey(Qt::Key_Down);
    const auto t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    // Taken after the marker is drawn, so the picture compared at the end includes it.
    const QImage before = ScreenImage();
    // A baseline count, so that only boxes opened by the keys below make the test fail.
    const std::size_t boxes = Device().messageBoxes.size();
    // Digits 1 to 5 answer and F1, F2, F10 open the pop-ups (tests of their own).
    for (int key : {Qt::Key_0, Qt::Key_6, Qt::Key_9, Qt::Key_A, Qt::Key_Q, Qt::Key_Space,
                    Qt::Key_Escape, Qt::Key_Tab, Qt::Key_F3, Qt::Key_F12})
      TypeKey(key);
    // Lets pending events and paints finish first; otherwise a late repaint could escape the
    // comparison.
    Settle();
    EXPECT_EQ(StudyState.CurrentTicket, t);
    EXPECT_EQ(StudyState.CurrentQuestion, q);
    EXPECT_EQ(TheAnswerCursor.selected, 1);
    EXPECT_EQ(Device().messageBoxes.size(), boxes);
    EXPECT_EQ(ScreenImage(), before);
  });
}

TEST_F(ProgramTest, NavigationKeysInIdleChangeNothing) {
  Run([&] {
    const QImage before = ScreenImage();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return})
      TypeKey(key);
    Settle();
    EXPECT_EQ(StudyState.Mode, Idle);
    // Up and Down may set a marker only while a question is shown, so in idle mode it stays at 0.
    EXPECT_EQ(TheAnswerCursor.selected, 0);
    EXPECT_EQ(ScreenImage(), before);
    EXPECT_TRUE(Device().messageBoxes.empty());
  });
}

TEST_F(ProgramTest, StylusReleaseAnswersTheTappedBox) {
  Run([&] {
    Settings.nShowRight = 0;  // the described training: a right tap after a wrong one counts
    Command(CmdTraining);
    // Kept from before the taps, so that both checks look at the same entry of the done table.
    const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const int right = RightSlot;
    // Picks some box that is not the right one: with the right answer in box 1 this is 2, with the
    // right answer in box 3 it is 1.
    const int wrong = right == 1 ? 2 : 1;
    // The wrong box goes first: it must leave the question not done, and the right tap after it
    // must still count.
    for (int k : {wrong, right}) {
      const RECT& r = AnswerBoxes[k];
      // The mouse position is packed with x in the low word and y in the high word. The y is the
      // middle of the box, so a box from 100 to 140 is tapped at 120.
      SendMessageW(MainWindow, WM_LBUTTONUP, 0,
                   MAKELPARAM(static_cast<WORD>(120), static_cast<WORD>((r.top + r.bottom) / 2)));
      EXPECT_EQ(Px(1, r.top + 1), k == right ? RightColor : WrongColor);
      // Expected to be 0 after the wrong tap and 1 after the right one.
      EXPECT_EQ(DoneTable[DoneIndex(t, q)], k == right ? 1 : 0);
    }
  });
}

// Digits 1 to 5 (on the main row or the keypad) answer with that box, as a tap
// on it would; a digit with no box of its own on the screen does nothing.
TEST_F(ProgramTest, DigitKeysAnswerWithTheirBox) {
  Run([&] {
    TypeKey(Qt::Key_1);  // the title screen: nothing to answer
    EXPECT_EQ(StudyState.Mode, Idle);
    Settings.nShowRight = 0;  // the described training: a right tap after a wrong one counts
    Command(CmdTraining);
    const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const int right = RightSlot;
    const int wrong = right == 1 ? 2 : 1;
    // Taken before any digit is pressed, to show that a digit without a box draws nothing.
    const QImage before = ScreenImage();
    // Three answers unless the key needs more: no box 5 (nor 4) to choose.
    TypeKey(Qt::Key_5);
    // When the right answer is number 5, box 5 exists and the key has just answered the question,
    // so there is nothing to check here.
    if (right < 5) {
      EXPECT_EQ(ScreenImage(), before);
      EXPECT_EQ(DoneTable[DoneIndex(t, q)], 0);
    }
    // Qt's digit key codes follow one another, so Key_0 plus 2 is Key_2.
    TypeKey(Qt::Key_0 + wrong);
    EXPECT_EQ(Px(120, AnswerBoxes[wrong].top + 1), WrongColor);
    EXPECT_EQ(DoneTable[DoneIndex(t, q)], 0);
    // Qt reports a keypad digit with the same key code as the main row plus this modifier, so the
    // second answer covers the keypad.
    TypeKey(Qt::Key_0 + right, Qt::KeypadModifier);
    EXPECT_EQ(Px(120, AnswerBoxes[right].top + 1), RightColor);
    EXPECT_EQ(DoneTable[DoneIndex(t, q)], 1);
    EXPECT_EQ(TheAnswerCursor.selected, 0) << "a digit does not move the mark";
    // Training has to end first, because the exam item is enabled only in idle mode.
    Command(CmdFinish);

    Command(CmdExam);
    ASSERT_EQ(StudyState.Mode, Exam);
    TypeKey(Qt::Key_2);
    // The exam sheet counts from 1: entry 1 is the question just answered, and the exam index then
    // stands at 2.
    EXPECT_EQ(ExamSheet[1].answered, 1);
    EXPECT_EQ(ExamSheet[1].chosen, 2);
    EXPECT_EQ(StudyState.ExamIndex, 2) << "the exam moves on as after a tap";
  });
}

// F1 and F10 open "Действия", F2 "Опции", with the first item marked: the arrows
// and Enter choose from it, Escape closes it without a command.
struct SoftKeyCase {
  const char* name;
  int key;
  // The label expected both as the first action of the pop-up and as the one marked on opening.
  const char* firstItem;
  int downs;         // presses of Down before the last key
  int lastKey;       // Enter or Escape
  UINT expectedMode;  // the study mode afterwards
};
class SoftKeys : public ProgramTest, public ::testing::WithParamInterface<SoftKeyCase> {};

TEST_P(SoftKeys, OpenTheirPopUpDrivenByTheKeyboard) {
  const SoftKeyCase& c = GetParam();
  Run([&] {
    QString opened, marked;
    // Queued before the key is typed, so that it runs while the pop-up is open. The strings it
    // fills are compared only after the menu has closed.
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] {  // after the pop-up has marked its first item
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        opened = popup->actions().first()->text();
        // With no active action `marked` stays empty, and the comparison below fails instead of a
        // null pointer being read.
        if (popup->activeAction()) marked = popup->activeAction()->text();
        // Sends the key straight to the menu. A press is enough, since QMenu acts on presses and
        // not on releases.
        const auto press = [popup](int key) {
          QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
          QCoreApplication::sendEvent(popup, &down);
        };
        for (int i = 0; i < c.downs; ++i) press(Qt::Key_Down);
        press(c.lastKey);
        // A menu that the last key did not close is closed here, so that a failure shows up as a
        // wrong mode and not as a test that hangs.
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
      });
    });
    TypeKey(c.key);
    Settle();
    EXPECT_EQ(opened.toStdString(), c.firstItem);
    EXPECT_EQ(marked.toStdString(), c.firstItem);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(static_cast<UINT>(StudyState.Mode), c.expectedMode);
  });
}

// With F1 and one Down the mark moves from the first item to the second, and Enter there starts
// the exam. The Escape row with one Down shows that moving the mark alone runs no command.
INSTANTIATE_TEST_SUITE_P(
    Keys, SoftKeys,
    ::testing::Values(SoftKeyCase{"F1EnterTrains", Qt::Key_F1, "Обучение", 0, Qt::Key_Return, Training},
                      SoftKeyCase{"F1DownEnterExamines", Qt::Key_F1, "Обучение", 1, Qt::Key_Return,
                                  Exam},
                      SoftKeyCase{"F10DownEnterExamines", Qt::Key_F10, "Обучение", 1,
                                  Qt::Key_Return, Exam},
                      SoftKeyCase{"F1EscapeDoesNothing", Qt::Key_F1, "Обучение", 1, Qt::Key_Escape,
                                  Idle},
                      SoftKeyCase{"F2EscapeDoesNothing", Qt::Key_F2, "Настройки", 0,
                                  Qt::Key_Escape, Idle}),
    CaseName());

// F2, Enter: the settings dialog, from the keyboard alone.
TEST_F(ProgramTest, F2EnterOpensTheSettings) {
  std::vector<std::u16string> dialogs;
  // Notes the caption and ends the dialog at once; nobody else would close it, and the program
  // would wait in it.
  Device().onDialogShown = [&](HWND dialog) {
    WCHAR caption[100] = {};
    GetWindowTextW(dialog, caption, 100);
    dialogs.push_back(caption);
    EndDialog(dialog, IDCANCEL);
  };
  Run([&] {
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &enter);
        // Closes a pop-up that Enter left open, so the run can go on and the missing caption is
        // reported at the end.
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
      });
    });
    TypeKey(Qt::Key_F2);
    Settle();
  });
  // Comparing the whole list catches a dialog that never opened, a wrong one, and one that opened
  // twice.
  EXPECT_EQ(dialogs, (std::vector<std::u16string>{u"Настройки"}));
}

// The exit question, from the "Выход" button, from Ctrl+Q and from the window's
// close button (the desktop's close request).
enum class ExitSource { Button, Accelerator, CloseButton };
struct ExitCase {
  const char* name;
  ExitSource source;
  // The button code given back to the program as the user's answer to the exit question.
  int answer;
};
class ExitQuestion : public ProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitQuestion, EndsTheProgramOnlyOnOk) {
  const ExitCase& c = GetParam();
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor", 0x00112233);
  // Differs from the stored colour, so the last check can tell whether shutdown saved the colour
  // of this run or left the old value in place.
  TheAnswerCursor.color = 0x00445566;
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nText", 9);
  int asked = 0;
  onBox = [&](const MessageBoxRecord& box) {
    // Other boxes are answered with OK and left out of the count.
    if (box.caption != u"Подтверждение") return IDOK;
    ++asked;
    EXPECT_EQ(box.text, u"Выйти из программы?");
    EXPECT_EQ(box.type, MB_OKCANCEL | MB_ICONQUESTION);
    return c.answer;
  };
  bool alive = false;
  const int code = Run([&] {
    switch (c.source) {
      case ExitSource::Accelerator:
        TypeKey(Qt::Key_Q, Qt::ControlModifier);
        break;
      case ExitSource::Button:
        for (QToolButton* b : MainWidgetOf(MainWindow)->Bar()->findChildren<QToolButton*>())
          if (b->text() == QString::fromUtf16(u"Выход")) b->click();
        break;
      case ExitSource::CloseButton:
        MainWidgetOf(MainWindow)->close();
        break;
    }
    Settle();
    // After OK the main window is already gone and this gives null; after Cancel it is still
    // there.
    alive = MainWidgetOf(MainWindow) != nullptr;
    if (alive) {
      // A cancelled exit must save nothing: there is no result file, and the registry holds just
      // the two names written at the start of the test.
      EXPECT_FALSE(folder.Exists("result.dat"));
      EXPECT_EQ(StoredNames(RegistryPath()), QStringList({"nColorCursor", "nText"}));
    }
  });
  EXPECT_EQ(code, 0);
  // One question in the Cancel cases too: the close that ends the run afterwards does not ask
  // again.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(alive, c.answer != IDOK);
  // Shutdown (also the test's own close): result.dat, every option and,
  // in the same write of the option file, the cursor colour of this run.
  EXPECT_EQ(folder.Read("result.dat").size(), 800u);
  QStringList stored = StoredNames(RegistryPath());
  EXPECT_EQ(stored, AllStoredNames());
  // The value set before the run has to come through loading and saving unchanged.
  EXPECT_EQ(StoredValue(RegistryPath(), "nText").toInt(), 9);
  // Never written by the test, so this value comes from the program's own save of its options.
  EXPECT_EQ(StoredValue(RegistryPath(), "time_max").toInt(), 0);
  EXPECT_EQ(StoredValue(RegistryPath(), "nColorCursor").toInt(), 0x00445566);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExitQuestion,
                         ::testing::Values(ExitCase{"ButtonCancel", ExitSource::Button, IDCANCEL},
                                           ExitCase{"ButtonOk", ExitSource::Button, IDOK},
                                           ExitCase{"CtrlQCancel", ExitSource::Accelerator, IDCANCEL},
                                           ExitCase{"CtrlQOk", ExitSource::Accelerator, IDOK},
                                           ExitCase{"CloseButtonCancel", ExitSource::CloseButton,
                                                    IDCANCEL},
                                           ExitCase{"CloseButtonOk", ExitSource::CloseButton, IDOK}),
                         CaseName());

TEST_F(ProgramTest, AcceleratorsDoNothingWhileABoxIsOpen) {
  int exitQuestions = 0;
  std::vector<std::u16string> dialogs;
  Device().onDialogShown = [&](HWND dialog) {
    WCHAR caption[100] = {};
    GetWindowTextW(dialog, caption, 100);
    dialogs.push_back(caption);
    EndDialog(dialog, IDOK);
  };
  onBox = [&](const MessageBoxRecord& box) {
    if (box.caption == u"Подтверждение") {
      // Counted and answered with Cancel, so that an exit question that does appear fails the
      // check below but does not end the run.
      ++exitQuestions;
      return IDCANCEL;
    }
    // Ctrl+Q and Ctrl+A inside the box's own loop.
    TypeKey(Qt::Key_Q, Qt::ControlModifier);
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    return IDOK;
  };
  Run([&] {
    // Opens a plain box, whose hook types both accelerators before it answers OK. The checks after
    // it therefore look at what the keys did while the box was up.
    MessageBoxW(MainWindow, u"open", u"Информация", MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(exitQuestions, 0);
    EXPECT_TRUE(dialogs.empty());
  });
}

// Commands that open a dialog: each its own template, owned by the main window.
struct DialogCase {
  const char* name;
  UINT start;  // the study started first (CmdTraining, CmdExam), or 0
  int qtKey;  // 0: the command by id
  // Used only when `qtKey` is 0; the cases that use a key leave it at 0.
  UINT command;
  const char16_t* caption;
};
class DialogCommands : public ProgramTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogCommands, OpenTheirDialog) {
  const DialogCase& c = GetParam();
  std::vector<std::u16string> captions;
  Device().onDialogShown = [&](HWND dialog) {
    WCHAR caption[100] = {};
    GetWindowTextW(dialog, caption, 100);
    captions.push_back(caption);
    EXPECT_EQ(dialog->parent, MainWindow);
    EndDialog(dialog, IDCANCEL);
  };
  Run([&] {
    // Starts the study first, so that the dialog is opened from that mode.
    if (c.start) Command(c.start);
    if (c.qtKey)
      TypeKey(c.qtKey, Qt::ControlModifier);
    else
      Command(c.command);
    Settle();
  });
  // Has to stop the test on failure, because the next line reads the first caption.
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], c.caption);
}

// The two leading spaces in the last caption belong to the expected text, as the comparison is
// exact.
INSTANTIATE_TEST_SUITE_P(
    Commands, DialogCommands,
    ::testing::Values(DialogCase{"AboutByCtrlA", 0, Qt::Key_A, 0, u"Marvik"},
                      DialogCase{"AboutByCtrlAInTraining", CmdTraining, Qt::Key_A, 0, u"Marvik"},
                      DialogCase{"AboutByCtrlAInAnExam", CmdExam, Qt::Key_A, 0, u"Marvik"},
                      DialogCase{"About", 0, 0, CmdAbout, u"Marvik"},
                      DialogCase{"Settings", 0, 0, CmdSettings, u"Настройки"},
                      DialogCase{"SettingsInTraining", CmdTraining, 0, CmdSettings, u"Настройки"},
                      DialogCase{"Goto", CmdTraining, 0, CmdGoto, u"  К вопросу..."}),
    CaseName());

TEST_F(ProgramTest, GotoOffersTheQuestionOnTheScreen) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBeg", 1);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBiletBeg", 7);
  // An old jump target, 30 and 15, that differs from the place on the screen. The command has to
  // replace it with 7 and 3, or the dialog would offer the wrong question.
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToBilet", 30);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToVopr", 15);
  std::u16string ticketText, questionText;
  Device().onDialogShown = [&](HWND dialog) {
    // Checked while the dialog is open, so the settings must hold the current position by then and
    // not only after it closes.
    EXPECT_EQ(Settings.nToBilet, 7);
    EXPECT_EQ(Settings.nToVopr, 3);
    WCHAR text[10] = {};
    GetDlgItemTextW(dialog, IDC_GOTO_TICKET, text, 10);
    // Copied out here because the controls can be read only while the dialog exists.
    ticketText = text;
    GetDlgItemTextW(dialog, IDC_GOTO_QUESTION, text, 10);
    questionText = text;
    EndDialog(dialog, IDCANCEL);
  };
  Run([&] {
    Command(CmdTraining);
    // Two steps right from question 1 lead to question 3 of ticket 7.
    TypeKey(Qt::Key_Right);
    TypeKey(Qt::Key_Right);
    ASSERT_EQ(StudyState.CurrentTicket, 7);
    ASSERT_EQ(StudyState.CurrentQuestion, 3);
    Command(CmdGoto);
  });
  EXPECT_EQ(ticketText, u"7");
  EXPECT_EQ(questionText, u"3");
}

// The close button in the middle of an exam: Cancel keeps the exam and its clock
// running; the program's own WM_CLOSE (as the session's end sends) asks nothing.
TEST_F(ProgramTest, TheCloseButtonAsksFirstAndCancelKeepsTheExamRunning) {
  int asked = 0;
  onBox = [&](const MessageBoxRecord& box) {
    if (box.text == u"Выйти из программы?") ++asked;
    return IDCANCEL;
  };
  const int code = Run([&] {
    Command(CmdExam);
    ASSERT_EQ(StudyState.Mode, Exam);
    // A copy of the first entry, compared after Cancel to show that the exam was not dealt anew.
    const ExamEntry first = ExamSheet[1];
    AdvanceClock(3000);
    // Read after the clock has moved, so the later check needs further progress and not merely a
    // value above zero.
    const std::int32_t elapsed = StudyState.ElapsedSeconds;
    MainWidgetOf(MainWindow)->close();
    Settle();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(MainWidgetOf(MainWindow), nullptr);
    EXPECT_EQ(StudyState.Mode, Exam);
    EXPECT_EQ(ExamSheet[1].ticket, first.ticket);
    AdvanceClock(2000);
    EXPECT_GT(StudyState.ElapsedSeconds, elapsed) << "the exam clock goes on";
    // Sent straight to the window and not through Qt's close request. The hook would answer
    // Cancel, so the window goes only because no question is put.
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(MainWidgetOf(MainWindow), nullptr);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked, 1);
  // Closing without a question still saves the results.
  EXPECT_EQ(folder.Read("result.dat").size(), 800u);
}

}  // namespace
