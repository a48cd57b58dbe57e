// The application: the main loop with its accelerators, and the session end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "res/commands.h"
#include "res/resources.h"
#include "support/ui_main.h"
#include "support/ui_platform.h"

namespace {

// Runs the main loop with the accelerator table; steps run inside it in order.
int RunLoopWith(HACCEL table, std::function<void()> steps) {
  QTimer::singleShot(0, [steps] { steps(); });
  return RunMessageLoop(table);
}

TEST_F(PlatformTest, AcceleratorsActInTheMainLoopOnlyAndNotUnderAMessageBox) {
  HACCEL table = LoadAcceleratorsW(GetProgramInstance(), AcceleratorTableId);
  ASSERT_NE(table, nullptr);
  QWidget* w = Widget();
  SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);  // no loop yet
  std::vector<WPARAM> underBox;
  const int code = RunLoopWith(table, [&] {
    SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);
    SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false, Qt::ControlModifier);
    SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false);  // without Control: no command
    const std::size_t before = received.size();
    QTimer::singleShot(0, [&] {
      SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false, Qt::ControlModifier);
      for (std::size_t i = before; i < received.size(); ++i)
        if (received[i].message == WM_COMMAND) underBox.push_back(received[i].w);
      CloseOpenMessageBoxes();
    });
    MessageBoxW(window, u"Выйти из программы?", u"Подтверждение", MB_OKCANCEL | MB_ICONQUESTION);
    Device().answerMessageBox = [&](const MessageBoxRecord&) {
      SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);
      return IDOK;
    };
    MessageBoxW(window, u"Текст", u"Информация", MB_OK);
    // Nor under a modal dialog.
    QDialog dialog(w);
    dialog.setWindowModality(Qt::ApplicationModal);
    QTimer::singleShot(0, &dialog, [&] {
      SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false, Qt::ControlModifier);
      dialog.reject();
    });
    dialog.exec();
    PostQuitMessage(5);
  });
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(underBox.empty());
  std::vector<WPARAM> commands;
  for (const Received& r : received)
    if (r.message == WM_COMMAND) commands.push_back(LOWORD(r.w));
  EXPECT_EQ(commands, (std::vector<WPARAM>{CmdAbout, CmdExit}));
  SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);  // loop over
  EXPECT_EQ(Count(WM_COMMAND), 2);
}

TEST(MessageLoop, AQuitBeforeTheLoopEndsItAtOnce) {
  PostQuitMessage(3);
  EXPECT_EQ(RunMessageLoop(nullptr), 3);
}

// ---- Session end ---------------------------------------------------------------------------------------

// In a child: the signal while a message box is open (or before the loop runs)
// closes the box as Cancel, then the window gets WM_CLOSE and the loop ends.
int SessionEndHelper(int argc, char** argv) {
  const bool early = argc > 0 && std::string(argv[0]) == "early";
  GetProgramInstance();
  QTimer::singleShot(10000, [] { std::_Exit(42); });
  HWND w = MakeWindow(u"PlatformTestSession", u"Marvik");
  if (!w) return 10;
  onMessage = [](UINT m, WPARAM, LPARAM) {
    if (m == WM_DESTROY) PostQuitMessage(0);
  };
  int boxResult = 0;
  if (early) {
    std::raise(SIGTERM);
    Drain();
    if (Count(WM_CLOSE) != 0) return 11;  // not before the loop
  } else {
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [] { std::raise(SIGTERM); });
      boxResult = MessageBoxW(w, u"Выйти из программы?", u"Подтверждение",
                              MB_OKCANCEL | MB_ICONQUESTION);
    });
  }
  const int code = RunMessageLoop(nullptr);
  if (!early && boxResult != IDCANCEL) return 12;
  if (Count(WM_CLOSE) != 1) return 13;
  if (Count(WM_DESTROY) != 1) return 14;
  // A box after the session end is not waited for.
  if (MessageBoxW(nullptr, u"Ошибка", u"Ошибка", MB_OK) != IDOK) return 15;
  return code;
}
UiHelper sessionEnd("session-end", SessionEndHelper);

TEST(SessionEnd, ASignalClosesOpenBoxesThenTheWindow) {
  EXPECT_EQ(RunHelper(QStringList{"session-end", "box"}), 0);
}

TEST(SessionEnd, ASignalBeforeTheLoopIsHandledWhenItStarts) {
  EXPECT_EQ(RunHelper(QStringList{"session-end", "early"}), 0);
}

// In a child: a shutdown that hangs (its window's destruction never ends) is
// ended by a second signal of the same kind, the default way, once its grace is over.
int HungShutdownHelper(int, char**) {
  GetProgramInstance();
  SetSessionEndGrace(100);
  QTimer::singleShot(10000, [] { std::_Exit(42); });
  HWND w = MakeWindow(u"PlatformTestHung", u"Marvik");
  if (!w) return 10;
  onMessage = [](UINT m, WPARAM, LPARAM) {
    if (m != WM_DESTROY) return;
    std::raise(SIGTERM);
    for (;;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  return RunMessageLoop(nullptr);
}
UiHelper hungShutdown("hung-shutdown", HungShutdownHelper);

TEST(SessionEnd, ASecondSignalEndsAShutdownThatHangs) {
  const std::string binary = UiTestBinary();
  const pid_t child = fork();
  if (child == 0) {
    execl(binary.c_str(), binary.c_str(), "--ui-helper", "hung-shutdown", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The toolkit's own words read in Russian, as the program's do: an edit's menu.
TEST(Application, TheToolkitsOwnWordsAreRussian) {
  EnsureApplication();
  QLineEdit edit;
  edit.setText(QStringLiteral("12"));
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList labels;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) labels << action->text().section(u'\t', 0, 0);
  EXPECT_TRUE(labels.contains(QStringLiteral("&Копировать"))) << labels.join(u',').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("Выделить всё"))) << labels.join(u',').toStdString();
  EXPECT_FALSE(labels.contains(QStringLiteral("&Copy")));
}

}  // namespace
