// One running copy per user. The rendezvous is a folder of the user's alone:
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
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

// The whole wait of a start for a running copy's answer, whether the copy runs
// or is the winner of a simultaneous start still starting: longer than the
// longest time the program does not answer, a step after an answer (its 300 ms
// pause, then the 800 ms of a question shown after loading, then the paint).
constexpr int DefaultRunningCopyWaitMs = 1500;
constexpr int MaxRequestLine = 64;    // a longer line is no request of ours
constexpr std::size_t MaxPeers = 16;  // beyond that the oldest connection goes
constexpr int AcceptsPerWake = 16;    // the event loop keeps running under a flood
const QByteArray FrontRequest = "front\n";
const QByteArray PingRequest = "ping\n";
const QByteArray Answer = "ok\n";

WindowObject RunningCopy;  // stands for the main window of the other process
QString runningCopyName;   // where FindWindowW found it
QString silentCopyName;    // where the last question found a copy that did not answer
int frontRequests = 0;
int runningCopyWaitMs = DefaultRunningCopyWaitMs;

// A folder that is this user's alone: not a link, owned by the user, closed to
// everyone else.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (path.isEmpty() || path[0] != '/' || ::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool PeerIsThisUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::getuid();
}

// The socket address of name, or false when the path does not fit.
bool AddressOf(const QString& name, sockaddr_un& address) {
  const QByteArray path = QFile::encodeName(name);
  address = sockaddr_un{};
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
    return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return true;
}

int MsLeft(const QElapsedTimer& clock, int waitMs) {
  return static_cast<int>(std::max<qint64>(0, waitMs - clock.elapsed()));
}

// All of data, without SIGPIPE when the peer has gone.
bool SendAll(int fd, const QByteArray& data, const QElapsedTimer& clock, int waitMs) {
  qsizetype sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.constData() + sent,
                             static_cast<std::size_t>(data.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      const int left = MsLeft(clock, waitMs);
      if (left == 0 || (::poll(&p, 1, left) < 0 && errno != EINTR)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// What the copy listening on a name made of a request.
enum class Reply {
  Answered,
  NoCopy,  // nobody of this user's listens there
  Silent,  // a copy is there (connected, or its backlog full) but gave no answer in time
};

// The request, and its answer within waitMs, from the copy listening on name.
Reply Ask(const QString& name, const QByteArray& request, int waitMs) {
  sockaddr_un address{};
  if (!AddressOf(name, address)) return Reply::NoCopy;
  QElapsedTimer clock;
  clock.start();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Reply::NoCopy;
  // A full backlog is a copy busy starting: try again until the time is up.
  bool connected = false;
  bool busy = false;
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      connected = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) break;
    busy = true;
    if (MsLeft(clock, waitMs) == 0) break;
    ::poll(nullptr, 0, std::min(5, MsLeft(clock, waitMs)));
  }
  Reply reply = busy ? Reply::Silent : Reply::NoCopy;
  if (connected && PeerIsThisUser(fd)) {
    bool gone = !SendAll(fd, request, clock, waitMs) && MsLeft(clock, waitMs) > 0;
    char line[16];
    std::size_t have = 0;
    while (!gone && have < sizeof line && !std::memchr(line, '\n', have)) {
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, MsLeft(clock, waitMs));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t n = ::read(fd, line + have, sizeof line - have);
      if (n > 0) {
        have += static_cast<std::size_t>(n);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        gone = true;  // the peer has gone
      }
    }
    const void* end = std::memchr(line, '\n', have);
    if (end && QByteArray(line, static_cast<const char*>(end) - line + 1) == Answer)
      reply = Reply::Answered;
    else
      reply = gone ? Reply::NoCopy : Reply::Silent;
  }
  ::close(fd);
  return reply;
}

// Asks, and keeps in mind a copy that did not answer, so that the election
// that follows does not wait for it a second time.
Reply AskAndNote(const QString& name, const QByteArray& request) {
  const Reply reply = Ask(name, request, runningCopyWaitMs);
  if (reply == Reply::Silent) silentCopyName = name;
  return reply;
}

// A socket of the rendezvous in the event loop, closed with it.
class Endpoint : public QSocketNotifier {
 public:
  Endpoint(int fd, const std::u16string& className, QObject* parent)
      : QSocketNotifier(fd, QSocketNotifier::Read, parent), fd_(fd), className_(className) {
    connect(this, &QSocketNotifier::activated, this, [this] { Ready(); });
  }
  ~Endpoint() override { Close(); }

  bool IsOpen() const { return fd_ >= 0; }

  void Close() {
    if (fd_ < 0) return;
    setEnabled(false);
    ::close(fd_);
    fd_ = -1;
  }

 protected:
  virtual void Ready() = 0;

  int fd_;
  std::u16string className_;
};

// A connection of this user's: request lines, each answered in turn.
class Peer : public Endpoint {
 public:
  using Endpoint::Endpoint;

  // Closed at once, deleted when the event loop is back.
  void Drop() {
    Close();
    deleteLater();
  }

 private:
  // One read per wake, so a peer that floods cannot hold the event loop.
  void Ready() override {
    if (fd_ < 0) return;
    char chunk[256];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      Drop();
      return;
    }
    pending_.append(chunk, n);
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
      const QByteArray line = pending_.left(end + 1);
      pending_.remove(0, end + 1);
      if (line == FrontRequest) {
        ++frontRequests;
        for (HWND w : LiveMainWindows())
          if (w->className == className_) {
            BringToFront(w);
            break;
          }
      } else if (line != PingRequest) {
        continue;
      }
      const ssize_t sent = ::send(fd_, Answer.constData(), static_cast<std::size_t>(Answer.size()),
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent != Answer.size()) {
        Drop();
        return;
      }
    }
    if (pending_.size() > MaxRequestLine) Drop();
  }

  QByteArray pending_;
};

// The listening socket in the event loop; other users' connections are closed
// before anything is read from them.
class Listener : public Endpoint {
 public:
  using Endpoint::Endpoint;

 private:
  void Ready() override {
    for (int i = 0; i < AcceptsPerWake && fd_ >= 0; ++i) {
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      if (!PeerIsThisUser(fd)) {
        ::close(fd);
        continue;
      }
      std::erase_if(peers_, [](const QPointer<Peer>& p) { return !p || !p->IsOpen(); });
      if (peers_.size() >= MaxPeers) {
        peers_.front()->Drop();
        peers_.pop_front();
      }
      peers_.emplace_back(new Peer(fd, className_, this));
    }
  }

  std::deque<QPointer<Peer>> peers_;
};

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

bool IsAbsolute(const QByteArray& path) { return !path.isEmpty() && path[0] == '/'; }

// The user's home: $HOME, else the password database's.
QByteArray HomeFolder() {
  const QByteArray home = qgetenv("HOME");
  if (IsAbsolute(home)) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && IsAbsolute(user->pw_dir))
    return user->pw_dir;
  return {};
}

// The folder of the program's own under $variable, or under home + fallback
// when the variable is unset or relative; empty without a home.
QByteArray FolderUnderHome(const char* variable, const char* fallback) {
  QByteArray base = qgetenv(variable);
  if (!IsAbsolute(base)) {
    const QByteArray home = HomeFolder();
    if (home.isEmpty()) return {};
    base = home + fallback;
  }
  while (base.size() > 1 && base.endsWith('/')) base.chop(1);
  return (base == "/" ? QByteArray() : base) + "/marvik";
}

// Makes path (with its missing parents, each 0700) a private folder of the
// user's; true when it is one afterwards. A folder of the user's that others
// may enter is closed to them.
bool MakePrivateFolder(const QByteArray& path) {
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    ::mkdir(path.left(slash).constData(), 0700);
  ::mkdir(path.constData(), 0700);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  if ((st.st_mode & 077) != 0) ::chmod(path.constData(), 0700);
  return IsPrivateFolder(path);
}

bool NameFits(const std::u16string& className, const QString& folder) {
  sockaddr_un address{};
  return AddressOf(SingleInstanceName(className, folder), address);
}

// Only the holder of the lock touches the socket file, so a file found here was
// left by a copy that ended without removing it.
Listener* Listen(const QString& name, const std::u16string& className) {
  sockaddr_un address{};
  if (!AddressOf(name, address)) return nullptr;
  ::unlink(address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  const mode_t mask = ::umask(077);  // readable and writable by the user alone
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(mask);
  if (!bound || ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return nullptr;
  }
  return new Listener(fd, className, PlatformDispatcher());
}

}  // namespace

QString RendezvousFolder(const std::u16string& className) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime) && NameFits(className, QFile::decodeName(runtime)))
    return QFile::decodeName(runtime);
  // No usable runtime folder: a private one under the user's home, where no
  // other user can take the name first.
  for (const QByteArray& own : {FolderUnderHome("XDG_STATE_HOME", "/.local/state"),
                                FolderUnderHome("XDG_CACHE_HOME", "/.cache")}) {
    if (!own.isEmpty() && NameFits(className, QFile::decodeName(own)) && MakePrivateFolder(own))
      return QFile::decodeName(own);
  }
  return {};
}

QString SingleInstanceName(const std::u16string& className, const QString& folder) {
  if (folder.isEmpty()) return {};
  QString name = QStringOfWide(className);
  for (QChar& c : name)
    if (!c.isLetterOrNumber()) c = u'_';
  return folder + QStringLiteral("/marvik-") + name;
}

QString SingleInstanceName(const std::u16string& className) {
  return SingleInstanceName(className, RendezvousFolder(className));
}

HWND RunningCopyWindow() { return &RunningCopy; }
bool IsRunningCopyWindow(HWND window) { return window == &RunningCopy; }
int FrontRequestsReceived() { return frontRequests; }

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
