// Inside the Qt platform: the single instance's socket, what its parts share:
// the requests, the socket address of a name, asking the copy listening there,
// and the listener of the copy that runs.
#pragma once

#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <deque>
#include <string>

inline const QByteArray FrontRequest = "front\n";
inline const QByteArray PingRequest = "ping\n";

// The socket address of name, or false when the path does not fit.
bool AddressOf(const QString& name, sockaddr_un& address);

// What the copy listening on a name made of a request.
enum class Reply {
  Answered,
  NoCopy,  // nobody of this user's listens there
  Silent,  // a copy is there (connected, or its backlog full) but gave no answer in time
};

// The request, and its answer within waitMs, from the copy listening on name.
Reply Ask(const QString& name, const QByteArray& request, int waitMs);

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

class Peer;  // a connection of this user's

// The listening socket in the event loop; other users' connections are closed
// before anything is read from them.
class Listener : public Endpoint {
 public:
  using Endpoint::Endpoint;

 private:
  void Ready() override;

  std::deque<QPointer<Peer>> peers_;
};

// Listens on name, with the lock of name held; null when the socket cannot be made.
Listener* Listen(const QString& name, const std::u16string& className);
