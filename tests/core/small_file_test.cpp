// The content folder's small files (Texts/key.txt, Texts/topics.txt) as a
// link whose target is gone: a file the folder means to have that cannot be
// read, told as such, never taken for a folder without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "bank/small_file.h"
#include "bank/topics.h"
#include "platform/headless/headless_device.h"
#include "support/content_fixture.h"

namespace {

TEST(SmallFile, ALinkWhoseTargetIsGoneIsUnreadableNotAbsent) {
  ContentFolder folder;
  folder.Link("Texts/key.txt", folder.Join("gone/key.txt"));
  EXPECT_EQ(ReadSmallFile(folder.Join("Texts/key.txt").c_str(), 1024).state,
            SmallFileState::Unreadable);
  EXPECT_EQ(ReadSmallFile(folder.Join("Texts/none.txt").c_str(), 1024).state,
            SmallFileState::Absent);
}

TEST(SmallFile, ADanglingKeyLinkClosesTheProgramAsAnUnreadableKey) {
  ResetHeadlessDevice();
  ContentFolder folder;
  folder.Link("Texts/key.txt", "missing-key.txt");
  EXPECT_FALSE(LoadContentKey());
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text,
            u"Ошибка в файле ответов " + Wide(folder.Join("Texts/key.txt")) +
                u": файл не читается.");
  EXPECT_EQ(Headless().sentToMain, std::vector<UINT>{WM_CLOSE});
  EXPECT_FALSE(ContentKey.loaded);
  ForgetContentKey();
}

}  // namespace
