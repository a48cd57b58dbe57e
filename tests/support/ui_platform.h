// What the platform tests share: a window of a test class that records every
// message reaching it, the fixture that makes and destroys it, memory DCs to
// draw on, and small steps (posted events run, keys sent, helpers started).
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

constexpr COLORREF White = 0x00FFFFFF;
constexpr COLORREF Black = 0x00000000;
constexpr COLORREF Red = 0x000000FF;
constexpr COLORREF Green = 0x0000FF00;
constexpr COLORREF Blue = 0x00FF0000;

inline const WCHAR* const TestClass = u"PlatformTest";

// ---- A window that records what reaches it ---------------------------------------

struct Received {
  UINT message;
  WPARAM w;
  LPARAM l;
};
extern std::vector<Received> received;
extern std::function<void(UINT, WPARAM, LPARAM)> onMessage;  // before the default handling
extern std::function<void()> insidePaint;                    // between BeginPaint and EndPaint
extern bool refuseClose;                                     // WM_CLOSE not passed on

LRESULT TestProc(HWND window, UINT message, WPARAM w, LPARAM l);
// How many of the messages received were of that kind.
int Count(UINT message);
// The messages received of those kinds, in their order.
std::vector<UINT> Sequence(std::initializer_list<UINT> kinds);
// Runs what is posted, and the deletions it asks for.
void Drain();
// A visible window of the class (registered with TestProc) at the default place.
HWND MakeWindow(const WCHAR* className, const WCHAR* title);
// The program's soft-key bar (MenuBarId) made on window, as start-up makes it:
// what SHCreateMenuBar returned, the bar in *bar.
bool CreateProgramMenuBar(HWND window, HWND* bar);
void ResetRecords();

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  MainWindowWidget* Widget() const { return MainWidgetOf(window); }

  HWND window = nullptr;
};

// ---- Drawing helpers ------------------------------------------------------------------

// A memory DC with a bitmap of its own.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  Canvas(int w, int h)
      : dc(CreateCompatibleDC(nullptr)),
        bitmap(CreateCompatibleBitmap(dc, w, h)),
        previous(SelectObject(dc, bitmap)) {}
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Paints columns l..r-1, rows t..b-1 in one colour.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF color);

// ---- Steps ------------------------------------------------------------------------------

// Gives the file those access and change times.
void SetFileTimes(const std::string& path, time_t seconds);

void SendKey(QWidget* w, QEvent::Type type, int key, const char16_t* text, bool repeat,
             Qt::KeyboardModifiers mods = Qt::NoModifier);

// Runs the helper and waits for it (and for what it asks) in an event loop.
int RunHelper(const QStringList& args, const std::function<bool()>& alsoDone = nullptr);
