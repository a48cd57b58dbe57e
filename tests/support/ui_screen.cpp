// The screen tests' fixture.
#include "support/ui_screen.h"

#include "app/main_window.h"
#include "platform/device_seam.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/ui_main.h"

// Gives a screen test the real main window, its device context and four questions to paint. The
// settings are loaded before the window is made.
void ScreenTest::SetUp() {
  RecordPausesAndAnswerBoxes(&onBox);
  StudyState.DataReady = 1;
  TheAnswerCursor.color = Marker;
  LoadSettings();  // nothing stored: 240 x 320, text size 12
  ASSERT_TRUE(CreateMainWindow(GetProgramInstance(), SW_SHOW));
  WindowDC = GetDC(MainWindow);
  folder.WriteQuestion(1, 1, Five);
  folder.WriteQuestion(1, 2, Three);
  folder.WriteQuestion(1, 3, Two);
  folder.WriteQuestion(1, 4, Four);
}

void ScreenTest::TearDown() {
  DestroyWindow(MainWindow);
  RunMessageLoop(nullptr);  // takes the quit message the shutdown posted
}

void ScreenTest::UseScale(int s) {
  // The two settings state the same scale and must agree: 2 gives nVGA 1 and {2, 2}, 1 gives 0 and
  // {1, 1}.
  Settings.nVGA = s == 2 ? 1 : 0;
  Settings.DisplayScale = {s, s};
  FitWindowToScreen();
}
