// The main of the UI tests: the real Qt platform, offscreen unless a display is
// asked for, with a temporary folder of its own for the registry file
// (XDG_CONFIG_HOME), data folders (XDG_DATA_HOME, XDG_DATA_DIRS), temporary
// files (TMPDIR) and single-instance sockets (XDG_RUNTIME_DIR, and
// XDG_STATE_HOME and XDG_CACHE_HOME where they fall back to), so no test
// touches the user's settings, progress or a running copy of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "support/ui_main.h"

#include "bank/question_loader.h"
#include "platform/device_seam.h"

namespace {

std::string* ownedFolder = nullptr;

void RemoveOwnedFolder() {
  if (!ownedFolder) return;
  std::error_code ignored;
  std::filesystem::remove_all(*ownedFolder, ignored);
}

// Runs before every other static initialiser (the answer cursor reads the
// registry during static initialisation), and its exit hook after theirs.
struct TestEnvironment {
  TestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string folder;
    const char* inherited = std::getenv("MARVIK_UI_TEST_DIR");
    if (inherited && *inherited) {
      folder = inherited;  // a helper started by a test shares the test's folder
    } else {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marvik-ui-XXXXXX";
      if (!mkdtemp(pattern.data())) std::abort();
      folder = pattern;
      ownedFolder = new std::string(folder);
      std::atexit(RemoveOwnedFolder);
      setenv("MARVIK_UI_TEST_DIR", folder.c_str(), 1);
    }
    std::filesystem::create_directories(folder + "/config");
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    // An installed copy's data folders: none of the user's content or progress.
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder + "/system-data").c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);
    // Where a copy meets others when the runtime folder cannot be used.
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    // Always its own: test processes run side by side, each with its own copies.
    const std::string runtime = folder + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
};
__attribute__((init_priority(101))) TestEnvironment environment;

struct HelperEntry {
  UiHelperMain main;
  bool platformApplication;
};

std::map<std::string, HelperEntry>& Helpers() {
  static std::map<std::string, HelperEntry> helpers;
  return helpers;
}

}  // namespace

UiHelper::UiHelper(const char* name, UiHelperMain main, bool platformApplication) {
  Helpers()[name] = {main, platformApplication};
}

std::string UiTestBinary() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = 0;
  return path;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--ui-helper") == 0) {
    auto it = Helpers().find(argv[2]);
    if (it == Helpers().end()) return 99;
    if (it->second.platformApplication) return it->second.main(argc - 3, argv + 3);
    QApplication application(argc, argv);
    return it->second.main(argc - 3, argv + 3);
  }
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

void RecordPausesAndAnswerBoxes(const std::function<int(const MessageBoxRecord&)>* answer) {
  Device() = DeviceControl{};  // the clock at 0 and no timers, as in a new process
  Device().recordSleeps = true;
  Device().virtualClock = true;
  Device().answerMessageBox = [answer](const MessageBoxRecord& box) {
    return *answer ? (*answer)(box) : IDOK;
  };
}

void ShowQuestionAt(int ticket, int question, StudyMode mode) {
  StudyState.Mode = mode;
  StudyState.CurrentTicket = static_cast<std::uint16_t>(ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(question);
  LoadQuestion();
  Repaint();
}

int CountRecordedSleeps(DWORD ms) {
  int n = 0;
  for (DWORD s : Device().sleeps) n += s == ms;
  return n;
}

std::string OptionFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return std::string(config ? config : "") + "/Marvik/registry.ini";
}

void RemoveOptionFile() {
  std::error_code ignored;
  std::filesystem::remove(OptionFilePath(), ignored);
}
