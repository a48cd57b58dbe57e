#include "qt_screen.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "bank/comments.h"
#include "fuzz_content_folder.h"
#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/study_state.h"

namespace {

// Before every other static initialiser (the answer cursor reads the registry
// during static initialisation): the registry file and sockets go to a folder
// of the run's own, never the user's.
struct FuzzEnvironment {
  FuzzEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/marvik-fuzz-qt-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    std::filesystem::create_directories(folder + "/config");
    std::filesystem::create_directories(folder + "/runtime");
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~FuzzEnvironment() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
};
__attribute__((init_priority(101))) FuzzEnvironment environment;

}  // namespace

void EnsureFuzzScreen() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  EnsureApplication();
  DeviceControl& d = Device();
  d.recordSleeps = true;
  d.virtualClock = true;
  d.answerMessageBox = [](const MessageBoxRecord& box) {
    return (box.type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
  };
  d.onDialogShown = [](HWND dialog) { EndDialog(dialog, IDOK); };
  FuzzFolder();
  LoadSettings();
  if (!CreateMainWindow(GetProgramInstance(), SW_SHOW)) std::abort();
  WindowDC = GetDC(MainWindow);
  LoadComments();
  StudyState.DataReady = 1;
}

void ApplyFuzzSettings() {
  for (const SettingRow& row : SettingRows)
    if (Settings.*row.field == 0) Settings.*row.field = row.replacement;
  int s = Settings.nVGA == 1 ? 2 : 1;
  Settings.DisplayScale = {s, s};

  // The client area of the chosen screen, as start-up makes it.
  FitWindowToScreen();
}

void ClearFuzzRecords() {
  Device().sleeps.clear();
  Device().messageBoxes.clear();
}
