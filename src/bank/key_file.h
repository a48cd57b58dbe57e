// The content folder's own answer key, Texts/key.txt: 40 lines, one per
// ticket, each of 20 digits 1..5, digit q the line of the right answer of
// question q in its question file (the layout of the built-in AnswerKey).
// CP1251/ASCII, LF or CR LF line ends. When the folder has it, the trainer
// judges by it in training and in the exam; without it, by AnswerKey.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bank/question_bank.h"

constexpr const char* KeyFileTail = "\\Texts\\key.txt";
// 40 lines of 20 digits with CR LF are 880 bytes.
constexpr std::size_t LargestKeyFile = 1024;

enum class KeyFileProblemKind {
  None,
  NotAFile,      // a folder, FIFO or device where the file should be
  Unreadable,    // there, but it cannot be opened or read
  TooLarge,      // more than LargestKeyFile bytes
  TooFewLines,   // fewer than 40 lines: line is the first missing one
  TooManyLines,  // more than 40 lines: line is the 41st
  DigitCount,    // a line of other than 20 digits
  NotADigit,     // a character that is no digit (a space, a stray CR, ...)
  OutOfRange,    // a digit outside 1..5
};

struct KeyFileProblem {
  KeyFileProblemKind kind = KeyFileProblemKind::None;
  int line = 0;    // 1-based; 0 for the file as a whole
  int column = 0;  // 1-based, for NotADigit and OutOfRange; else 0
  int count = 0;   // lines of the file (line counts) or digits of the line (DigitCount)
};

struct KeyFile {
  bool present = false;  // something is at the file's place
  KeyFileProblem problem;  // kind None when the key is whole
  KeyTable key{};          // filled only when present and whole
  bool Whole() const { return present && problem.kind == KeyFileProblemKind::None; }
};

// The key of a file's bytes: whole, or the first problem (the key then empty).
KeyFile ParseKeyFile(std::string_view bytes);
// Reads the file at path (UTF-8) with the regular-file open and bounded reads.
KeyFile ReadKeyFile(const char* path);

// A short English description of a problem, for the content checker.
std::string DescribeKeyFileProblem(const KeyFileProblem& problem);

// Reads Texts/key.txt of the content folder into ContentKey (question_bank.h).
// Without the file the built-in key stays. A damaged file is never half used:
// the user is told once with the file and the line, the main window is closed
// (the normal shutdown, which stores the progress and the options) and false
// is returned.
bool LoadContentKey();
// Back to the built-in key.
void ForgetContentKey();
