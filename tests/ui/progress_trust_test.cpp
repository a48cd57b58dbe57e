// Whom the option file trusts: links of the user's or root's making only, no
// folder others may change, no file without write bits replaced, root
// included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "app/main_window.h"
#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"
#include "view/painter.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Neighbour = 4242;  // another local account, with no name
const std::string PreciousOptions = "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=29\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


// ---- The option file ------------------------------------------------------------------

enum class OptionLayout {
  LinkByTheFolderOwner,         // Marvik/ is the neighbour's (0755), so is the link in it
  FileInAFolderOthersMayWrite,  // Marvik/ is the neighbour's and open to all; the file is the user's
  FileWithoutWriteBits,         // the user's own 0444 file in the user's own folder
};

struct OptionCase {
  const char* name;
  OptionLayout layout;
  bool read;            // its value is taken
  const char* refusal;  // why the save is refused
};

class OptionFileTrust : public ::testing::TestWithParam<OptionCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    FailedSaves().clear();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", saved);
    FailedSaves().clear();
  }
  QTemporaryDir config;
  QByteArray saved;
};

// The user here is root, who may write every file: only the rules keep the
// save from another user's aim, or from a file the user protected.
TEST_P(OptionFileTrust, IsNeitherReadNorWrittenWhereAnotherUserLeadsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const OptionCase& c = GetParam();
  const std::string base = config.path().toStdString();
  const std::string folder = base + "/Marvik";
  const std::string file = folder + "/registry.ini";
  const std::string precious = base + "/precious.ini";  // root's own file elsewhere
  WriteFile(precious, PreciousOptions);
  fs::create_directory(folder);
  std::string kept = precious;  // what must stay as it is
  switch (c.layout) {
    case OptionLayout::LinkByTheFolderOwner:
      ASSERT_EQ(::symlink(precious.c_str(), file.c_str()), 0);
      ASSERT_EQ(::lchown(file.c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chown(folder.c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
      break;
    case OptionLayout::FileInAFolderOthersMayWrite:
      WriteFile(file, PreciousOptions);
      ASSERT_EQ(::chown(folder.c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
      kept = file;
      break;
    case OptionLayout::FileWithoutWriteBits:
      WriteFile(file, PreciousOptions);
      ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
      kept = file;
      break;
  }

  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), c.read ? 29 : 0);
  const int written = WriteSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText", 7);

  EXPECT_NE(written, ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(kept), PreciousOptions) << "untouched";
  ASSERT_FALSE(FailedSaves().empty());
  EXPECT_EQ(FailedSaves().back(), file + ": Permission denied (" + c.refusal + ")");
  ::chmod(folder.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OptionFileTrust,
    ::testing::Values(OptionCase{"LinkByTheFolderOwner", OptionLayout::LinkByTheFolderOwner, false,
                                 "a link another user made"},
                      OptionCase{"FileInAFolderOthersMayWrite",
                                 OptionLayout::FileInAFolderOthersMayWrite, false,
                                 "a folder of another user's that others may write"},
                      OptionCase{"FileWithoutWriteBits", OptionLayout::FileWithoutWriteBits, true,
                                 "the file has no write permission"}),
    CaseName());

}  // namespace
