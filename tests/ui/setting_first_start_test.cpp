// First-start values on the real option file: the store tells a missing file
// or value from a stored 0, and loading gives each its value.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "support/case_names.h"
#include "support/first_start_cases.h"
#include "support/ui_main.h"

namespace {

class SettingFirstStartFileTest : public ::testing::TestWithParam<FirstStartCase> {};

TEST_P(SettingFirstStartFileTest, MissingFileOrValueGivesTheFirstStartValueAndZeroItsOwn) {
  const FirstStartCase& c = GetParam();
  const WCHAR* name = c.row->name;
  if (c.file == OptionFile::ValueMissing) {
    ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBeg", 1), 1);
  }
  if (c.file == OptionFile::Holds) {
    ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, name, c.stored), 1);
  }
  EXPECT_EQ(std::filesystem::exists(OptionFilePath()), c.file != OptionFile::Missing);

  const auto stored = ReadStoredSetting(HKEY_LOCAL_MACHINE, SettingsKey, name);
  ASSERT_EQ(stored.has_value(), c.file == OptionFile::Holds);
  if (stored) {
    EXPECT_EQ(*stored, c.stored);
  }
  Settings.*c.row->field = -12345;
  LoadSetting(*c.row);
  EXPECT_EQ(Settings.*c.row->field, c.loaded);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingFirstStartFileTest, ::testing::ValuesIn(FirstStartCases),
                         CaseName());

}  // namespace
