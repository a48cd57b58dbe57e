// Fitting the set's texts into the program's fields: CP1251 bytes on one line,
// shortened where the field is too small.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bank/question_bank.h"

// CP1251 bytes a field holds, its terminating NUL left out.
constexpr std::size_t TextLimit = TextFieldSize - 1;        // a question or an answer
constexpr std::size_t CommentLimit = CommentFieldSize - 1;  // an explanation
constexpr std::size_t TopicNameLimit = 99;                  // a topic's name in topics.txt
constexpr char Ellipsis = '\x85';                           // "…" in CP1251

struct FittedText {
  std::string bytes;          // CP1251, one line, at most the limit
  std::size_t fullBytes = 0;  // CP1251 bytes before shortening
  bool shortened = false;
  std::vector<std::string> lost;  // characters CP1251 cannot write, and what became of them
};

// Line breaks and other runs of white space become one space, the ends are
// trimmed; quotes, dashes and spaces CP1251 lacks become their nearest
// CP1251 character. A text longer than limit is cut at the last word that
// fits and ends in "…"; with sentences, at the last sentence that fits when
// that keeps at least half of the field.
FittedText FitText(const std::string& utf8, std::size_t limit, bool sentences);
