// The main window: its screen image, what a window DC draws on it, its size on
// the device screen, and the keys and clicks it passes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <vector>

#include "platform/qt/platform_qt.h"
#include "res/resources.h"
#include "support/case_names.h"
#include "support/ui_platform.h"

namespace {

// ---- Screen image and window DC -------------------------------------------------------------

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
  std::vector<QRect> rects;
};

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
  Widget()->installEventFilter(&counter);
  HDC dc = GetDC(window);
  Fill(dc, 10, 20, 30, 40, Red);
  // No event was processed: the widget was repainted while the call ran.
  ASSERT_FALSE(counter.rects.empty());
  EXPECT_TRUE(counter.rects.back().contains(QRect(10, 20, 20, 20)));
  EXPECT_EQ(GetPixel(dc, 15, 25), Red);
  EXPECT_EQ(Widget()->grab().toImage().pixel(15, 25), qRgb(255, 0, 0));
  Widget()->removeEventFilter(&counter);

  // Qt's own repaint shows the image; it never asks the program to paint.
  Widget()->update();
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 0);
  EXPECT_EQ(GetPixel(dc, 15, 25), Red);
  ReleaseDC(window, dc);
}

TEST_F(PlatformTest, MemoryDcDrawingStaysOffTheScreen) {
  HDC wdc = GetDC(window);
  Canvas canvas(240, 100);
  Fill(canvas.dc, 0, 0, 240, 100, Blue);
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

  HWND menuBar = nullptr;
  ASSERT_TRUE(CreateProgramMenuBar(window, &menuBar));
  RECT bar{};
  ASSERT_TRUE(GetWindowRect(menuBar, &bar));
  const int barHeight = bar.bottom - bar.top;
  EXPECT_GT(barHeight, 0);
  GetWindowRect(window, &w);
  EXPECT_EQ(bar.top, w.bottom);  // along the bottom, outside the client area
  // The program's sizing step: the window less the bar's height.
  MoveWindow(window, w.left, w.top, w.right - w.left, w.bottom - w.top - barHeight, FALSE);
  GetClientRect(window, &c);
  EXPECT_EQ(c.right, 240);
  EXPECT_EQ(c.bottom, 320 - barHeight);
  EXPECT_EQ(Widget()->height(), 320);
  EXPECT_EQ(Widget()->Screen().size(), QSize(240, 320 - barHeight));
}

TEST_F(PlatformTest, AResizeKeepsThePictureAndAsksForOnePaint) {
  HDC dc = GetDC(window);
  Fill(dc, 0, 0, 240, 320, Blue);
  Drain();
  received.clear();
  Widget()->resize(300, 200);
  Drain();
  RECT c{};
  GetClientRect(window, &c);
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom, 200);
  EXPECT_EQ(GetPixel(dc, 239, 199), Blue);  // what fits is kept
  EXPECT_EQ(GetPixel(dc, 240, 10), White);  // the new part is white
  EXPECT_EQ(GetPixel(dc, 10, 200), CLR_INVALID);
  EXPECT_EQ(Count(WM_PAINT), 1);
  EXPECT_EQ(Count(WM_SIZE), 1);
  ReleaseDC(window, dc);
}

// ---- Input ---------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  int qtKey;
  const char16_t* text;
  UINT vk;
};

const KeyCase KeyCases[] = {
    {"Left", Qt::Key_Left, u"", VK_LEFT},      {"Right", Qt::Key_Right, u"", VK_RIGHT},
    {"Up", Qt::Key_Up, u"", VK_UP},            {"Down", Qt::Key_Down, u"", VK_DOWN},
    {"Return", Qt::Key_Return, u"\r", VK_RETURN}, {"Enter", Qt::Key_Enter, u"\r", VK_RETURN},
    {"Digit", Qt::Key_5, u"5", '5'},           {"Letter", Qt::Key_Q, u"q", 'Q'},
    {"CyrillicLetterByPosition", 0x0419, u"й", 'Q'},
};

class Keys : public PlatformTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, AHeldKeyActsOnceOnRelease) {
  const KeyCase& c = GetParam();
  SendKey(Widget(), QEvent::KeyPress, c.qtKey, c.text, false);
  EXPECT_EQ(Count(WM_KEYUP), 0);  // presses do nothing
  for (int i = 0; i < 3; ++i) {
    SendKey(Widget(), QEvent::KeyRelease, c.qtKey, c.text, true);
    SendKey(Widget(), QEvent::KeyPress, c.qtKey, c.text, true);
  }
  EXPECT_EQ(Count(WM_KEYUP), 0);
  SendKey(Widget(), QEvent::KeyRelease, c.qtKey, c.text, false);
  ASSERT_EQ(Count(WM_KEYUP), 1);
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
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST_F(PlatformTest, ALeftReleaseGivesItsPixelInTheScreenArea) {
  SendRelease(Widget(), QPoint(17, 203), Qt::LeftButton);
  SendRelease(Widget(), QPoint(17, 203), Qt::RightButton);
  SendRelease(Widget(), QPoint(239, 319), Qt::LeftButton);
  SendRelease(Widget(), QPoint(240, 5), Qt::LeftButton);  // outside the screen area
  ASSERT_EQ(Count(WM_LBUTTONUP), 2);
  std::vector<LPARAM> taps;
  for (const Received& r : received)
    if (r.message == WM_LBUTTONUP) taps.push_back(r.l);
  EXPECT_EQ(taps[0], MAKELPARAM(17, 203));
  EXPECT_EQ(taps[1], MAKELPARAM(239, 319));
}

}  // namespace
