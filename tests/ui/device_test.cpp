// The device services: virtual timers and the clock, and the random source.
#include <gtest/gtest.h>

#include <vector>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "support/ui_platform.h"

namespace {

// ---- Timers and message boxes ------------------------------------------------------------------------

std::vector<DWORD> ticks;
// True only while the message box hook runs; RecordTick copies it to show where each tick fell.
bool inBox = false;
std::vector<bool> ticksInBox;

void RecordTick(HWND, UINT message, UINT_PTR id, DWORD now) {
  if (message == WM_TIMER && id == 7) {
    ticks.push_back(now);
    ticksInBox.push_back(inBox);
  }
}

TEST_F(PlatformTest, VirtualTimersTickInsideAnAnsweredMessageBox) {
  // These lists are globals and outlive a test, so they are emptied before use.
  ticks.clear();
  ticksInBox.clear();
  Device().virtualClock = true;
  Device().recordSleeps = true;
  SetTimer(window, 7, 1000, RecordTick);
  Device().answerMessageBox = [](const MessageBoxRecord& r) {
    inBox = true;
    // With a period of 1000, moving on by 2500 gives ticks at 1000 and 2000, and the next is due
    // at 3000.
    AdvanceClock(2500);
    inBox = false;
    // The low four bits of the type hold the button set; the mask drops the icon flag.
    return (r.type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
  };
  EXPECT_EQ(MessageBoxW(window, u"Выйти из программы?", u"Подтверждение",
                        MB_OKCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  EXPECT_EQ(ticks, (std::vector<DWORD>{1000, 2000}));
  EXPECT_EQ(ticksInBox, (std::vector<bool>{true, true}));
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Подтверждение");
  Sleep(600);  // recorded, and the clock moves on by it
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{600}));
  // The sleep takes the clock from 2500 to 3100, past the tick due at 3000.
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(GetTickCount(), 3100u);
  EXPECT_TRUE(KillTimer(window, 7));
  AdvanceClock(5000);
  EXPECT_EQ(ticks.size(), 3u);
  // The timer is already gone, so a second kill reports failure.
  EXPECT_FALSE(KillTimer(window, 7));
}

TEST_F(PlatformTest, VirtualWallClockMovesWithTheTicks) {
  Device().virtualClock = true;
  SetWallClock(SYSTEMTIME{2026, 3, 0, 29, 0, 59, 59, 0});
  // From 00:59:59.000, adding 1500 ms gives 01:00:00.500, which carries through seconds, minutes
  // and hours.
  AdvanceClock(1500);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(now.wHour, 1);
  EXPECT_EQ(now.wMinute, 0);
  EXPECT_EQ(now.wSecond, 0);
  EXPECT_EQ(now.wMilliseconds, 500);
}

// ---- Random source ------------------------------------------------------------------------------------

TEST(RandomSource, QueuedValuesFirstThenTheSeededGenerator) {
  Device().randomQueue = {7, 8};
  // Seeding must not drop the queued values, which still come out first.
  SeedRandom(99);
  EXPECT_EQ(Random(), 7u);
  EXPECT_EQ(Random(), 8u);
  std::vector<DWORD> first, again;
  for (int i = 0; i < 4; ++i) first.push_back(Random());
  SeedRandom(99);
  for (int i = 0; i < 4; ++i) again.push_back(Random());
  EXPECT_EQ(first, again);
  SeedRandom(100);
  EXPECT_NE(Random(), first[0]);
  // All 32 bits are used, not the runtime generator's 15.
  bool high = false;
  // A value above 0xFFFF needs a bit beyond the low sixteen; up to 64 draws are allowed, since a
  // single one may be small.
  for (int i = 0; i < 64 && !high; ++i) high = Random() > 0xFFFFu;
  EXPECT_TRUE(high);
}

}  // namespace
