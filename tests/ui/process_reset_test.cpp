// The reset on the Qt platform: the device control, the option file in the
// test's folder, the dialogs' texts and the support files' own records come
// back as a new process has them before every test.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/comment_dialog.h"
#include "platform/device_control.h"
#include "support/content_fixture.h"
#include "support/process_reset.h"
#include "support/ui_dialogs.h"
#include "support/ui_main.h"
#include "support/ui_platform.h"

namespace {

void LeaveEverythingBehind() {
  Device().recordSleeps = true;
  Device().messageBoxes.push_back({u"text", u"caption", 0});
  std::filesystem::create_directories(std::filesystem::path(OptionFilePath()).parent_path());
  WriteWholeFile(OptionFilePath(), "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nShuffle=1\n");
  CommentText[0] = u'x';
  received.push_back({1, 2, 3});
  refuseClose = true;
  Messages.push_back({1, 2, 3});
  CloseEndsDialog = false;
  PaintsOfOwner = 5;
}

void ExpectAsANewProcess() {
  EXPECT_FALSE(Device().recordSleeps);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_FALSE(std::filesystem::exists(OptionFilePath()));
  EXPECT_EQ(CommentText[0], u'\0');
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(refuseClose);
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(CloseEndsDialog);
  EXPECT_EQ(PaintsOfOwner, 0);
}

TEST(UiProcessReset, GivesEveryRecordBackAsANewProcessHasIt) {
  LeaveEverythingBehind();
  ResetProcessRecords();
  ExpectAsANewProcess();
}

TEST(UiProcessReset, RunsBeforeEveryTest) {
  ExpectAsANewProcess();
  LeaveEverythingBehind();
}

TEST(UiProcessReset, RunsBeforeEveryTestAgain) {
  ExpectAsANewProcess();
  LeaveEverythingBehind();
}

}  // namespace
