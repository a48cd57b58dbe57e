// Texts/key.txt, the content folder's own answer key.
#include "bank/key_file.h"

#include "bank/question_loader.h"
#include "bank/small_file.h"
#include "platform/device_seam.h"

// Reads the content folder's answer key into ContentKey, which KeyOf then prefers to the built-in
// table. LoadContentKey builds the path, ReadKeyFile does the bounded read, and ParseKeyFile
// checks the bytes line by line and stops at the first problem. A KeyFile carries the outcome
// between them: absent, whole, or present with a problem. Only a whole key reaches ContentKey; a
// problem makes LoadContentKey tell the user and close the main window. DescribeKeyFileProblem
// puts the same problem into English words.
KeyFile ParseKeyFile(std::string_view bytes) {
  KeyFile file;
  file.present = true;
  KeyTable key{};
  int line = 0;
  std::size_t at = 0;
  // Digits gather in the local table until all 40 lines have passed, so the file returned here
  // still has an all-zero key.
  auto fail = [&](KeyFileProblemKind kind, int onLine, int column, int count) {
    file.problem = {kind, onLine, column, count};
    return file;
  };
  std::string_view text;
  while (NextLine(bytes, at, text)) {
    if (++line > TicketCount) {
      int lines = line;
      while (NextLine(bytes, at, text)) ++lines;
      return fail(KeyFileProblemKind::TooManyLines, TicketCount + 1, 0, lines);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const int column = static_cast<int>(i) + 1;
      // Characters are checked before the length, so 20 valid digits and a trailing space give
      // NotADigit at column 21, not DigitCount.
      if (c < '0' || c > '9') return fail(KeyFileProblemKind::NotADigit, line, column, 0);
      if (c < '1' || c > '5') return fail(KeyFileProblemKind::OutOfRange, line, column, 0);
    }
    if (text.size() != QuestionsPerTicket)
      return fail(KeyFileProblemKind::DigitCount, line, 0, static_cast<int>(text.size()));
    for (int q = 0; q < QuestionsPerTicket; ++q)
      key[static_cast<std::size_t>((line - 1) * QuestionsPerTicket + q)] = text[q] - '0';
  }
  if (line < TicketCount) return fail(KeyFileProblemKind::TooFewLines, line + 1, 0, line);
  file.key = key;
  return file;
}

KeyFile ReadKeyFile(const char* path) {
  const SmallFile small = ReadSmallFile(path, LargestKeyFile);
  KeyFile file;
  switch (small.state) {
    case SmallFileState::Read:
      return ParseKeyFile(small.bytes);
    // Absence alone leaves present false, which LoadContentKey takes as no error.
    case SmallFileState::Absent:
      return file;
    case SmallFileState::NotAFile:
      file.problem.kind = KeyFileProblemKind::NotAFile;
      break;
    case SmallFileState::TooLarge:
      file.problem.kind = KeyFileProblemKind::TooLarge;
      break;
    case SmallFileState::Unreadable:
      file.problem.kind = KeyFileProblemKind::Unreadable;
      break;
  }
  file.present = true;
  return file;
}

std::string DescribeKeyFileProblem(const KeyFileProblem& p) {
  const std::string effect = ": the trainer says so at start-up and ends";
  const std::string column = " at column " + std::to_string(p.column);
  switch (p.kind) {
    case KeyFileProblemKind::None:
      return "no problem";
    case KeyFileProblemKind::NotAFile:
      return "not a regular file" + effect;
    case KeyFileProblemKind::Unreadable:
      return "cannot be read" + effect;
    case KeyFileProblemKind::TooLarge:
      return "larger than " + std::to_string(LargestKeyFile) +
             " bytes, so not an answer key of 40 lines of 20 digits" + effect;
    case KeyFileProblemKind::TooFewLines:
      return "has " + std::to_string(p.count) +
             " lines, not 40 (line t holds the right answers of ticket t)" + effect;
    case KeyFileProblemKind::TooManyLines:
      return "has " + std::to_string(p.count) +
             " lines, not 40 (line t holds the right answers of ticket t)" + effect;
    case KeyFileProblemKind::DigitCount:
      return "has " + std::to_string(p.count) +
             " digits, not 20 (digit q is the right answer of question q)" + effect;
    case KeyFileProblemKind::NotADigit:
      return "a character that is no digit" + column + effect;
    case KeyFileProblemKind::OutOfRange:
      return "a right answer outside 1..5" + column + effect;
  }
  return "unknown problem";
}

bool LoadContentKey() {
  // Cleared first, so each return without a whole key leaves KeyOf on the built-in table.
  ForgetContentKey();
  WCHAR path[MAX_PATH];
  char utf8[4 * MAX_PATH + 4];
  if (!ContentPath(path, KeyFileTail) || WideToUtf8(path, utf8, sizeof utf8) < 0) return true;
  const KeyFile file = ReadKeyFile(utf8);
  if (!file.present) return true;
  if (file.Whole()) {
    ContentKey.key = file.key;
    ContentKey.loaded = true;
    return true;
  }
  // Content problems such as DigitCount have no state of their own and go as Unreadable, with
  // their line number passed beside it.
  const SmallFileState trouble = file.problem.kind == KeyFileProblemKind::NotAFile
                                     ? SmallFileState::NotAFile
                                 : file.problem.kind == KeyFileProblemKind::TooLarge
                                     ? SmallFileState::TooLarge
                                     : SmallFileState::Unreadable;
  MessageBoxW(MainWindow,
              ContentFileMessage(u"Ошибка в файле ответов ", path, file.problem.line, trouble)
                  .c_str(),
              u"Ошибка", MB_ICONINFORMATION);
  // Sent once the user has dismissed the box; SendMessageW returns after the window procedure has
  // handled WM_CLOSE.
  SendMessageW(MainWindow, WM_CLOSE, 0, 0);
  return false;
}

void ForgetContentKey() { ContentKey = ContentKeyRecord{}; }
