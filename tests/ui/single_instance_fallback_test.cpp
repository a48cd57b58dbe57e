// Where copies meet when the runtime folder cannot be used (unset, taken by
// another user, too long for a socket name): a private folder under the
// user's home; and a running copy that does not answer, told on standard error
// within the wait, without a second copy starting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "support/case_names.h"
#include "support/ui_main.h"

namespace {

constexpr uid_t Neighbour = 4242;  // another local account, with no name
const char* const EnvironmentNames[] = {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                        "TMPDIR", "HOME"};

LRESULT PlainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps{};
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

HWND MakeMainWindow(const WCHAR* className) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetProgramInstance();
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, u"Marvik", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetProgramInstance(),
                         nullptr);
}

std::u16string Wide(const char* utf8) {
  const QString s = QString::fromUtf8(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

// The lines of standard error the program writes ("marvik: ..."), without what
// the toolkit may say there.
std::vector<std::string> ProgramLines(const std::string& errors) {
  std::vector<std::string> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("marvik: ", 0) == 0) lines.push_back(line);
  return lines;
}

// The folders a start looks at, as the test has them now, for a child: the
// test binary's main gives every child the test folder's own.
QStringList FolderVariables() {
  QStringList args;
  for (const char* name : EnvironmentNames) {
    const QByteArray value = qgetenv(name);
    args << (value.isNull() ? QString::fromLatin1(name)
                            : QString::fromLatin1(name) + "=" + QFile::decodeName(value));
  }
  return args;
}

// In the child: NAME=VALUE sets a variable, a bare NAME unsets it.
void TakeFolderVariables(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) {
      ::unsetenv(arg.c_str());
    } else {
      ::setenv(arg.substr(0, equals).c_str(), arg.substr(equals + 1).c_str(), 1);
    }
  }
}

// A second copy, in a child: looks for the copy of the class and asks it to
// the front (0), finds none (1), or finds one that will not come (2).
int FindCopyHelper(int argc, char** argv) {
  if (argc < 1) return 90;
  TakeFolderVariables(argc - 1, argv + 1);
  const std::u16string cls = Wide(argv[0]);
  HWND found = FindWindowW(cls.c_str(), nullptr);
  if (!found) return 1;
  return SetForegroundWindow(found) ? 0 : 2;
}
UiHelper findCopyElsewhere("find-copy-fallback", FindCopyHelper);

// A first copy, in a child: its main window, until it is killed.
int RunCopyHelper(int argc, char** argv) {
  if (argc < 1) return 90;
  TakeFolderVariables(argc - 1, argv + 1);
  const std::u16string cls = Wide(argv[0]);
  if (!MakeMainWindow(cls.c_str())) return 1;
  QTimer::singleShot(20000, [] { std::_Exit(42); });
  return QCoreApplication::exec();
}
UiHelper runCopy("run-copy", RunCopyHelper);

class SingleInstanceFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    for (const char* name : EnvironmentNames) saved[name] = qgetenv(name);
    base = scratch.path();
    state = base + "/state";
    cache = base + "/cache";
    tmp = base + "/tmp";
    QDir().mkpath(tmp);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("HOME", QFile::encodeName(base + "/home"));
  }

  void TearDown() override {
    for (HWND w : windows) DestroyWindow(w);  // released where they were claimed
    for (const auto& [name, value] : saved) {
      if (value.isNull()) qunsetenv(name.c_str());
      else qputenv(name.c_str(), value);
    }
  }

  // What a start in a shared temporary folder used: another user can make it first.
  QString SharedName() const {
    return tmp + QStringLiteral("/marvik-%1").arg(static_cast<qulonglong>(::getuid()));
  }

  static bool IsPrivateFolderOfTheUser(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
  }

  // A first copy here in this process, and a second copy in a child that must find it.
  void ExpectASecondCopyFindsTheFirst(const std::u16string& cls) {
    HWND first = MakeMainWindow(cls.c_str());
    ASSERT_NE(first, nullptr);
    windows.push_back(first);
    const int before = FrontRequestsReceived();
    QProcess child;
    child.start(QString::fromStdString(UiTestBinary()),
                QStringList{"--ui-helper", "find-copy-fallback", QString::fromStdU16String(cls)} +
                    FolderVariables());
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while ((child.state() != QProcess::NotRunning || FrontRequestsReceived() == before) &&
           clock.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      child.waitForFinished(5);
    }
    ASSERT_EQ(child.state(), QProcess::NotRunning);
    EXPECT_EQ(child.exitCode(), 0) << "the second copy found the first and raised it";
    EXPECT_EQ(FrontRequestsReceived(), before + 1);
  }

  QTemporaryDir scratch;
  std::map<std::string, QByteArray> saved;
  QString base, state, cache, tmp;
  std::vector<HWND> windows;
};

// ---- The runtime folder cannot be used ---------------------------------------------------

enum class Runtime {
  UnsetSharedNameIsAnotherUsersFolder,
  UnsetSharedNameIsAnotherUsersOpenFolder,
  UnsetSharedNameIsAFile,
  UnsetSharedNameIsALink,
  TooLongForTheSocketName,
};

struct RuntimeCase {
  const char* name;
  Runtime runtime;
  bool needsRoot;
};

class UnusableRuntimeFolder : public SingleInstanceFallback,
                              public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(UnusableRuntimeFolder, CopiesMeetInAPrivateFolderUnderTheHome) {
  const RuntimeCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const QString shared = SharedName();
  const QByteArray sharedPath = QFile::encodeName(shared);
  switch (c.runtime) {
    case Runtime::UnsetSharedNameIsAnotherUsersFolder:
    case Runtime::UnsetSharedNameIsAnotherUsersOpenFolder:
      ASSERT_EQ(::mkdir(sharedPath.constData(), 0700), 0);
      ASSERT_EQ(::chown(sharedPath.constData(), Neighbour, Neighbour), 0);
      if (c.runtime == Runtime::UnsetSharedNameIsAnotherUsersOpenFolder) {
        ASSERT_EQ(::chmod(sharedPath.constData(), 0777), 0);
      }
      break;
    case Runtime::UnsetSharedNameIsAFile: {
      QFile file(shared);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      break;
    }
    case Runtime::UnsetSharedNameIsALink:
      QDir().mkpath(base + "/elsewhere");
      ASSERT_EQ(::chmod(QFile::encodeName(base + "/elsewhere").constData(), 0700), 0);
      ASSERT_TRUE(QFile::link(base + "/elsewhere", shared));
      break;
    case Runtime::TooLongForTheSocketName: {
      const QString runtime = base + "/" + QString(100, u'r');
      QDir().mkpath(runtime);
      ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
      break;
    }
  }
  const std::u16string cls = u"FallbackTest";

  const QString folder = RendezvousFolder(cls);

  EXPECT_EQ(folder, state + "/marvik");
  EXPECT_TRUE(IsPrivateFolderOfTheUser(folder));
  ExpectASecondCopyFindsTheFirst(cls);
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, UnusableRuntimeFolder,
    ::testing::Values(
        RuntimeCase{"UnsetSharedNameIsAnotherUsersFolder",
                    Runtime::UnsetSharedNameIsAnotherUsersFolder, true},
        RuntimeCase{"UnsetSharedNameIsAnotherUsersOpenFolder",
                    Runtime::UnsetSharedNameIsAnotherUsersOpenFolder, true},
        RuntimeCase{"UnsetSharedNameIsAFile", Runtime::UnsetSharedNameIsAFile, false},
        RuntimeCase{"UnsetSharedNameIsALink", Runtime::UnsetSharedNameIsALink, false},
        RuntimeCase{"TooLongForTheSocketName", Runtime::TooLongForTheSocketName, false}),
    CaseName());

// ---- The folders under the home ----------------------------------------------------------

enum class Standing {
  Missing, OwnOpenFolder, AFile, ALink, AnotherUsersFolder, TooLong,
  // Above it: $XDG_STATE_HOME in a folder of another user's that others may
  // write, or reached through a link another user made.
  UnderAFolderOthersMayWrite, ThroughAnotherUsersLink,
};

struct HomeCase {
  const char* name;
  Standing state;     // what stands at $XDG_STATE_HOME/marvik
  bool stateUsed;     // else the cache folder's is used
  bool needsRoot;
};

class HomeFolders : public SingleInstanceFallback,
                    public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomeFolders, AreUsedOnlyWhenTheyAreTheUsersAlone) {
  const HomeCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  QDir().mkpath(state);
  const QString own = state + "/marvik";
  const QByteArray ownPath = QFile::encodeName(own);
  switch (c.state) {
    case Standing::Missing:
      ::rmdir(QFile::encodeName(state).constData());  // made with its parent
      break;
    case Standing::OwnOpenFolder:
      ASSERT_EQ(::mkdir(ownPath.constData(), 0755), 0);
      break;
    case Standing::AFile: {
      QFile file(own);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      break;
    }
    case Standing::ALink:
      QDir().mkpath(base + "/elsewhere");
      ASSERT_EQ(::chmod(QFile::encodeName(base + "/elsewhere").constData(), 0700), 0);
      ASSERT_TRUE(QFile::link(base + "/elsewhere", own));
      break;
    case Standing::AnotherUsersFolder:
      ASSERT_EQ(::mkdir(ownPath.constData(), 0700), 0);
      ASSERT_EQ(::chown(ownPath.constData(), Neighbour, Neighbour), 0);
      break;
    case Standing::TooLong: {
      state = base + "/" + QString(100, u's');
      qputenv("XDG_STATE_HOME", QFile::encodeName(state));
      break;
    }
    case Standing::UnderAFolderOthersMayWrite: {
      const QByteArray shared = QFile::encodeName(base + "/shared");
      ASSERT_EQ(::mkdir(shared.constData(), 0777), 0);
      ASSERT_EQ(::chown(shared.constData(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chmod(shared.constData(), 0777), 0);
      state = base + "/shared/state";
      qputenv("XDG_STATE_HOME", QFile::encodeName(state));
      break;
    }
    case Standing::ThroughAnotherUsersLink: {
      QDir().mkpath(base + "/real/state");
      const QByteArray link = QFile::encodeName(base + "/linked");
      ASSERT_EQ(::symlink(QFile::encodeName(base + "/real").constData(), link.constData()), 0);
      ASSERT_EQ(::lchown(link.constData(), Neighbour, Neighbour), 0);
      state = base + "/linked/state";
      qputenv("XDG_STATE_HOME", QFile::encodeName(state));
      break;
    }
  }

  const QString folder = RendezvousFolder(u"FallbackTest");

  EXPECT_EQ(folder, (c.stateUsed ? state : cache) + "/marvik");
  EXPECT_TRUE(IsPrivateFolderOfTheUser(folder));
}

INSTANTIATE_TEST_SUITE_P(
    StateFolders, HomeFolders,
    ::testing::Values(HomeCase{"Missing", Standing::Missing, true, false},
                      HomeCase{"OwnOpenFolderIsClosed", Standing::OwnOpenFolder, true, false},
                      HomeCase{"AFile", Standing::AFile, false, false},
                      HomeCase{"ALink", Standing::ALink, false, false},
                      HomeCase{"AnotherUsersFolder", Standing::AnotherUsersFolder, false, true},
                      HomeCase{"TooLongForTheSocketName", Standing::TooLong, false, false},
                      HomeCase{"UnderAFolderOthersMayWrite", Standing::UnderAFolderOthersMayWrite,
                               false, true},
                      HomeCase{"ThroughAnotherUsersLink", Standing::ThroughAnotherUsersLink,
                               false, true}),
    CaseName());

TEST_F(SingleInstanceFallback, WithoutStateOrCacheFolderTheDefaultsUnderTheHomeAreUsed) {
  qunsetenv("XDG_STATE_HOME");
  qunsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(RendezvousFolder(u"FallbackTest"), base + "/home/.local/state/marvik");
  EXPECT_TRUE(IsPrivateFolderOfTheUser(base + "/home/.local/state/marvik"));
  EXPECT_TRUE(IsPrivateFolderOfTheUser(base + "/home/.local/state"));
}

// Only with nowhere private to meet does a copy run unguarded, and it says so.
TEST_F(SingleInstanceFallback, WithNowhereToMeetACopyRunsAndSaysSo) {
  for (const QString& blocked : {state, cache, SharedName()}) {
    QFile file(blocked);  // a file where each folder would be made
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::u16string cls = u"FallbackNowhere";
  EXPECT_EQ(RendezvousFolder(cls), QString());

  ::testing::internal::CaptureStderr();
  HWND window = MakeMainWindow(cls.c_str());
  const std::string errors = ::testing::internal::GetCapturedStderr();

  ASSERT_NE(window, nullptr) << "the copy runs";
  windows.push_back(window);
  EXPECT_EQ(ProgramLines(errors),
            std::vector<std::string>{"marvik: no private folder to meet other copies in; this "
                                     "copy runs without looking for another"});
}

// ---- A running copy that does not answer --------------------------------------------------

// What a stopped or hung copy looks like from outside: it holds the lock and
// its socket takes connections into the backlog, but nothing reads them.
class SilentCopy : public SingleInstanceFallback {
 protected:
  void SetUp() override {
    SingleInstanceFallback::SetUp();
    const QString runtime = base + "/runtime";
    QDir().mkpath(runtime);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QByteArray name = QFile::encodeName(SingleInstanceName(cls));
    lock = ::open((name + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    SetRunningCopyWait(100);
  }

  void TearDown() override {
    if (listener >= 0) ::close(listener);
    if (lock >= 0) ::close(lock);
    SingleInstanceFallback::TearDown();
  }

  // The connections that came, none of them read.
  int ConnectionsWaiting() const {
    int n = 0;
    for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n) ::close(fd);
    return n;
  }

  const std::u16string cls = u"FallbackSilent";
  int lock = -1;
  int listener = -1;
};

TEST_F(SilentCopy, IsToldOnceAndNoSecondCopyRuns) {
  ::testing::internal::CaptureStderr();
  const HWND found = FindWindowW(cls.c_str(), nullptr);
  const HWND second = found ? nullptr : MakeMainWindow(cls.c_str());
  const std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(found, nullptr) << "no copy that answers";
  EXPECT_EQ(second, nullptr) << "no second copy: the two would overwrite each other's progress";
  if (second) windows.push_back(second);
  EXPECT_EQ(ProgramLines(errors),
            std::vector<std::string>{"marvik: a running copy does not answer"});
  // The start asked once and waited once: the election does not ask again.
  EXPECT_EQ(ConnectionsWaiting(), 1);
}

TEST_F(SilentCopy, FoundOnlyByTheElectionIsToldAsWell) {
  ::testing::internal::CaptureStderr();
  const HWND second = MakeMainWindow(cls.c_str());
  const std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(second, nullptr);
  if (second) windows.push_back(second);
  EXPECT_EQ(ProgramLines(errors),
            std::vector<std::string>{"marvik: a running copy does not answer"});
  EXPECT_GE(ConnectionsWaiting(), 1);
}

// The copy of a real process, stopped (SIGSTOP) while it runs.
TEST_F(SingleInstanceFallback, AStoppedCopyIsToldAndNoSecondCopyRuns) {
  const QString runtime = base + "/runtime";
  QDir().mkpath(runtime);
  ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  const std::u16string cls = u"FallbackStopped";
  QProcess first;
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(QString::fromStdString(UiTestBinary()),
              QStringList{"--ui-helper", "run-copy", QString::fromStdU16String(cls)} +
                  FolderVariables());
  ASSERT_TRUE(first.waitForStarted(10000));
  const QString name = SingleInstanceName(cls);
  QElapsedTimer clock;
  clock.start();
  while (!RunningCopyAnswers(name) && clock.elapsed() < 20000) QThread::msleep(10);
  ASSERT_TRUE(RunningCopyAnswers(name)) << "the first copy runs";
  ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
  SetRunningCopyWait(100);

  ::testing::internal::CaptureStderr();
  const HWND found = FindWindowW(cls.c_str(), nullptr);
  const HWND second = found ? nullptr : MakeMainWindow(cls.c_str());
  const std::string errors = ::testing::internal::GetCapturedStderr();

  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
  first.waitForFinished(5000);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(second, nullptr);
  if (second) windows.push_back(second);
  EXPECT_EQ(ProgramLines(errors),
            std::vector<std::string>{"marvik: a running copy does not answer"});
}

// The figure the README gives: longer than the program's longest time without
// answering (300 ms + 800 ms in one step), and short.
TEST(RunningCopyWait, IsOneAndAHalfSecondsUnlessATestSetsIt) {
  EXPECT_EQ(RunningCopyWait(), 1500);
  SetRunningCopyWait(30);
  EXPECT_EQ(RunningCopyWait(), 30);
  SetRunningCopyWait(0);
  EXPECT_EQ(RunningCopyWait(), 1500);
}

}  // namespace
