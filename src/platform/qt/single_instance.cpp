// One running copy per user: the election among the copies that start, the
// running copy seen as a window, and asking it to come to the front.
//
// The rendezvous is a folder of the user's alone:
// $XDG_RUNTIME_DIR, or when that is unusable (unset, not the user's private
// folder, too long for a socket name) a private 0700 folder under the user's
// home ($XDG_STATE_HOME/marvik, else $XDG_CACHE_HOME/marvik), never a shared
// folder where another user could take the name first. A lock file there
// elects the copy that runs: it is taken before listening, so of two copies
// started at once exactly one wins. The winner listens on a socket beside the
// lock, named after the window class (not the title, which changes during a
// study). A copy counts as running only when the peer on that socket is this
// user and answers; asking it to come to the front is one line over the socket.
// A copy that holds the lock and does not answer within RunningCopyWait() keeps
// a new start from running (two copies would overwrite each other's progress),
// and the new start says so on standard error.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/single_instance_socket.h"

namespace {

// The whole wait of a start for a running copy's answer, whether the copy runs
// or is the winner of a simultaneous start still starting: longer than the
// longest time the program does not answer, a step after an answer (its 300 ms
// pause, then the 800 ms of a question shown after loading, then the paint).
constexpr int DefaultRunningCopyWaitMs = 1500;

WindowObject RunningCopy;  // stands for the main window of the other process
QString runningCopyName;   // where FindWindowW found it
QString silentCopyName;    // where the last question found a copy that did not answer
int runningCopyWaitMs = DefaultRunningCopyWaitMs;

// Asks, and keeps in mind a copy that did not answer, so that the election
// that follows does not wait for it a second time.
Reply AskAndNote(const QString& name, const QByteArray& request) {
  const Reply reply = Ask(name, request, runningCopyWaitMs);
  if (reply == Reply::Silent) silentCopyName = name;
  return reply;
}

struct Rendezvous {
  int lockFd = -1;
  QPointer<Listener> server;
};

// The names this process holds, with their locks.
std::map<QString, Rendezvous>& Held() {
  static auto* held = new std::map<QString, Rendezvous>;
  return *held;
}

// The lock of name, or -1 with errno (EWOULDBLOCK: another process holds it).
// The lock file is the user's own: anything else at its name (left from a time
// the folder was open to others) is removed and made anew.
int TakeLock(const QString& name) {
  const QByteArray path = QFile::encodeName(name + QStringLiteral(".lock"));
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0 && ::unlink(path.constData()) == 0)
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void SayRunningUnguarded() {
  std::fputs(
      "marvik: no private folder to meet other copies in; this copy runs without looking for "
      "another\n",
      stderr);
  std::fflush(stderr);
}

void SayRunningCopyIsSilent() {
  std::fputs("marvik: a running copy does not answer\n", stderr);
  std::fflush(stderr);
}

}  // namespace

HWND RunningCopyWindow() { return &RunningCopy; }
bool IsRunningCopyWindow(HWND window) { return window == &RunningCopy; }

void SetRunningCopyWait(int milliseconds) {
  runningCopyWaitMs = milliseconds > 0 ? milliseconds : DefaultRunningCopyWaitMs;
}
int RunningCopyWait() { return runningCopyWaitMs; }

bool RunningCopyAnswers(const QString& name) {
  return AskAndNote(name, PingRequest) == Reply::Answered;
}

bool AskRunningCopyToFront(const QString& name) {
  return AskAndNote(name, FrontRequest) == Reply::Answered;
}

bool ClaimSingleInstance(const std::u16string& className) {
  EnsureApplication();
  const QString name = SingleInstanceName(className);
  if (name.isEmpty()) {
    SayRunningUnguarded();
    return true;  // nowhere to meet: this copy runs on its own
  }
  if (Held().count(name)) return true;
  // A copy that was asked just now and gave no answer is not waited for again.
  const bool askedInVain = silentCopyName == name;
  silentCopyName.clear();
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const int fd = TakeLock(name);
    if (fd >= 0) {
      Held()[name] = Rendezvous{fd, Listen(name, className)};
      return true;
    }
    if (errno != EWOULDBLOCK) {  // the lock cannot be made: no election to lose
      SayRunningUnguarded();
      return true;
    }
    // Another copy of this user's holds it; it listens as soon as it has won.
    const int left = runningCopyWaitMs - static_cast<int>(clock.elapsed());
    const Reply reply = askedInVain || left <= 0 ? Reply::Silent : Ask(name, FrontRequest, left);
    if (reply == Reply::Answered) return false;
    if (reply == Reply::Silent) {
      SayRunningCopyIsSilent();
      return false;
    }
    QThread::msleep(static_cast<unsigned long>(std::min(5, std::max(1, left))));
  }
}

void ReleaseSingleInstance(const std::u16string& className) {
  auto& held = Held();
  auto it = held.find(SingleInstanceName(className));
  if (it == held.end()) return;
  if (it->second.server) {
    it->second.server->Close();
    it->second.server->deleteLater();
  }
  // The socket goes before the lock, so the next holder finds no stale one.
  ::unlink(QFile::encodeName(it->first).constData());
  ::close(it->second.lockFd);
  held.erase(it);
}

void BringToFront(HWND window) {
  MainWindowWidget* widget = MainWidgetOf(window);
  if (!widget) return;
  if (widget->isMinimized()) widget->showNormal();
  widget->show();
  RaiseWindow(widget);
  // Its open message box or dialog comes along, on top.
  if (QWidget* modal = QApplication::activeModalWidget()) RaiseWindow(modal);
}

void RaiseWindow(QWidget* widget) {
  static const bool canRaise = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                               QGuiApplication::platformName() != QLatin1String("minimal");
  if (canRaise) widget->raise();
  widget->activateWindow();
}

HWND FindWindowW(const WCHAR* className, const WCHAR* title) {
  EnsureApplication();
  for (HWND w : LiveMainWindows()) {
    if (className && w->className != className) continue;
    if (title && w->widget->windowTitle() != QStringOfWide(title)) continue;
    return w;
  }
  if (!className) return nullptr;
  // Another process: found by its class alone, whatever its title shows now.
  const QString name = SingleInstanceName(className);
  if (name.isEmpty() || Held().count(name) || !RunningCopyAnswers(name)) return nullptr;
  runningCopyName = name;
  return &RunningCopy;
}

BOOL SetForegroundWindow(HWND window) {
  // The low bit asks for the window's owned pop-ups too; they come along anyway.
  auto* target = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) &
                                        ~static_cast<std::uintptr_t>(1));
  if (!target) return FALSE;
  if (IsRunningCopyWindow(target))
    return !runningCopyName.isEmpty() && AskRunningCopyToFront(runningCopyName) ? TRUE : FALSE;
  if (!MainWidgetOf(target)) return FALSE;
  BringToFront(target);
  return TRUE;
}
