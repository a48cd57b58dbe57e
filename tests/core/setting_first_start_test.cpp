// First-start values of the option table on the headless store: a missing key
// or value gives the first-start value, a stored 0 the replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "support/case_names.h"
#include "support/first_start_cases.h"
#include "support/process_reset.h"

namespace {

class SettingFirstStartTest : public ::testing::TestWithParam<FirstStartCase> {
 protected:
};

TEST_P(SettingFirstStartTest, LoadGivesTheFirstStartValueOnlyWhenNothingIsStored) {
  const FirstStartCase& c = GetParam();
  if (c.file == OptionFile::Missing) Headless().registryUnavailable = true;
  if (c.file == OptionFile::ValueMissing) SetRegistryValue(u"nBeg", 1);
  if (c.file == OptionFile::Holds) SetRegistryValue(c.row->name, c.stored);
  Settings.*c.row->field = -12345;
  LoadSetting(*c.row);
  EXPECT_EQ(Settings.*c.row->field, c.loaded);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingFirstStartTest, ::testing::ValuesIn(FirstStartCases),
                         CaseName());

// The options the handheld had, named here by hand: none may start otherwise
// than a stored 0 does, so a first start stays the handheld's.
const std::vector<std::u16string> DescribedOptions = {
    u"nSerialB", u"nBeg",     u"ShowCommL", u"ShowCommE", u"time_max",    u"nBiletBeg", u"nVGA",
    u"nText",    u"nToBilet", u"nToVopr",   u"nGoToNext", u"nGTNIfRight", u"nShuffle"};

TEST(SettingFirstStart, EveryDescribedOptionStartsAsAStoredZeroLoads) {
  ResetProcessRecords();
  LoadSettings();
  const SettingsRecord firstStart = Settings;
  for (const std::u16string& name : DescribedOptions) SetRegistryValue(name, 0);
  LoadSettings();
  int seen = 0;
  for (const SettingRow& row : SettingRows) {
    if (std::find(DescribedOptions.begin(), DescribedOptions.end(), row.name) ==
        DescribedOptions.end())
      continue;
    ++seen;
    EXPECT_EQ(firstStart.*row.field, Settings.*row.field) << Utf8(row.name);
    EXPECT_EQ(FirstStartOf(row), row.replacement) << Utf8(row.name);
  }
  EXPECT_EQ(seen, 13);
}

TEST(SettingFirstStart, FirstStartSettingsIsWhatLoadingNothingGives) {
  ResetProcessRecords();
  Headless().registryUnavailable = true;
  LoadSettings();
  const SettingsRecord initial = FirstStartSettings();
  for (const SettingRow& row : SettingRows)
    EXPECT_EQ(initial.*row.field, Settings.*row.field) << Utf8(row.name);
  EXPECT_EQ(initial.DisplayScale.x, Settings.DisplayScale.x);
  EXPECT_EQ(initial.DisplayScale.y, Settings.DisplayScale.y);
}

}  // namespace
