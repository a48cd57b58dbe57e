// The done flags of the 800 questions and their file result.dat in ProgressDir
// (beside the program, or in the user's data folder for an installed copy).
#include "study/done_table.h"

#include <cstdio>

#include "platform/data_folders.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "study/answer_memory.h"
#include "study/study_state.h"

std::uint8_t DoneTable[QuestionCount + 1] = {};

bool ProgressFilePath(WCHAR* path, const char* tail) {
  // Not yet known: nothing is read or written anywhere else.
  if (ProgressDir[0] == 0) return false;
  WCHAR wideTail[32];
  if (Utf8ToWide(tail, wideTail, 32) < 0) return false;
  return JoinProgramPath(path, MAX_PATH, ProgressDir, wideTail);
}

bool SaveProgressFile(const char* tail, const void* bytes, std::size_t size) {
  // An installed copy's data folder is made on its first save; a program folder
  // never is. Without a path, or a folder, the replace fails and tells why.
  const bool dataFolder = WideCompare(ProgressDir, ProgramDir) != 0;
  WCHAR path[MAX_PATH] = {};
  if (!ProgressFilePath(path, tail)) path[0] = 0;
  if (path[0] && dataFolder) MakeFolderPath(ProgressDir);
  return ReplaceFileContents(path, bytes, size);
}

void ReportProgressFileFailure(const char* tail) {
  WCHAR path[MAX_PATH];
  // Without a path the save failed as the file without one.
  ReportFailedSaveNow(ProgressFilePath(path, tail) ? path : u"(no path for the file)");
}

std::FILE* OpenProgressFile(const char* tail) {
  WCHAR path[MAX_PATH];
  return ProgressFilePath(path, tail) ? OpenOwnFile(path) : nullptr;
}

void LoadDoneTable() {
  std::FILE* file = OpenProgressFile(ResultFileTail);
  if (!file) return;
  // Past the end of a short file the read gives EOF, which is not 0: done.
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = std::fgetc(file) == 0 ? 0 : 1;
  std::fclose(file);
}

void SaveDoneTable() {
  // Questions only drawn for an exam in progress must not be stored as done.
  ResetStudy();

  std::uint8_t bytes[QuestionCount];
  for (int i = 1; i <= QuestionCount; ++i) bytes[i - 1] = DoneTable[i] != 0 ? 1 : 0;

  // The old file stays whole unless the new one is complete.
  if (!SaveProgressFile(ResultFileTail, bytes, sizeof bytes))
    MessageBoxW(MainWindow, u"Не удалось сохранить результаты.", u"Ошибка", MB_ICONINFORMATION);
  // The answers beside it, at the same moment, when one was counted.
  SaveAnswerMemory();
}

int CountOpenQuestions() {
  int open = QuestionCount;
  for (int i = 1; i <= QuestionCount; ++i)
    if (DoneTable[i] != 0) --open;
  return open;
}

int CountDoneQuestions() { return QuestionCount - CountOpenQuestions(); }

void OpenAllQuestions() {
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = 0;
}

void ClearDoneTable() {
  MessageBoxW(MainWindow, u"Буфер ответов переполнен и будет очищен.", u"Информация",
              MB_ICONINFORMATION);
  OpenAllQuestions();
}
