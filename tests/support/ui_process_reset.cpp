// The Qt platform's half of the reset: the device control as a new process has
// it, no quit left posted, no option file in the test's folder nor one set aside,
// and the platform's test settings back at their defaults.
#include "dialogs/comment_dialog.h"
#include "dialogs/settings_dialog.h"
#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "support/process_reset.h"
#include "support/ui_main.h"

void ResetPlatformRecords() {
  Device() = DeviceControl{};
  ForgetPostedQuit();
  RemoveOptionFile();
  ForgetOptionFileSetAside();
  SetOptionFileClock(nullptr);
  SetRunningCopyWait(0);
  CommentText[0] = u'\0';
  DialogNumberText[0] = u'\0';
}
