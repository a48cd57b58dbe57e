// The recording window, the platform fixture and the steps the platform tests share.
#include "support/ui_platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include "res/resources.h"
#include "support/process_reset.h"
#include "support/ui_main.h"

// Gives platform tests a window whose procedure, TestProc, records a message before acting on it,
// and lets tests look the record up by kind. The record and the hooks are globals shared by all
// windows of that procedure. PlatformTest::SetUp therefore clears the record once the window's
// creation has settled, and TearDown drops the hooks before destroying the window. The other
// functions draw, send keys, run posted events or start a helper process.
std::vector<Received> received;
std::function<void(UINT, WPARAM, LPARAM)> onMessage;  // before the default handling
std::function<void()> insidePaint;                    // between BeginPaint and EndPaint
bool refuseClose = false;                             // WM_CLOSE not passed on

LRESULT TestProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  received.push_back({message, w, l});
  if (onMessage) {
    // A copy is called because the hook may replace or clear onMessage while it runs, which would
    // destroy the function being executed.
    const auto hook = onMessage;
    hook(message, w, l);
  }
  if (message == WM_CLOSE && refuseClose) return 0;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps{};
    BeginPaint(window, &ps);
    if (insidePaint) {
      const auto hook = insidePaint;
      hook();
    }
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

int Count(UINT message) {
  int n = 0;
  for (const Received& r : received) n += r.message == message;
  return n;
}

// The result follows arrival, not the order of kinds: asked for A and B after B, A, B arrived, it
// gives B, A, B.
std::vector<UINT> Sequence(std::initializer_list<UINT> kinds) {
  std::vector<UINT> out;
  for (const Received& r : received)
    for (UINT k : kinds)
      if (r.message == k) out.push_back(r.message);
  return out;
}

void Drain() {
  // Handling one event may post another, so several rounds are run.
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool CreateProgramMenuBar(HWND window, HWND* bar) {
  SHMENUBARINFO info{};
  info.cbSize = sizeof info;
  info.hwndParent = window;
  info.nToolBarId = MenuBarId;
  info.hInstRes = GetProgramInstance();
  const bool made = SHCreateMenuBar(&info);
  *bar = info.hwndMB;
  return made;
}

HWND MakeWindow(const WCHAR* className, const WCHAR* title) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TestProc;
  wc.hInstance = GetProgramInstance();
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetProgramInstance(),
                         nullptr);
}

void ResetRecords() {
  received.clear();
  onMessage = nullptr;
  insidePaint = nullptr;
  refuseClose = false;
}

namespace {
const TestRecords recordingWindow(ResetRecords);
}  // namespace

void PlatformTest::SetUp() {
  window = MakeWindow(TestClass, u"Platform test");
  ASSERT_NE(window, nullptr);
  Drain();
  received.clear();
}

void PlatformTest::TearDown() {
  ResetRecords();  // no hook of the test's runs while the window goes
  // After a failed assertion in SetUp the test body is skipped but TearDown still runs, so window
  // may be null here.
  if (window) DestroyWindow(window);
  Drain();
}

// Paints columns l..r-1, rows t..b-1 in one colour.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, l, t, r, b);
  // The old objects go back first, since a pen or brush must not be deleted while a DC has it
  // selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void SetFileTimes(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void SendKey(QWidget* w, QEvent::Type type, int key, const char16_t* text, bool repeat,
             Qt::KeyboardModifiers mods) {
  QKeyEvent e(type, key, mods, QString::fromUtf16(text), repeat);
  QCoreApplication::sendEvent(w, &e);
}

// Returns the helper's exit code, or -1 if it did not start, -2 if it was still running at the
// time limit and -3 if it crashed.
int RunHelper(const QStringList& args, const std::function<bool()>& alsoDone) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QString::fromStdString(UiTestBinary()), QStringList{"--ui-helper"} + args);
  if (!child.waitForStarted(10000)) return -1;
  // An event loop rather than a blocking wait keeps this process's own windows and timers working
  // while the child runs.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (child.state() == QProcess::NotRunning && (!alsoDone || alsoDone())) loop.quit();
  });
  // The limit also ends the wait when the child has finished but alsoDone never held. The exit
  // code is returned then, so the caller has to check that condition itself.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a hung child fails the test
  poll.start(5);
  loop.exec();
  if (child.state() != QProcess::NotRunning) {
    child.kill();
    child.waitForFinished(2000);
    return -2;
  }
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
}
