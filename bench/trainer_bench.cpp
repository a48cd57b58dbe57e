// What the trainer does between a user's action and the screen, timed on the real
// Qt platform (offscreen, or the platform MARVIK_BENCH_PLATFORM names, such as
// xcb with DISPLAY) over a copy of the demonstration content. The
// program's own pauses are recorded by the device instead of slept, and each
// benchmark reports what it recorded, so a pause can neither hide in a figure
// nor go missing from the program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QImageReader>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "bank/comments.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "picture_canvas.h"
#include "demo_pictures.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_draw.h"
#include "study/navigation.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

#ifndef MARVIK_CONTENT_DIR
#error "MARVIK_CONTENT_DIR: the build folder that holds Texts/ and Pic/"
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// ---- A folder of our own -----------------------------------------------------------
// Set before any other static initialiser runs: the answer cursor reads the
// registry during static initialisation, and nothing here may touch the user's
// settings or meet a running copy of the program.
std::string* benchFolder = nullptr;

void RemoveBenchFolder() {
  if (!benchFolder) return;
  std::error_code ignored;
  fs::remove_all(*benchFolder, ignored);
}

struct BenchEnvironment {
  BenchEnvironment() {
    const char* platform = std::getenv("MARVIK_BENCH_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marvik-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    benchFolder = new std::string(pattern);
    std::atexit(RemoveBenchFolder);
    fs::create_directories(pattern + "/config");
    fs::create_directories(pattern + "/runtime");
    fs::permissions(pattern + "/runtime", fs::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    setenv("TMPDIR", pattern.c_str(), 1);
  }
};
__attribute__((init_priority(101))) BenchEnvironment environment;

// ---- Content -----------------------------------------------------------------------
struct Position {
  int ticket, question;
};
std::vector<Position> pictured;  // questions with a picture file
std::vector<Position> plain;     // questions without one
std::string contentDir;

std::u16string Wide(const std::string& s) {
  std::vector<WCHAR> buffer(s.size() + 1);
  Utf8ToWide(s.c_str(), buffer.data(), buffer.size());
  return std::u16string(buffer.data());
}

std::string contentDir520;

// The program file lives beside its content; nothing needs to be there.
void UseContent(const std::string& dir) { Device().modulePath = Wide(dir + "/marvik"); }

void PrepareContent() {
  contentDir = *benchFolder + "/content";
  fs::create_directories(contentDir);
  const fs::path source = MARVIK_CONTENT_DIR;
  fs::copy(source / "Texts", contentDir + "/Texts", fs::copy_options::recursive);
  fs::copy(source / "Pic", contentDir + "/Pic", fs::copy_options::recursive);
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const std::string name = std::to_string(t) + "-" + std::to_string(q) + ".gif";
      (fs::exists(fs::path(contentDir) / "Pic" / name) ? pictured : plain).push_back({t, q});
    }
  }
  // The same questions with every picture 520 x 200, the largest the band
  // shows: each demonstration picture blown up to that size.
  const std::string wide = contentDir520 = *benchFolder + "/content520";
  fs::create_directories(wide + "/Pic");
  fs::copy(source / "Texts", wide + "/Texts", fs::copy_options::recursive);
  const PictureKind kinds[] = {PictureKind::SpeedLimit, PictureKind::Crossroads,
                               PictureKind::TrafficLight, PictureKind::RailwayCrossing,
                               PictureKind::PedestrianCrossing, PictureKind::Overtaking};
  int n = 0;
  for (const Position& p : pictured) {
    const Canvas small = DrawDemoPicture(kinds[n % std::size(kinds)], n % 3);
    ++n;
    ::Canvas large(520, 200, White);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 520; ++x)
        large.Plot(x, y, small.At(x * small.width() / 520, y * small.height() / 200));
    large.WriteGif(wide + "/Pic/" + std::to_string(p.ticket) + "-" + std::to_string(p.question) +
                   ".gif");
  }
  UseContent(contentDir);
}

// Content shaped like today's (MARVIK_BENCH_TODAY: a folder marvik-import wrote
// from the bench's photographic set): its pictured questions, each with its
// larger copy.
std::string todayDir;
std::vector<Position> todayPictured;

void PrepareToday() {
  const char* dir = std::getenv("MARVIK_BENCH_TODAY");
  if (!dir || !*dir) return;
  todayDir = *benchFolder + "/today";
  fs::create_directories(todayDir);
  fs::copy(fs::path(dir) / "Texts", todayDir + "/Texts", fs::copy_options::recursive);
  fs::copy(fs::path(dir) / "Pic", todayDir + "/Pic", fs::copy_options::recursive);
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      if (fs::exists(todayDir + "/Pic/" + std::to_string(t) + "-" + std::to_string(q) + ".x4.png"))
        todayPictured.push_back({t, q});
  // The platform keeps a decoded picture once its file has stood unchanged for
  // two seconds; the copies are that old before any step is timed.
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

// ---- Device controls -----------------------------------------------------------------
int messageBoxes = 0;

void RecordPauses() {
  Device().recordSleeps = true;
  Device().virtualClock = true;
  // No benchmark here expects a message box: one means the figure is wrong.
  Device().answerMessageBox = [](const MessageBoxRecord&) {
    ++messageBoxes;
    return IDOK;
  };
}

// Recorded pause in ms since the last call.
double TakePauses() {
  double total = 0;
  for (DWORD ms : Device().sleeps) total += ms;
  Device().sleeps.clear();
  return total;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---- The main window as start-up leaves it -------------------------------------------
void SetProgramDir() {
  WCHAR path[ProgramDirSize] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, ProgramDirSize);
  while (n > 0 && path[n - 1] != u'/') --n;
  if (n > 0) path[n - 1] = 0;
  WideCopy(ProgramDir, ProgramDirSize, path);
  WideCopy(ContentDir, ProgramDirSize, path);
  WideCopy(ProgressDir, ProgramDirSize, path);
}

// The client area of the doubled screen, as start-up makes it.
void UseScale(int s) {
  Settings.nVGA = s == 2 ? 1 : 0;
  Settings.DisplayScale = {s, s};
  FitWindowToScreen();
}

class MainScreen {
 public:
  explicit MainScreen(int scale) {
    StudyState = {};
    std::fill(std::begin(DoneTable), std::end(DoneTable), 0);
    ok_ = CreateMainWindow(GetProgramInstance(), SW_SHOW);
    if (!ok_) return;
    LoadSettings();
    UseScale(scale);
    WindowDC = GetDC(MainWindow);
    SetProgramDir();
    LoadComments();
    StudyState.DataReady = 1;
    TakePauses();
    messageBoxes = 0;
  }
  ~MainScreen() {
    if (!ok_) return;
    StudyState = {};
    TheAnswerCursor.selected = 0;
    DestroyWindow(MainWindow);
    RunMessageLoop(nullptr);  // takes the quit message the shutdown posted
    MainWindow = nullptr;
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Every question read into the bank, as a paint expects it.
void LoadAllQuestions() {
  const StudyMode mode = StudyState.Mode;
  StudyState.Mode = Training;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      StudyState.CurrentTicket = static_cast<std::uint16_t>(t);
      StudyState.CurrentQuestion = static_cast<std::uint16_t>(q);
      LoadQuestion();
    }
  }
  StudyState.Mode = mode;
  StudyState.CurrentTicket = 0;
  StudyState.CurrentQuestion = 0;
}

bool Fail(benchmark::State& state, const char* why) {
  state.SkipWithError(why);
  return false;
}

bool Ready(benchmark::State& state, const MainScreen& screen) {
  if (!screen.ok()) return Fail(state, "the main window could not be created");
  return true;
}

void ReportPause(benchmark::State& state, double pausedMs) {
  state.counters["pause_ms"] =
      benchmark::Counter(pausedMs, benchmark::Counter::kAvgIterations);
  if (messageBoxes) state.SkipWithError("a message box came up");
}

// ---- Start-up ----------------------------------------------------------------------------
// WinMain itself, from its call to the first message its loop handles: the
// splash, ProgramDir, the done table, the comments, the second title paint.
// The toolkit exists already (the floor program pays for that too); the
// shutdown after each start is not timed.
void StartUp(benchmark::State& state) {
  std::fill(std::begin(DoneTable), std::end(DoneTable), 0);
  int failures = 0;
  for (auto _ : state) {
    StudyState = {};
    Clock::time_point loopReached{};
    QMetaObject::invokeMethod(
        qApp,
        [&loopReached] {
          loopReached = Clock::now();
          if (MainWindow) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
        },
        Qt::QueuedConnection);
    const Clock::time_point start = Clock::now();
    const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
    if (code != 0 || loopReached == Clock::time_point{}) ++failures;
    state.SetIterationTime(std::chrono::duration<double>(loopReached - start).count());
    MainWindow = nullptr;
  }
  TakePauses();
  if (failures) state.SkipWithError("WinMain did not reach its message loop");
  if (messageBoxes) state.SkipWithError("a message box came up");
}

// ---- Files --------------------------------------------------------------------------------
void LoadCommentsOf800(benchmark::State& state) {
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  for (auto _ : state) LoadComments();
  if (QuestionBank[1][1].comment[0] == 0 || QuestionBank[40][20].comment[0] == 0)
    Fail(state, "comments were not read");
  state.SetItemsProcessed(state.iterations() * 800);
  ReportPause(state, TakePauses());
}

void LoadDoneTableBench(benchmark::State& state) {
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  DoneTable[3] = 1;
  SaveDoneTable();
  for (auto _ : state) LoadDoneTable();
  if (DoneTable[3] != 1 || DoneTable[4] != 0) Fail(state, "result.dat was not read");
  ReportPause(state, TakePauses());
}

// Written through a temporary file flushed to disk, then renamed.
void SaveDoneTableBench(benchmark::State& state) {
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  for (auto _ : state) SaveDoneTable();
  std::error_code error;
  if (fs::file_size(contentDir + "/result.dat", error) != 800) Fail(state, "result.dat not 800 bytes");
  ReportPause(state, TakePauses());
}

// Every question of the kind in turn: path probe, file, title, cursor.
void LoadQuestionBench(benchmark::State& state) {
  const bool withPicture = state.range(0) != 0;
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  const std::vector<Position>& course = withPicture ? pictured : plain;
  if (course.empty()) {
    Fail(state, "no such question in the content");
    return;
  }
  StudyState.Mode = Training;
  std::size_t i = 0;
  for (auto _ : state) {
    const Position p = course[i++ % course.size()];
    StudyState.CurrentTicket = static_cast<std::uint16_t>(p.ticket);
    StudyState.CurrentQuestion = static_cast<std::uint16_t>(p.question);
    LoadQuestion();
  }
  const Position last = course[(i - 1) % course.size()];
  const bool hasPicture = WideCompare(QuestionBank[last.ticket][last.question].picture, u"EMPTY") != 0;
  if (hasPicture != withPicture) Fail(state, "picture probe gave the wrong answer");
  ReportPause(state, TakePauses());
}

// ---- Paint ----------------------------------------------------------------------------------
// Every question of the kind in turn, with its picture decoded on every paint.
void PaintQuestionBench(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const bool withPicture = state.range(1) != 0;
  MainScreen screen(scale);
  if (!Ready(state, screen)) return;
  LoadAllQuestions();
  StudyState.Mode = Training;
  const std::vector<Position>& course = withPicture ? pictured : plain;
  std::size_t i = 0;
  TakePauses();
  for (auto _ : state) {
    const Position p = course[i++ % course.size()];
    PaintScreen(static_cast<std::uint16_t>(p.ticket), static_cast<std::uint16_t>(p.question));
  }
  if (AnswerBoxes[1].bottom <= AnswerBoxes[0].bottom) Fail(state, "no answer box was laid out");
  ReportPause(state, TakePauses());
}

// The title screen once the data are ready: the second paint of start-up.
void PaintTitleBench(benchmark::State& state) {
  MainScreen screen(static_cast<int>(state.range(0)));
  if (!Ready(state, screen)) return;
  for (auto _ : state) PaintScreen(0, 0);
  ReportPause(state, TakePauses());
}

// ---- Training step ------------------------------------------------------------------------
enum Course { RandomAll = 0, InOrderAll = 1, InOrderPictured = 2, InOrderPictured520 = 3 };

// Runs the event loop until nothing is left in it: the window's repaint that a
// step asked for is painted and handed to the screen, as the user sees it.
void ShowOnScreen() { QCoreApplication::processEvents(); }

// One step each, kept out of line so that an instruction count can take them
// alone (valgrind --tool=callgrind --toggle-collect='*MeasuredStep*').
__attribute__((noinline)) void MeasuredStepUnpainted() { GoNext(0); }
__attribute__((noinline)) void MeasuredStepPainted() {
  GoNext(0);
  ShowOnScreen();
}

// GoNext without its pause: advance, load, paint (the 800 ms of a question
// without a picture is recorded, not slept, and reported). Painted: the event
// loop runs after each step, so the window is painted and shown; without, the
// screen image is composed and the window repainted, nothing more.
void TrainingStepBench(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const Course course = static_cast<Course>(state.range(1));
  const bool painted = state.range(2) != 0;
  UseContent(course == InOrderPictured520 ? contentDir520 : contentDir);
  MainScreen screen(scale);
  UseContent(contentDir);
  if (!Ready(state, screen)) return;
  Settings.nSerialB = course == RandomAll ? 0 : 1;
  if (course == InOrderPictured || course == InOrderPictured520) {
    std::fill(std::begin(DoneTable), std::end(DoneTable), 1);
    for (const Position& p : pictured) DoneTable[DoneIndex(p.ticket, p.question)] = 0;
  }
  crt::srand(1);
  StartTraining();
  ShowOnScreen();
  TakePauses();
  if (painted) {
    for (auto _ : state) MeasuredStepPainted();
  } else {
    for (auto _ : state) MeasuredStepUnpainted();
  }
  if (StudyState.Mode != Training) Fail(state, "training ended");
  ReportPause(state, TakePauses());
}

// The same step many times over: the later steps must cost what the first
// ones did, and the process must not grow with them.
void TrainingStepDrift(benchmark::State& state) {
  constexpr int Steps = 3000;
  constexpr int Window = 300;
  MainScreen screen(static_cast<int>(state.range(0)));
  if (!Ready(state, screen)) return;
  Settings.nSerialB = state.range(1) == RandomAll ? 0 : 1;
  crt::srand(1);
  StartTraining();
  for (int i = 0; i < 800; ++i) GoNext(0);  // every glyph and picture seen once
  TakePauses();
  double firstMs = 0, lastMs = 0;
  long rssAfterFirst = 0, rssAtEnd = 0;
  for (auto _ : state) {
    for (int i = 0; i < Steps; ++i) {
      const Clock::time_point start = Clock::now();
      GoNext(0);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (i < Window) firstMs += ms;
      if (i >= Steps - Window) lastMs += ms;
      if (i == Window - 1) rssAfterFirst = ResidentKilobytes();
      if ((i & 255) == 0) Device().sleeps.clear();
    }
    rssAtEnd = ResidentKilobytes();
  }
  state.counters["first_ms"] = firstMs / Window;
  state.counters["last_ms"] = lastMs / Window;
  state.counters["rss_growth_kB"] = static_cast<double>(rssAtEnd - rssAfterFirst);
  state.counters["steps"] = Steps;
  TakePauses();
  if (messageBoxes) state.SkipWithError("a message box came up");
}

// ---- Draws --------------------------------------------------------------------------------
// All open, or nearly full: 20 questions open at scattered places, the fewest
// that draw without clearing the table. The table is set back before each draw.
void BuildExamSheetBench(benchmark::State& state) {
  const bool nearlyFull = state.range(0) != 0;
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  std::uint8_t pattern[QuestionCount + 1] = {};
  if (nearlyFull) {
    std::fill(std::begin(pattern) + 1, std::end(pattern), 1);
    std::mt19937 generator(20);
    std::vector<int> indices(QuestionCount);
    for (int i = 0; i < QuestionCount; ++i) indices[i] = i + 1;
    std::shuffle(indices.begin(), indices.end(), generator);
    for (int i = 0; i < ExamLength; ++i) pattern[indices[i]] = 0;
  }
  crt::srand(1);
  SeedRandom(1);
  for (auto _ : state) {
    std::memcpy(DoneTable, pattern, sizeof pattern);
    BuildExamSheet();
  }
  if (CountOpenQuestions() != (nearlyFull ? 0 : QuestionCount - ExamLength))
    Fail(state, "the draw did not take 20 open questions");
  StudyState = {};
  ReportPause(state, TakePauses());
}

// Random training with one open question left, in ticket 40: a ticket of the
// last ten comes up a third as often, so the draw takes about 2000 tries by design.
void AdvanceToLastOpen(benchmark::State& state) {
  const bool random = state.range(0) == 0;
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  std::fill(std::begin(DoneTable), std::end(DoneTable), 1);
  DoneTable[DoneIndex(40, 13)] = 0;
  Settings.nSerialB = random ? 0 : 1;
  StudyState.Mode = Training;
  StudyState.CurrentTicket = 1;
  StudyState.CurrentQuestion = 1;
  crt::srand(1);
  for (auto _ : state) {
    AdvancePosition(Forward);
    if (!random) {  // the walk starts where the user was, not on the one open question
      StudyState.CurrentTicket = 1;
      StudyState.CurrentQuestion = 1;
    }
  }
  if (StudyState.CurrentTicket != (random ? 40 : 1) || DoneTable[DoneIndex(40, 13)] != 0)
    Fail(state, "the step did not land on the open question");
  StudyState = {};
  ReportPause(state, TakePauses());
}

// ---- The work of a step ------------------------------------------------------------------
// What a question screen needs done, drawn straight with Qt into an image of the
// screen's size and shown with one synchronous repaint: the white fill, the
// picture decoded from its file and drawn at the screen's scale, and the boxes,
// each laid out once in the program's text font and drawn from that layout.
class FloorWidget : public QWidget {
 public:
  QImage image;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.drawImage(event->rect().topLeft(), image, event->rect());
  }
};

// The text font of the text size setting, as the painter makes it.
LOGFONTW TextFont() {
  HFONT font = MakeTextFont(Settings.nText);
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  DeleteObject(font);
  return lf;
}

enum FloorCourse { FloorAll = 0, FloorPictured = 1, FloorPictured520 = 2 };

// The floor's step, out of line as the program's step is. Painted: the
// repaint is asked for and the event loop runs, as for the step.
__attribute__((noinline)) void MeasuredStepFloor(FloorWidget& widget, const QuestionRecord& record,
                                                 const QFont& font, int cell, int s, bool painted,
                                                 const QImage* kept = nullptr) {
  WCHAR wide[TextFieldSize];
  QPainter p(&widget.image);
  p.fillRect(QRect(0, 0, ScreenWidth * s, ScreenHeight * s), Qt::white);
  const bool withPicture = WideCompare(record.picture, u"EMPTY") != 0;
  if (kept) {  // drawn from a copy kept at the screen's size, device pixel for pixel
    p.drawImage(QPointF(0, 0), *kept);
  } else if (withPicture) {
    char path[4 * MAX_PATH + 4];
    WideToUtf8(record.picture, path, sizeof path);
    QImageReader reader(QString::fromUtf8(path));
    const QImage picture = reader.read();
    p.drawImage(QRect(0, 0, picture.width() * s, picture.height() * s), picture);
  }
  int top = withPicture ? QuestionTopWithPicture * s : QuestionTopWithoutPicture;
  for (int k = 0; k <= AnswerSlots; ++k) {
    const char* text = k == 0 ? record.text : record.answers[k];
    if (!text[0]) continue;
    Cp1251ToWide(text, wide, TextFieldSize);
    QTextLayout layout(QString::fromUtf16(wide), font);
    QTextOption option(k == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth((BoxTextRight - BoxTextLeft) * s);
      line.setPosition(QPointF(0, lines++ * cell));
    }
    layout.endLayout();
    const QRect box(0, top - 1, (BoxTextRight + BoxInset) * s,
                    std::max(lines * cell, BoxMinTextHeight * s) + BoxBottomRows + 1);
    p.fillRect(box, k == 0 ? QColor(255, 255, 0) : QColor(0, 255, 255));
    p.setPen(Qt::black);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    layout.draw(&p, QPointF(BoxTextLeft, top));
    top = box.bottom() + 1 + BoxGap;
  }
  p.end();
  if (painted) {
    widget.update();
    ShowOnScreen();
  } else {
    widget.repaint();
  }
}

// The floor's steps over questions on a widget of the screen's size at a
// factor, each picture from kept (by the question's place in questions) when
// given, else decoded from its file.
void RunFloor(benchmark::State& state, int s, int zoom, bool painted,
              const std::vector<Position>& questions, const std::vector<QImage>& kept) {
  FloorWidget widget;
  widget.resize(ScreenWidth * s * zoom, ScreenHeight * s * zoom);
  widget.image = QImage(ScreenWidth * s * zoom, ScreenHeight * s * zoom, QImage::Format_RGB32);
  widget.image.setDevicePixelRatio(zoom);
  widget.show();
  ShowOnScreen();
  const LOGFONTW textFont = TextFont();
  const QFont font = FontOfLogFont(textFont);
  const int cell = CellHeightOfLogFont(textFont);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % questions.size();
    const Position pos = questions[k];
    MeasuredStepFloor(widget, QuestionBank[pos.ticket][pos.question], font, cell, s, painted,
                      kept.empty() ? nullptr : &kept[k]);
  }
  TakePauses();
}

// The screen's work with bare Qt: the picture and the boxes with their texts,
// on an image of the screen at a factor (through its device-pixel ratio, as
// the program's surfaces), shown on a widget.
void FloorPaintAt(benchmark::State& state, int s, FloorCourse course, int zoom, bool painted) {
  const std::string& dir = course == FloorPictured520 ? contentDir520 : contentDir;
  UseContent(dir);
  MainScreen screen(s);
  UseContent(contentDir);
  if (!Ready(state, screen)) return;
  LoadAllQuestions();
  std::vector<Position> questions;
  if (course == FloorAll) {
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) questions.push_back({t, q});
  } else {
    questions = pictured;
  }
  RunFloor(state, s, zoom, painted, questions, {});
}

void FloorPaint(benchmark::State& state) {
  FloorPaintAt(state, static_cast<int>(state.range(0)), static_cast<FloorCourse>(state.range(1)),
               1, state.range(2) != 0);
}

// The small screen's work in a window of the factor's size.
void FloorPaintZoom(benchmark::State& state) {
  FloorPaintAt(state, 1, FloorAll, static_cast<int>(state.range(0)), false);
}

// A training step (random order) with the 240 x 320 screen drawn at a factor:
// the window sized by the user to that many times the screen.
void TrainingStepZoom(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  UseContent(contentDir);
  MainScreen screen(1);
  if (!Ready(state, screen)) return;
  MainWindowWidget* widget = MainWidgetOf(MainWindow);
  widget->resize(ScreenWidth * zoom, ScreenHeight * zoom);
  if (GetWindowZoom(MainWindow) != zoom) {
    Fail(state, "the window did not take the factor");
    return;
  }
  Settings.nSerialB = 0;
  crt::srand(1);
  StartTraining();
  TakePauses();
  for (auto _ : state) GoNext(0);
  if (StudyState.Mode != Training) Fail(state, "training ended");
  ReportPause(state, TakePauses());
}

// ---- Content shaped like today's -----------------------------------------------------------
// A painted training step on today's content, in order over the pictured
// questions: on the doubled screen (480 x 640, zoom 1) or on the small one
// drawn at factor 3 (zoom 3). Course 0: every pictured question open, each
// step a question not seen for 547 steps; course 1: three open, so a step
// comes back to a question shown three steps before.
enum TodayCourse { TodayAll = 0, TodayFew = 1 };
constexpr int FewOpen = 3;

std::vector<Position> TodayCourseOf(TodayCourse course) {
  if (course == TodayAll) return todayPictured;
  return std::vector<Position>(todayPictured.begin(),
                               todayPictured.begin() + std::min<std::size_t>(FewOpen, todayPictured.size()));
}

// The window at the course's size: the doubled screen, or the small one at factor 3.
bool SizeToday(benchmark::State& state, int zoom) {
  if (zoom == 1) return true;
  MainWindowWidget* widget = MainWidgetOf(MainWindow);
  widget->resize(ScreenWidth * zoom, ScreenHeight * zoom);
  if (GetWindowZoom(MainWindow) != zoom) return Fail(state, "the window did not take the factor");
  return true;
}

void TrainingStepToday(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  const TodayCourse course = static_cast<TodayCourse>(state.range(1));
  if (todayPictured.empty()) {
    state.SkipWithError("no content shaped like today's (MARVIK_BENCH_TODAY)");
    return;
  }
  UseContent(todayDir);
  MainScreen screen(zoom == 1 ? 2 : 1);
  if (!Ready(state, screen) || !SizeToday(state, zoom)) return;
  Settings.nSerialB = 1;
  std::fill(std::begin(DoneTable), std::end(DoneTable), 1);
  for (const Position& p : TodayCourseOf(course)) DoneTable[DoneIndex(p.ticket, p.question)] = 0;
  crt::srand(1);
  StartTraining();
  ShowOnScreen();
  TakePauses();
  for (auto _ : state) MeasuredStepPainted();
  if (StudyState.Mode != Training) Fail(state, "training ended");
  ReportPause(state, TakePauses());
  UseContent(contentDir);
}

// Its drawing: the boxes laid out and drawn, the picture drawn from a copy
// kept at the screen's size (the larger copy scaled once, before the loop,
// as the program's band shows it), one painted repaint.
void FloorPaintToday(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  const TodayCourse course = static_cast<TodayCourse>(state.range(1));
  if (todayPictured.empty()) {
    state.SkipWithError("no content shaped like today's (MARVIK_BENCH_TODAY)");
    return;
  }
  const int s = zoom == 1 ? 2 : 1, deviceFactor = s * zoom;
  UseContent(todayDir);
  MainScreen screen(s);
  if (!Ready(state, screen)) return;
  LoadAllQuestions();
  const std::vector<Position> questions = TodayCourseOf(course);
  std::vector<QImage> kept;
  for (const Position& pos : questions) {
    const std::string base = todayDir + "/Pic/" + std::to_string(pos.ticket) + "-" +
                             std::to_string(pos.question);
    const QSize band = QImageReader(QString::fromStdString(base + ".gif")).size();
    kept.push_back(QImage(QString::fromStdString(base + ".x4.png"))
                       .convertToFormat(QImage::Format_RGB32)
                       .scaled(band * deviceFactor, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation));
    kept.back().setDevicePixelRatio(zoom);
  }
  RunFloor(state, s, zoom, true, questions, kept);
  UseContent(contentDir);
}

void Register() {
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("StartUp", StartUp)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("LoadComments", LoadCommentsOf800)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("LoadDoneTable", LoadDoneTableBench)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("SaveDoneTable", SaveDoneTableBench)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("LoadQuestion", LoadQuestionBench)
      ->ArgName("picture")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("PaintScreen", PaintQuestionBench)
      ->ArgNames({"scale", "picture"})
      ->Args({1, 1})->Args({1, 0})->Args({2, 1})->Args({2, 0})
      ->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("PaintTitle", PaintTitleBench)
      ->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("FloorPaint", FloorPaint)
      ->ArgNames({"scale", "course", "painted"})
      ->Args({1, FloorAll, 0})->Args({1, FloorPictured, 0})
      ->Args({2, FloorAll, 0})->Args({2, FloorPictured, 0})->Args({2, FloorPictured520, 0})
      ->Args({1, FloorAll, 1})->Args({2, FloorAll, 1})
      ->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("TrainingStep", TrainingStepBench)
      ->ArgNames({"scale", "course", "painted"})
      ->Args({1, RandomAll, 0})->Args({1, InOrderAll, 0})->Args({1, InOrderPictured, 0})
      ->Args({2, RandomAll, 0})->Args({2, InOrderAll, 0})->Args({2, InOrderPictured, 0})
      ->Args({2, InOrderPictured520, 0})
      ->Args({1, RandomAll, 1})->Args({1, InOrderAll, 1})
      ->Args({2, RandomAll, 1})->Args({2, InOrderAll, 1})
      ->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("FloorPaintZoom", FloorPaintZoom)
      ->ArgName("zoom")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("TrainingStepZoom", TrainingStepZoom)
      ->ArgName("zoom")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("TrainingStepToday", TrainingStepToday)
      ->ArgNames({"zoom", "course"})
      ->Args({1, TodayAll})->Args({1, TodayFew})->Args({3, TodayAll})->Args({3, TodayFew})
      ->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("FloorPaintToday", FloorPaintToday)
      ->ArgNames({"zoom", "course"})
      ->Args({1, TodayAll})->Args({1, TodayFew})->Args({3, TodayAll})->Args({3, TodayFew})
      ->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("TrainingStepDrift", TrainingStepDrift)
      ->ArgNames({"scale", "course"})
      ->Args({1, RandomAll})->Args({1, InOrderAll})->Args({2, RandomAll})->Args({2, InOrderAll})
      ->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("BuildExamSheet", BuildExamSheetBench)
      ->ArgName("nearly_full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
  RegisterBenchmark("AdvanceToLastOpen", AdvanceToLastOpen)
      ->ArgName("in_order")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  RecordPauses();
  PrepareContent();
  PrepareToday();
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
