// The floors of the start-up measure: the least a Qt Widgets program does to
// put a screen up and go away again. One 240 x 294 window (the trainer's screen
// above its soft-key bar); its first paint is announced with one byte on
// standard output, and SIGTERM closes the window and ends the program, as the
// trainer's platform does with it. Three kinds, by the first argument:
//   (none)           the font set-up the trainer has: an empty fontconfig
//                    configuration made current before the toolkit starts, so
//                    neither the system's configuration nor its font caches are
//                    read; the window filled white once, no text.
//   --text           the same set-up, the device's regular face loaded from its
//                    file, and one line of text drawn in it on the white fill.
//   --system-fonts   the floor as it was first measured: the toolkit reads the
//                    system's font configuration (at exit too), white fill only.
#include <fontconfig/fontconfig.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <cstring>

namespace {

int signalFds[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  const ssize_t written = ::write(signalFds[1], &c, 1);
  (void)written;
}

class Screen : public QWidget {
 public:
  bool withText = false;
  QFont font;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (withText) {
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(QPoint(3, 260), QStringLiteral("Загрузка данных.Подождите..."));
    }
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
  const bool systemFonts = argc > 1 && std::strcmp(argv[1], "--system-fonts") == 0;
  const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  if (!systemFonts) {
    if (FcConfig* config = FcConfigCreate()) FcConfigSetCurrent(config);
  }
  QApplication app(argc, argv);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalFds) != 0)
    return 2;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);

  Screen screen;
  if (withText) {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return 3;
    // The trainer's text font at text size 12: 11 pixels to the em, hinted
    // vertically only.
    QFont font(families.first());
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    screen.font = font;
    screen.withText = true;
  }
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
