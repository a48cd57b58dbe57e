// Every screen of fixed training walks over the demonstration content, at both
// screen sizes, in order and at random: the question as shown, a wrong answer
// tapped, the right one tapped, and the soft-key bar below; the comment after
// a wrong answer now and then, the go-to dialog, and at the end the dialogs of
// the menus. Each walk runs in a child process started as the program starts
// (the toolkit made by the platform, with the program's font set-up). Each screen's
// pixels are hashed and compared with the hashes kept in
// screen_walk_hashes.txt, recorded from the build before the painting was made
// faster, so a change meant to leave the pixels alone is held to that.
//
// A change that alters the screens on purpose writes the file anew:
//   MARVIK_WRITE_SCREEN_HASHES=1 build/tests/ui_tests --gtest_filter='ScreenWalk*'
// and the difference shows in the file's history. The hashes depend on the
// faces' files and the rasteriser of the machine (Debian's fonts-wine, DejaVu,
// FreeType).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "bank/comments.h"
#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

#ifdef MARVIK_CONTENT_DIR

namespace fs = std::filesystem;

namespace {

constexpr int Steps = 60;

std::string HashFile() {
  return (fs::path(__FILE__).parent_path() / "screen_walk_hashes.txt").string();
}

// FNV-1a over the size and every scanline's pixels.
std::uint64_t HashOf(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  std::uint64_t h = 1469598103934665603ULL;
  auto add = [&h](const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ULL;
    }
  };
  const int size[2] = {image.width(), image.height()};
  add(reinterpret_cast<const unsigned char*>(size), sizeof size);
  for (int y = 0; y < image.height(); ++y)
    add(image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
  return h;
}

std::string Hex(std::uint64_t v) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
  return buffer;
}

std::map<std::string, std::vector<std::string>> ReadHashes() {
  std::map<std::string, std::vector<std::string>> walks;
  std::ifstream in(HashFile());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string walk, screen, hash;
    if (fields >> walk >> screen >> hash) walks[walk].push_back(screen + " " + hash);
  }
  return walks;
}

struct WalkCase {
  const char* name;
  int scale;
  int inOrder;
  int textSize;
  bool lettersBeyondTheFaces = false;
};

// Letters of the code page that the device's faces lack (drawn in the
// toolkit's face), and some they have, CP1251.
const std::string BeyondTheFaces = " \x8A\x80\x8E\x8F\x81\x9A\x90 \xB9 \xAB\xBB \x97 \xA4\xA6";

// Adds text at the end of line (counted from 0) of a content file.
void AppendToLine(const ContentFolder& folder, const std::string& file, int line,
                  const std::string& text) {
  std::string bytes = folder.Read(file);
  std::size_t at = 0;
  for (int i = 0; i < line; ++i) at = bytes.find('\n', at) + 1;
  std::size_t end = bytes.find('\n', at);
  if (end != std::string::npos && end > at && bytes[end - 1] == '\r') --end;
  bytes.insert(end == std::string::npos ? bytes.size() : end, text);
  folder.Write(file, bytes);
}

// One walk, in a process of its own whose toolkit the platform starts, as in
// the program: the same font set-up, and no face loaded before the walk asks
// for it.
class Walker {
 public:
  explicit Walker(const WalkCase& c) : c_(c) {
    RecordPausesAndAnswerBoxes(&onBox_);
    const fs::path source = MARVIK_CONTENT_DIR;
    fs::copy(source / "Texts", folder_.Join("Texts"), fs::copy_options::recursive);
    fs::copy(source / "Pic", folder_.Join("Pic"), fs::copy_options::recursive);
    if (c.lettersBeyondTheFaces) {
      // An answer of 1-2 (drawn before any dialog), question 1-8 and its
      // comment, which comes up in the walk.
      AppendToLine(folder_, "Texts/1-2.txt", 1, BeyondTheFaces);
      AppendToLine(folder_, "Texts/1-8.txt", 0, BeyondTheFaces);
      AppendToLine(folder_, "Texts/comments.txt", 7, BeyondTheFaces);
    }
    LoadSettings();  // nothing stored
    ok_ = CreateMainWindow(GetProgramInstance(), SW_SHOW);
    if (!ok_) return;
    WindowDC = GetDC(MainWindow);
    LoadComments();
    StudyState.DataReady = 1;
  }

  bool Walk() {
    if (!ok_) return false;
    Settings.nVGA = c_.scale == 2 ? 1 : 0;
    Settings.DisplayScale = {c_.scale, c_.scale};
    Settings.nSerialB = c_.inOrder;
    Settings.nText = c_.textSize;
    Settings.ShowCommL = 0;  // no comment box over the screen
    Settings.nGoToNext = 0;  // the taps stay on their question
    Settings.nShowRight = 0;  // the described screens: a wrong tap shows its box alone
    Settings.nExamRules = 0;  // the screens as the handheld drew them
    FitWindowToScreen();
    Repaint();
    Record("title");
    crt::srand(1);
    StartTraining();
    for (int step = 0; step < Steps; ++step) {
      const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
      const std::string at = std::to_string(t) + "/" + std::to_string(q);
      Record("shown@" + at);
      const int wrong = RightSlot == 1 ? 2 : 1;
      if (step % 15 == 7) {
        Settings.ShowCommL = 1;
        if (!RecordDialog("comment@" + at, [wrong] { Tap(wrong); })) return false;
        Settings.ShowCommL = 0;
      } else if (step == 11) {
        if (!RecordDialog("goto@" + at, [] { SendMessageW(MainWindow, WM_COMMAND, CmdGoto, 0); }))
          return false;
      } else {
        Tap(wrong);
      }
      Record("wrong@" + at);
      Tap(RightSlot);
      Record("right@" + at);
      GoNext(0);
    }
    if (StudyState.Mode != Training) return false;
    for (const auto& [name, id] : {std::pair{"about", CmdAbout}, std::pair{"settings", CmdSettings},
                                   std::pair{"progress", CmdProgress}}) {
      const UINT command = id;
      if (!RecordDialog(name, [command] { SendMessageW(MainWindow, WM_COMMAND, command, 0); }))
        return false;
      Record(std::string("after-") + name);
    }
    return true;
  }

  const std::vector<std::string>& Screens() const { return screens_; }

 private:
  void Record(const std::string& what) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QWidget* bar = MainWidgetOf(MainWindow)->Bar();
    const std::uint64_t screen = HashOf(ScreenImage());
    const std::uint64_t softKeys = bar ? HashOf(bar->grab().toImage()) : 0;
    screens_.push_back(std::to_string(screens_.size()) + "-" + what + " " + Hex(screen) + ":" +
                       Hex(softKeys));
  }

  // Runs open (a dialog comes up in a loop of its own), records the dialog as
  // it first shows, then closes it as the user's close would.
  bool RecordDialog(const std::string& what, const std::function<void()>& open) {
    bool seen = false;
    std::function<void(int)> look = [&](int tries) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        HWND window = WindowOfWidget(w);
        if (!w->isVisible() || !window || window->kind != WindowObject::Kind::Dialog) continue;
        seen = true;
        screens_.push_back(std::to_string(screens_.size()) + "-" + what + " " +
                           Hex(HashOf(w->grab().toImage())) + ":dialog");
        SendMessageW(window, WM_CLOSE, 0, 0);
        return;
      }
      if (tries > 0) QTimer::singleShot(0, [&look, tries] { look(tries - 1); });
    };
    QTimer::singleShot(0, [&look] { look(20); });
    open();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return seen;
  }

  // A tap in the middle of answer box k.
  static void Tap(int k) {
    const RECT& r = AnswerBoxes[k];
    HandleStylusUp(MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }

  WalkCase c_;
  ContentFolder folder_;
  std::function<int(const MessageBoxRecord&)> onBox_;
  std::vector<std::string> screens_;
  bool ok_ = false;
};

const WalkCase Walks[] = {
    {"Small_InOrder", 1, 1, 12},
    {"Small_Random", 1, 0, 12},
    {"Small_InOrder_Text16", 1, 1, 16},
    {"Large_InOrder", 2, 1, 12},
    {"Large_Random", 2, 0, 12},
    {"Small_InOrder_LettersBeyondTheFaces", 1, 1, 12, true},
    {"Large_InOrder_LettersBeyondTheFaces", 2, 1, 12, true},
};

// The child: walks Walks[argv[0]] and writes its screens, one a line.
int ScreenWalkHelper(int argc, char** argv) {
  if (argc < 1) return 90;
  const int index = std::atoi(argv[0]);
  if (index < 0 || index >= static_cast<int>(std::size(Walks))) return 91;
  Walker walker(Walks[index]);
  if (!walker.Walk()) return 92;
  for (const std::string& line : walker.Screens()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  DestroyWindow(MainWindow);
  RunMessageLoop(nullptr);  // takes the quit message the shutdown posted
  return 0;
}
UiHelper screenWalk("screen-walk", ScreenWalkHelper, true);

class ScreenWalk : public ::testing::TestWithParam<int> {};

TEST_P(ScreenWalk, EveryScreenAsBefore) {
  const WalkCase& c = Walks[GetParam()];
  // A folder of its own: no option stored, no copy of the program running.
  const std::string own = qEnvironmentVariable("MARVIK_UI_TEST_DIR").toStdString() +
                          "/screen-walk-" + std::to_string(GetParam());
  fs::remove_all(own);
  fs::create_directories(own);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MARVIK_UI_TEST_DIR"), QString::fromStdString(own));
  child.setProcessEnvironment(env);
  child.start(QString::fromStdString(UiTestBinary()),
              {QStringLiteral("--ui-helper"), QStringLiteral("screen-walk"),
               QString::number(GetParam())});
  ASSERT_TRUE(child.waitForFinished(120000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  std::vector<std::string> screens;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) screens.push_back(line.toStdString());
  fs::remove_all(own);

  if (std::getenv("MARVIK_WRITE_SCREEN_HASHES")) {
    std::map<std::string, std::vector<std::string>> walks = ReadHashes();
    walks[c.name] = screens;
    std::ofstream out(HashFile());
    out << "# walk screen hash(screen):hash(soft-key bar), written by screen_walk_test.cpp\n";
    for (const auto& [walk, lines] : walks)
      for (const std::string& l : lines) out << walk << ' ' << l << '\n';
    GTEST_SKIP() << "hashes written to " << HashFile();
  }
  const std::vector<std::string> expected = ReadHashes()[c.name];
  ASSERT_EQ(expected.size(), screens.size()) << "no hashes kept for this walk in " << HashFile();
  for (std::size_t i = 0; i < screens.size(); ++i)
    ASSERT_EQ(expected[i], screens[i]) << "first screen that differs: " << i;
}

INSTANTIATE_TEST_SUITE_P(Walks, ScreenWalk, ::testing::Range(0, static_cast<int>(std::size(Walks))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(Walks[info.param].name);
                         });

}  // namespace

#endif  // MARVIK_CONTENT_DIR
