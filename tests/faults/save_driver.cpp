// The save driver of the fault tests: start-up's loading and shutdown's saving
// (as the main window's destruction does it) in a loop, each round with new
// contents, until it is killed.
//   fault_save_driver DIR ROUNDS
// DIR is the program folder (result.dat, answers.dat); the registry file follows
// XDG_CONFIG_HOME as in the program. ROUNDS 0 runs until killed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "platform/device_seam.h"
#include "platform/qt/platform_qt.h"
#include "save_versions.h"
#include "settings/settings.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/study_state.h"
#include "view/answer_cursor.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fault_save_driver DIR ROUNDS\n");
    return 2;
  }
  EnsureApplication();
  if (Utf8ToWide(argv[1], ProgramDir, ProgramDirSize) < 0) return 2;
  WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
  const long rounds = std::strtol(argv[2], nullptr, 10);

  for (long round = 0; rounds == 0 || round < rounds; ++round) {
    LoadSettings();
    LoadDoneTable();
    LoadAnswerMemory();
    // Carry on from the newest version stored (the first value is written first).
    int v = VersionOfFirstValue(Settings.*SettingRows[0].field) + 1;
    for (int i = 0; i < SavedValueCount; ++i) Settings.*SettingRows[i].field = SavedValue(v, i);
    for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = SavedFlag(v, i);
    for (int i = 1; i <= QuestionCount; ++i) AnswerMemory.entries[i] = SavedAnswer(v, i);
    AnswerMemory.changed = true;
    TheAnswerCursor.color = static_cast<COLORREF>(SavedValue(v, SavedValueCount));
    SaveAtShutdown();
    std::printf("%d\n", v);
    std::fflush(stdout);
  }
  return 0;
}
