// First-start values on the real option file: the store tells a missing file
// or value from a stored 0, and loading gives each its value.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "support/case_names.h"
#include "support/first_start_cases.h"

namespace {

class SettingFirstStartFileTest : public ::testing::TestWithParam<FirstStartCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", saved);
    ForgetOptionFileSetAside();
  }
  QString File() const { return config.path() + "/Marvik/registry.ini"; }
  QTemporaryDir config;
  QByteArray saved;
};

TEST_P(SettingFirstStartFileTest, MissingFileOrValueGivesTheFirstStartValueAndZeroItsOwn) {
  const FirstStartCase& c = GetParam();
  const WCHAR* name = c.row->name;
  if (c.file == OptionFile::ValueMissing) {
    ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBeg", 1), 1);
  }
  if (c.file == OptionFile::Holds) {
    ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, name, c.stored), 1);
  }
  EXPECT_EQ(QFile::exists(File()), c.file != OptionFile::Missing);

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
