// The in-memory records of all questions and the built-in answer key.
#pragma once

#include <array>
#include <cstdint>

#include "platform/cp1251.h"
#include "platform/win.h"

constexpr int TicketCount = 40;
constexpr int QuestionsPerTicket = 20;
// The handheld's fields held 300 and 800 bytes; today's sets have questions of
// up to 401 bytes and explanations of up to 901, so the fields hold half as much
// again and twice as much. Only the bytes a line fills are ever written, so the
// larger records cost no more memory at start-up than the texts themselves.
constexpr int TextFieldSize = 600;      // question and answer texts, CP1251 with NUL
constexpr int CommentFieldSize = 2000;  // comment text, CP1251 with NUL
constexpr int AnswerSlots = 5;         // slots 1..5; slot 0 is never used

struct QuestionRecord {
  std::int32_t reserved;
  std::int32_t ticket;
  std::int32_t question;
  char text[TextFieldSize];
  char answers[AnswerSlots + 1][TextFieldSize];
  char comment[CommentFieldSize];
  WCHAR picture[MAX_PATH];  // full path of the picture, or "EMPTY"
};

// [ticket][question]; row 0 and column 0 stay all zero.
extern QuestionRecord QuestionBank[TicketCount + 1][QuestionsPerTicket + 1];

// Right answer numbers as the answers stand in the question files, 1..5.
// Entry (t - 1) * 20 + (q - 1).
extern const std::int32_t AnswerKey[TicketCount * QuestionsPerTicket];

using KeyTable = std::array<std::int32_t, TicketCount * QuestionsPerTicket>;

// The content folder's own key (Texts/key.txt, bank/key_file.h), in the same
// layout, when the folder has one and it was read whole at start-up.
struct ContentKeyRecord {
  bool loaded = false;  // false: the built-in AnswerKey
  KeyTable key{};
};
extern ContentKeyRecord ContentKey;

// The right answer the trainer judges by: the content folder's key when it
// has one, else the built-in AnswerKey.
inline std::int32_t KeyOf(int ticket, int question) {
  const int at = (ticket - 1) * QuestionsPerTicket + (question - 1);
  return ContentKey.loaded ? ContentKey.key[static_cast<std::size_t>(at)] : AnswerKey[at];
}

// The built-in AnswerKey alone, whatever the content folder holds.
inline std::int32_t BuiltInKeyOf(int ticket, int question) {
  return AnswerKey[(ticket - 1) * QuestionsPerTicket + (question - 1)];
}

// Slot of the right answer of the question displayed in training, 1..5; 0 at start.
extern std::uint16_t RightSlot;

// CP1251 to UTF-16, one unit per byte by the code page's table (platform/cp1251.h,
// with Cp1251Unit and IsUndefinedCp1251); writes at most capacity units, the
// terminator included (a text that does not fit is cut and still terminated).
void Cp1251ToWide(const char* source, WCHAR* destination, std::size_t capacity);
