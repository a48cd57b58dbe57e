// The application behind the device services: the QApplication (made on first
// need), the queue of posted calls, the main message loop with its quit code,
// and the end of the desktop session (SIGTERM, SIGINT, SIGHUP), which is a
// close request of the main window so that progress is saved. A save that
// fails then cannot be shown in a box: it is told on standard error, and the
// program ends with 1.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/file_seam.h"
#include "platform/qt/platform_qt.h"

namespace {

class CallEvent : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  explicit CallEvent(std::function<void()> c) : QEvent(Kind()), call(std::move(c)) {}
  std::function<void()> call;
};

class Dispatcher : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (e->type() == CallEvent::Kind()) {
      std::function<void()> call = std::move(static_cast<CallEvent*>(e)->call);
      if (call) call();
      return true;
    }
    return QObject::event(e);
  }
};

QPointer<Dispatcher> dispatcher;
QApplication* ownedApplication = nullptr;
QEventLoop* mainLoop = nullptr;
HACCEL mainLoopAccelerators = nullptr;
bool quitPosted = false;
int quitCode = 0;

// ---- Session end ---------------------------------------------------------------

int signalFds[2] = {-1, -1};
bool sessionEndRequested = false;  // the close request is still to be sent
bool sessionEnding = false;
int closeRounds = 0;

// A second signal does not end the shutdown save it may arrive in (timeout and
// anything that signals a whole process group send two): it gives the shutdown
// this long, then ends the process the default way of that signal, so a
// shutdown that hangs can still be stopped.
constexpr int DefaultSessionEndGraceMs = 2000;
int sessionEndGraceMs = DefaultSessionEndGraceMs;
volatile sig_atomic_t signalsSeen = 0;
volatile sig_atomic_t graceSignal = 0;

void OnGraceOver(int) {
  const int sig = graceSignal;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Only what is safe in a signal handler: one byte to the event loop, which does
// the rest; at the second signal, the timer of the grace.
void OnSignal(int sig) {
  const int saved = errno;
  const char c = static_cast<char>(sig);
  const ssize_t written = ::write(signalFds[1], &c, 1);
  (void)written;
  const int seen = signalsSeen;
  signalsSeen = seen + 1;
  if (seen == 1) {
    graceSignal = sig;
    itimerval grace{};
    grace.it_value.tv_sec = sessionEndGraceMs / 1000;
    grace.it_value.tv_usec = (sessionEndGraceMs % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &grace, nullptr);
  }
  errno = saved;
}

bool DialogWindowsOpen() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    HWND window = WindowOfWidget(w);
    if (w->isVisible() && window && window->kind == WindowObject::Kind::Dialog) return true;
  }
  return false;
}

bool ModalWindowsOpen() {
  return OpenMessageBoxCount() > 0 || QApplication::activeModalWidget() ||
         QApplication::activePopupWidget() || DialogWindowsOpen();
}

// Message boxes end as Cancel, pop-up menus close, dialogs get WM_CLOSE (their
// procedure ends them as the user's close would); at last EndDialog ends them.
void CloseModalWindows(bool force) {
  CloseOpenMessageBoxes();
  for (int i = 0; i < 8; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    HWND window = WindowOfWidget(w);
    if (!w->isVisible() || !window || window->kind != WindowObject::Kind::Dialog) continue;
    if (force) {
      EndDialog(window, IDCANCEL);
    } else {
      SendMessageW(window, WM_CLOSE, 0, 0);
    }
  }
}

void SessionEndStep() {
  if (!sessionEndRequested || !mainLoop) return;  // the main loop's start sends it
  if (ModalWindowsOpen() && closeRounds < 100) {
    ++closeRounds;
    CloseModalWindows(closeRounds > 3);
    QTimer::singleShot(20, dispatcher.data(), SessionEndStep);
    return;
  }
  sessionEndRequested = false;
  if (HWND main = CurrentMainWindow()) SendMessageW(main, WM_CLOSE, 0, 0);
}

void OnSessionEndSignal() {
  if (sessionEnding) return;
  sessionEnding = true;
  sessionEndRequested = true;
  closeRounds = 0;
  CloseModalWindows(false);
  if (mainLoop) PostPlatformCall(SessionEndStep, Qt::LowEventPriority);
}

}  // namespace

void InstallSessionEndHandlers() {
  static bool installed = false;
  if (!installed) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalFds) != 0)
      return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction old {};
      sigaction(sig, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // started with it ignored (nohup): keep so
      sigaction(sig, &action, nullptr);
    }
    struct sigaction over {};
    over.sa_handler = OnGraceOver;
    sigemptyset(&over.sa_mask);
    sigaction(SIGALRM, &over, nullptr);
    installed = true;
  }
  auto* notifier = new QSocketNotifier(signalFds[0], QSocketNotifier::Read, dispatcher.data());
  QObject::connect(notifier, &QSocketNotifier::activated, dispatcher.data(), [] {
    char buffer[64];
    while (::read(signalFds[0], buffer, sizeof buffer) > 0) {
    }
    OnSessionEndSignal();
  });
}

void StartPendingSessionEnd() {
  if (sessionEndRequested) PostPlatformCall(SessionEndStep, Qt::LowEventPriority);
}

bool SessionEnding() { return sessionEnding; }

void SetSessionEndGrace(int milliseconds) {
  sessionEndGraceMs = milliseconds > 0 ? milliseconds : DefaultSessionEndGraceMs;
}

bool AnyModalOpen() {
  return OpenMessageBoxCount() > 0 || QApplication::activeModalWidget() ||
         QApplication::activePopupWidget();
}

// ---- Application ----------------------------------------------------------------

namespace {

// The toolkit's own words (an edit's menu: "Копировать", "Выделить всё") in
// Russian, as the program's own are; without the translations file they stay
// as the toolkit has them.
void InstallToolkitTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

void EnsureApplication() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "marvik";
    static char* argv[] = {name, nullptr};
    UseOnlyTheDeviceFonts();
    ownedApplication = new QApplication(argc, argv);
    // Desktops match the window to its desktop entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(MARVIK_APP_ID));
  }
  if (!dispatcher) {
    dispatcher = new Dispatcher(QCoreApplication::instance());
    QGuiApplication::setQuitOnLastWindowClosed(false);
    InstallToolkitTranslation();
    InstallSessionEndHandlers();
  }
}

QObject* PlatformDispatcher() {
  EnsureApplication();
  return dispatcher.data();
}

void PostPlatformCall(std::function<void()> call, int priority) {
  EnsureApplication();
  QCoreApplication::postEvent(dispatcher.data(), new CallEvent(std::move(call)), priority);
}

bool MainLoopRunning() { return mainLoop != nullptr; }

HACCEL ActiveAccelerators() { return mainLoopAccelerators; }

int RunMessageLoop(HACCEL accelerators) {
  EnsureApplication();
  if (quitPosted) {  // the quit message came before the loop
    quitPosted = false;
    return quitCode;
  }
  QEventLoop loop;
  QEventLoop* outer = mainLoop;
  HACCEL outerAccelerators = mainLoopAccelerators;
  mainLoop = &loop;
  mainLoopAccelerators = accelerators;
  if (!outer) FailedSaves().clear();
  StartPendingSessionEnd();
  int code = loop.exec();
  mainLoop = outer;
  mainLoopAccelerators = outerAccelerators;
  quitPosted = false;
  if (!outer && sessionEnding && !FailedSaves().empty()) {
    for (const std::string& failure : FailedSaves())
      std::fprintf(stderr, "marvik: не удалось сохранить %s\n", failure.c_str());
    std::fflush(stderr);
    code = 1;
  }
  // Windows destroyed at the end go now, not with the process.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (ownedApplication && !outer) {
    // The application the platform made ends with the program's loop; the exit
    // hooks that follow (the cursor colour) need none.
    delete ownedApplication;
    ownedApplication = nullptr;
  }
  return code;
}

void ForgetPostedQuit() {
  quitPosted = false;
  quitCode = 0;
}

void PostQuitMessage(int code) {
  quitCode = code;
  if (mainLoop) {
    mainLoop->exit(code);
  } else {
    quitPosted = true;
  }
}
