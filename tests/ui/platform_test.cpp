// The Qt platform as the program relies on it: drawing, the screen image and
// its paint requests, input, timers, message boxes, the soft-key bar and
// accelerators, the registry file, one running copy, and the session end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/cp1251.h"
#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/qt/gdi_objects.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "res/resources.h"
#include "settings/settings.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"
#include "view/answer_cursor.h"

namespace {

// Drives the platform through its Windows-style calls and judges it by pixels, logged messages,
// files and exit codes. PlatformTest makes a real window whose procedure, TestProc, logs each
// message in `received` and then runs the hook a test has set; Drain lets posted work arrive,
// after which Count and Sequence read the log. Drawing tests use a Canvas, a memory DC, and need
// no window. The log, the hooks and Device() belong to the whole process, so the fixture resets
// them around each test. What needs a process of its own, such as signals or a second copy, runs
// in a child through a named helper.
constexpr COLORREF White = 0x00FFFFFF;
constexpr COLORREF Black = 0x00000000;
constexpr COLORREF Red = 0x000000FF;
constexpr COLORREF Green = 0x0000FF00;
constexpr COLORREF Blue = 0x00FF0000;
constexpr int SystemCell = 13;  // the system font on the 240 x 320 screen

const WCHAR* const TestClass = u"PlatformTest";

// ---- A window that records what reaches it ---------------------------------------

struct Received {
  UINT message;
  WPARAM w;
  LPARAM l;
};
std::vector<Received> received;
std::function<void(UINT, WPARAM, LPARAM)> onMessage;  // before the default handling
std::function<void()> insidePaint;                       // between BeginPaint and EndPaint
bool refuseClose = false;                                // WM_CLOSE not passed on

// The message is logged before the hook runs, so a hook, or anything it sets off, already finds it
// counted. With refuseClose set, WM_CLOSE stops here; otherwise it reaches DefWindowProcW, whose
// answer to it is to destroy the window.
LRESULT TestProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  received.push_back({message, w, l});
  if (onMessage) {
    // A copy is called because the hook may clear or replace onMessage while it runs, and that
    // would destroy the function object, captures included, in the middle of its own call.
    const auto hook = onMessage;
    hook(message, w, l);
  }
  if (message == WM_CLOSE && refuseClose) return 0;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps{};
    // The pair is called even when there is nothing to draw. In Windows terms it is what marks the
    // window as painted; a WM_PAINT answered without it would be asked for again.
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

// Counts over the log since it was last cleared. Tests that need a fresh count clear `received`
// first, and those with two windows see the messages of both together.
int Count(UINT message) {
  int n = 0;
  for (const Received& r : received) n += r.message == message;
  return n;
}

// Keeps the order of arrival and drops every message not named, so a test can check that a command
// came before a paint without caring what came in between. A kind should be named once: each
// mention adds the message again.
std::vector<UINT> Sequence(std::initializer_list<UINT> kinds) {
  std::vector<UINT> out;
  for (const Received& r : received)
    for (UINT k : kinds)
      if (r.message == k) out.push_back(r.message);
  return out;
}

void Drain() {
  // Handling one event may post another, as a command may be followed by a paint request, so one
  // pass is not enough. Four rounds cover the short chains used here, and the fixed count keeps a
  // window that asks for paint after paint from hanging the test.
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // processEvents called outside a running event loop leaves deleteLater objects alone, so their
  // deletion is sent by hand; otherwise widgets of a closed window would live on into the next
  // test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Makes a visible window of default size with TestProc as its procedure. The result of
// RegisterClassW is not looked at, since test after test registers the same name; a window that
// could not be made shows as a null handle, which the callers check.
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

// The hooks are dropped together with the log because they usually capture locals of the test
// body, which are gone once that test has returned.
void ResetRecords() {
  received.clear();
  onMessage = nullptr;
  insidePaint = nullptr;
  refuseClose = false;
}

// Gives each test a window whose creation messages have already been delivered and forgotten, and
// default device controls: real clock, no answers for message boxes, nothing recorded.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device() = DeviceControl{};
    ResetRecords();
    window = MakeWindow(TestClass, u"Platform test");
    ASSERT_NE(window, nullptr);
    // Creation leaves posted work behind, the first paint among it. It is run off here and the log
    // cleared after it, so a test that counts WM_PAINT starts from zero.
    Drain();
    received.clear();
  }
  void TearDown() override {
    // The hooks go first: DestroyWindow sends WM_DESTROY through TestProc, and a hook left by the
    // test would then run on captures that no longer exist. A test that destroyed the window
    // itself has set `window` to null, so it is not destroyed twice.
    ResetRecords();
    if (window) DestroyWindow(window);
    Drain();
    Device() = DeviceControl{};
  }
  // Looked up anew on each call rather than kept, as the widget goes with its window: once the
  // window is destroyed this gives null.
  MainWindowWidget* Widget() const { return MainWidgetOf(window); }

  HWND window = nullptr;
};

// ---- Drawing helpers ------------------------------------------------------------------

// A memory DC with a bitmap of its own.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  // The members are set in the order they are declared, and each needs the one before: the bitmap
  // is made for the DC, and selecting it hands back the object that the destructor must put back.
  Canvas(int w, int h)
      : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)),
        previous(SelectObject(dc, bitmap)) {}
  ~Canvas() {
    // The bitmap is let go before it is deleted, and the DC goes last. Deleted while still
    // selected, the bitmap would only be marked and would stay until something else took its place
    // in the DC.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Paints columns l..r-1, rows t..b-1 in one colour.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  // Rectangle draws its border with the pen and its inside with the brush, so both get the colour.
  // With a new DC's black pen, Fill(dc, 0, 0, 15, 9, Red) would leave column 0, column 14, row 0
  // and row 8 black.
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, l, t, r, b);
  // Both old objects are put back before the new ones are deleted, so the DC leaves with the pen
  // and brush it came with. Drawing cases that count on the default pen and brush rely on this.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// Makes the pen and deletes it again, so the draw function must not keep it or leave it selected
// elsewhere.
void WithPen(HDC dc, COLORREF color, const std::function<void()>& draw) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  draw();
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Unlike WithPen this takes a ready brush and does not delete it: the caller may pass a stock
// object, as the NULL_BRUSH case does, or must delete its own brush afterwards.
void WithBrush(HDC dc, HGDIOBJ brush, const std::function<void()>& draw) {
  HGDIOBJ old = SelectObject(dc, brush);
  draw();
  SelectObject(dc, old);
}

// ---- GDI facts the painter relies on ----------------------------------------------------

struct PixelFact {
  int x, y;
  COLORREF color;
};
// One drawing on a white canvas of the given size and the pixels to read back afterwards. The
// facts lie on both sides of an edge, so a shape one row or column out fails even if its middle is
// right.
struct DrawingCase {
  const char* name;
  int width, height;
  std::function<void(HDC)> draw;
  std::vector<PixelFact> facts;
};

// A 30 x 9 source: red columns 0..14, blue columns 15..29.
void TwoColourSource(HDC src) {
  Fill(src, 0, 0, 15, 9, Red);
  Fill(src, 15, 0, 30, 9, Blue);
}

// The shared rule is that right and bottom are left out: Rectangle(2, 3, 8, 7) covers columns 2 to
// 7 and rows 3 to 6, so (7, 6) is its last pixel while (8, 3) and (2, 7) keep the canvas's white.
const DrawingCase DrawingCases[] = {
    {"RectangleCoversLeftToRightLessOne", 20, 20,
     [](HDC dc) {
       HBRUSH red = CreateSolidBrush(Red);
       // Only a brush is selected, so the border comes out in the DC's own black pen and red
       // starts one pixel further in, at (3, 4).
       WithBrush(dc, red, [&] { Rectangle(dc, 2, 3, 8, 7); });
       DeleteObject(red);
     },
     {{2, 3, Black}, {7, 3, Black}, {2, 6, Black}, {7, 6, Black}, {3, 4, Red}, {6, 5, Red},
      {8, 3, White}, {8, 6, White}, {2, 7, White}, {7, 7, White}, {1, 3, White}, {2, 2, White}}},
    {"NullBrushLeavesTheInside", 20, 20,
     [](HDC dc) {
       // The canvas is made blue first, so that an inside left alone can be told from one filled
       // with the default white.
       Fill(dc, 0, 0, 20, 20, Blue);
       WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { Rectangle(dc, 2, 2, 10, 10); });
     },
     {{2, 2, Black}, {9, 9, Black}, {5, 5, Blue}, {8, 3, Blue}, {10, 10, Blue}}},
    {"NewDcOutlinesBlackAndFillsWhite", 20, 20,
     [](HDC dc) {
       Fill(dc, 0, 0, 20, 20, Blue);
       // No pen or brush is selected here at all; the black outline and white inside are the
       // defaults of a new DC, which Fill has put back after itself.
       Rectangle(dc, 1, 1, 6, 6);
     },
     {{1, 1, Black}, {5, 5, Black}, {3, 3, White}, {6, 6, Blue}}},
    {"LineToLeavesOutItsEndPoint", 20, 20,
     [](HDC dc) {
       WithPen(dc, Red, [&] {
         MoveToEx(dc, 1, 10, nullptr);
         // From 1 to 6 the line colours columns 1 to 5. Column 6 is only where the current
         // position ends up.
         LineTo(dc, 6, 10);
       });
     },
     {{1, 10, Red}, {5, 10, Red}, {6, 10, White}, {0, 10, White}, {3, 9, White}, {3, 11, White}}},
    {"LineToGoesOnFromItsEnd", 20, 20,
     [](HDC dc) {
       WithPen(dc, Red, [&] {
         MoveToEx(dc, 4, 1, nullptr);
         LineTo(dc, 4, 5);
         // The second line starts at (4, 5), the very pixel the first one left out, and so the
         // corner is closed. Its own end, (9, 5), stays white again.
         LineTo(dc, 9, 5);
       });
     },
     {{4, 1, Red}, {4, 4, Red}, {4, 5, Red}, {8, 5, Red}, {9, 5, White}, {4, 0, White}}},
    {"FarCoordinatesDrawWhatFallsOnTheBitmap", 20, 20,
     [](HDC dc) {
       HBRUSH green = CreateSolidBrush(Green);
       // The width here is 4,000,000,000, more than a signed 32-bit int holds, so edges have to be
       // cut to the bitmap before they are subtracted. The left, right and top borders fall far
       // outside; of the outline only the bottom one shows, in row 14.
       WithBrush(dc, green, [&] { Rectangle(dc, -2000000000, -2000000000, 2000000000, 15); });
       DeleteObject(green);
       WithPen(dc, Red, [&] {
         // Both lines run across the whole bitmap from far outside it, so the part that falls on
         // it must be drawn in full: row 3 from column 0 to 19, and column 5 down to row 19.
         MoveToEx(dc, -2000000000, 3, nullptr);
         LineTo(dc, 2000000000, 3);
         MoveToEx(dc, 5, -2000000000, nullptr);
         LineTo(dc, 5, 2000000000);
       });
     },
     {{0, 0, Green}, {19, 13, Green}, {0, 14, Black}, {19, 14, Black}, {0, 15, White},
      {0, 3, Red}, {19, 3, Red}, {5, 0, Red}, {5, 19, Red}, {6, 19, White}}},
    {"BitBltCopiesTheBlock", 30, 30,
     [](HDC dc) {
       Fill(dc, 0, 0, 30, 30, Blue);
       Canvas src(10, 10);
       Fill(src.dc, 2, 2, 4, 4, Green);
       // The block starts at (1, 1) in the source and lands at (10, 10), a shift of 9. The green
       // pixels 2 and 3 therefore arrive at 11 and 12, with one white pixel before them and two
       // after.
       BitBlt(dc, 10, 10, 5, 5, src.dc, 1, 1, SRCCOPY);
     },
     {{10, 10, White}, {11, 11, Green}, {12, 12, Green}, {13, 13, White}, {14, 14, White},
      {15, 15, Blue}, {9, 9, Blue}}},
    {"BitBltCopiesOnlyWhatTheSourceHas", 30, 30,
     [](HDC dc) {
       Fill(dc, 0, 0, 30, 30, Blue);
       Canvas src(10, 10);
       Fill(src.dc, 0, 0, 10, 10, Green);
       // From (5, 5) a 10 x 10 source has only 5 columns and 5 rows left, so of the 20 x 20 asked
       // for just 0 to 4 is written. The rest must stay blue, not turn white or black.
       BitBlt(dc, 0, 0, 20, 20, src.dc, 5, 5, SRCCOPY);
     },
     {{0, 0, Green}, {4, 4, Green}, {5, 5, Blue}, {5, 0, Blue}, {19, 19, Blue}}},
    {"StretchBltClipsTheSourceAndFillsTheDestination", 70, 25,
     [](HDC dc) {
       Fill(dc, 0, 0, 70, 25, Green);
       Canvas src(30, 9);
       TwoColourSource(src.dc);
       // The source is named as 52 x 20 but the bitmap has only 30 x 9. What exists is stretched
       // over the whole 60 x 18, a factor of two: red columns 0 to 14 land on 0 to 29 and blue
       // ones 15 to 29 on 30 to 59.
       StretchBlt(dc, 0, 0, 60, 18, src.dc, 0, 0, 52, 20, SRCCOPY);
     },
     {{0, 0, Red}, {29, 17, Red}, {30, 0, Blue}, {59, 17, Blue}, {60, 0, Green}, {0, 18, Green}}},
    {"StretchBltShrinks", 40, 20,
     [](HDC dc) {
       Canvas src(30, 9);
       TwoColourSource(src.dc);
       // Shrunk to a third: 15 red columns become 0 to 4 and 15 blue ones 5 to 9, with no mixed
       // colour at the seam.
       StretchBlt(dc, 0, 0, 10, 3, src.dc, 0, 0, 30, 9, SRCCOPY);
     },
     {{0, 0, Red}, {4, 2, Red}, {5, 0, Blue}, {9, 2, Blue}, {10, 0, White}, {0, 3, White}}},
    {"PictureOfThreeHundredIsDrawnWholeAtTwice", 610, 190,
     [](HDC dc) {
       Canvas src(300, 90);
       Fill(src.dc, 0, 0, 300, 90, Blue);
       Fill(src.dc, 299, 89, 300, 90, Red);
       // The one red pixel at the source's far corner, (299, 89), has to come out as the 2 x 2
       // block from (598, 178) to (599, 179). Were the picture cut at the right or bottom, or
       // stretched by any factor but two, it would be missing or elsewhere.
       StretchBlt(dc, 0, 0, 600, 180, src.dc, 0, 0, 520, 200, SRCCOPY);
     },
     {{0, 0, Blue}, {597, 177, Blue}, {598, 178, Red}, {599, 179, Red}, {600, 179, White},
      {599, 180, White}}},
};

class DrawingFacts : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(DrawingFacts, PixelsAreWhereThePainterExpectsThem) {
  const DrawingCase& c = GetParam();
  Canvas canvas(c.width, c.height);
  // Painted white so the facts can name white as untouched. Afterwards the DC holds its default
  // pen and brush again, which some of the cases draw with.
  Fill(canvas.dc, 0, 0, c.width, c.height, White);
  c.draw(canvas.dc);
  for (const PixelFact& f : c.facts) {
    EXPECT_EQ(GetPixel(canvas.dc, f.x, f.y), f.color) << "at (" << f.x << ", " << f.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Gdi, DrawingFacts, ::testing::ValuesIn(DrawingCases),
                         CaseName());

TEST(DeviceContexts, NewMemoryDcHoldsTheDeviceDefaults) {
  Canvas canvas(4, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetBkColor(dc), White);
  EXPECT_EQ(SetTextColor(dc, Red), Black);
  HBITMAP mine = CreateCompatibleBitmap(dc, 5, 7);
  // A new memory DC has a 1 x 1 bitmap selected until it is given another. SelectObject hands that
  // one back, and passing it in again releases `mine`, whose own size can then be read.
  HGDIOBJ first = SelectObject(dc, mine);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(first, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(SelectObject(dc, first), mine);  // the previous object of its kind comes back
  ASSERT_EQ(GetObjectW(mine, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 7);

  LOGFONTW lf{};
  // The zeroed description matters little; the font is only made so that selecting it brings out
  // the one the DC had from the start, the system font measured below.
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ systemFont = SelectObject(dc, font);
  EXPECT_EQ(systemFont, GetStockObject(SYSTEM_FONT));
  ASSERT_EQ(GetObjectW(systemFont, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, SystemCell);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
  SelectObject(dc, systemFont);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(mine));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetBkColor(dc), CLR_INVALID);  // a deleted DC does nothing
}

// Deleting a selected object succeeds at once but takes effect only when the DC lets go of it.
// Code that deletes a brush a step too early therefore still draws with it.
TEST(DeviceContexts, AnObjectDeletedWhileSelectedGoesWhenLetGo) {
  Canvas canvas(8, 8);
  HBRUSH brush = CreateSolidBrush(Red);
  HGDIOBJ old = SelectObject(canvas.dc, brush);
  EXPECT_TRUE(DeleteObject(brush));
  Rectangle(canvas.dc, 0, 0, 4, 4);  // still usable where it is selected
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), Red);
  SelectObject(canvas.dc, old);
  // Selecting `old` released the brush and so carried out the waiting deletion. The handle now
  // names nothing, and SelectObject answers null without changing the DC.
  EXPECT_EQ(SelectObject(canvas.dc, brush), nullptr);  // gone now
}

// ---- Text ------------------------------------------------------------------------------------

int Measure(const char16_t* text, int width, UINT format, HDC dc, RECT* out = nullptr) {
  // DT_CALCRECT only measures: the rectangle shrinks or grows to the text and the return value is
  // its height. The 1000 rows are just a starting value; the width is what decides where the text
  // wraps.
  RECT r{0, 0, width, 1000};
  const int h = DrawTextW(dc, text, -1, &r, format | DT_CALCRECT);
  if (out) *out = r;
  return h;
}

int SingleLineWidth(HDC dc, const char16_t* text) {
  // Without DT_WORDBREAK the text breaks only at its own line ends, so the rectangle's right edge
  // gives the full width of one line.
  RECT r{0, 0, 10000, 1000};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT);
  return r.right - r.left;
}

// One text with the width to wrap it in and the number of lines it must take. Heights are compared
// as lines times SystemCell, since a new canvas has the system font selected.
struct TextCase {
  const char* name;
  const char16_t* text;
  int width;  // 0: just too narrow for the whole text on one line
  UINT format;
  int lines;
  bool atLeast = false;  // the count depends on the glyphs' widths: at least this many
};

// The expected counts follow the breaks in the text: "Marvik", an empty line, "2006", an empty
// line and "2.8" make 5, while a break at the very end, as in "a\r\n", opens no further line and
// leaves 1.
const TextCase TextCases[] = {
    {"OneWord", u"Билет", 236, DT_WORDBREAK, 1},
    {"TwoWordsJustTooNarrow", u"аааа бббб", 0, DT_WORDBREAK, 2},
    {"NoWrapWithoutWordBreak", u"аааа бббб", 0, 0, 1},
    {"LineBreaks", u"a\r\nb\nc", 236, DT_WORDBREAK, 3},
    {"EmptyLinesCount", u"Marvik\r\n\r\n2006\r\n\r\n2.8", 236, DT_WORDBREAK | DT_CENTER, 5},
    {"BreakAtTheEndAddsNoLine", u"a\r\n", 236, DT_WORDBREAK, 1},
    {"LongWordIsBroken", u"WWWWWWWWWWWW", 20, DT_WORDBREAK, 6, true},
};

class TextLayout : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLayout, CalcRectGivesTheHeightOfTheWrappedLines) {
  const TextCase& c = GetParam();
  Canvas canvas(300, 300);
  // A width of 0 in the table stands for one pixel less than the text needs. It is worked out here
  // because glyph widths depend on the font the machine has, so no fixed number would do.
  const int width = c.width ? c.width : SingleLineWidth(canvas.dc, c.text) - 1;
  RECT r{};
  const int h = Measure(c.text, width, c.format, canvas.dc, &r);
  // Twelve letters at no more than two a line need 6 lines or more. Wider glyphs only raise the
  // count, so the lower bound is all that can be fixed.
  if (c.atLeast) {
    // A 20-pixel rectangle holds at most two of these wide letters a line.
    EXPECT_GE(h, c.lines * SystemCell);
  } else {
    EXPECT_EQ(h, c.lines * SystemCell);
  }
  EXPECT_EQ(r.bottom - r.top, h);
  if (c.format & DT_WORDBREAK) {
    // The measured rectangle may not be wider than the one given, for wrapping is what keeps it
    // inside.
    EXPECT_LE(r.right - r.left, std::max(width, 1));
  }
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), White);  // measuring draws nothing
}

INSTANTIATE_TEST_SUITE_P(Gdi, TextLayout, ::testing::ValuesIn(TextCases),
                         CaseName());

// Pins the edge of the fit: a line exactly as wide as the rectangle stays whole, and one pixel
// less sends the second word down, 26 pixels of height in place of 13.
TEST(TextDrawing, TwoWordsThatFitStayOnOneLine) {
  Canvas canvas(10, 10);
  const int width = SingleLineWidth(canvas.dc, u"аааа бббб");
  EXPECT_EQ(Measure(u"аааа бббб", width, DT_WORDBREAK, canvas.dc), SystemCell);
  EXPECT_EQ(Measure(u"аааа бббб", width - 1, DT_WORDBREAK, canvas.dc), 2 * SystemCell);
}

TEST(TextDrawing, InternalMeasuresWithTheSystemFontWhateverIsSelected) {
  Canvas canvas(300, 300);
  LOGFONTW lf{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_NORMAL;
  // A height of 5 cannot be mistaken for the system font's 13: the two lines measure 10 with the
  // selected font and 26 with DT_INTERNAL.
  lf.lfHeight = 5;
  HFONT tiny = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(canvas.dc, tiny);
  EXPECT_EQ(Measure(u"a\nb", 236, DT_WORDBREAK, canvas.dc), 2 * 5);
  EXPECT_EQ(Measure(u"a\nb", 236, DT_WORDBREAK | DT_INTERNAL, canvas.dc), 2 * SystemCell);
  // The wrap follows the system font's widths too.
  SelectObject(canvas.dc, old);
  // Measured while the system font is selected again, then used with the tiny one. At this width
  // the words no longer fit in the system font but easily fit in the tiny one, so the line count
  // shows which font decided the wrap.
  const int width = SingleLineWidth(canvas.dc, u"аааа бббб") - 1;  // in the system font
  SelectObject(canvas.dc, tiny);
  EXPECT_EQ(Measure(u"аааа бббб", width, DT_WORDBREAK, canvas.dc), 5);
  EXPECT_EQ(Measure(u"аааа бббб", width, DT_WORDBREAK | DT_INTERNAL, canvas.dc),
            2 * SystemCell);
  SelectObject(canvas.dc, old);
  DeleteObject(tiny);
}

TEST(TextDrawing, AFontFromADamagedSettingStaysDrawable) {
  Canvas canvas(50, 50);
  LOGFONTW lf{};
  // 268,435,456 pixels, a value a broken stored setting could hold. The platform has to bring it
  // down to something it can lay out rather than fail or run out of memory.
  lf.lfHeight = 1 << 28;
  HFONT huge = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(canvas.dc, huge);
  const int h = Measure(u"a b", 40, DT_WORDBREAK, canvas.dc);
  EXPECT_GT(h, 0);
  // Leaves room for three lines of 1024 pixels each, more lines than two letters and a blank
  // should need.
  EXPECT_LE(h, 3 * 1024);
  RECT r{0, 0, 50, 50};
  EXPECT_EQ(DrawTextW(canvas.dc, u"a b", -1, &r, DT_WORDBREAK), h);
  // Right minus left is 4,000,000,000 here and overflows a signed 32-bit int, and centring needs
  // exactly that width. The call must still give a positive height.
  RECT far{-2000000000, -2000000000, 2000000000, 2000000000};
  EXPECT_GT(DrawTextW(canvas.dc, u"a b", -1, &far, DT_WORDBREAK | DT_CENTER), 0);
  SelectObject(canvas.dc, old);
  DeleteObject(huge);
}

// First and last columns with ink (not background) in rows top..top+h-1.
std::pair<int, int> InkColumns(HDC dc, int width, int top, int h, COLORREF background) {
  // Both stay -1 when no pixel differs from the background. Callers check for that first, as
  // otherwise the sums below would pass or fail for no good reason.
  int first = -1, last = -1;
  for (int x = 0; x < width; ++x)
    for (int y = top; y < top + h; ++y)
      if (GetPixel(dc, x, y) != background) {
        if (first < 0) first = x;
        last = x;
        // One pixel of ink settles a column, so the rest of its rows need not be read.
        break;
      }
  return {first, last};
}

TEST(TextDrawing, CentreAndLeftAlignment) {
  Canvas canvas(100, 40);
  RECT left{0, 0, 100, 40};
  DrawTextW(canvas.dc, u"ШШ", -1, &left, DT_WORDBREAK);
  const auto [l0, l1] = InkColumns(canvas.dc, 100, 0, SystemCell, White);
  // Wipes the left-aligned text, or its ink would count in the second measurement as well.
  Fill(canvas.dc, 0, 0, 100, 40, White);
  RECT centre{0, 0, 100, 40};
  DrawTextW(canvas.dc, u"ШШ", -1, &centre, DT_WORDBREAK | DT_CENTER);
  const auto [c0, c1] = InkColumns(canvas.dc, 100, 0, SystemCell, White);
  ASSERT_GE(l0, 0);
  ASSERT_GE(c0, 0);
  EXPECT_LT(l0, 4);
  // The ink is not as wide as the cells it sits in, so its middle may be a little off the
  // rectangle's middle at 50.
  EXPECT_NEAR((c0 + c1) / 2.0, 50.0, 3.0);
  EXPECT_EQ(c1 - c0, l1 - l0);  // the same line, moved
}

TEST(TextDrawing, CellsTakeTheBackgroundColourAndTextIsClippedToTheRectangle) {
  Canvas canvas(100, 60);
  SetBkColor(canvas.dc, Green);
  RECT r{0, 0, 100, 20};  // room for one line and a bit
  const int h = DrawTextW(canvas.dc, u"ab\nШШШ", -1, &r, DT_WORDBREAK);
  EXPECT_EQ(h, 2 * SystemCell);  // the height of the text, not of what was shown
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), Green);
  EXPECT_EQ(GetPixel(canvas.dc, 0, SystemCell + 1), Green);  // second line, inside the rect
  // The second line's cells run from row 13 to row 25, and the rectangle ends before row 20. Rows
  // 20 to 25 are where text or background would show if the clipping failed.
  for (int y = 20; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(GetPixel(canvas.dc, x, y), White) << x << "," << y;
  EXPECT_EQ(GetPixel(canvas.dc, 99, 0), White);  // beyond the text's cells
}

// Takes every ampersand as a plain character, which gives a width to compare the prefixed text
// with.
int NoPrefixWidth(HDC dc, const char16_t* text) {
  RECT r{0, 0, 10000, 1000};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
  return r.right - r.left;
}

TEST(TextDrawing, AmpersandMarksTheNextLetterUnlessNoPrefix) {
  Canvas canvas(10, 10);
  // In "a&b" the ampersand is not drawn and takes no room, so the text is as wide as "ab"; a
  // doubled one gives a single real ampersand. The last check makes sure that an ampersand has a
  // width at all, without which the first two would prove nothing.
  EXPECT_EQ(SingleLineWidth(canvas.dc, u"a&b"), NoPrefixWidth(canvas.dc, u"ab"));
  EXPECT_EQ(SingleLineWidth(canvas.dc, u"a&&b"), NoPrefixWidth(canvas.dc, u"a&b"));
  EXPECT_GT(NoPrefixWidth(canvas.dc, u"a&b"), NoPrefixWidth(canvas.dc, u"ab"));
}

// ---- Word wrap against its definition -------------------------------------------------------

// The wrap as defined: each line takes words while the whole line, measured,
// fits; the blanks at a break vanish, and only the first line keeps those in
// front of its first word; a word wider than the width is broken where it must.
QStringList DefinedWrap(const QString& line, const QFontMetrics& m, int width) {
  QStringList out;
  QString current;
  qsizetype i = 0;
  while (i < line.size()) {
    // Each round takes one run of blanks and the word behind it, and either adds both to the
    // current line or breaks in front of the word.
    QString blanks, word;
    while (i < line.size() && line[i] == u' ') blanks += line[i++];
    while (i < line.size() && line[i] != u' ') word += line[i++];
    if (word.isEmpty()) break;  // blanks at the end
    // After a break the line starts with the word itself and the blanks are lost. With nothing put
    // out yet they are kept, so "  ab" keeps its indent on the first line.
    QString piece = current.isEmpty() && !out.isEmpty() ? word : blanks + word;
    // The joined line is measured as a whole each time. Adding up the widths of its pieces could
    // give another figure, as a font may space neighbouring letters closer or wider.
    if (m.horizontalAdvance(current + piece) <= width) {
      current += piece;
      continue;
    }
    if (!current.isEmpty()) {
      out << current;
      current.clear();
      // The word moves to the next line without its blanks. If it fits there the round is done; if
      // not, it goes on to be cut below.
      piece = word;
      if (m.horizontalAdvance(piece) <= width) {
        current = piece;
        continue;
      }
    }
    // A single letter wider than the width stays as it is: without the size check the loop would
    // never end. For the same reason `fit` starts at 1, so each turn takes off at least one
    // letter.
    while (m.horizontalAdvance(piece) > width && piece.size() > 1) {
      qsizetype fit = 1;
      while (fit < piece.size() && m.horizontalAdvance(piece.left(fit + 1)) <= width) ++fit;
      out << piece.left(fit);
      piece = piece.mid(fit);
    }
    // What is left of a cut word opens the current line, and the next word may still join it
    // there.
    current = piece;
  }
  // An empty line, or one of blanks only, still counts as one line, as it takes up height on the
  // screen.
  if (!current.isEmpty() || out.isEmpty()) out << current;
  return out;
}

// The description of the stock system font, read back from the platform, so the tests need not
// repeat its name and size.
LOGFONTW SystemFontDescription() {
  LOGFONTW lf{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  return lf;
}

// The text font of a text size on a screen scale, as the painter makes it.
LOGFONTW TextFontDescription(int size, int scale) {
  // Same face as the system font, but normal weight and the size times the scale: size 12 on the
  // doubled screen gives a height of 24.
  LOGFONTW lf = SystemFontDescription();
  lf.lfWeight = FW_NORMAL;
  lf.lfHeight = size * scale;
  return lf;
}

#ifdef MARVIK_CONTENT_DIR
// Every line of the demonstration questions.
std::vector<QString> DemonstrationLines() {
  std::vector<QString> lines;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      QFile file(QStringLiteral(MARVIK_CONTENT_DIR "/Texts/%1-%2.txt").arg(t).arg(q));
      // A ticket or question with no file is passed over. If the whole folder were missing the
      // list would simply be empty, which the test's check on the number of lines catches.
      if (!file.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& bytes : file.readAll().split('\n')) {
        QString line;
        // The files are one byte a letter in code page 1251, so each byte is turned into its own
        // character. Carriage returns are dropped, as the split at line feeds leaves them at the
        // line ends.
        for (const char c : bytes)
          if (c != '\r') line += QChar(Cp1251Unit(static_cast<unsigned char>(c)));
        if (!line.isEmpty()) lines.push_back(line);
      }
    }
  }
  return lines;
}

TEST(WordWrap, BreaksTheDemonstrationTextsWhereTheDefinitionDoes) {
  const std::vector<QString> lines = DemonstrationLines();
  // Guards against a run over nothing: with no lines read, the comparison below would pass without
  // having compared anything.
  ASSERT_GT(lines.size(), 2000u);
  const struct {
    const char* name;
    LOGFONTW font;
    int width;
  } cases[] = {
      {"system font in an answer box", SystemFontDescription(), 236},
      {"text font 12 on the doubled screen", TextFontDescription(12, 2), 472},
      {"text font 20, narrow: long words broken", TextFontDescription(20, 1), 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The definition measures with the same font that WordBreakLines is given, so any difference
    // comes from the breaking and not from the glyphs.
    const QFont font = FontOfLogFont(c.font);
    const QFontMetrics metrics(font);
    int differing = 0;
    for (const QString& line : lines) {
      const QStringList wrapped = WordBreakLines(line, font, c.width);
      const QStringList defined = DefinedWrap(line, metrics, c.width);
      if (wrapped == defined) continue;
      // Only the first three differences of a case are printed with their lines; the rest are
      // counted, so that one wrong rule does not print thousands of texts.
      if (++differing <= 3)
        ADD_FAILURE() << line.toStdString() << "\nwrapped:\n" << wrapped.join(u'|').toStdString()
                      << "\ndefined:\n" << defined.join(u'|').toStdString();
    }
    EXPECT_EQ(differing, 0);
  }
}
#endif

// Between them these calls differ in text, font, width and wrap, often in just one of these at a
// time. A kept layout matched on too little would be given to the wrong call and show up as a
// wrong height.
TEST(WordWrap, ALayoutServesOnlyTheSameTextFontWidthAndWrap) {
  const QString text = QStringLiteral(
      "Водитель легкового автомобиля обязан уступить дорогу пешеходам на этом переходе");
  const QString longer = text + QStringLiteral(" и велосипедистам справа от него");
  Canvas canvas(10, 10);
  const LOGFONTW smallFont = TextFontDescription(8, 1);
  HFONT small = CreateFontIndirectW(&smallFont);
  HGDIOBJ old = SelectObject(canvas.dc, small);
  const struct {
    const QString& text;
    int width;
    UINT format;
    // The font the call is expected to lay out with: the system font wherever DT_INTERNAL is set,
    // otherwise the small one selected in the canvas.
    LOGFONTW layout;
  } calls[] = {
      {text, 236, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
      {text, 236, DT_WORDBREAK, TextFontDescription(8, 1)},
      {text, 120, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
      {longer, 236, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
      {text, 120, DT_INTERNAL, SystemFontDescription()},
      {text, 120, DT_WORDBREAK, TextFontDescription(8, 1)},
      {text, 236, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
  };
  // The second round meets whatever the first has left behind, and the last call repeats the first
  // one after others have come in between.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : calls) {
      const QFontMetrics metrics(FontOfLogFont(c.layout));
      // The expected height is worked out from DefinedWrap each time and never from an earlier
      // call. Without DT_WORDBREAK the text, which has no line ends of its own, is one line.
      const int lines = c.format & DT_WORDBREAK
                            ? static_cast<int>(DefinedWrap(c.text, metrics, c.width).size())
                            : 1;
      const std::u16string wide(reinterpret_cast<const char16_t*>(c.text.utf16()),
                                static_cast<std::size_t>(c.text.size()));
      EXPECT_EQ(Measure(wide.c_str(), c.width, c.format, canvas.dc),
                lines * CellHeightOfLogFont(c.layout))
          << c.width << " " << c.format;
    }
  }
  SelectObject(canvas.dc, old);
  DeleteObject(small);
}

// ---- Pictures ---------------------------------------------------------------------------------

TEST(Pictures, AGifBecomesABitmapAndGarbageNone) {
  ContentFolder folder;
  folder.Write("Pic/1-1.gif", MakeGif(12, 5));
  folder.Write("Pic/1-2.gif", "this is no picture at all");
  const auto wide = [&](const std::string& relative) {
    std::u16string s(folder.Join(relative).size() * 2 + 1, u'\0');
    s.resize(Utf8ToWide(folder.Join(relative).c_str(), s.data(), s.size()));
    return s;
  };
  HBITMAP picture = SHLoadImageFile(wide("Pic/1-1.gif").c_str());
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(picture, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 12);
  EXPECT_EQ(bm.bmHeight, 5);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  // The last column and row of a 12 x 5 picture, so the whole of it must have been decoded and not
  // just its start.
  EXPECT_EQ(GetPixel(dc, 11, 4), RGB(0x20, 0x40, 0xC0));  // the GIF's colour 0
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  EXPECT_EQ(SHLoadImageFile(wide("Pic/1-2.gif").c_str()), nullptr);
  EXPECT_EQ(SHLoadImageFile(wide("Pic/9-9.gif").c_str()), nullptr);
}

// A FIFO with no writer blocks whoever opens it for reading, and a device may never come to an
// end, so the kind of file has to be settled before decoding begins. A link is judged by what it
// leads to.
TEST(Pictures, OnlyARegularFileOrALinkToOneIsDecoded) {
  ContentFolder folder;
  folder.Write("Pic/1-1.gif", MakeGif(12, 5));
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(folder.Join("Pic/odd.gif").c_str(), path, MAX_PATH), 0);
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Pic/odd.gif", c.kind);
    EXPECT_EQ(SHLoadImageFile(path), nullptr);
  }
  folder.Link("Pic/odd.gif", "1-1.gif");
  HBITMAP picture = SHLoadImageFile(path);
  EXPECT_NE(picture, nullptr);
  DeleteObject(picture);
}

TEST(Pictures, LargerThanTheLimitIsNotDecoded) {
  struct Case {
    const char* name;
    // The first two are the size the GIF gives for itself, the other two that of the image inside
    // it. Only the first pair counts for the limit: 7000 x 7000 is refused although its image is a
    // mere 4 x 4.
    int width, height, frameWidth, frameHeight;
    bool decoded;
  };
  const int L = LargestPictureSide;
  // The limit itself is still allowed, even on both sides at once; one more on either side is not.
  const Case cases[] = {
      {"widest", L, 2, L, 2, true},
      {"tallest", 2, L, 2, L, true},
      {"largest", L, L, L, L, true},
      {"one column too wide", L + 1, 2, L + 1, 2, false},
      {"one row too tall", 2, L + 1, 2, L + 1, false},
      {"7000 x 7000 with a small image", 7000, 7000, 4, 4, false},
      {"header claiming 30000 x 30000", 30000, 30000, 1, 1, false},
  };
  ContentFolder folder;
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(folder.Join("Pic/1-1.gif").c_str(), path, MAX_PATH), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same path, so a bitmap kept from the case before must not be given
    // for this one.
    folder.Write("Pic/1-1.gif", MakeGif(c.width, c.height, c.frameWidth, c.frameHeight));
    HBITMAP picture = SHLoadImageFile(path);
    EXPECT_EQ(picture != nullptr, c.decoded);
    if (picture) {
      BITMAP bm{};
      GetObjectW(picture, sizeof bm, &bm);
      EXPECT_EQ(bm.bmWidth, c.width);
      EXPECT_EQ(bm.bmHeight, c.height);
      DeleteObject(picture);
    }
  }
}

// A picture of one colour written as PNG (Qt reads it like a GIF).
void WriteOneColourPicture(const ContentFolder& folder, const std::string& relative, int width,
                           int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  // The format is named because the file names used here end in .gif, and Qt would otherwise go by
  // the ending. A failed assertion leaves only this helper; the caller carries on.
  ASSERT_TRUE(image.save(QString::fromStdString(folder.Join(relative)), "PNG"));
}

void SetFileTimes(const std::string& path, time_t seconds) {
  // Sets the access and the modification time alike. The time of the last status change cannot be
  // set this way: the system puts it to now, so a file given its old time back still differs in
  // that one.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The colour of a picture's first pixel as the program loads it, and its width.
std::pair<COLORREF, int> LoadedPicture(const WCHAR* path) {
  HBITMAP picture = SHLoadImageFile(path);
  // No picture is given as an invalid colour and width 0, a pair no real picture has, so a test
  // can compare results without a separate check for null.
  if (!picture) return {CLR_INVALID, 0};
  BITMAP bm{};
  GetObjectW(picture, sizeof bm, &bm);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  const COLORREF color = GetPixel(dc, 0, 0);
  // What the program draws into a picture's bitmap stays in that bitmap.
  Fill(dc, 0, 0, bm.bmWidth, bm.bmHeight, Green);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  return {color, bm.bmWidth};
}

TEST(Pictures, AChangedFileIsReadAnew) {
  ContentFolder folder;
  const std::string file = folder.Join("Pic/1-1.gif");
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(file.c_str(), path, MAX_PATH), 0);
  // An hour back, so the first file does not look freshly written and nothing but a real change
  // should cause another reading.
  const time_t longAgo = std::time(nullptr) - 3600;
  WriteOneColourPicture(folder, "Pic/1-1.gif", 20, 10, qRgb(255, 0, 0));
  SetFileTimes(file, longAgo);
  EXPECT_EQ(LoadedPicture(path), std::make_pair(Red, 20));
  EXPECT_EQ(LoadedPicture(path), std::make_pair(Red, 20));  // drawn into, and still as read

  // The changes run in order on one file, each starting from what the last one left. Each keeps
  // something the same that a careless check would go by: the size, the modification time, or the
  // name alone.
  const struct {
    const char* name;
    std::function<void()> change;
    std::pair<COLORREF, int> seen;
  } changes[] = {
      {"rewritten at once, the same size",
       [&] { WriteOneColourPicture(folder, "Pic/1-1.gif", 20, 10, qRgb(0, 0, 255)); },
       {Blue, 20}},
      {"rewritten and given its old time back",
       [&] {
         WriteOneColourPicture(folder, "Pic/1-1.gif", 20, 10, qRgb(0, 255, 0));
         SetFileTimes(file, longAgo);
       },
       {Green, 20}},
      {"another picture put in its place",
       [&] {
         WriteOneColourPicture(folder, "Pic/other.gif", 30, 10, qRgb(255, 0, 0));
         SetFileTimes(folder.Join("Pic/other.gif"), longAgo);
         ASSERT_EQ(std::rename(folder.Join("Pic/other.gif").c_str(), file.c_str()), 0);
       },
       {Red, 30}},
      {"no longer a picture", [&] { folder.Write("Pic/1-1.gif", "no picture"); },
       {CLR_INVALID, 0}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // Loads the picture before the change as well, so that there is something kept which the
    // change has to make void.
    EXPECT_NE(LoadedPicture(path), c.seen);  // the picture before the change
    c.change();
    // Asked twice, since the second answer may come from what the first has kept and must be just
    // as new.
    EXPECT_EQ(LoadedPicture(path), c.seen);
    EXPECT_EQ(LoadedPicture(path), c.seen);
  }
}

TEST(DeviceContexts, ANewBitmapIsWhiteWhateverTheOneBeforeItHeld) {
  // Each round leaves its bitmap red. If the next round's bitmap got the same memory without being
  // cleared, red would turn up where white is expected.
  for (int round = 0; round < 3; ++round) {
    Canvas canvas(40, 30);
    // Samples every seventh row and ninth column to keep the loop short; the far corner, which the
    // steps miss, is read on its own.
    for (int y = 0; y < 30; y += 7)
      for (int x = 0; x < 40; x += 9) ASSERT_EQ(GetPixel(canvas.dc, x, y), White);
    EXPECT_EQ(GetPixel(canvas.dc, 39, 29), White);
    Fill(canvas.dc, 0, 0, 40, 30, Red);
  }
}

// The stretch copy as the whole scaled rectangle drawn and clipped by the image.
QImage StretchedWhole(QImage to, int x, int y, int w, int h, const QImage& from, int sx, int sy,
                      int sw, int sh) {
  // A negative width means the rectangle runs backwards. The picture is mirrored only if exactly
  // one of source and target does so; with both reversed the two cancel out.
  const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
  // Turned round to a positive size with the same pixels: x = 40 and w = -52 become x = -12 and w
  // = 52, so part of it lies left of the image.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  // The source is cut to the bitmap but the target size is kept. Asked for 520 x 200 of a 26 x 10
  // bitmap, it takes the 26 x 10 and stretches that over the whole target.
  const QRect part = QRect(sx, sy, sw, sh).intersected(from.rect());
  const QImage pixels = from.copy(part)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .mirrored(mirrorX, mirrorY);
  QPainter p(&to);
  // Pixels are put in place of the old ones and not blended with them, as SRCCOPY does.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(x, y), pixels);
  return to;
}

TEST(DeviceContexts, StretchBltOfAPartOnTheImageGivesTheWholeCopysPixels) {
  QImage source(26, 10, QImage::Format_RGB32);
  // Red follows the column and green the row, up to 225 each, so no two pixels of the source are
  // alike and a picture shifted by one column or mirrored the wrong way cannot pass.
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x * 9, y * 25, (x * y) % 256));
  const struct {
    const char* name;
    int x, y, w, h, sx, sy, sw, sh;
  } cases[] = {
      {"same size", 3, 2, 26, 10, 0, 0, 26, 10},
      {"twice, beyond the right and the bottom", 10, 20, 52, 20, 0, 0, 26, 10},
      {"twice, source clipped to the bitmap", 0, 0, 40, 16, 0, 0, 20, 8},
      {"the picture's way: 520 x 200 at twice", 0, 0, 52, 20, 0, 0, 520, 200},
      {"three times, from above and left of the image", -17, -5, 78, 30, 0, 0, 26, 10},
      {"twice from inside the source", 5, 5, 20, 12, 3, 2, 10, 6},
      {"twice, mirrored across", 40, 0, -52, 20, 0, 0, 26, 10},
      {"twice, mirrored up and down, off the left", -9, 25, 52, -20, 0, 0, 26, 10},
      {"source given backwards", 0, 0, 26, 10, 26, 10, -26, -10},
      {"stretched by a fraction", 1, 1, 37, 13, 0, 0, 26, 10},
      {"shrunk", 2, 2, 13, 5, 0, 0, 26, 10},
  };
  HBITMAP picture = BitmapFromImage(source);
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(from, picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(48, 30);
    Fill(canvas.dc, 0, 0, 48, 30, Green);
    // The green canvas is kept as it was before the copy. StretchedWhole draws onto it, so the
    // comparison of whole images also checks that nothing outside the target was touched.
    const QImage before = ImageOfGdiObject(canvas.bitmap);
    StretchBlt(canvas.dc, c.x, c.y, c.w, c.h, from, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
    const QImage expected = StretchedWhole(before, c.x, c.y, c.w, c.h, source, c.sx, c.sy, c.sw, c.sh);
    EXPECT_EQ(ImageOfGdiObject(canvas.bitmap), expected);
  }
  SelectObject(from, old);
  DeleteDC(from);
  DeleteObject(picture);
}

#ifdef MARVIK_CHECKER
// The checker's word on each picture of a folder: file -> "reports it on every paint".
std::vector<std::string> CheckerUndecodable(const std::string& dir) {
  std::vector<std::string> files;
  std::FILE* pipe = popen((std::string(MARVIK_CHECKER) + " '" + dir + "'").c_str(), "r");
  char line[4096];
  // Runs the checker on the folder and reads its lines as they come. If it could not be started
  // the list is empty, which differs from what the test expects.
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    // Such a line starts with the file's path and a colon. The folder and its slash are cut off in
    // front and all from the first colon on behind, so "/tmp/x/Pic/1-3.gif: ..." in "/tmp/x" gives
    // "Pic/1-3.gif". The folder's own path must hold no colon.
    if (text.find("reports it on every paint") != std::string::npos)
      files.push_back(text.substr(dir.size() + 1, text.find(':') - dir.size() - 1));
  }
  if (pipe) pclose(pipe);
  return files;
}

TEST(Pictures, TheCheckerSaysWhichOnesTheProgramCannotShow) {
  const int L = LargestPictureSide;
  // A whole, valid GIF that the damaged cases are cut from. Its first 13 bytes are signature and
  // screen description with no image behind them; the case with a second image swaps the closing
  // byte for the start of another image that breaks off, which leaves the first one showable.
  const std::string small = MakeGif(8, 4);
  const struct {
    const char* name;
    std::string bytes;
    bool shown;
  } cases[] = {
      {"small", small, true},
      {"widest", MakeGif(L, 3), true},
      {"too wide", MakeGif(L + 1, 3), false},
      {"too tall", MakeGif(3, L + 1), false},
      {"7000 x 7000", MakeGif(7000, 7000, 5, 5), false},
      {"header claiming 30000 x 30000", MakeGif(30000, 30000, 1, 1), false},
      {"cut in half", small.substr(0, small.size() / 2), false},
      {"header only", small.substr(0, 13), false},
      {"second image broken", small.substr(0, small.size() - 1) + ",\x01\x02", true},
      {"not a picture", "GIF89a but nothing else", false},
  };
  ContentFolder folder;
  std::vector<std::string> program;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string file = "Pic/1-" + std::to_string(i + 1) + ".gif";
    folder.Write(file, cases[i].bytes);
    WCHAR path[MAX_PATH];
    ASSERT_GE(Utf8ToWide(folder.Join(file).c_str(), path, MAX_PATH), 0);
    HBITMAP picture = SHLoadImageFile(path);
    // The loader is checked against the table first, so that the comparison with the checker
    // further down rests on results already known to be right.
    EXPECT_EQ(picture != nullptr, cases[i].shown);
    if (picture)
      DeleteObject(picture);
    else
      program.push_back(file);
  }
  // Compared as lists, so the order counts too: the program's list follows the case numbers, and
  // Pic/1-10.gif has to come last, not before Pic/1-3.gif as plain sorting by name would put it.
  EXPECT_EQ(CheckerUndecodable(folder.path()), program);
}
#endif

// ---- Screen image and window DC -------------------------------------------------------------

class PaintCounter : public QObject {
 public:
  // Notes the area of each paint and returns false, so the widget still gets the event and really
  // paints.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
  std::vector<QRect> rects;
};

// A copy that covers the whole screen image is where pixels might be taken over rather than
// copied. Both sides are drawn on afterwards, and neither may show what was done to the other.
TEST_F(PlatformTest, AWholeScreenCopiedFromABitmapStaysApartFromIt) {
  HDC dc = GetDC(window);
  RECT client{};
  GetClientRect(window, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  ASSERT_GT(w, 40);
  ASSERT_GT(h, 40);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  Fill(memory, 0, 0, w, h, Red);
  BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 5, 5), Red);
  // GetPixel reads the screen image and grab what the widget itself renders; the two have to
  // agree.
  EXPECT_EQ(Widget()->grab().toImage().pixel(5, 5), qRgb(255, 0, 0));
  Fill(memory, 0, 0, 10, 10, Blue);  // the bitmap drawn on after the copy
  EXPECT_EQ(GetPixel(dc, 5, 5), Red);
  Fill(dc, 20, 20, 30, 30, Green);  // the screen drawn on
  EXPECT_EQ(GetPixel(memory, 25, 25), Red);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  // The next bitmap of that size is white, and the screen stays as it was.
  HBITMAP next = CreateCompatibleBitmap(dc, w, h);
  old = SelectObject(memory, next);
  // The old bitmap held red here and blue at (5, 5). A new one of the same size may get the same
  // memory, but must show neither.
  EXPECT_EQ(GetPixel(memory, 25, 25), White);
  EXPECT_EQ(GetPixel(memory, 5, 5), White);
  EXPECT_EQ(GetPixel(dc, 25, 25), Green);
  EXPECT_EQ(GetPixel(dc, 5, 5), Red);
  EXPECT_EQ(Widget()->grab().toImage().pixel(25, 25), qRgb(0, 255, 0));
  SelectObject(memory, old);
  DeleteObject(next);
  DeleteDC(memory);
  ReleaseDC(window, dc);
}

TEST_F(PlatformTest, WindowDcDrawingIsOnTheScreenAtOnce) {
  ASSERT_TRUE(Widget()->isVisible());
  PaintCounter counter;
  // Put on before the drawing and without running any events in between, so a paint it sees can
  // only have come from within the drawing call.
  Widget()->installEventFilter(&counter);
  HDC dc = GetDC(window);
  Fill(dc, 10, 20, 30, 40, Red);
  // No event was processed: the widget was repainted while the call ran.
  ASSERT_FALSE(counter.rects.empty());
  // Columns 10 to 29 and rows 20 to 39, the area of the Fill above written as position and size.
  EXPECT_TRUE(counter.rects.back().contains(QRect(10, 20, 20, 20)));
  EXPECT_EQ(GetPixel(dc, 15, 25), Red);
  EXPECT_EQ(Widget()->grab().toImage().pixel(15, 25), qRgb(255, 0, 0));
  Widget()->removeEventFilter(&counter);

  // Qt's own repaint shows the image; it never asks the program to paint.
  Widget()->update();
  Drain();
  // A paint by Qt is answered from the kept image. If it sent WM_PAINT instead, every window
  // passing over this one would make the program draw again.
  EXPECT_EQ(Count(WM_PAINT), 0);
  EXPECT_EQ(GetPixel(dc, 15, 25), Red);
  ReleaseDC(window, dc);
}

TEST_F(PlatformTest, MemoryDcDrawingStaysOffTheScreen) {
  HDC wdc = GetDC(window);
  Canvas canvas(240, 100);
  Fill(canvas.dc, 0, 0, 240, 100, Blue);
  // Drawing into the memory DC leaves the window's pixels white; only the BitBlt below brings them
  // over.
  EXPECT_EQ(GetPixel(wdc, 5, 5), White);
  BitBlt(wdc, 0, 0, 240, 100, canvas.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(wdc, 5, 5), Blue);
  ReleaseDC(window, wdc);
}

TEST_F(PlatformTest, DefaultWindowIsTheDeviceScreenAndTheBarHangsBelow) {
  RECT w{}, c{};
  ASSERT_TRUE(GetWindowRect(window, &w));
  GetClientRect(window, &c);
  EXPECT_EQ(w.right - w.left, 240);
  EXPECT_EQ(w.bottom - w.top, 320);
  EXPECT_EQ(c.right, 240);
  EXPECT_EQ(c.bottom, 320);

  SHMENUBARINFO info{};
  info.cbSize = sizeof info;
  info.hwndParent = window;
  info.nToolBarId = MenuBarId;
  info.hInstRes = GetProgramInstance();
  ASSERT_TRUE(SHCreateMenuBar(&info));
  RECT bar{};
  ASSERT_TRUE(GetWindowRect(info.hwndMB, &bar));
  const int barHeight = bar.bottom - bar.top;
  EXPECT_GT(barHeight, 0);
  GetWindowRect(window, &w);
  EXPECT_EQ(bar.top, w.bottom);  // along the bottom, outside the client area
  // The program's sizing step: the window less the bar's height.
  MoveWindow(window, w.left, w.top, w.right - w.left, w.bottom - w.top - barHeight, FALSE);
  GetClientRect(window, &c);
  EXPECT_EQ(c.right, 240);
  EXPECT_EQ(c.bottom, 320 - barHeight);
  // The widget holds the client area and the bar together. It keeps its 320 rows while the image
  // the program draws on loses those of the bar.
  EXPECT_EQ(Widget()->height(), 320);
  EXPECT_EQ(Widget()->Screen().size(), QSize(240, 320 - barHeight));
}

TEST_F(PlatformTest, AResizeKeepsThePictureAndAsksForOnePaint) {
  HDC dc = GetDC(window);
  Fill(dc, 0, 0, 240, 320, Blue);
  // The drawing and whatever it posted are done with before the log is cleared, so the single
  // paint counted below belongs to the resize.
  Drain();
  received.clear();
  Widget()->resize(300, 200);
  Drain();
  RECT c{};
  GetClientRect(window, &c);
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom, 200);
  // From 240 x 320 to 300 x 200 the shared part is 240 x 200, and (239, 199) is its last pixel.
  // Column 240 is new, and row 200 no longer exists, so reading it gives CLR_INVALID.
  EXPECT_EQ(GetPixel(dc, 239, 199), Blue);  // what fits is kept
  EXPECT_EQ(GetPixel(dc, 240, 10), White);  // the new part is white
  EXPECT_EQ(GetPixel(dc, 10, 200), CLR_INVALID);
  EXPECT_EQ(Count(WM_PAINT), 1);
  EXPECT_EQ(Count(WM_SIZE), 1);
  ReleaseDC(window, dc);
}

// ---- Paint requests ------------------------------------------------------------------------------

TEST_F(PlatformTest, ARequestAfterAMessageBoxGivesExactlyOnePaint) {
  // With this set the box is answered by the function and never shown, so the test does not wait
  // for a user.
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  MessageBoxW(window, u"Текст", u"Ошибка", MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(Count(WM_PAINT), 0);  // posted, not sent
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  // A second Drain with nothing new asked for: the paint must not have led to another.
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(PlatformTest, RequestsAreCoalesced) {
  // Three requests by two different calls, all made before any event runs, have to end as one
  // paint.
  RequestMainWindowPaint();
  RequestMainWindowPaint();
  InvalidateRect(window, nullptr, FALSE);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(PlatformTest, AMessageBoxInsideThePaintShowsOncePerPaint) {
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  // A closed box asks for a paint, and this one closes in the middle of a paint. The paint under
  // way has to take that request with it; otherwise paint, box and paint would follow each other
  // without end.
  insidePaint = [] { MessageBoxW(nullptr, u"/pic/1-1.gif", u"Ошибка загрузки", MB_OK); };
  SendMessageW(window, WM_PAINT, 0, 0);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
}

TEST_F(PlatformTest, APaintValidatesAPendingRequest) {
  RequestMainWindowPaint();
  // The request is still waiting when the window is painted directly. That paint has shown
  // everything there is, so the waiting one is dropped and the count stays at one.
  SendMessageW(window, WM_PAINT, 0, 0);  // the program's Repaint
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(PlatformTest, APostedCommandRunsBeforeThePaintRequestedWithIt) {
  // The paint is asked for first and still has to come second. As in a Windows message queue,
  // posted messages go ahead of WM_PAINT, so the paint shows what the command has done.
  RequestMainWindowPaint();
  PostMessageW(window, WM_COMMAND, 32784, 0);
  EXPECT_EQ(Count(WM_COMMAND), 0);  // posted
  Drain();
  EXPECT_EQ(Sequence({WM_COMMAND, WM_PAINT}), (std::vector<UINT>{WM_COMMAND, WM_PAINT}));
}

TEST_F(PlatformTest, ShowingTheWindowPaintsItOnceInUpdateWindow) {
  received.clear();
  // A class name of its own keeps this window apart from the fixture's, which is still open. Both
  // write to the same log, which is why it was cleared just before.
  const HWND other = MakeWindow(u"PlatformTestShown", u"Shown");
  ASSERT_NE(other, nullptr);
  // Created first, then its size; no paint before the program asks for one.
  EXPECT_EQ(Sequence({WM_CREATE, WM_SIZE, WM_PAINT}), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
  ASSERT_EQ(Count(WM_SIZE), 1);
  for (const Received& r : received) {
    if (r.message == WM_SIZE) {
      // The size travels in one value with the width in the low word and the height in the high
      // word.
      EXPECT_EQ(r.l, MAKELPARAM(240, 320));
    }
  }
  received.clear();
  // UpdateWindow does not wait for the event loop: the count is checked before Drain runs, and
  // again after it to see that the same paint does not come a second time.
  UpdateWindow(other);  // the pending first paint arrives here, synchronously
  EXPECT_EQ(Count(WM_PAINT), 1);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  DestroyWindow(other);
}

// ---- Windows going away ----------------------------------------------------------------------------

TEST_F(PlatformTest, TheCloseRequestGoesToTheProgramAndItsDefaultDestroys) {
  refuseClose = true;  // a procedure that keeps its window
  Widget()->close();
  EXPECT_EQ(Count(WM_CLOSE), 1);
  ASSERT_NE(Widget(), nullptr);
  // The close request was swallowed by the procedure, so the window has to be there and still
  // shown. Qt's own handling would have hidden it.
  EXPECT_TRUE(Widget()->isVisible());
  refuseClose = false;
  // This time WM_CLOSE goes on to DefWindowProcW, which destroys the window, so WM_DESTROY arrives
  // once and the widget can no longer be found.
  Widget()->close();
  EXPECT_EQ(Count(WM_CLOSE), 2);
  EXPECT_EQ(Count(WM_DESTROY), 1);
  EXPECT_EQ(Widget(), nullptr);
  window = nullptr;
}

TEST_F(PlatformTest, ADestroyedWindowTakesMessagesAndDrawingHarmlessly) {
  // Taken while the window still exists, so that a DC which outlives its window can be tried as
  // well.
  HDC dc = GetDC(window);
  HWND gone = window;
  ASSERT_TRUE(DestroyWindow(gone));
  window = nullptr;
  received.clear();
  // The handle still has its old value but stands for nothing. Each call must give an empty answer
  // without reaching TestProc or touching the widget that is gone.
  EXPECT_EQ(SendMessageW(gone, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(received.size(), 0u);
  EXPECT_FALSE(DestroyWindow(gone));
  EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));  // draws nowhere
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
  RequestMainWindowPaint();
  Drain();
  EXPECT_EQ(received.size(), 0u);
  EXPECT_EQ(ReleaseDC(gone, dc), 1);
  // Even a DC asked for after the end can be used and released; what is drawn to it lands nowhere.
  HDC late = GetDC(gone);
  EXPECT_TRUE(BitBlt(late, 0, 0, 5, 5, late, 0, 0, SRCCOPY));
  ReleaseDC(gone, late);
}

// ---- Input ---------------------------------------------------------------------------------------

struct KeyCase {
  // One key as Qt reports it, by code and text, and the virtual key the program must be told.
  const char* name;
  int qtKey;
  const char16_t* text;
  UINT vk;
};

// Both Return and Enter become VK_RETURN. The last row is a key pressed under a Russian layout:
// the letter й sits where Q does on a Latin keyboard, so it must count as Q and the program need
// not know the layout.
const KeyCase KeyCases[] = {
    {"Left", Qt::Key_Left, u"", VK_LEFT},      {"Right", Qt::Key_Right, u"", VK_RIGHT},
    {"Up", Qt::Key_Up, u"", VK_UP},            {"Down", Qt::Key_Down, u"", VK_DOWN},
    {"Return", Qt::Key_Return, u"\r", VK_RETURN}, {"Enter", Qt::Key_Enter, u"\r", VK_RETURN},
    {"Digit", Qt::Key_5, u"5", '5'},           {"Letter", Qt::Key_Q, u"q", 'Q'},
    {"CyrillicLetterByPosition", 0x0419, u"й", 'Q'},
};

class Keys : public PlatformTest, public ::testing::WithParamInterface<KeyCase> {};

void SendKey(QWidget* w, QEvent::Type type, int key, const char16_t* text, bool repeat,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // Sent straight to the widget, so it has been handled by the time this returns and the log can
  // be read without Drain.
  QKeyEvent e(type, key, mods, QString::fromUtf16(text), repeat);
  QCoreApplication::sendEvent(w, &e);
}

TEST_P(Keys, AHeldKeyActsOnceOnRelease) {
  const KeyCase& c = GetParam();
  SendKey(Widget(), QEvent::KeyPress, c.qtKey, c.text, false);
  EXPECT_EQ(Count(WM_KEYUP), 0);  // presses do nothing
  // Qt reports a held key as pairs of release and press marked as repeats. They pass for nothing;
  // only the last release, which has no such mark, is the user letting go.
  for (int i = 0; i < 3; ++i) {
    SendKey(Widget(), QEvent::KeyRelease, c.qtKey, c.text, true);
    SendKey(Widget(), QEvent::KeyPress, c.qtKey, c.text, true);
  }
  EXPECT_EQ(Count(WM_KEYUP), 0);
  SendKey(Widget(), QEvent::KeyRelease, c.qtKey, c.text, false);
  ASSERT_EQ(Count(WM_KEYUP), 1);
  // The program acts on releases alone, so presses are not passed on to it even as WM_KEYDOWN.
  EXPECT_EQ(Count(WM_KEYDOWN), 0);
  EXPECT_EQ(Sequence({WM_KEYUP}).size(), 1u);
  for (const Received& r : received) {
    if (r.message == WM_KEYUP) {
      EXPECT_EQ(r.w, c.vk);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Input, Keys, ::testing::ValuesIn(KeyCases),
                         CaseName());

TEST_F(PlatformTest, AReleaseWhosePressWentElsewhereDoesNothing) {
  // The Return that closed a message box is released over the main window.
  SendKey(Widget(), QEvent::KeyRelease, Qt::Key_Return, u"\r", false);
  EXPECT_EQ(Count(WM_KEYUP), 0);
}

void SendRelease(QWidget* w, QPoint at, Qt::MouseButton button) {
  // The button that was let go is named, while the set of buttons still held is empty, as in a
  // real release.
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST_F(PlatformTest, ALeftReleaseGivesItsPixelInTheScreenArea) {
  SendRelease(Widget(), QPoint(17, 203), Qt::LeftButton);
  SendRelease(Widget(), QPoint(17, 203), Qt::RightButton);
  SendRelease(Widget(), QPoint(239, 319), Qt::LeftButton);
  SendRelease(Widget(), QPoint(240, 5), Qt::LeftButton);  // outside the screen area
  // Of the four releases two count: the right button gives nothing, and column 240 is one past the
  // last of the screen's 240 columns.
  ASSERT_EQ(Count(WM_LBUTTONUP), 2);
  std::vector<LPARAM> taps;
  for (const Received& r : received)
    if (r.message == WM_LBUTTONUP) taps.push_back(r.l);
  EXPECT_EQ(taps[0], MAKELPARAM(17, 203));
  EXPECT_EQ(taps[1], MAKELPARAM(239, 319));
}

// ---- Timers and message boxes ------------------------------------------------------------------------

std::vector<DWORD> ticks;
// Plain globals, since the timer calls a bare function that can capture nothing. This one is true
// only while the answer to a message box is being worked out.
bool inBox = false;
std::vector<bool> ticksInBox;

void RecordTick(HWND, UINT message, UINT_PTR id, DWORD now) {
  // Keeps only the ticks of the test's own timer, number 7.
  if (message == WM_TIMER && id == 7) {
    ticks.push_back(now);
    ticksInBox.push_back(inBox);
  }
}

TEST_F(PlatformTest, VirtualTimersTickInsideAnAnsweredMessageBox) {
  ticks.clear();
  ticksInBox.clear();
  Device().virtualClock = true;
  Device().recordSleeps = true;
  SetTimer(window, 7, 1000, RecordTick);
  Device().answerMessageBox = [](const MessageBoxRecord& r) {
    inBox = true;
    // The clock moves 2500 ms while the box counts as open, so a timer of 1000 ms is due at 1000
    // and 2000 and both ticks must come before the box returns.
    AdvanceClock(2500);
    inBox = false;
    // The low four bits of the type say which buttons the box has; the icon is kept in higher bits
    // and has to be masked off before comparing.
    return (r.type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
  };
  EXPECT_EQ(MessageBoxW(window, u"Выйти из программы?", u"Подтверждение",
                        MB_OKCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  EXPECT_EQ(ticks, (std::vector<DWORD>{1000, 2000}));
  EXPECT_EQ(ticksInBox, (std::vector<bool>{true, true}));
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Подтверждение");
  // From 2500 the clock goes on to 3100 and passes 3000 on the way, which makes the third tick.
  Sleep(600);  // recorded, and the clock moves on by it
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{600}));
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(GetTickCount(), 3100u);
  EXPECT_TRUE(KillTimer(window, 7));
  // Five more seconds would bring five ticks if the timer still ran. The second KillTimer finds
  // nothing to stop and says so.
  AdvanceClock(5000);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_FALSE(KillTimer(window, 7));
}

TEST_F(PlatformTest, VirtualWallClockMovesWithTheTicks) {
  Device().virtualClock = true;
  // The third field is the day of the week, so this is the 29th at 00:59:59. Adding 1500 ms has to
  // carry through seconds and minutes into the hour and gives 01:00:00.500.
  SetWallClock(SYSTEMTIME{2026, 3, 0, 29, 0, 59, 59, 0});
  AdvanceClock(1500);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(now.wHour, 1);
  EXPECT_EQ(now.wMinute, 0);
  EXPECT_EQ(now.wSecond, 0);
  EXPECT_EQ(now.wMilliseconds, 500);
}

// A real box run by Qt, answered from inside its own loop.
struct BoxCase {
  const char* name;
  UINT type;
  const char* action;  // "OK", "Отмена" or "close"
  int result;
  QMessageBox::Icon icon;
};

// Closing a box by its frame counts as Cancel where there is such a button. A box with OK alone
// has no other answer to give and returns IDOK.
const BoxCase BoxCases[] = {
    {"OkOnly", MB_OK | MB_ICONINFORMATION, "OK", IDOK, QMessageBox::Information},
    {"OkOnlyClosed", MB_OK | MB_ICONINFORMATION, "close", IDOK, QMessageBox::Information},
    {"QuestionOk", MB_OKCANCEL | MB_ICONQUESTION, "OK", IDOK, QMessageBox::Question},
    {"QuestionCancel", MB_OKCANCEL | MB_ICONQUESTION, "Отмена", IDCANCEL, QMessageBox::Question},
    {"QuestionClosed", MB_OKCANCEL | MB_ICONQUESTION, "close", IDCANCEL, QMessageBox::Question},
};

class MessageBoxes : public PlatformTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxes, ShowCaptionTextIconAndAnswer) {
  const BoxCase& c = GetParam();
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool ownedByTheWindow = false;
  // MessageBoxW returns only when the box is closed, so the steps are set up beforehand and run
  // from the box's own event loop. What they find is copied out, as the box is gone by the time
  // the checks are made.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    ownedByTheWindow = box->parentWidget() == Widget();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    if (std::string(c.action) == "close") {
      box->close();
      return;
    }
    // The button is found by the words on it, so a label that is not in Russian where it should be
    // leaves nothing to press.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8(c.action)) b->click();
  });
  const int result = MessageBoxW(window, u"Выйти из программы?", u"Подтверждение", c.type);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(caption, QStringLiteral("Подтверждение"));
  EXPECT_EQ(text, QStringLiteral("Выйти из программы?"));
  EXPECT_EQ(icon, c.icon);
  EXPECT_TRUE(ownedByTheWindow);
  EXPECT_EQ(buttons.size(), (c.type & 0xF) == MB_OKCANCEL ? 2 : 1);
  EXPECT_TRUE(Device().messageBoxes.empty());  // only answered boxes are recorded
  Drain();
  // A box shown for real asks for a paint when it closes, just as an answered one does.
  EXPECT_EQ(Count(WM_PAINT), 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxes, ::testing::ValuesIn(BoxCases),
                         CaseName());

TEST_F(PlatformTest, RealTimersTickInsideAShownMessageBox) {
  int boxTicks = 0;
  // The timer takes a bare function, so the test's count is reached through a static pointer. It
  // points to a local, which is why the timer has to be stopped before the test ends.
  static int* counter = nullptr;
  counter = &boxTicks;
  SetTimer(window, 9, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    ++*counter;
    // The third tick closes the box from within its own loop. Without ticks in there, MessageBoxW
    // would never return.
    if (*counter == 3) CloseOpenMessageBoxes();
  });
  EXPECT_EQ(MessageBoxW(window, u"Ждём", u"Информация", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(boxTicks, 3);
  KillTimer(window, 9);
}

// The exam clock's own warning: a box shown from inside the tick. The next
// ticks still come, inside that box, and can end it.
TEST_F(PlatformTest, RealTimerTicksInsideABoxItsOwnHandlerShows) {
  // `depth` is how many ticks are under way at this moment and `deepest` the most there ever were;
  // more than one means that a tick came while another had not returned.
  struct Ticks {
    int all = 0;
    int depth = 0;
    int deepest = 0;
    int insideBox = 0;
  };
  static Ticks* t = nullptr;
  Ticks seen;
  t = &seen;
  SetTimer(window, 9, 10, [](HWND w, UINT, UINT_PTR, DWORD) {
    ++t->all;
    ++t->depth;
    t->deepest = std::max(t->deepest, t->depth);
    // The first tick opens the box and stays in this call until it closes. Later ticks therefore
    // find a depth of 2, and the third of those closes the box, which lets the first one return.
    if (t->depth == 1 && t->all == 1) {
      MessageBoxW(w, u"Слишком большая разница времени", u"Ошибка", MB_ICONINFORMATION);
    } else if (t->depth > 1 && ++t->insideBox == 3) {
      CloseOpenMessageBoxes();
    }
    --t->depth;
  });
  QTimer::singleShot(3000, [] { CloseOpenMessageBoxes(); });  // a stopped clock fails, not hangs
  // The first tick returns only when its box has closed.
  while (seen.all == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  KillTimer(window, 9);
  EXPECT_EQ(seen.insideBox, 3);
  EXPECT_EQ(seen.deepest, 2);
  // Every tick that began has also ended, the outer one included.
  EXPECT_EQ(seen.depth, 0);
}

// ---- Soft-key bar and accelerators -----------------------------------------------------------------

class MenuBarTest : public PlatformTest {
 protected:
  // The bar is added on top of the fixture's window, and the events that causes are run off and
  // forgotten so that the tests begin with an empty log.
  void SetUp() override {
    PlatformTest::SetUp();
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = window;
    info.nToolBarId = MenuBarId;
    info.hInstRes = GetProgramInstance();
    ASSERT_TRUE(SHCreateMenuBar(&info));
    bar = info.hwndMB;
    ASSERT_NE(bar, nullptr);
    Drain();
    received.clear();
  }
  // Finds a button by the words on it and gives null if there is none. Callers use the result at
  // once, so the label must be exactly the one in the resource.
  QToolButton* Button(const QString& label) const {
    for (QToolButton* b : bar->widget->findChildren<QToolButton*>())
      if (b->text() == label) return b;
    return nullptr;
  }
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> ids;
    // The command's number is in the low word of wParam. The high word says where it came from and
    // would upset the comparison for some sources.
    for (const Received& r : received)
      if (r.message == WM_COMMAND) ids.push_back(LOWORD(r.w));
    return ids;
  }
  HWND bar = nullptr;
};

TEST_F(MenuBarTest, FiveButtonsFromTheResource) {
  QStringList labels;
  for (QToolButton* b : bar->widget->findChildren<QToolButton*>()) labels << b->text();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Выход"), QStringLiteral("Действия"),
                                 QStringLiteral("Опции"), QStringLiteral("<-"),
                                 QStringLiteral("->")}));
  Button(QStringLiteral("Выход"))->click();
  // A click only posts its command; nothing may arrive until events are processed, and then in the
  // order of the clicks.
  Button(QStringLiteral("->"))->click();
  EXPECT_TRUE(Commands().empty());  // posted
  Drain();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{40000, 40005}));
}

// The device screen of a scale: the window with its bar is 240·s x 320·s.
void UseScreen(HWND window, int s) {
  // The height given is that of the client area alone, with 26 rows for each step of scale left to
  // the bar: 294 on the small screen and 588 on the doubled one.
  MoveWindow(window, 0, 0, 240 * s, 320 * s - 26 * s, FALSE);
  Drain();
}

// Opens the pop-up of a button and chooses the item with label (or none).
QStringList ChooseFromPopup(QToolButton* button, const QString& label, QRect* shownAt = nullptr) {
  QStringList items;
  // The click below does not return until the pop-up has closed, so the choice is set up first and
  // runs while the pop-up is open.
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    if (shownAt) *shownAt = popup->geometry();
    for (QAction* a : popup->actions()) {
      // Separators are listed as "-" so that the groups of the menu can be checked along with its
      // items.
      items << (a->isSeparator() ? QStringLiteral("-") : a->text());
      if (a->text() == label) a->trigger();
    }
    // Closes the pop-up whether or not an item was chosen; the click would otherwise never come
    // back.
    popup->close();
  });
  button->click();
  return items;
}

TEST_F(MenuBarTest, APopUpItemPostsItsCommandThenThePaintFollows) {
  QRect shownAt;
  QToolButton* actions = Button(QStringLiteral("Действия"));
  const QStringList items = ChooseFromPopup(actions, QStringLiteral("Завершить"), &shownAt);
  // It opens upwards from its button, over the window.
  EXPECT_EQ(shownAt.bottom() + 1, actions->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_EQ(shownAt.left(), actions->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_EQ(items, (QStringList{QStringLiteral("Обучение"), QStringLiteral("Проверка"), "-",
                                QStringLiteral("Завершить"), "-", QStringLiteral("Предыдущий"),
                                QStringLiteral("Следующий"),
                                QStringLiteral("Перейти к вопросу...")}));
  Drain();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{32784}));
  // Closing the pop-up asks for a paint while the command is already posted. The command has to
  // run first, so that the paint shows its effect.
  EXPECT_EQ(Sequence({WM_COMMAND, WM_PAINT}), (std::vector<UINT>{WM_COMMAND, WM_PAINT}));
}

// On the doubled screen the bar is twice as high and its words twice as large,
// spread across the whole width as on the small screen.
TEST_F(MenuBarTest, BarIsDrawnAtTheSizeOfItsScreen) {
  std::vector<int> singleLefts;
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    UseScreen(window, s);
    QWidget* softKeys = bar->widget;
    // Lays the buttons out now and not at the next layout event, so the positions read below
    // belong to the new size.
    softKeys->layout()->activate();
    EXPECT_EQ(softKeys->geometry(), QRect(0, 294 * s, 240 * s, 26 * s));
    EXPECT_EQ(Widget()->height(), 320 * s);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 294 * s);
    std::vector<int> lefts;
    for (QToolButton* b : softKeys->findChildren<QToolButton*>()) {
      EXPECT_EQ(b->font().pixelSize(), 11 * s);
      EXPECT_EQ(b->height(), 24 * s);
      lefts.push_back(b->x());
    }
    ASSERT_EQ(lefts.size(), 5u);
    if (s == 1) {
      // The small screen's positions are kept as the measure for the doubled one, so scale 1 has
      // to come first in the loop.
      singleLefts = lefts;
      continue;
    }
    for (std::size_t i = 0; i < lefts.size(); ++i)
      EXPECT_NEAR(lefts[i], 2 * singleLefts[i], 3) << "button " << i;
  }
}

// Each pop-up opens above its button, inside the device screen.
TEST_F(MenuBarTest, PopUpsStayInsideTheDeviceScreen) {
  for (int s : {1, 2}) {
    UseScreen(window, s);
    // The device screen in the coordinates of the whole desktop, which is what a pop-up's own
    // geometry is given in.
    const QRect screen(Widget()->mapToGlobal(QPoint(0, 0)), Widget()->size());
    for (const QString& label : {QStringLiteral("Действия"), QStringLiteral("Опции")}) {
      SCOPED_TRACE(label.toStdString() + " at scale " + std::to_string(s));
      QToolButton* button = Button(label);
      QRect shownAt;
      ChooseFromPopup(button, QString(), &shownAt);
      // Stays null if no pop-up was open when the steps ran, which would otherwise pass as a tiny
      // rectangle in the corner.
      ASSERT_FALSE(shownAt.isNull());
      EXPECT_TRUE(screen.contains(shownAt))
          << shownAt.left() << ".." << shownAt.right() << " of " << screen.right();
      EXPECT_EQ(shownAt.bottom() + 1, button->mapToGlobal(QPoint(0, 0)).y());
    }
    // Each closed pop-up leaves a paint request behind; it is used up here and not carried into
    // the next scale.
    Drain();
  }
}

// A box with a long path on the device screen: no wider than the screen, the
// path broken at its separators, the buttons whole, centred over the screen,
// in the system font of the screen's size.
TEST_F(MenuBarTest, MessageBoxWrapsItsTextInsideTheDeviceScreen) {
  const std::u16string text =
      u"Не удалось открыть файл /home/learner/.local/share/marvik/Texts/12-3.txt";
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    UseScreen(window, s);
    const QRect screen(Widget()->mapToGlobal(QPoint(0, 0)), Widget()->size());
    ASSERT_EQ(screen.size(), QSize(240 * s, 320 * s));
    QRect shown, inside;
    QString wrapped;
    int pixelSize = 0;
    std::vector<QRect> buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Drain();  // the layout requests the box's own sizing answers to
      shown = box->frameGeometry();
      // The box's inside in its own coordinates. The buttons are mapped into the same ones, so one
      // that sticks out or is cut off shows up as not contained.
      inside = QRect(QPoint(0, 0), box->size());
      wrapped = box->text();
      pixelSize = box->font().pixelSize();
      for (QAbstractButton* b : box->buttons())
        buttons.push_back(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
      box->buttons().first()->click();
    });
    EXPECT_EQ(MessageBoxW(window, text.c_str(), u"Ошибка", MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width();
    // One pixel of play is allowed, since an odd width cannot sit exactly in the middle of an even
    // one.
    EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(shown.center().y() - screen.center().y()), 1);
    EXPECT_EQ(pixelSize, 11 * s);
    // The text read back is still the string that was passed in, so wrapping the path must not add
    // characters to it.
    EXPECT_EQ(wrapped, QString::fromStdU16String(text));
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_TRUE(inside.contains(buttons[0]));
  }
}

TEST_F(MenuBarTest, APopUpClosedWithoutAChoiceStillRepaints) {
  const QStringList items = ChooseFromPopup(Button(QStringLiteral("Опции")), QString());
  EXPECT_EQ(items, (QStringList{QStringLiteral("Настройки"), "-", QStringLiteral("О программе"),
                                QStringLiteral("Прогресс...")}));
  Drain();
  EXPECT_TRUE(Commands().empty());
  // No command was chosen, but the pop-up has covered part of the window, so a paint has to follow
  // all the same.
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(MenuBarTest, CommandsAreGreyedByIdOnItemsAndButtons) {
  // One menu handle serves the whole bar: commands on pop-up items and those on the buttons
  // themselves are both found in it by number.
  auto* menu = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  // EnableMenuItem answers with the state before the call. Greying twice therefore gives
  // MF_ENABLED first and MF_GRAYED second, and a number the menu does not have gives all bits set.
  EXPECT_EQ(EnableMenuItem(menu, 32784, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu, 32784, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 40004, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu, 12345, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
  EXPECT_TRUE(DrawMenuBar(bar));
  // Command 40004 was greyed above and belongs to this button; its neighbour with 40005 must not
  // have changed.
  EXPECT_FALSE(Button(QStringLiteral("<-"))->isEnabled());
  EXPECT_TRUE(Button(QStringLiteral("->"))->isEnabled());
  // A greyed item gives no command.
  ChooseFromPopup(Button(QStringLiteral("Действия")), QStringLiteral("Завершить"));
  Drain();
  EXPECT_TRUE(Commands().empty());
  // Enabled again, the same item works as before, so the missing command above was due to the grey
  // state and nothing else.
  EXPECT_EQ(EnableMenuItem(menu, 32784, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  ChooseFromPopup(Button(QStringLiteral("Действия")), QStringLiteral("Завершить"));
  Drain();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{32784}));
}

// Runs the main loop with the accelerator table; steps run inside it in order.
int RunLoopWith(HACCEL table, std::function<void()> steps) {
  // Posted as a timer so that the steps begin only once the loop is running. They have to end with
  // PostQuitMessage, or RunMessageLoop does not return.
  QTimer::singleShot(0, [steps] { steps(); });
  return RunMessageLoop(table);
}

TEST_F(PlatformTest, AcceleratorsActInTheMainLoopOnlyAndNotUnderAMessageBox) {
  HACCEL table = LoadAcceleratorsW(GetProgramInstance(), AcceleratorTableId);
  ASSERT_NE(table, nullptr);
  QWidget* w = Widget();
  // Sent before the loop has the table, so it must leave no command; the list of commands checked
  // at the end would show one too many.
  SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);  // no loop yet
  std::vector<WPARAM> underBox;
  const int code = RunLoopWith(table, [&] {
    SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);
    SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false, Qt::ControlModifier);
    SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false);  // without Control: no command
    // Where the log stands before the box opens. Anything of WM_COMMAND found after this point,
    // while the box is up, came through an accelerator that should have been asleep.
    const std::size_t before = received.size();
    QTimer::singleShot(0, [&] {
      SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false, Qt::ControlModifier);
      for (std::size_t i = before; i < received.size(); ++i)
        if (received[i].message == WM_COMMAND) underBox.push_back(received[i].w);
      CloseOpenMessageBoxes();
    });
    MessageBoxW(window, u"Выйти из программы?", u"Подтверждение", MB_OKCANCEL | MB_ICONQUESTION);
    // A box answered by a function is never seen, yet for the program it is open just the same, so
    // accelerators must rest during the answer too.
    Device().answerMessageBox = [&](const MessageBoxRecord&) {
      SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);
      return IDOK;
    };
    MessageBoxW(window, u"Текст", u"Информация", MB_OK);
    // Nor under a modal dialog.
    QDialog dialog(w);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Runs inside the dialog's own loop and then closes it, which lets exec return.
    QTimer::singleShot(0, &dialog, [&] {
      SendKey(w, QEvent::KeyPress, Qt::Key_Q, u"q", false, Qt::ControlModifier);
      dialog.reject();
    });
    dialog.exec();
    PostQuitMessage(5);
  });
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(underBox.empty());
  std::vector<WPARAM> commands;
  for (const Received& r : received)
    if (r.message == WM_COMMAND) commands.push_back(LOWORD(r.w));
  // Just the two keys pressed with Control before the first box. Those under the boxes, under the
  // dialog and without Control have left nothing.
  EXPECT_EQ(commands, (std::vector<WPARAM>{40003, 40000}));
  SendKey(w, QEvent::KeyPress, Qt::Key_A, u"a", false, Qt::ControlModifier);  // loop over
  EXPECT_EQ(Count(WM_COMMAND), 2);
}

// The request to quit has to be remembered until a loop starts. A loop that only noticed requests
// made while it runs would wait here for ever.
TEST(MessageLoop, AQuitBeforeTheLoopEndsItAtOnce) {
  PostQuitMessage(3);
  EXPECT_EQ(RunMessageLoop(nullptr), 3);
}

// ---- Registry --------------------------------------------------------------------------------------

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    // The option file is looked for below this folder, so each test starts with no file at all and
    // the user's own options are never touched.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  }
  // If the variable was not set before it comes back empty, which the XDG rules treat the same as
  // not set.
  void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
  QString File() const { return config.path() + "/Marvik/registry.ini"; }
  QString Contents() const {
    QFile f(File());
    // A file that is not there reads as an empty text, so a test looking for a line in it simply
    // fails to find one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Opens the key, stores one 4-byte integer and closes the key again. With no other handle open
  // that close is the last one, so the value is in the file on return; while a HeldKey lives it
  // stays in memory.
  static LONG Write(const char16_t* name, std::int32_t value) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return rc;
  }
  QTemporaryDir config;
  QByteArray saved;
};

TEST_F(RegistryTest, AKeyNeverWrittenCannotBeOpened) {
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(key, nullptr);
  // ReadSetting cannot tell a missing value from a stored 0; both come back as 0. Reading must not
  // create the file either.
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), 0);
  EXPECT_FALSE(QFile::exists(File()));
}

TEST_F(RegistryTest, IntegersGoToTheIniFileAtOnceUnderTheirKeyNames) {
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nVGA", -1), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nColorCursor", 0x00FF0080), ERROR_SUCCESS);
  const QString ini = Contents();  // on disk without any further step
  EXPECT_TRUE(ini.contains(QStringLiteral("[HKEY_LOCAL_MACHINE]")));
  // The root key becomes the section, and the path below it goes in front of the value's name with
  // backslashes between the levels. The colour 0x00FF0080 is written in decimal as 16711808.
  EXPECT_TRUE(ini.contains(QStringLiteral("Software\\Marvik\\nText=7")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Software\\Marvik\\nVGA=-1")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Software\\Marvik\\nColorCursor=16711808")));
  // Written whole through a temporary file: nothing else is left in the folder.
  EXPECT_EQ(QDir(config.path() + "/Marvik").entryList(QDir::Files),
            QStringList{QStringLiteral("registry.ini")});

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Larger than the value on purpose: `size` goes in as 10 and comes back as 4. The fifth byte,
  // still 0 after the four 0xFF of -1, shows that nothing was written past the value.
  BYTE data[10] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"nVGA", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::vector<BYTE>(data, data + 5), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0}));
  RegCloseKey(key);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), 7);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nColorCursor"), 0x00FF0080);
}

ino_t FileIdentity(const QString& path) {
  struct stat st {};
  // The inode number tells whether it is still the same file: writing into it keeps the number,
  // putting a new file in its place changes it. A missing file gives 0.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(RegistryTest, AWriteReplacesTheWholeFileAndAnUnchangedValueLeavesItAlone) {
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  const ino_t first = FileIdentity(File());
  ASSERT_NE(first, 0u);
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  // Storing the value that is already there must not write at all, so the file is the very same
  // one as before.
  EXPECT_EQ(FileIdentity(File()), first);  // nothing to write
  ASSERT_EQ(Write(u"nText", 8), ERROR_SUCCESS);
  EXPECT_NE(FileIdentity(File()), first);  // a new file put in the old one's place
  EXPECT_TRUE(Contents().contains(QStringLiteral("Software\\Marvik\\nText=8")));
}

TEST_F(RegistryTest, AValueThatIsNoIntegerReadsAsMissing) {
  ASSERT_EQ(Write(u"nText", 9), ERROR_SUCCESS);
  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::Append));
  // Appended below the last section, so both lines belong to the program's key. One is no number
  // and the other, 99999999999, is beyond 32 bits; both must fail like a value never written, and
  // not come back cut short.
  f.write("Software\\Marvik\\nBeg=abc\nSoftware\\Marvik\\nSerialB=99999999999\n");
  f.close();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  BYTE data[10] = {};
  DWORD size = sizeof data;
  EXPECT_NE(RegQueryValueExW(key, u"nBeg", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExW(key, u"nSerialB", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExW(key, u"nShuffle", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nBeg"), 0);
  // The bad lines do not spoil the good one in the same file.
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), 9);
}

// Moves the wall clock the option file's times are judged by (an hour on: the
// file looks long settled) for the scope.
struct OptionFileClock {
  explicit OptionFileClock(time_t ahead) { Ahead(ahead); }
  // Passing null gives the real clock back, also when an assertion ends the test early.
  ~OptionFileClock() { SetOptionFileClock(nullptr); }
  static void Ahead(time_t ahead) {
    // The amount is captured by value, as the function is kept after this call has returned.
    SetOptionFileClock([ahead] { return std::time(nullptr) + ahead; });
  }
};

const std::u16string OptionKey = u"Software\\Marvik";

std::int32_t ReadText() { return ReadSetting(HKEY_LOCAL_MACHINE, OptionKey.c_str(), u"nText"); }

// The option file with nText of two digits: the same size for each value.
void WriteOptionFile(const std::string& path, int text) {
  // Writes into the existing file after emptying it, so it stays the same file under the same
  // inode; putting a new one in its place takes a rename by the caller.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=" << text << "\n";
}

// Start-up takes every value from one read of the option file while it stays
// as it was; one changed in the last seconds is read for each value.
TEST_F(RegistryTest, LoadingTheOptionsReadsTheFileOnce) {
  ASSERT_EQ(Write(u"nText", 14), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nVGA", 1), ERROR_SUCCESS);
  // Settings is shared by the whole program and LoadSettings overwrites it, so it is put back at
  // the end.
  const SettingsRecord before = Settings;
  const int rows = static_cast<int>(std::size(SettingRows));
  const struct {
    const char* name;
    time_t ahead;
    // A setting takes an open and a query, each of which may read a fresh file: up to two reads a
    // row, and no fewer than one. For a file that has settled a single read serves all the rows.
    int fewestReads, mostReads;
  } cases[] = {
      {"written just now", 0, rows, 2 * rows},
      {"written an hour ago", 3600, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one case only, so the next one starts from the real clock again.
    OptionFileClock clock(c.ahead);
    const int reads = OptionFileReads();
    LoadSettings();
    EXPECT_GE(OptionFileReads() - reads, c.fewestReads);
    EXPECT_LE(OptionFileReads() - reads, c.mostReads);
    EXPECT_EQ(Settings.nText, 14);
    EXPECT_EQ(Settings.nVGA, 1);
  }
  Settings = before;
}

// The kept parse serves only the file it was made of: a file changed from
// outside between two reads is read anew, whatever its size and times.
TEST_F(RegistryTest, AnOptionFileChangedFromOutsideIsReadAnew) {
  const std::string marvik = config.path().toStdString() + "/Marvik";
  const std::string ini = File().toStdString();
  const time_t longAgo = std::time(nullptr) - 7200;
  std::filesystem::create_directories(marvik);
  WriteOptionFile(ini, 11);
  SetFileTimes(ini, longAgo);
  // With the clock an hour ahead even a file written in this test looks old. Its age then no
  // longer forces a new read, and the change itself has to be noticed.
  OptionFileClock clock(3600);
  EXPECT_EQ(ReadText(), 11);
  const int first = OptionFileReads();
  EXPECT_EQ(ReadText(), 11);
  EXPECT_EQ(OptionFileReads(), first);  // kept

  // A ReadSetting opens the key and queries it: two reads when nothing is kept.
  const struct {
    const char* name;
    std::function<void()> change;
    std::int32_t seen;
    int reads;  // by the two reads after the change
  } changes[] = {
      {"replaced, the same size and times",
       [&] {
         // The old file held under another name, so its inode cannot come back.
         ASSERT_EQ(::link(ini.c_str(), (marvik + "/held").c_str()), 0);
         WriteOptionFile(marvik + "/new", 22);
         SetFileTimes(marvik + "/new", longAgo);
         ASSERT_EQ(std::rename((marvik + "/new").c_str(), ini.c_str()), 0);
       },
       22, 1},
      {"rewritten in place, the same size, another time",
       [&] {
         WriteOptionFile(ini, 33);
         SetFileTimes(ini, longAgo + 60);
       },
       33, 1},
      {"removed", [&] { std::filesystem::remove(ini); }, 0, 0},
      {"written by the program", [&] { ASSERT_EQ(Write(u"nText", 44), ERROR_SUCCESS); }, 44, 1},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(ReadText(), c.seen);  // the value before the change
    c.change();
    // Counted from after the change, because making the change may itself read the file. Two reads
    // of the value follow, and no more than one of them may go to the disk.
    const int reads = OptionFileReads();
    EXPECT_EQ(ReadText(), c.seen);
    EXPECT_EQ(ReadText(), c.seen);
    EXPECT_EQ(OptionFileReads() - reads, c.reads);
  }
}

// A change within the clock's grain can leave a file's size and times as they
// were: a file changed in the last seconds is never taken as read before.
TEST_F(RegistryTest, AnOptionFileChangedInTheLastSecondsIsReadEachTime) {
  ASSERT_EQ(Write(u"nText", 11), ERROR_SUCCESS);
  const std::string ini = File().toStdString();
  const std::string written = Contents().toStdString();
  EXPECT_EQ(ReadText(), 11);
  std::string changed = written;
  // Three characters for three: the size stays the same and the time is nearly so, which leaves
  // little to tell the two files apart.
  changed.replace(changed.find("=11"), 3, "=22");
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << changed;
  EXPECT_EQ(ReadText(), 22);
  const int reads = OptionFileReads();
  EXPECT_EQ(ReadText(), 22);
  // Nothing has changed since the read before, but the file is too young to be relied on. One
  // ReadSetting reads it twice, once for opening the key and once for the query.
  EXPECT_EQ(OptionFileReads() - reads, 2);
}

std::u16string WideOf(const std::string& utf8) {
  // One unit for each byte and one for the terminator is enough, since UTF-16 never needs more
  // units than UTF-8 has bytes.
  std::u16string s(utf8.size() + 1, u'\0');
  s.resize(Utf8ToWide(utf8.c_str(), s.data(), s.size()));
  return s;
}

std::u16string KeptAs() {
  WCHAR name[4 * MAX_PATH];
  // "-" stands for no file set aside; it can never be mistaken for a path.
  return OptionFileSetAside(name, sizeof name / sizeof name[0]) ? std::u16string(name) : u"-";
}

TEST_F(RegistryTest, AnOptionFileTooLargeOrNotAFileReadsEmptyAndIsKeptAside) {
  const std::string marvik = config.path().toStdString() + "/Marvik";
  const std::string ini = marvik + "/registry.ini";
  const std::string value = "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=7\n";
  // Padded with a key of its own to the given size.
  const auto write = [&](std::int64_t size) {
    std::filesystem::create_directories(marvik);
    std::string bytes = value + "[pad]\nx=";
    // Fills up with as many letters as are missing, less one for the line end, so the file is
    // exactly `size` bytes long and still valid to its last line.
    bytes += std::string(size - bytes.size() - 1, 'a') + "\n";
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  };
  const auto read = [] { return ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"); };

  // A file of exactly the largest size is still read as usual, and nothing is moved.
  write(LargestOptionFile);
  EXPECT_EQ(read(), 7);
  EXPECT_FALSE(std::filesystem::exists(ini + ".bad"));

  // One byte more and the store reads as empty, while the file is kept whole under another name,
  // so nothing the user had is lost.
  write(LargestOptionFile + 1);
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(std::filesystem::file_size(ini + ".bad"), LargestOptionFile + 1u);
  EXPECT_FALSE(std::filesystem::exists(ini));
  EXPECT_EQ(KeptAs(), WideOf(ini + ".bad"));
  // The store goes on as a new, empty file; the old one is left as it is.
  ASSERT_EQ(Write(u"nText", 8), ERROR_SUCCESS);
  EXPECT_EQ(read(), 8);
  EXPECT_EQ(std::filesystem::file_size(ini + ".bad"), LargestOptionFile + 1u);

  // A name already taken is not reused; a FIFO or a device neither blocks nor spins.
  int n = 2;
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears the path of what the last case left. There may be nothing, and the error code keeps
    // that from throwing.
    std::filesystem::remove_all(ini, ec);
    const auto kind = c.kind;
    if (kind == ContentFolder::NotAFile::Folder) std::filesystem::create_directory(ini);
    if (kind == ContentFolder::NotAFile::Fifo) {
      ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    }
    if (kind == ContentFolder::NotAFile::DeviceLink) std::filesystem::create_symlink("/dev/zero", ini);
    EXPECT_EQ(read(), 0);
    const std::string kept = ini + "." + std::to_string(n++) + ".bad";
    EXPECT_EQ(KeptAs(), WideOf(kept));
    // Looks at the entry itself and does not follow it, so a link to a device counts as the link
    // that it is and has been moved as such.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ini)));
  }
}

// Values written while a handle of the key is held, as at shutdown: they reach
// the file together when it is flushed, in one replace, and an unchanged store
// writes nothing.
struct HeldKey {
  HKEY key = nullptr;
  HeldKey() {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
  }
  // Closing the last handle writes whatever has not been flushed yet, so the end of this object's
  // scope is part of what the tests check.
  ~HeldKey() { RegCloseKey(key); }
};

TEST_F(RegistryTest, ValuesWrittenWhileTheKeyIsHeldReachTheFileInOneReplace) {
  int replaces = 0;
  int flushes = 0;
  // Counts each call and then does the real thing, so the file is truly written while the number
  // of replaces and of flushes to disk is known.
  Files().rename = [&](const char* from, const char* to) {
    ++replaces;
    return std::rename(from, to);
  };
  Files().fsync = [&](int fd) {
    ++flushes;
    return ::fsync(fd);
  };
  {
    // Each Write below opens and closes a handle of its own. With this one open none of those
    // closes is the last, so the values gather in memory.
    HeldKey held;
    ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
    ASSERT_EQ(Write(u"nVGA", -1), ERROR_SUCCESS);
    ASSERT_EQ(Write(u"nColorCursor", 0x00FF0080), ERROR_SUCCESS);
    EXPECT_FALSE(QFile::exists(File())) << "nothing on disk before the flush";
    // Reads see the waiting value at once, although the disk has nothing yet.
    EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nVGA"), -1);
    ASSERT_EQ(RegFlushKey(held.key), ERROR_SUCCESS);
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(flushes, 1);
    const ino_t written = FileIdentity(File());
    // The same values again, and a flush: the file stays as it is.
    ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(held.key), ERROR_SUCCESS);
    EXPECT_EQ(FileIdentity(File()), written);
    // Left unflushed on purpose: it has to reach the file through the closing of the key at the
    // end of this block.
    ASSERT_EQ(Write(u"nText", 8), ERROR_SUCCESS);
  }
  // The last handle closed: what was still waiting is written.
  EXPECT_EQ(replaces, 2);
  EXPECT_EQ(flushes, 2);
  EXPECT_TRUE(Contents().contains(QStringLiteral("Software\\Marvik\\nText=8")));
  EXPECT_EQ(QDir(config.path() + "/Marvik").entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("registry.ini")});
  // The counting functions refer to locals of this test and must not stay behind in the shared
  // seam.
  Files() = FileSeam{};
}

// The file comes out byte for byte as the toolkit's own INI writer makes it,
// from nothing and over a file it wrote; lines the program never wrote stay.
TEST_F(RegistryTest, TheFileIsWhatTheToolkitWritesForTheSameValues) {
  const QString reference = config.path() + "/reference.ini";
  const std::vector<std::pair<const char16_t*, std::int32_t>> first = {
      {u"nSerialB", 1}, {u"nText", 12}, {u"nVGA", -1}, {u"time_max", 25}, {u"nColorCursor", 0x00FF0080}};
  // The second set goes over the first: nText is changed, the others are added, and what is not
  // named stays. The last value is the smallest 32-bit integer, written as a difference because
  // 2147483648 does not fit an int.
  const std::vector<std::pair<const char16_t*, std::int32_t>> second = {
      {u"nText", 5}, {u"ShowCommE", 1}, {u"nBeg", 0}, {u"nToVopr", 2147483647}, {u"nShuffle", -2147483647 - 1}};
  for (const auto& values : {first, second}) {
    {
      HeldKey held;
      for (const auto& [name, value] : values) ASSERT_EQ(Write(name, value), ERROR_SUCCESS);
    }
    // Made anew for each set on the same path, so it takes over what it wrote before, just as the
    // program does with its own file.
    QSettings toolkit(reference, QSettings::IniFormat);
    for (const auto& [name, value] : values)
      toolkit.setValue(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik/") + QString::fromUtf16(name), value);
    toolkit.sync();
    QFile expected(reference);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(Contents(), QString::fromUtf8(expected.readAll()));
  }

  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // A file as a user might have edited it, with a comment, a foreign section, another program's
  // value and blanks round the equals sign.
  f.write("; kept by hand\n[General]\nlanguage=ru\n\n[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText = 3\n"
          "Software\\Other\\x=abc\n");
  f.close();
  ASSERT_EQ(Write(u"nText", 4), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nBeg", 1), ERROR_SUCCESS);
  // nText is changed where it stood and loses its blanks, nBeg goes in front of it in alphabetical
  // order, and every other line is as it was.
  EXPECT_EQ(Contents(), QStringLiteral("; kept by hand\n[General]\nlanguage=ru\n\n[HKEY_LOCAL_MACHINE]\n"
                                       "Software\\Marvik\\nBeg=1\nSoftware\\Marvik\\nText=4\n"
                                       "Software\\Other\\x=abc\n"));
}

TEST_F(RegistryTest, AFlushThatCannotWriteTheFileFailsAndSaysWhy) {
  QFile inTheWay(config.path() + "/Marvik");  // a file where the file's folder belongs
  ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
  inTheWay.close();
  // The list of failed saves is shared by the process, so it is emptied before the count below and
  // again after it.
  FailedSaves().clear();
  HeldKey held;
  // Succeeds because the value only goes to memory while the key is held; the trouble with the
  // folder comes out at the flush.
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  EXPECT_NE(RegFlushKey(held.key), ERROR_SUCCESS);
  ASSERT_EQ(FailedSaves().size(), 1u);
  EXPECT_EQ(FailedSaves()[0], File().toStdString() + ": Not a directory");
  FailedSaves().clear();
}

// ---- One running copy ------------------------------------------------------------------------------

int FindCopyHelper(int argc, char** argv) {
  // Takes the class in argv[0] and the title in argv[1]. It ends with 0 when a window was found
  // and brought forward, 1 when none was found, 2 when bringing it forward failed, and 90 when
  // arguments are missing.
  if (argc < 2) return 90;
  std::u16string cls(std::strlen(argv[0]) + 1, u'\0');
  cls.resize(Utf8ToWide(argv[0], cls.data(), cls.size()));
  std::u16string title(std::strlen(argv[1]) * 2 + 1, u'\0');
  title.resize(Utf8ToWide(argv[1], title.data(), title.size()));
  HWND found = FindWindowW(cls.c_str(), title.c_str());
  if (!found) return 1;
  // The handle is passed with its lowest bit set, so the platform must still recognise it and may
  // not use it as an address as it stands.
  HWND withLowBit = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(found) | 1);
  return SetForegroundWindow(withLowBit) ? 0 : 2;
}
// Registers the function under this name; RunHelper starts the test binary again with the name as
// its first helper argument.
UiHelper findCopy("find-copy", FindCopyHelper);

// Runs the helper and waits for it (and for what it asks) in an event loop.
int RunHelper(const QStringList& args, const std::function<bool()>& alsoDone = nullptr) {
  // Gives the child's exit code, or -1 if it did not start, -2 if it hung and was killed, and -3
  // if it crashed.
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QString::fromStdString(UiTestBinary()), QStringList{"--ui-helper"} + args);
  if (!child.waitForStarted(10000)) return -1;
  // This process has to stay awake while the child runs, because the child talks to a window that
  // lives here. Simply waiting for the child would leave its request unanswered.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // The child may be gone before its request has been handled here, so a caller can name a
    // second condition to wait for.
    if (child.state() == QProcess::NotRunning && (!alsoDone || alsoDone())) loop.quit();
  });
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

TEST_F(PlatformTest, ASecondCopyFindsTheFirstWhateverItsTitleAndBringsItForward) {
  // The helper looks for the title "Marvik", which no longer fits, and still has to find the
  // window, so between processes the class alone decides.
  SetWindowTextW(window, u"Билет 12-7");  // the title changes during a study
  const int before = FrontRequestsReceived();
  const int code = RunHelper({"find-copy", "PlatformTest", "Marvik"},
                             [&] { return FrontRequestsReceived() > before; });
  EXPECT_EQ(code, 0);
  // Exactly one request: finding the window must not count as asking it to come forward.
  EXPECT_EQ(FrontRequestsReceived(), before + 1);
}

TEST_F(PlatformTest, NoCopyOfAnotherClassIsFound) {
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestNobody", "Marvik"}), 1);
}

TEST_F(PlatformTest, ThisProcessFindsItsOwnWindowByClassAndTitle) {
  EXPECT_EQ(FindWindowW(TestClass, u"Platform test"), window);
  // A null title fits any title, while a class nobody has registered gives null.
  EXPECT_EQ(FindWindowW(TestClass, nullptr), window);
  EXPECT_EQ(FindWindowW(u"PlatformTestNobody", nullptr), nullptr);
}

TEST_F(PlatformTest, ANameLeftByACrashIsTakenOver) {
  const std::u16string cls = u"PlatformTestStale";
  const QString path = SingleInstanceName(cls);
  // A socket file nobody listens on, as a killed copy leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  // A socket address has room for a short path only. Checking first keeps the copy below inside
  // it.
  ASSERT_LT(static_cast<std::size_t>(bytes.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Binding creates the file, and closing the socket without removing it leaves just what a killed
  // process would.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(path));
  // The file is there but nobody answers, so the helper must report no window.
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestStale", "Marvik"}), 1);

  // The new window has to take the name over from the dead file. That it did is shown by the
  // helper, which now finds it and brings it forward.
  HWND other = MakeWindow(cls.c_str(), u"Marvik");
  ASSERT_NE(other, nullptr);
  const int before = FrontRequestsReceived();
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestStale", "Marvik"},
                      [&] { return FrontRequestsReceived() > before; }),
            0);
  DestroyWindow(other);
}

// What a peer of this user's sends is read in bounded pieces: a line too long
// to be a request ends its connection, and the next peer is answered as ever.
TEST_F(PlatformTest, AnOverlongRequestLineEndsItsConnection) {
  const QByteArray path = QFile::encodeName(SingleInstanceName(TestClass));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  // What the server sends, and "<closed>" once it has closed, read while its
  // event loop runs, until the answer or the end.
  const auto exchange = [&](const std::string& request) {
    // Non-blocking, because the server runs on this very thread: a read that waited would keep it
    // from ever answering.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      ::close(fd);
      return std::string("no connection");
    }
    std::string got;
    QElapsedTimer clock;
    clock.start();
    // Gives events and reads a turn each until the answer is complete, the peer has closed or five
    // seconds are over. A read with nothing there yet gives -1 and the loop just goes on.
    while (clock.elapsed() < 5000 && got != "ok\n") {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      char chunk[64];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n == 0) {
        got += "<closed>";
        break;
      }
      if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
  };
  // A thousand bytes without a line end cannot be a request. The connection is dropped without an
  // answer, and the server must still serve the ping after it.
  EXPECT_EQ(exchange(std::string(1000, 'x')), "<closed>");
  EXPECT_EQ(exchange("ping\n"), "ok\n");
}

// The rendezvous folder is the user's alone, or there is none: a folder others
// may enter, or a link, is passed over for one of the program's own.
struct FolderCase {
  // A value starting with a slash is a folder in the scratch area; any other is put into the
  // variable as it stands, which covers a relative path and an empty one.
  const char* name;
  const char* runtime;  // what XDG_RUNTIME_DIR names, in a scratch folder
  bool used;
};
class RendezvousFolders : public PlatformTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(RendezvousFolders, OnlyAPrivateFolderOfTheUsersIsUsed) {
  const FolderCase& c = GetParam();
  QTemporaryDir scratch;
  const QString base = scratch.path();
  QDir(base).mkpath("private");
  QDir(base).mkpath("open");
  ::chmod(QFile::encodeName(base + "/private").constData(), 0700);
  ::chmod(QFile::encodeName(base + "/open").constData(), 0755);
  // It leads to the folder that would be accepted under its own name, so a refusal here is due to
  // the link alone.
  QFile::link(base + "/private", base + "/link");
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QString runtime = c.runtime[0] == '/' ? base + c.runtime : QString::fromUtf8(c.runtime);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  const QString folder = RendezvousFolder();
  // Put back before the first check, since a failed assertion would leave the test and the
  // variable with it.
  qputenv("XDG_RUNTIME_DIR", saved);
  if (c.used) {
    EXPECT_EQ(folder, runtime);
    return;
  }
  EXPECT_NE(folder, runtime);
  ASSERT_FALSE(folder.isEmpty());
  struct stat st {};
  // lstat does not follow links, so a link in place of the fallback folder would be seen as one.
  // It has to be a real folder, open to its owner only, and owned by this user.
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RendezvousFolders,
    ::testing::Values(FolderCase{"Private", "/private", true}, FolderCase{"Open", "/open", false},
                      FolderCase{"Link", "/link", false}, FolderCase{"Missing", "/none", false},
                      FolderCase{"Relative", "private", false}, FolderCase{"Unset", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformTest, TheSocketIsTheUsersAloneWhateverTheUmask) {
  // With a umask of 0 the system takes no permission bits away, so the 0600 checked below has to
  // come from the platform itself. The umask belongs to the whole process and is put back before
  // anything can fail.
  const mode_t mask = ::umask(0);
  HWND other = MakeWindow(u"PlatformTestUmask", u"Marvik");
  ::umask(mask);
  ASSERT_NE(other, nullptr);
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(SingleInstanceName(u"PlatformTestUmask")).constData(), &st),
            0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  DestroyWindow(other);
}

// What once was the rendezvous, a shared name in the temporary folder, keeps
// no start from running, whoever listens there.
TEST_F(PlatformTest, AListenerAtTheSharedTemporaryNameIsNoRunningCopy) {
  const QByteArray path = QFile::encodeName(
      QDir::tempPath() +
      QStringLiteral("/marvik-PlatformTestShared-%1").arg(static_cast<qulonglong>(::getuid())));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int planted = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(planted, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening is enough for a connect to go through, so a platform that still looked at this name
  // would find somebody there. The helper must end with 1 all the same.
  ASSERT_EQ(::listen(planted, 4), 0);
  EXPECT_EQ(RunHelper({"find-copy", "PlatformTestShared", "Marvik"}), 1);
  ::close(planted);
  ::unlink(path.constData());
}

// A peer at the rendezvous that answers but is another user is no running copy.
struct PeerCase {
  const char* name;
  bool otherUser;
  bool found;
};
class RendezvousPeers : public PlatformTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(RendezvousPeers, CountOnlyWhenTheyAreThisUser) {
  const PeerCase& c = GetParam();
  // Only root can turn into another user, so elsewhere this case is skipped rather than passed.
  if (c.otherUser && ::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const QByteArray path = QFile::encodeName(SingleInstanceName(u"PlatformTestPeer"));
  ::unlink(path.constData());
  // The child never returns into the test framework: it leaves through _exit or is killed, so no
  // test runs twice and no buffered output appears twice.
  const pid_t child = fork();
  if (child == 0) {
    // Bound here, then listening as the other user: its credentials are those.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    // The group is changed before the user, for once root is given up the group can no longer be
    // changed.
    if (c.otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
    if (::listen(fd, 4) != 0) _exit(3);
    for (;;) {
      const int peer = ::accept(fd, nullptr, nullptr);
      if (peer < 0) continue;
      char line[16];
      // A probe that connects and closes again gives a read of 0 and gets no reply. A peer that
      // sends a line gets the answer a running copy would give, so only its user can make it count
      // or not.
      if (::read(peer, line, sizeof line) > 0 && ::write(peer, "ok\n", 3) != 3) _exit(4);
      ::close(peer);
    }
  }
  ASSERT_GT(child, 0);
  // Listening once a plain connect gets through.
  for (int i = 0; i < 1000; ++i) {
    // Tries up to a thousand times with 2 ms between, about two seconds, since the child needs a
    // moment to bind and listen.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (up) break;
    QThread::msleep(2);
  }
  // Both peers answer alike, so the difference in the result comes from whose process is
  // listening.
  EXPECT_EQ(FindWindowW(u"PlatformTestPeer", nullptr) != nullptr, c.found);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::unlink(path.constData());
}

INSTANTIATE_TEST_SUITE_P(Peers, RendezvousPeers,
                         ::testing::Values(PeerCase{"ThisUser", false, true},
                                           PeerCase{"OtherUser", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Session end ---------------------------------------------------------------------------------------

// In a child: the signal while a message box is open (or before the loop runs)
// closes the box as Cancel, then the window gets WM_CLOSE and the loop ends.
int SessionEndHelper(int argc, char** argv) {
  const bool early = argc > 0 && std::string(argv[0]) == "early";
  GetProgramInstance();
  // A watchdog: if the loop never ends the child leaves with 42 at once, and the parent sees a
  // wrong exit code and not a hang.
  QTimer::singleShot(10000, [] { std::_Exit(42); });
  HWND w = MakeWindow(u"PlatformTestSession", u"Marvik");
  if (!w) return 10;
  onMessage = [](UINT m, WPARAM, LPARAM) {
    // Destroying the window does not end the loop by itself; the program has to ask for that, as
    // this hook does here.
    if (m == WM_DESTROY) PostQuitMessage(0);
  };
  int boxResult = 0;
  if (early) {
    std::raise(SIGTERM);
    Drain();
    // The signal has arrived but the loop has not started, so the close request must be held back,
    // and RunMessageLoop delivers it later.
    if (Count(WM_CLOSE) != 0) return 11;  // not before the loop
  } else {
    QTimer::singleShot(0, [&] {
      // Two steps are needed: the outer one runs in the main loop and opens the box, and this
      // inner one fires in the box's own loop, so the signal comes while the box is open.
      QTimer::singleShot(0, [] { std::raise(SIGTERM); });
      boxResult = MessageBoxW(w, u"Выйти из программы?", u"Подтверждение",
                              MB_OKCANCEL | MB_ICONQUESTION);
    });
  }
  const int code = RunMessageLoop(nullptr);
  // Each number names the check that failed: 12 the box's answer, 13 the close request, 14 the
  // destruction. A code of 0 is the one given to PostQuitMessage.
  if (!early && boxResult != IDCANCEL) return 12;
  if (Count(WM_CLOSE) != 1) return 13;
  if (Count(WM_DESTROY) != 1) return 14;
  // A box after the session end is not waited for.
  if (MessageBoxW(nullptr, u"Ошибка", u"Ошибка", MB_OK) != IDOK) return 15;
  return code;
}
UiHelper sessionEnd("session-end", SessionEndHelper);

TEST(SessionEnd, ASignalClosesOpenBoxesThenTheWindow) {
  EXPECT_EQ(RunHelper(QStringList{"session-end", "box"}), 0);
}

TEST(SessionEnd, ASignalBeforeTheLoopIsHandledWhenItStarts) {
  EXPECT_EQ(RunHelper(QStringList{"session-end", "early"}), 0);
}

// In a child: a shutdown that hangs (its window's destruction never ends) is
// ended by a second signal of the same kind, the default way.
int HungShutdownHelper(int, char**) {
  GetProgramInstance();
  QTimer::singleShot(10000, [] { std::_Exit(42); });
  HWND w = MakeWindow(u"PlatformTestHung", u"Marvik");
  if (!w) return 10;
  // The first signal closes the window and so leads to WM_DESTROY. There the second one is raised,
  // and the endless loop stands for a shutdown that never finishes.
  onMessage = [](UINT m, WPARAM, LPARAM) {
    if (m != WM_DESTROY) return;
    std::raise(SIGTERM);
    for (;;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  return RunMessageLoop(nullptr);
}
UiHelper hungShutdown("hung-shutdown", HungShutdownHelper);

// Starts the child by hand and not through RunHelper, which reports every crash as -3: here it
// matters which signal ended the process.
TEST(SessionEnd, ASecondSignalEndsAShutdownThatHangs) {
  const std::string binary = UiTestBinary();
  const pid_t child = fork();
  if (child == 0) {
    execl(binary.c_str(), binary.c_str(), "--ui-helper", "hung-shutdown", static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit keeps this copy of the test process
    // from running the rest of the tests.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child has to be ended by SIGTERM itself. The watchdog's exit with 42 would be a normal end
  // and fails here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// ---- Registry before the application and after it --------------------------------------------------

// In a child: the answer cursor read its colour before QApplication existed;
// the exit hook writes the new one after QApplication has gone.
int CursorColourHelper(int argc, char** argv) {
  if (argc < 2) return 90;
  // The colour in argv[0] was stored by the parent before this process began, so finding it here
  // means that it was read at start-up. Setting the member is all that is done with the new one;
  // saving it is left to the exit.
  if (TheAnswerCursor.color != static_cast<COLORREF>(std::stoul(argv[0]))) return 1;
  TheAnswerCursor.color = static_cast<COLORREF>(std::stoul(argv[1]));
  return 0;
}
UiHelper cursorColour("cursor-colour", CursorColourHelper);

TEST(RegistryAtTheEdges, ReadDuringStaticInitialisationWrittenByTheExitHook) {
  // The child shares this process's registry file.
  ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor", 0x00123456), 1);
  // The parent writes one colour, the child must see it and leave another, and the parent then
  // reads that one back from the file.
  ASSERT_EQ(RunHelper(QStringList{"cursor-colour", QString::number(0x00123456),
                                  QString::number(0x00ABCDEF)}),
            0);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor"), 0x00ABCDEF);
}

// ---- Random source ------------------------------------------------------------------------------------

TEST(RandomSource, QueuedValuesFirstThenTheSeededGenerator) {
  Device().randomQueue = {7, 8};
  // Seeding does not touch the queue: the values waiting there still come first, and only then
  // does the generator begin.
  SeedRandom(99);
  EXPECT_EQ(Random(), 7u);
  EXPECT_EQ(Random(), 8u);
  std::vector<DWORD> first, again;
  for (int i = 0; i < 4; ++i) first.push_back(Random());
  // The same seed must start the same series again from its first value, and another seed a
  // different one.
  SeedRandom(99);
  for (int i = 0; i < 4; ++i) again.push_back(Random());
  EXPECT_EQ(first, again);
  SeedRandom(100);
  EXPECT_NE(Random(), first[0]);
  // All 32 bits are used, not the runtime generator's 15.
  bool high = false;
  // A value above 0xFFFF has a bit set in its upper half. In 64 draws from a full 32-bit source it
  // is all but certain to turn up, while a 15-bit source could never give one.
  for (int i = 0; i < 64 && !high; ++i) high = Random() > 0xFFFFu;
  EXPECT_TRUE(high);
  Device() = DeviceControl{};
}

// ---- Resources ----------------------------------------------------------------------------------------

TEST(Resources, StringsTemplatesAndIconComeFromTheTables) {
  WCHAR buffer[100];
  // The count returned leaves out the terminator, so the eight letters give 8.
  EXPECT_EQ(LoadStringW(GetProgramInstance(), 104, buffer, 100), 8);
  EXPECT_EQ(std::u16string(buffer), u"Действия");
  // A buffer of 4 holds three letters and the terminator. The text is cut, but always ended.
  EXPECT_EQ(LoadStringW(GetProgramInstance(), 104, buffer, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(buffer), u"Дей");
  // An unknown number gives 0 and leaves an empty string, so a caller that ignores the result does
  // not show what was in the buffer before.
  EXPECT_EQ(LoadStringW(GetProgramInstance(), 9999, buffer, 100), 0);
  EXPECT_EQ(buffer[0], 0);

  for (const DialogResource& d : DialogTemplates()) {
    HRSRC r = FindResourceW(GetProgramInstance(), d.id, RT_DIALOG);
    ASSERT_NE(r, nullptr) << d.id;
    // LoadResource hands out the table's own bytes and no copy, so the addresses themselves can be
    // compared.
    EXPECT_EQ(LoadResource(GetProgramInstance(), r), d.bytes->data()) << d.id;
  }
  EXPECT_EQ(FindResourceW(GetProgramInstance(), 4242, RT_DIALOG), nullptr);

  HICON icon = LoadIconW(GetProgramInstance(), AppIconId);
  const QImage image = ImageOfGdiObject(icon);
  EXPECT_EQ(image.size(), QSize(16, 16));
  // The first pixel's palette index is in the low four bits of the first byte. The colour is then
  // taken apart and put together again, as a COLORREF has red in its lowest byte and a QRgb has
  // blue there.
  const COLORREF corner = AppIconPalette[AppIconPixels[0] & 0xF];
  EXPECT_EQ(image.pixel(0, 0), qRgb(GetRValue(corner), GetGValue(corner), GetBValue(corner)));
  EXPECT_TRUE(DestroyIcon(icon));
}

}  // namespace
