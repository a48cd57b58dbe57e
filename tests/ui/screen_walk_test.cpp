// Every screen of fixed training walks over the demonstration content, at both
// screen sizes, in order and at random: the question as shown, a wrong answer
// tapped, the right one tapped, and the soft-key bar below; the dialogs of the
// menus and the comment after a wrong answer now and then. Each screen's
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
#include <QWidget>
#include <cstdint>
#include <cstdlib>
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

class ScreenWalk : public ::testing::TestWithParam<WalkCase> {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(&onBox);
    const fs::path source = MARVIK_CONTENT_DIR;
    fs::copy(source / "Texts", folder.Join("Texts"), fs::copy_options::recursive);
    fs::copy(source / "Pic", folder.Join("Pic"), fs::copy_options::recursive);
    if (GetParam().lettersBeyondTheFaces) {
      // Question 1-8 (its comment comes up in the walk) and an answer of 1-2.
      AppendToLine(folder, "Texts/1-8.txt", 0, BeyondTheFaces);
      AppendToLine(folder, "Texts/1-2.txt", 1, BeyondTheFaces);
      AppendToLine(folder, "Texts/comments.txt", 7, BeyondTheFaces);
    }
    StudyState = {};
    std::fill(std::begin(DoneTable), std::end(DoneTable), 0);
    TheAnswerCursor.selected = 0;
    LoadSettings();  // nothing stored
    ASSERT_TRUE(CreateMainWindow(GetProgramInstance(), SW_SHOW));
    WindowDC = GetDC(MainWindow);
    LoadComments();
    StudyState.DataReady = 1;
  }

  void TearDown() override {
    TheAnswerCursor.selected = 0;
    StudyState = {};
    std::fill(std::begin(DoneTable), std::end(DoneTable), 0);
    DestroyWindow(MainWindow);
    RunMessageLoop(nullptr);  // takes the quit message the shutdown posted
    LoadSettings();
  }

  void Record(const std::string& what) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QWidget* bar = MainWidgetOf(MainWindow)->Bar();
    const std::uint64_t screen = HashOf(ScreenImage());
    const std::uint64_t softKeys = bar ? HashOf(bar->grab().toImage()) : 0;
    screens.push_back(std::to_string(screens.size()) + "-" + what + " " + Hex(screen) + ":" +
                      Hex(softKeys));
  }

  // Runs command (a dialog opens in a loop of its own) and records the dialog
  // as it first shows, then closes it as the user's close would.
  void RecordDialog(const std::string& what, const std::function<void()>& open) {
    bool seen = false;
    std::function<void(int)> look = [&](int tries) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        HWND window = WindowOfWidget(w);
        if (!w->isVisible() || !window || window->kind != WindowObject::Kind::Dialog) continue;
        seen = true;
        screens.push_back(std::to_string(screens.size()) + "-" + what + " " +
                          Hex(HashOf(w->grab().toImage())) + ":dialog");
        SendMessageW(window, WM_CLOSE, 0, 0);
        return;
      }
      if (tries > 0) QTimer::singleShot(0, [&look, tries] { look(tries - 1); });
    };
    QTimer::singleShot(0, [&look] { look(20); });
    open();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(seen) << what;
  }

  // A tap in the middle of answer box k.
  static void Tap(int k) {
    const RECT& r = AnswerBoxes[k];
    HandleStylusUp(MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
  std::vector<std::string> screens;
};

TEST_P(ScreenWalk, EveryScreenAsBefore) {
  const WalkCase& c = GetParam();
  Settings.nVGA = c.scale == 2 ? 1 : 0;
  Settings.DisplayScale = {c.scale, c.scale};
  Settings.nSerialB = c.inOrder;
  Settings.nText = c.textSize;
  Settings.ShowCommL = 0;  // no comment box over the screen
  Settings.nGoToNext = 0;  // the taps stay on their question
  FitWindowToScreen();
  Repaint();
  Record("title");
  for (const auto& [name, id] : {std::pair{"about", CmdAbout}, std::pair{"settings", CmdSettings},
                                 std::pair{"progress", CmdProgress}}) {
    const UINT command = id;
    RecordDialog(name, [command] { SendMessageW(MainWindow, WM_COMMAND, command, 0); });
    Record(std::string("after-") + name);
  }
  Settings.nText = c.textSize;  // as the walk wants it, whatever the dialog kept
  crt::srand(1);
  StartTraining();
  for (int step = 0; step < Steps; ++step) {
    const int t = StudyState.CurrentTicket, q = StudyState.CurrentQuestion;
    const std::string at = std::to_string(t) + "/" + std::to_string(q);
    Record("shown@" + at);
    const int wrong = RightSlot == 1 ? 2 : 1;
    if (step % 15 == 7) {
      Settings.ShowCommL = 1;
      RecordDialog("comment@" + at, [wrong] { Tap(wrong); });
      Settings.ShowCommL = 0;
    } else if (step == 11) {
      RecordDialog("goto@" + at, [] { SendMessageW(MainWindow, WM_COMMAND, CmdGoto, 0); });
    } else {
      Tap(wrong);
    }
    Record("wrong@" + at);
    Tap(RightSlot);
    Record("right@" + at);
    GoNext(0);
  }
  ASSERT_EQ(StudyState.Mode, Training);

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

INSTANTIATE_TEST_SUITE_P(Walks, ScreenWalk,
                         ::testing::Values(WalkCase{"Small_InOrder", 1, 1, 12},
                                           WalkCase{"Small_Random", 1, 0, 12},
                                           WalkCase{"Small_InOrder_Text16", 1, 1, 16},
                                           WalkCase{"Large_InOrder", 2, 1, 12},
                                           WalkCase{"Large_Random", 2, 0, 12},
                                           WalkCase{"Small_InOrder_LettersBeyondTheFaces", 1, 1,
                                                    12, true},
                                           WalkCase{"Large_InOrder_LettersBeyondTheFaces", 2, 1,
                                                    12, true}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

#endif  // MARVIK_CONTENT_DIR
