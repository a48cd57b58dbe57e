// One running copy: a second copy finds the first, and the rendezvous folder and
// socket are the user's alone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/qt/platform_qt.h"
#include "support/ui_main.h"
#include "support/ui_platform.h"

namespace {

// ---- One running copy ------------------------------------------------------------------------------

int FindCopyHelper(int argc, char** argv) {
  if (argc < 2) return 90;
  std::u16string cls(std::strlen(argv[0]) + 1, u'\0');
  cls.resize(Utf8ToWide(argv[0], cls.data(), cls.size()));
  std::u16string title(std::strlen(argv[1]) * 2 + 1, u'\0');
  title.resize(Utf8ToWide(argv[1], title.data(), title.size()));
  HWND found = FindWindowW(cls.c_str(), title.c_str());
  if (!found) return 1;
  HWND withLowBit = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(found) | 1);
  return SetForegroundWindow(withLowBit) ? 0 : 2;
}
UiHelper findCopy("find-copy", FindCopyHelper);

TEST_F(PlatformTest, ASecondCopyFindsTheFirstWhateverItsTitleAndBringsItForward) {
  SetWindowTextW(window, u"Билет 12-7");  // the title changes during a study
  const int before = FrontRequestsReceived();
  const int code = RunHelper({"find-copy", "PlatformTest", "Marvik"},
                             [&] { return FrontRequestsReceived() > before; });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FrontRequestsReceived(), before + 1);
}

TEST_F(PlatformTest, NoCopyOfAnotherClassIsFound) {
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestNobody", "Marvik"}), 1);
}

TEST_F(PlatformTest, ThisProcessFindsItsOwnWindowByClassAndTitle) {
  EXPECT_EQ(FindWindowW(TestClass, u"Platform test"), window);
  EXPECT_EQ(FindWindowW(TestClass, nullptr), window);
  EXPECT_EQ(FindWindowW(u"PlatformTestNobody", nullptr), nullptr);
}

TEST_F(PlatformTest, ANameLeftByACrashIsTakenOver) {
  const std::u16string cls = u"PlatformTestStale";
  const QString path = SingleInstanceName(cls);
  // A socket file nobody listens on, as a killed copy leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  ASSERT_LT(static_cast<std::size_t>(bytes.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestStale", "Marvik"}), 1);

  HWND other = MakeWindow(cls.c_str(), u"Marvik");
  ASSERT_NE(other, nullptr);
  const int before = FrontRequestsReceived();
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestStale", "Marvik"},
                      [&] { return FrontRequestsReceived() > before; }),
            0);
  DestroyWindow(other);
}

// What a peer of this user's sends is read in bounded pieces: a line too long
// to be a request ends its connection, and the next peer is answered as ever.
TEST_F(PlatformTest, AnOverlongRequestLineEndsItsConnection) {
  const QByteArray path = QFile::encodeName(SingleInstanceName(TestClass));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  // What the server sends, and "<closed>" once it has closed, read while its
  // event loop runs, until the answer or the end.
  const auto exchange = [&](const std::string& request) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      ::close(fd);
      return std::string("no connection");
    }
    std::string got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && got != "ok\n") {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      char chunk[64];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n == 0) {
        got += "<closed>";
        break;
      }
      if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
  };
  EXPECT_EQ(exchange(std::string(1000, 'x')), "<closed>");
  EXPECT_EQ(exchange("ping\n"), "ok\n");
}

// The rendezvous folder is the user's alone, or there is none: a folder others
// may enter, or a link, is passed over for one of the program's own.
struct FolderCase {
  const char* name;
  const char* runtime;  // what XDG_RUNTIME_DIR names, in a scratch folder
  bool used;
};
class RendezvousFolders : public PlatformTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(RendezvousFolders, OnlyAPrivateFolderOfTheUsersIsUsed) {
  const FolderCase& c = GetParam();
  QTemporaryDir scratch;
  const QString base = scratch.path();
  QDir(base).mkpath("private");
  QDir(base).mkpath("open");
  ::chmod(QFile::encodeName(base + "/private").constData(), 0700);
  ::chmod(QFile::encodeName(base + "/open").constData(), 0755);
  QFile::link(base + "/private", base + "/link");
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QString runtime = c.runtime[0] == '/' ? base + c.runtime : QString::fromUtf8(c.runtime);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  const QString folder = RendezvousFolder();
  qputenv("XDG_RUNTIME_DIR", saved);
  if (c.used) {
    EXPECT_EQ(folder, runtime);
    return;
  }
  EXPECT_NE(folder, runtime);
  ASSERT_FALSE(folder.isEmpty());
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RendezvousFolders,
    ::testing::Values(FolderCase{"Private", "/private", true}, FolderCase{"Open", "/open", false},
                      FolderCase{"Link", "/link", false}, FolderCase{"Missing", "/none", false},
                      FolderCase{"Relative", "private", false}, FolderCase{"Unset", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformTest, TheSocketIsTheUsersAloneWhateverTheUmask) {
  const mode_t mask = ::umask(0);
  HWND other = MakeWindow(u"PlatformTestUmask", u"Marvik");
  ::umask(mask);
  ASSERT_NE(other, nullptr);
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(SingleInstanceName(u"PlatformTestUmask")).constData(), &st),
            0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  DestroyWindow(other);
}

// What once was the rendezvous, a shared name in the temporary folder, keeps
// no start from running, whoever listens there.
TEST_F(PlatformTest, AListenerAtTheSharedTemporaryNameIsNoRunningCopy) {
  const QByteArray path = QFile::encodeName(
      QDir::tempPath() +
      QStringLiteral("/marvik-PlatformTestShared-%1").arg(static_cast<qulonglong>(::getuid())));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int planted = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(planted, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(planted, 4), 0);
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestShared", "Marvik"}), 1);
  ::close(planted);
  ::unlink(path.constData());
}

// A peer at the rendezvous that answers but is another user is no running copy.
struct PeerCase {
  const char* name;
  bool otherUser;
  bool found;
};
class RendezvousPeers : public PlatformTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(RendezvousPeers, CountOnlyWhenTheyAreThisUser) {
  const PeerCase& c = GetParam();
  if (c.otherUser && ::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const QByteArray path = QFile::encodeName(SingleInstanceName(u"PlatformTestPeer"));
  ::unlink(path.constData());
  const pid_t child = fork();
  if (child == 0) {
    // Bound here, then listening as the other user: its credentials are those.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    if (c.otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
    if (::listen(fd, 4) != 0) _exit(3);
    for (;;) {
      const int peer = ::accept(fd, nullptr, nullptr);
      if (peer < 0) continue;
      char line[16];
      if (::read(peer, line, sizeof line) > 0 && ::write(peer, "ok\n", 3) != 3) _exit(4);
      ::close(peer);
    }
  }
  ASSERT_GT(child, 0);
  // Listening once a plain connect gets through.
  for (int i = 0; i < 1000; ++i) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (up) break;
    QThread::msleep(2);
  }
  EXPECT_EQ(FindWindowW(u"PlatformTestPeer", nullptr) != nullptr, c.found);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::unlink(path.constData());
}

INSTANTIATE_TEST_SUITE_P(Peers, RendezvousPeers,
                         ::testing::Values(PeerCase{"ThisUser", false, true},
                                           PeerCase{"OtherUser", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
