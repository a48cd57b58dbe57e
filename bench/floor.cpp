// The floor of the start-up measure: the least a Qt Widgets program does to put
// a screen up and go away again. One 240 x 294 window (the trainer's screen
// above its soft-key bar) filled white once, no text and no font; the paint is
// announced with one byte on standard output, and SIGTERM closes the window and
// ends the program, as the trainer's platform does with it.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace {

int signalFds[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  const ssize_t written = ::write(signalFds[1], &c, 1);
  (void)written;
}

class Screen : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.end();
    if (announced_) return;
    announced_ = true;
    const char c = 'p';
    const ssize_t written = ::write(STDOUT_FILENO, &c, 1);
    (void)written;
  }

 private:
  bool announced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalFds) != 0)
    return 2;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);

  Screen screen;
  QSocketNotifier notifier(signalFds[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &screen, [&screen] {
    char buffer[16];
    while (::read(signalFds[0], buffer, sizeof buffer) > 0) {
    }
    screen.close();
  });
  screen.resize(240, 294);
  screen.show();
  return app.exec();
}
