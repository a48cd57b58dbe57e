// Windows: paint requests and their order with posted messages, and windows
// going away.
#include <gtest/gtest.h>

#include <vector>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "res/commands.h"
#include "support/ui_platform.h"

namespace {

// ---- Paint requests ------------------------------------------------------------------------------

TEST_F(PlatformTest, ARequestAfterAMessageBoxGivesExactlyOnePaint) {
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  MessageBoxW(window, u"Текст", u"Ошибка", MB_OK | MB_ICONINFORMATION);
  // The box leaves a paint request behind it that waits in the queue. The second Drain below shows
  // that the request is used up by one paint.
  EXPECT_EQ(Count(WM_PAINT), 0);  // posted, not sent
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(PlatformTest, RequestsAreCoalesced) {
  // Two requests and an invalidation before the queue runs leave a single pending paint.
  RequestMainWindowPaint();
  RequestMainWindowPaint();
  InvalidateRect(window, nullptr, FALSE);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(PlatformTest, AMessageBoxInsideThePaintShowsOncePerPaint) {
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  // A box outside a paint asks for a new paint, as the first test shows. Here that would open the
  // box again, and so on without end, so the count must stay at one.
  insidePaint = [] { MessageBoxW(nullptr, u"/pic/1-1.gif", u"Ошибка загрузки", MB_OK); };
  SendMessageW(window, WM_PAINT, 0, 0);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
}

TEST_F(PlatformTest, APaintValidatesAPendingRequest) {
  RequestMainWindowPaint();
  // A paint that is sent also uses up the request still waiting, so Drain finds nothing more to
  // paint.
  SendMessageW(window, WM_PAINT, 0, 0);  // the program's Repaint
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(PlatformTest, APostedCommandRunsBeforeThePaintRequestedWithIt) {
  // The paint is asked for first on purpose: it must still wait until the posted command has run.
  RequestMainWindowPaint();
  PostMessageW(window, WM_COMMAND, CmdFinish, 0);
  EXPECT_EQ(Count(WM_COMMAND), 0);  // posted
  Drain();
  EXPECT_EQ(Sequence({WM_COMMAND, WM_PAINT}), (std::vector<UINT>{WM_COMMAND, WM_PAINT}));
}

TEST_F(PlatformTest, ShowingTheWindowPaintsItOnceInUpdateWindow) {
  // Drops what the fixture's own window received, so the checks see only the new window's
  // messages.
  received.clear();
  const HWND other = MakeWindow(u"PlatformTestShown", u"Shown");
  ASSERT_NE(other, nullptr);
  // Created first, then its size; no paint before the program asks for one.
  EXPECT_EQ(Sequence({WM_CREATE, WM_SIZE, WM_PAINT}), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
  ASSERT_EQ(Count(WM_SIZE), 1);
  for (const Received& r : received) {
    if (r.message == WM_SIZE) {
      // The low word is the width and the high word the height, a client area of 240 x 320.
      EXPECT_EQ(r.l, MAKELPARAM(240, 320));
    }
  }
  received.clear();
  UpdateWindow(other);  // the pending first paint arrives here, synchronously
  EXPECT_EQ(Count(WM_PAINT), 1);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  DestroyWindow(other);
}

// ---- Windows going away ----------------------------------------------------------------------------

TEST_F(PlatformTest, TheCloseRequestGoesToTheProgramAndItsDefaultDestroys) {
  // Two rounds: the refused close must leave the window visible, and the second must destroy it
  // exactly once.
  refuseClose = true;  // a procedure that keeps its window
  Widget()->close();
  EXPECT_EQ(Count(WM_CLOSE), 1);
  ASSERT_NE(Widget(), nullptr);
  EXPECT_TRUE(Widget()->isVisible());
  refuseClose = false;
  Widget()->close();
  EXPECT_EQ(Count(WM_CLOSE), 2);
  EXPECT_EQ(Count(WM_DESTROY), 1);
  EXPECT_EQ(Widget(), nullptr);
  // The window is already gone, so the fixture's handle is cleared by hand.
  window = nullptr;
  // It comes as the window menu's Close, whose default handling sends WM_CLOSE.
  EXPECT_EQ(Sequence({WM_SYSCOMMAND, WM_CLOSE}),
            (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_SYSCOMMAND, WM_CLOSE}));
  for (const Received& r : received) {
    if (r.message == WM_SYSCOMMAND) {
      EXPECT_EQ(r.w, SC_CLOSE);
    }
  }
}

TEST_F(PlatformTest, ADestroyedWindowTakesMessagesAndDrawingHarmlessly) {
  // Taken while the window lives, to be used after it is destroyed.
  HDC dc = GetDC(window);
  HWND gone = window;
  ASSERT_TRUE(DestroyWindow(gone));
  window = nullptr;
  // Forgets the messages of the destruction itself; from here nothing may reach the window
  // procedure.
  received.clear();
  EXPECT_EQ(SendMessageW(gone, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(received.size(), 0u);
  EXPECT_FALSE(DestroyWindow(gone));
  EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));  // draws nowhere
  // Rectangle reports success although it has no surface, so reading a pixel back is what shows
  // that nothing was drawn.
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
  RequestMainWindowPaint();
  Drain();
  EXPECT_EQ(received.size(), 0u);
  EXPECT_EQ(ReleaseDC(gone, dc), 1);
  // Even a context asked for after the destruction must accept drawing calls and be releasable.
  HDC late = GetDC(gone);
  EXPECT_TRUE(BitBlt(late, 0, 0, 5, 5, late, 0, 0, SRCCOPY));
  ReleaseDC(gone, late);
}

}  // namespace
