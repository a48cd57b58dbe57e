// Helper modes of the UI test binary: a test can start the binary again as a
// child process that runs one registered helper instead of the tests
// ("<binary> --ui-helper <name> args..."), e.g. a second copy of the program.
// The child shares the parent's temporary folder, registry and socket names.
#pragma once

#include <functional>
#include <string>

#include "platform/device_control.h"
#include "study/study_state.h"

using UiHelperMain = int (*)(int argc, char** argv);

// A helper with platformApplication makes no QApplication of its own: the
// platform makes it on first need, as in the program (with the program's font
// set-up).
struct UiHelper {
  UiHelper(const char* name, UiHelperMain main,
           bool platformApplication = false);  // registers at static initialisation
};

// The path of the running test binary, for starting it as a helper.
std::string UiTestBinary();

// A device control as a new process has it, then pauses recorded instead of slept,
// the clock virtual, and message boxes recorded and answered by *answer (IDOK while
// it is empty), which a test may set at any time.
void RecordPausesAndAnswerBoxes(const std::function<int(const MessageBoxRecord&)>* answer);
// The question on the main window as the program shows it: mode, ticket and
// question set, the question loaded, the window painted.
void ShowQuestionAt(int ticket, int question, StudyMode mode = Training);
// How many of the pauses recorded so far were of ms milliseconds.
int CountRecordedSleeps(DWORD ms);

// The option file of the test folder (the registry), and its removal: a test that
// starts from an empty store does not see what earlier tests in the process stored.
std::string OptionFilePath();
void RemoveOptionFile();
