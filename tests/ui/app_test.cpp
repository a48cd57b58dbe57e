// The running program on the real Qt platform: start-up, the main window,
// commands, keys, taps and shutdown; and the real program as a child process
// for what happens at process exit and for a second copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace fs = std::filesystem;

namespace {

constexpr COLORREF White = 0x00FFFFFF;
constexpr COLORREF Black = 0x00000000;

std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

std::string RegistryPath() {
  return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Marvik/registry.ini";
}

QVariant StoredValue(const std::string& registryFile, const char* name) {
  QSettings store(QString::fromStdString(registryFile), QSettings::IniFormat);
  return store.value(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik/") + name);
}

QStringList StoredNames(const std::string& registryFile) {
  QSettings store(QString::fromStdString(registryFile), QSettings::IniFormat);
  store.beginGroup(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik"));
  QStringList names = store.allKeys();
  names.sort();
  return names;
}

QStringList AllStoredNames() {
  QStringList names;
  for (const SettingRow& row : SettingRows)
    names << QString::fromUtf16(row.name);
  names << "nColorCursor";
  names.sort();
  return names;
}

void WriteComments(const ContentFolder& folder) {
  std::string text;
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q) text += "Comment " + std::to_string(t) + "-" + std::to_string(q) + "\n";
  folder.Write("Texts/comments.txt", text);
}

// Three answers a question, or as many as the key's right answer needs (a few
// questions have their right answer at line 4 or 5).
void WriteAllQuestions(const ContentFolder& folder) {
  folder.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
    const int key = KeyOf(t, q);
    return {"Question " + std::to_string(t) + "-" + std::to_string(q), "First", "Second", "Third",
            key >= 4 ? "Fourth" : "", key >= 5 ? "Fifth" : ""};
  });
}

bool TitleScreenShown() {
  return Ink(3, 70, 239, 100) > 0 && Ink(0, 0, 240, 70) == 0 && Ink(0, 160, 240, 250) == 0;
}

// A key as the desktop delivers it to the window: press, then release.
void SendKey(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, bool press = true,
             bool autoRepeat = false) {
  QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, QString(), autoRepeat);
  // The press may have closed the program (Ctrl+Q): its release goes nowhere.
  if (QWidget* widget = MainWidgetOf(MainWindow)) QCoreApplication::sendEvent(widget, &e);
}
void TypeKey(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendKey(qtKey, mods, true);
  SendKey(qtKey, mods, false);
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void Command(UINT id) { SendMessageW(MainWindow, WM_COMMAND, id, 0); }

// The soft-key bar's state as the user sees it: buttons and pop-up items by label.
bool LabelEnabled(const QString& label) {
  QWidget* bar = MainWidgetOf(MainWindow)->Bar();
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->text() == label) return b->isEnabled();
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->text() == label) return a->isEnabled();
  ADD_FAILURE() << "no item " << label.toStdString();
  return false;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(&onBox);
    Device().modulePath = W(folder.Join("marvik"));
    std::error_code ec;
    fs::remove(RegistryPath(), ec);
    StudyState = {};
    for (auto& r : AnswerBoxes) r = RECT{};
    for (auto& d : DoneTable) d = 0;
    TheAnswerCursor.selected = 0;
    WriteComments(folder);
    WriteAllQuestions(folder);
  }

  void TearDown() override {
    Device().onDialogShown = nullptr;
    Files() = FileSeam{};
    ForgetPostedQuit();  // a program ended before its loop leaves its quit
  }

  // Runs the program; the script runs inside its message loop, then the
  // window is closed unless the script ended the program itself.
  int Run(std::function<void()> script) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      ran = true;
      EXPECT_EQ(StudyState.DataReady, 1) << "the script runs in the message loop";
      script();
      if (MainWidgetOf(MainWindow)) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
    EXPECT_TRUE(ran);
    return code;
  }

  int Boxes(const std::u16string& caption) const {
    int n = 0;
    for (const auto& b : Device().messageBoxes) n += b.caption == caption;
    return n;
  }

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
};

TEST_F(ProgramTest, SplashWithLoadingLineStaysUntilLoadingEnds) {
  fs::remove(folder.Join("Texts/comments.txt"));
  std::string done(800, '\0');
  done[DoneIndex(2, 3) - 1] = 1;
  folder.Write("result.dat", done);

  bool sawBox = false;
  onBox = [&](const MessageBoxRecord& box) {
    if (box.caption != u"Error") return IDOK;
    sawBox = true;
    // The box of the comments file comes over the splash with its loading line.
    EXPECT_EQ(box.text, u"Не могу загрузить файл комментариев. Комментария не будет.");
    EXPECT_EQ(box.type & MB_ICONINFORMATION, MB_ICONINFORMATION);
    EXPECT_EQ(StudyState.DataReady, 0);
    EXPECT_TRUE(TitleScreenShown());
    EXPECT_GT(Ink(3, 250, 239, 300), 0);
    // The done table is read before the comments.
    EXPECT_EQ(DoneTable[DoneIndex(2, 3)], 1);
    EXPECT_EQ(std::u16string(ProgramDir), W(folder.path()));
    return IDOK;
  };
  const int code = Run([&] {
    EXPECT_TRUE(TitleScreenShown());
    EXPECT_EQ(Ink(3, 250, 239, 300), 0);
    WCHAR title[100] = {};
    GetWindowTextW(MainWindow, title, 100);
    EXPECT_EQ(std::u16string(title), u"Marvik");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sawBox);
  EXPECT_EQ(Boxes(u"Error"), 1);
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
}

TEST_F(ProgramTest, WithoutResultFileEveryQuestionIsOpenAndNothingIsSaid) {
  ASSERT_FALSE(folder.Exists("result.dat"));
  const int code = Run([&] { EXPECT_EQ(CountOpenQuestions(), 800); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(folder.Read("result.dat"), std::string(800, '\0'));
}

// The folder's own answer key: judged by in the running program; a damaged one
// is named once and the program ends through its shutdown, progress and options kept.
std::string KeyOfOnes() {
  std::string key;
  for (int t = 1; t <= 40; ++t) key += std::string(20, '1') + "\r\n";
  return key;
}

TEST_F(ProgramTest, TheFolderKeyJudgesTraining) {
  folder.Write("Texts/key.txt", KeyOfOnes());
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  Run([&] {
    Command(CmdTraining);
    ASSERT_EQ(StudyState.CurrentTicket, 1);
    ASSERT_EQ(StudyState.CurrentQuestion, 1);
    EXPECT_EQ(RightSlot, 1);  // the built-in key says 2
    const POINT first{(AnswerBoxes[1].left + AnswerBoxes[1].right) / 2,
                      (AnswerBoxes[1].top + AnswerBoxes[1].bottom) / 2};
    SendMessageW(MainWindow, WM_LBUTTONUP, 0,
                 MAKELPARAM(static_cast<WORD>(first.x), static_cast<WORD>(first.y)));
    EXPECT_EQ(DoneTable[DoneIndex(1, 1)], 1);
  });
  ForgetContentKey();
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(ProgramTest, ADamagedKeyIsNamedOnceAndTheProgramEndsKeepingProgress) {
  std::string key = KeyOfOnes();
  key[22 * 6 + 3] = '7';  // line 7
  folder.Write("Texts/key.txt", key);
  std::string done(800, '\0');
  done[DoneIndex(2, 3) - 1] = 1;
  folder.Write("result.dat", done);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nText", 9);
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text,
            u"Ошибка в файле ответов " + W(folder.Join("Texts/key.txt")) + u", строка 7.");
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Ошибка");
  EXPECT_EQ(MainWidgetOf(MainWindow), nullptr);
  EXPECT_FALSE(ContentKey.loaded);
  EXPECT_EQ(folder.Read("result.dat"), done);
  EXPECT_EQ(StoredNames(RegistryPath()), AllStoredNames());
  EXPECT_EQ(StoredValue(RegistryPath(), "nText").toInt(), 9);
}

// The doubled screen makes the doubled window; the client area is always the
// screen less the menu bar.
struct ScaleCase {
  const char* name;
  int nVGA;
  int scale;
};
class WindowSize : public ProgramTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WindowSize, ClientAreaIsTheScreenLessTheBar) {
  const ScaleCase& c = GetParam();
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", c.nVGA);
  Run([&] {
    ASSERT_NE(MenuBar, nullptr);
    RECT bar{}, client{};
    GetWindowRect(MenuBar, &bar);
    GetClientRect(MainWindow, &client);
    const LONG barHeight = bar.bottom - bar.top;
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(client.right - client.left, ScreenWidth * c.scale);
    EXPECT_EQ(client.bottom - client.top, ScreenHeight * c.scale - barHeight);
    EXPECT_GT(Ink(3 * c.scale, 70 * c.scale, 239 * c.scale, 100 * c.scale), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowSize,
                         ::testing::Values(ScaleCase{"Qvga", 0, 1}, ScaleCase{"Vga", 1, 2},
                                           ScaleCase{"OtherNumber", 2, 1}),
                         CaseName());

// The menu follows the mode through the paint.
struct MenuItemState {
  const char16_t* label;
  bool idle, training, exam;
};
constexpr MenuItemState MenuItems[] = {
    {u"Обучение", true, false, false},
    {u"Проверка", true, false, false},
    {u"Завершить", false, true, true},
    {u"Предыдущий", false, true, true},
    {u"Следующий", false, true, true},
    {u"Перейти к вопросу...", false, true, false},
    {u"<-", false, true, true},
    {u"->", false, true, true},
    {u"Настройки", true, true, true},
    {u"О программе", true, true, true},
    {u"Выход", true, true, true},
    {u"Действия", true, true, true},
    {u"Опции", true, true, true},
};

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
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->text() != QString::fromUtf16(u"Завершить")) continue;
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
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  Run([&] {
    Command(CmdTraining);
    ASSERT_EQ(StudyState.CurrentQuestion, 1);
    SendKey(Qt::Key_Down, Qt::NoModifier, true);
    EXPECT_EQ(TheAnswerCursor.selected, 0) << "keys act on release";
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
    EXPECT_EQ(StudyState.CurrentQuestion, 1);
    SendKey(Qt::Key_Right, Qt::NoModifier, false);
    EXPECT_EQ(StudyState.CurrentTicket, 1);
    EXPECT_EQ(StudyState.CurrentQuestion, 2);
    // The next question shows no marker until up or down.
    EXPECT_EQ(TheAnswerCursor.selected, 0);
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
      int ticket, question, selected;
    };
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
    TypeKey(Qt::Key_Down);
    const auto t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const QImage before = ScreenImage();
    const std::size_t boxes = Device().messageBoxes.size();
    // Digits 1 to 5 answer and F1, F2, F10 open the pop-ups (tests of their own).
    for (int key : {Qt::Key_0, Qt::Key_6, Qt::Key_9, Qt::Key_A, Qt::Key_Q, Qt::Key_Space,
                    Qt::Key_Escape, Qt::Key_Tab, Qt::Key_F3, Qt::Key_F12})
      TypeKey(key);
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
    EXPECT_EQ(TheAnswerCursor.selected, 0);
    EXPECT_EQ(ScreenImage(), before);
    EXPECT_TRUE(Device().messageBoxes.empty());
  });
}

TEST_F(ProgramTest, StylusReleaseAnswersTheTappedBox) {
  Run([&] {
    Command(CmdTraining);
    const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const int right = RightSlot;
    const int wrong = right == 1 ? 2 : 1;
    for (int k : {wrong, right}) {
      const RECT& r = AnswerBoxes[k];
      SendMessageW(MainWindow, WM_LBUTTONUP, 0,
                   MAKELPARAM(static_cast<WORD>(120), static_cast<WORD>((r.top + r.bottom) / 2)));
      EXPECT_EQ(Px(1, r.top + 1), k == right ? RightColor : WrongColor);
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
    Command(CmdTraining);
    const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const int right = RightSlot;
    const int wrong = right == 1 ? 2 : 1;
    const QImage before = ScreenImage();
    // Three answers unless the key needs more: no box 5 (nor 4) to choose.
    TypeKey(Qt::Key_5);
    if (right < 5) {
      EXPECT_EQ(ScreenImage(), before);
      EXPECT_EQ(DoneTable[DoneIndex(t, q)], 0);
    }
    TypeKey(Qt::Key_0 + wrong);
    EXPECT_EQ(Px(120, AnswerBoxes[wrong].top + 1), WrongColor);
    EXPECT_EQ(DoneTable[DoneIndex(t, q)], 0);
    TypeKey(Qt::Key_0 + right, Qt::KeypadModifier);
    EXPECT_EQ(Px(120, AnswerBoxes[right].top + 1), RightColor);
    EXPECT_EQ(DoneTable[DoneIndex(t, q)], 1);
    EXPECT_EQ(TheAnswerCursor.selected, 0) << "a digit does not move the mark";
    Command(CmdFinish);

    Command(CmdExam);
    ASSERT_EQ(StudyState.Mode, Exam);
    TypeKey(Qt::Key_2);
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
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] {  // after the pop-up has marked its first item
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        opened = popup->actions().first()->text();
        if (popup->activeAction()) marked = popup->activeAction()->text();
        const auto press = [popup](int key) {
          QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
          QCoreApplication::sendEvent(popup, &down);
        };
        for (int i = 0; i < c.downs; ++i) press(Qt::Key_Down);
        press(c.lastKey);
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
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
      });
    });
    TypeKey(Qt::Key_F2);
    Settle();
  });
  EXPECT_EQ(dialogs, (std::vector<std::u16string>{u"Настройки"}));
}

// The exit question, from the "Выход" button, from Ctrl+Q and from the window's
// close button (the desktop's close request).
enum class ExitSource { Button, Accelerator, CloseButton };
struct ExitCase {
  const char* name;
  ExitSource source;
  int answer;
};
class ExitQuestion : public ProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitQuestion, EndsTheProgramOnlyOnOk) {
  const ExitCase& c = GetParam();
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor", 0x00112233);
  TheAnswerCursor.color = 0x00445566;
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nText", 9);
  int asked = 0;
  onBox = [&](const MessageBoxRecord& box) {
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
    alive = MainWidgetOf(MainWindow) != nullptr;
    if (alive) {
      EXPECT_FALSE(folder.Exists("result.dat"));
      EXPECT_EQ(StoredNames(RegistryPath()), QStringList({"nColorCursor", "nText"}));
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(alive, c.answer != IDOK);
  // Shutdown (also the test's own close): result.dat, every option and,
  // in the same write of the option file, the cursor colour of this run.
  EXPECT_EQ(folder.Read("result.dat").size(), 800u);
  QStringList stored = StoredNames(RegistryPath());
  EXPECT_EQ(stored, AllStoredNames());
  EXPECT_EQ(StoredValue(RegistryPath(), "nText").toInt(), 9);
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
      ++exitQuestions;
      return IDCANCEL;
    }
    // Ctrl+Q and Ctrl+A inside the box's own loop.
    TypeKey(Qt::Key_Q, Qt::ControlModifier);
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    return IDOK;
  };
  Run([&] {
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
    if (c.start) Command(c.start);
    if (c.qtKey)
      TypeKey(c.qtKey, Qt::ControlModifier);
    else
      Command(c.command);
    Settle();
  });
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], c.caption);
}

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

// A new screen size in "Настройки" applies when the dialog closes: the window
// takes the new screen's size and the screen is drawn anew at it.
TEST_F(ProgramTest, ANewScreenSizeAppliesAtOnce) {
  Device().onDialogShown = [&](HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL, 1, 0);  // "480x640"
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  };
  RECT before{}, after{}, bar{};
  QSize shown;
  Run([&] {
    GetClientRect(MainWindow, &before);
    Command(CmdSettings);
    Settle();
    GetClientRect(MainWindow, &after);
    GetWindowRect(MenuBar, &bar);
    shown = MainWidgetOf(MainWindow)->size();
    // The title screen at its new size: its text starts at row 70 · 2.
    EXPECT_GT(Ink(3 * 2, 70 * 2, 239 * 2, 100 * 2), 0);
  });
  EXPECT_EQ(before.right, ScreenWidth);
  EXPECT_EQ(after.right, 2 * ScreenWidth);
  EXPECT_EQ(bar.bottom - bar.top, 2 * 26);  // the bar of the doubled screen
  EXPECT_EQ(after.bottom, 2 * ScreenHeight - 2 * 26);
  EXPECT_EQ(shown, QSize(2 * ScreenWidth, 2 * ScreenHeight));
  EXPECT_EQ(Settings.nVGA, 1);
}

TEST_F(ProgramTest, GotoOffersTheQuestionOnTheScreen) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBeg", 1);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBiletBeg", 7);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToBilet", 30);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToVopr", 15);
  std::u16string ticketText, questionText;
  Device().onDialogShown = [&](HWND dialog) {
    EXPECT_EQ(Settings.nToBilet, 7);
    EXPECT_EQ(Settings.nToVopr, 3);
    WCHAR text[10] = {};
    GetDlgItemTextW(dialog, IDC_GOTO_TICKET, text, 10);
    ticketText = text;
    GetDlgItemTextW(dialog, IDC_GOTO_QUESTION, text, 10);
    questionText = text;
    EndDialog(dialog, IDCANCEL);
  };
  Run([&] {
    Command(CmdTraining);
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
    const ExamEntry first = ExamSheet[1];
    AdvanceClock(3000);
    const std::int32_t elapsed = StudyState.ElapsedSeconds;
    MainWidgetOf(MainWindow)->close();
    Settle();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(MainWidgetOf(MainWindow), nullptr);
    EXPECT_EQ(StudyState.Mode, Exam);
    EXPECT_EQ(ExamSheet[1].ticket, first.ticket);
    AdvanceClock(2000);
    EXPECT_GT(StudyState.ElapsedSeconds, elapsed) << "the exam clock goes on";
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(MainWidgetOf(MainWindow), nullptr);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(folder.Read("result.dat").size(), 800u);
}

TEST_F(ProgramTest, ClosingDuringAnExamReleasesItsUnansweredQuestions) {
  std::vector<std::pair<int, int>> drawn;
  int answeredTicket = 0, answeredQuestion = 0;
  Run([&] {
    Command(CmdExam);
    ASSERT_EQ(StudyState.Mode, Exam);
    for (int i = 1; i <= 20; ++i) drawn.push_back({ExamSheet[i].ticket, ExamSheet[i].question});
    answeredTicket = ExamSheet[1].ticket;
    answeredQuestion = ExamSheet[1].question;
    const RECT& r = AnswerBoxes[ExamSheet[1].right];
    HandleStylusUp(MAKELPARAM(120, static_cast<WORD>((r.top + r.bottom) / 2)));
    EXPECT_EQ(ExamSheet[1].answered, 1);
  });
  const std::string done = folder.Read("result.dat");
  ASSERT_EQ(done.size(), 800u);
  int flagged = 0;
  for (char f : done) flagged += f != 0;
  EXPECT_EQ(flagged, 1);
  EXPECT_EQ(done[DoneIndex(answeredTicket, answeredQuestion) - 1], 1);
  EXPECT_EQ(StoredValue(RegistryPath(), "time_max").toInt(), 2);
}

// All done: "Обучение" clears the table behind a box, and a paint arriving in
// that box's loop comes before any question is loaded. It shows nothing of the
// unloaded record and opens no box of its own.
struct FullTableCase {
  const char* name;
  int serial;
};
class FullTableTraining : public ProgramTest, public ::testing::WithParamInterface<FullTableCase> {};

TEST_P(FullTableTraining, PaintInsideTheClearingBoxShowsNoPictureBox) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", GetParam().serial);
  folder.Write("result.dat", std::string(800, '\x01'));
  int paintsInBox = 0;
  onBox = [&](const MessageBoxRecord& box) {
    if (box.caption == u"Информация") {
      InvalidateRect(MainWindow, nullptr, FALSE);  // the desktop asks for a paint
      const int before = static_cast<int>(Device().sleeps.size());
      Settle();
      paintsInBox += StudyState.Mode == Training;
      EXPECT_EQ(static_cast<int>(Device().sleeps.size()), before) << "no pause for no question";
    }
    return IDOK;
  };
  Run([&] {
    Command(CmdTraining);
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_GE(StudyState.CurrentQuestion, 1);
  });
  EXPECT_EQ(paintsInBox, 1);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text, u"Буфер ответов переполнен и будет очищен.");
  EXPECT_EQ(Boxes(u"Ошибка загрузки"), 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, FullTableTraining,
                         ::testing::Values(FullTableCase{"InOrder", 1}, FullTableCase{"Random", 0}),
                         [](const auto& info) { return std::string(info.param.name); });
// A first start writes result.dat and the option file, each flushed once; a
// returning user who changed nothing has nothing written at all; a changed
// option rewrites only the option file.
TEST_F(ProgramTest, ShutdownWritesOnlyWhatChangedEachFileWithOneFlush) {
  int flushes = 0;
  std::vector<std::string> replaced;
  Files().fsync = [&](int fd) {
    ++flushes;
    return ::fsync(fd);
  };
  Files().rename = [&](const char* from, const char* to) {
    replaced.push_back(fs::path(to).filename().string());
    return std::rename(from, to);
  };
  struct Round {
    const char* name;
    std::function<void()> script;
    int flushes;
    std::vector<std::string> replaced;
  };
  const Round rounds[] = {
      {"first start", [] {}, 2, {"result.dat", "registry.ini"}},
      {"nothing changed", [] {}, 0, {}},
      {"an option changed", [] { Settings.nShuffle = 1; }, 1, {"registry.ini"}},
      {"a question done", [] { DoneTable[DoneIndex(4, 4)] = 1; }, 1, {"result.dat"}},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    flushes = 0;
    replaced.clear();
    const FileIdentity result = IdentityOf(folder.Join("result.dat"));
    const FileIdentity options = IdentityOf(RegistryPath());
    EXPECT_EQ(Run(round.script), 0);
    EXPECT_EQ(flushes, round.flushes);
    EXPECT_EQ(replaced, round.replaced);
    const auto& r = round.replaced;
    if (std::find(r.begin(), r.end(), "result.dat") == r.end()) {
      EXPECT_EQ(IdentityOf(folder.Join("result.dat")), result);
    }
    if (std::find(r.begin(), r.end(), "registry.ini") == r.end()) {
      EXPECT_EQ(IdentityOf(RegistryPath()), options);
    }
    EXPECT_EQ(StoredNames(RegistryPath()), AllStoredNames());
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
  EXPECT_EQ(StoredValue(RegistryPath(), "nShuffle").toInt(), 1);
  EXPECT_EQ(folder.Read("result.dat")[DoneIndex(4, 4) - 1], 1);
}

TEST_F(ProgramTest, ANormalExitWhoseSavesFailShowsABoxForEachFile) {
  fs::create_directories(folder.Join("result.dat"));
  // A file where the option file's folder belongs.
  const fs::path options = fs::path(RegistryPath()).parent_path();
  fs::remove_all(options);
  folder.Write("in-the-way", "");
  fs::rename(folder.Join("in-the-way"), options);
  EXPECT_EQ(Run([] {}), 0);
  fs::remove(options);
  std::vector<std::u16string> texts;
  for (const MessageBoxRecord& box : Device().messageBoxes) {
    EXPECT_EQ(box.caption, u"Ошибка");
    EXPECT_EQ(box.type, MB_ICONINFORMATION);
    texts.push_back(box.text);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Не удалось сохранить результаты.",
                                                u"Не удалось сохранить настройки."}));
}

TEST_F(ProgramTest, ProgramPathTooLongEndsAtOnceWithoutLoadingOrSaving) {
  std::string longFolder = folder.Join(std::string(110, 'x'));
  Device().modulePath = W(longFolder + "/marvik");
  fs::remove(folder.Join("Texts/comments.txt"));
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text, u"Слишком длинный путь к программе.");
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Ошибка");
  EXPECT_EQ(StudyState.DataReady, 0);
  EXPECT_FALSE(folder.Exists("result.dat"));
  EXPECT_FALSE(fs::exists("result.dat"));
  EXPECT_TRUE(StoredNames(RegistryPath()).isEmpty());
}

// ---- The real program as a child process ----------------------------------

std::string ProgramBinary() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "marvik").string();
}

class ChildProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string binary = ProgramBinary();
    ASSERT_TRUE(fs::exists(binary)) << binary << " is built with the tests";
    // ProgramDir comes from /proc/self/exe: a copy, not a link.
    fs::copy_file(binary, folder.Join("marvik"));
    fs::permissions(folder.Join("marvik"), fs::perms::owner_all);
    WriteComments(folder);
    config = folder.Join("config");
    fs::create_directories(config);
    registry = config + "/Marvik/registry.ini";
    runtime = PrivateFolder("runtime");
  }

  void TearDown() override {
    for (pid_t pid : children) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  std::string PrivateFolder(const std::string& name) {
    const std::string path = folder.Join(name);
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // A copy of the program with its rendezvous in runtimeDir. With a gate it
  // waits until the gate's write end is closed, so copies can start at once.
  // Its standard error goes to errors when given.
  pid_t Start(const std::string& runtimeDir, const int* gate = nullptr,
              const std::string& errors = "") {
    const std::string exe = folder.Join("marvik");
    const pid_t pid = fork();
    if (pid == 0) {
      if (!errors.empty()) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
      }
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
      setenv("TMPDIR", runtimeDir.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      setenv("LC_ALL", "C", 1);  // the reasons as the tests expect them
      if (gate) {
        close(gate[1]);
        char c;
        while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        close(gate[0]);
      }
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    children.push_back(pid);
    return pid;
  }
  pid_t Start() { return Start(runtime); }
  pid_t StartWithErrorsTo(const std::string& errors) { return Start(runtime, nullptr, errors); }

  static bool Answers(const std::string& runtimeDir) {
    return RunningCopyAnswers(SingleInstanceName(u"Marvik", QString::fromStdString(runtimeDir)));
  }

  // Waits for the running copy to answer on its single-instance name.
  bool WaitUntilRunning() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      if (Answers(runtime)) return true;
      QThread::msleep(20);
    }
    return false;
  }

  // The exit status, or -1 when the child did not end in time.
  int WaitForExit(pid_t pid, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (clock.elapsed() < timeoutMs) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        std::erase(children, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      QThread::msleep(2);
    }
    return -1;
  }

  ContentFolder folder;
  std::string config;
  std::string registry;
  std::string runtime;
  std::vector<pid_t> children;
};

TEST_F(ChildProgram, SessionEndIsANormalShutdown) {
  const pid_t pid = Start();
  ASSERT_TRUE(WaitUntilRunning());
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_EQ(folder.Read("result.dat"), std::string(800, '\0'));
  EXPECT_EQ(StoredNames(registry), AllStoredNames());
  EXPECT_EQ(StoredValue(registry, "nText").toInt(), 12);
  EXPECT_EQ(StoredValue(registry, "time_max").toInt(), 0);
  // No colour stored before the first run: violet, written back at exit.
  EXPECT_EQ(StoredValue(registry, "nColorCursor").toLongLong(), 16711808);
}

TEST_F(ChildProgram, SecondCopyEndsWithZeroAndTouchesNothing) {
  std::string done(800, '\0');
  for (int i = 0; i < 800; i += 7) done[i] = 1;
  folder.Write("result.dat", done);
  const auto stamp = fs::last_write_time(folder.Join("result.dat"));
  QSettings(QString::fromStdString(registry), QSettings::IniFormat)
      .setValue("HKEY_LOCAL_MACHINE/Software/Marvik/nColorCursor", 0x00112233);

  const pid_t first = Start();
  ASSERT_TRUE(WaitUntilRunning());
  const pid_t second = Start();
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_EQ(folder.Read("result.dat"), done);
  EXPECT_EQ(fs::last_write_time(folder.Join("result.dat")), stamp);
  // Of the registry the second copy writes back only the colour it read.
  EXPECT_EQ(StoredNames(registry), QStringList({"nColorCursor"}));
  EXPECT_EQ(StoredValue(registry, "nColorCursor").toInt(), 0x00112233);

  kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first), 0);
  EXPECT_EQ(folder.Read("result.dat"), done);
  EXPECT_EQ(StoredNames(registry), AllStoredNames());
}

// The single-instance socket is plain POSIX: no network library (and what it
// pulls in) is loaded into the running program.
TEST_F(ChildProgram, TheRunningProgramLoadsNoNetworkLibrary) {
  const pid_t pid = Start();
  ASSERT_TRUE(WaitUntilRunning());
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  ASSERT_TRUE(maps.is_open());
  std::string line;
  int lines = 0;
  while (std::getline(maps, line)) {
    ++lines;
    EXPECT_EQ(line.find("libQt6Network"), std::string::npos) << line;
  }
  EXPECT_GT(lines, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
}

// Two copies started at the same instant, fifty times, each pair meeting in a
// folder of its own: one ends at once with 0, the other runs and answers.
TEST_F(ChildProgram, OfTwoCopiesStartedAtOnceExactlyOneRuns) {
  for (int pair = 0; pair < 50; ++pair) {
    const std::string meeting = PrivateFolder("pair-" + std::to_string(pair));
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t copies[2] = {Start(meeting, gate), Start(meeting, gate)};
    close(gate[0]);
    close(gate[1]);  // both go

    int ended = -1, status = 0;
    QElapsedTimer clock;
    clock.start();
    while (ended < 0 && clock.elapsed() < 10000) {
      for (int i = 0; i < 2 && ended < 0; ++i)
        if (waitpid(copies[i], &status, WNOHANG) == copies[i]) ended = i;
      QThread::msleep(2);
    }
    ASSERT_GE(ended, 0) << "pair " << pair << ": both copies run";
    std::erase(children, copies[ended]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pair " << pair;
    const pid_t survivor = copies[1 - ended];
    EXPECT_TRUE(Answers(meeting)) << "pair " << pair << ": no copy runs";
    kill(survivor, SIGTERM);
    ASSERT_EQ(WaitForExit(survivor), 0) << "pair " << pair;
  }
}

TEST_F(ChildProgram, AReturningUserWhoChangedNothingLeavesBothFilesUntouched) {
  for (int run = 0; run < 2; ++run) {
    const FileIdentity result = IdentityOf(folder.Join("result.dat"));
    const FileIdentity options = IdentityOf(registry);
    const pid_t pid = Start();
    ASSERT_TRUE(WaitUntilRunning());
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid), 0);
    if (run == 1) {
      // Not rewritten, not even flushed: the same files, as they were.
      EXPECT_EQ(IdentityOf(folder.Join("result.dat")), result);
      EXPECT_EQ(IdentityOf(registry), options);
    }
  }
  EXPECT_EQ(StoredNames(registry), AllStoredNames());
}

// When the session ends the program no box can be seen: each save that failed
// is one line on standard error, with the file and the reason, and the exit
// status is 1.
TEST_F(ChildProgram, ASessionEndWhoseSavesFailTellsEachOnStandardErrorAndEndsWithOne) {
  fs::create_directories(folder.Join("result.dat"));
  folder.Write("config/Marvik", "");  // a file where the option file's folder belongs
  const std::string errors = folder.Join("errors.txt");
  const pid_t pid = StartWithErrorsTo(errors);
  ASSERT_TRUE(WaitUntilRunning());
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 1);
  EXPECT_EQ(folder.Read("errors.txt"),
            "marvik: не удалось сохранить " + folder.Join("result.dat") + ": Is a directory\n" +
                "marvik: не удалось сохранить " + registry + ": Not a directory\n");
  EXPECT_TRUE(fs::is_directory(folder.Join("result.dat")));
  EXPECT_EQ(folder.Read("config/Marvik"), "");
}

}  // namespace
