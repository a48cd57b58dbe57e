// The single instance's socket: asking the copy that runs, and its listener
// and peers, which answer this user's requests and nobody else's.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/qt/platform_qt.h"
#include "platform/qt/single_instance_socket.h"

namespace {

constexpr int MaxRequestLine = 64;    // a longer line is no request of ours
constexpr std::size_t MaxPeers = 16;  // beyond that the oldest connection goes
constexpr int AcceptsPerWake = 16;    // the event loop keeps running under a flood
const QByteArray Answer = "ok\n";

int frontRequests = 0;

bool PeerIsThisUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::getuid();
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

}  // namespace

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

bool AddressOf(const QString& name, sockaddr_un& address) {
  const QByteArray path = QFile::encodeName(name);
  address = sockaddr_un{};
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
    return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return true;
}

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

void Listener::Ready() {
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

int FrontRequestsReceived() { return frontRequests; }
