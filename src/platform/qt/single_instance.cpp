// One running copy per user. The rendezvous is a folder of the user's alone
// ($XDG_RUNTIME_DIR, or a private 0700 folder in the temporary folder). A lock
// file there elects the copy that runs: it is taken before listening, so of two
// copies started at once exactly one wins. The winner listens on a socket beside
// the lock, named after the window class (not the title, which changes during a
// study). A copy counts as running only when the peer on that socket is this
// user and answers; asking it to come to the front is one line over the socket.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

constexpr int AnswerWaitMs = 2000;    // a running copy may be in a paint's pause
constexpr int ElectionWaitMs = 5000;  // the winner of a simultaneous start is still starting
const QByteArray FrontRequest = "front\n";
const QByteArray PingRequest = "ping\n";
const QByteArray Answer = "ok\n";

WindowObject RunningCopy;  // stands for the main window of the other process
QString runningCopyName;   // where FindWindowW found it
int frontRequests = 0;

struct Rendezvous {
  int lockFd = -1;
  QPointer<QLocalServer> server;
};

// The names this process holds, with their locks.
std::map<QString, Rendezvous>& Held() {
  static auto* held = new std::map<QString, Rendezvous>;
  return *held;
}

// A folder that is this user's alone: not a link, owned by the user, closed to
// everyone else.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (path.isEmpty() || path[0] != '/' || ::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool PeerIsThisUser(qintptr fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (fd < 0 || ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return false;
  return peer.uid == ::getuid();
}

// The request, and its answer within waitMs, from the copy listening on name.
bool Ask(const QString& name, const QByteArray& request, int waitMs) {
  if (name.isEmpty()) return false;
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(waitMs)) return false;
  bool answered = false;
  if (PeerIsThisUser(socket.socketDescriptor())) {
    socket.write(request);
    socket.flush();
    while (!socket.canReadLine() && clock.elapsed() < waitMs &&
           socket.state() == QLocalSocket::ConnectedState)
      socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, waitMs - clock.elapsed())));
    answered = socket.canReadLine() && socket.readLine() == Answer;
  }
  socket.abort();
  return answered;
}

void Serve(QLocalServer* server, const std::u16string& className) {
  QObject::connect(server, &QLocalServer::newConnection, server, [server, className] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (!PeerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, className] {
        while (socket->canReadLine()) {
          const QByteArray line = socket->readLine();
          if (line == FrontRequest) {
            ++frontRequests;
            for (HWND w : LiveMainWindows())
              if (w->className == className) {
                BringToFront(w);
                break;
              }
          } else if (line != PingRequest) {
            continue;
          }
          socket->write(Answer);
          socket->flush();
        }
      });
    }
  });
}

// The lock of name, or -1 with errno (EWOULDBLOCK: another process holds it).
int TakeLock(const QString& name) {
  const QByteArray path = QFile::encodeName(name + QStringLiteral(".lock"));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Only the holder of the lock touches the socket file, so a file found here was
// left by a copy that ended without removing it.
QLocalServer* Listen(const QString& name, const std::u16string& className) {
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return nullptr;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ::unlink(path.constData());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  const mode_t mask = ::umask(077);  // readable and writable by the user alone
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(mask);
  if (!bound || ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto* server = new QLocalServer(PlatformDispatcher());
  if (!server->listen(fd)) {
    ::close(fd);
    delete server;
    return nullptr;
  }
  Serve(server, className);
  return server;
}

}  // namespace

QString RendezvousFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
  // No runtime folder of the user's: one of its own beside the temporary files.
  const QByteArray own = QFile::encodeName(
      QDir::tempPath() + QStringLiteral("/marvik-%1").arg(static_cast<qulonglong>(::getuid())));
  ::mkdir(own.constData(), 0700);
  // Someone else's folder (or link) under that name: no rendezvous at all, so
  // nobody can keep the program from starting.
  return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

QString SingleInstanceName(const std::u16string& className, const QString& folder) {
  if (folder.isEmpty()) return {};
  QString name = QStringOfWide(className);
  for (QChar& c : name)
    if (!c.isLetterOrNumber()) c = u'_';
  return folder + QStringLiteral("/marvik-") + name;
}

QString SingleInstanceName(const std::u16string& className) {
  return SingleInstanceName(className, RendezvousFolder());
}

HWND RunningCopyWindow() { return &RunningCopy; }
bool IsRunningCopyWindow(HWND window) { return window == &RunningCopy; }
int FrontRequestsReceived() { return frontRequests; }

bool RunningCopyAnswers(const QString& name) { return Ask(name, PingRequest, AnswerWaitMs); }

bool AskRunningCopyToFront(const QString& name) { return Ask(name, FrontRequest, AnswerWaitMs); }

bool ClaimSingleInstance(const std::u16string& className) {
  EnsureApplication();
  const QString name = SingleInstanceName(className);
  if (name.isEmpty()) return true;  // nowhere to meet: this copy runs on its own
  if (Held().count(name)) return true;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const int fd = TakeLock(name);
    if (fd >= 0) {
      Held()[name] = Rendezvous{fd, Listen(name, className)};
      return true;
    }
    if (errno != EWOULDBLOCK) return true;  // the lock cannot be made: no election to lose
    // Another copy of this user's holds it; it listens as soon as it has won.
    const int left = ElectionWaitMs - static_cast<int>(clock.elapsed());
    if (left <= 0) return false;
    if (Ask(name, FrontRequest, std::min(left, AnswerWaitMs))) return false;
    QThread::msleep(5);
  }
}

void ReleaseSingleInstance(const std::u16string& className) {
  auto& held = Held();
  auto it = held.find(SingleInstanceName(className));
  if (it == held.end()) return;
  if (it->second.server) {
    it->second.server->close();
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
