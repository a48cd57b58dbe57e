// The question records, the built-in answer key and the CP1251 code page.
#include "bank/question_bank.h"

#include <array>

// Holds the question records and the built-in answer key in static storage, and converts CP1251
// text to UTF-16. The records start zeroed: LoadComments fills the comments, LoadQuestion fills
// the texts and picture of the current question, and ShuffleAnswers may then reorder its answers
// in place. AnswerKey is constant and keeps the order of the question files, so after a shuffle
// RightSlot, not the key, tells where the right answer stands. The conversion works from a
// 256-entry table built at compile time, so it needs no set-up call.
QuestionRecord QuestionBank[TicketCount + 1][QuestionsPerTicket + 1] = {};

// One row per ticket, questions 1 to 20 from left to right.
const std::int32_t AnswerKey[TicketCount * QuestionsPerTicket] = {
    2, 2, 3, 3, 3, 2, 3, 1, 1, 3, 1, 1, 1, 2, 3, 4, 3, 4, 3, 2,  // 1
    3, 1, 3, 3, 3, 1, 3, 3, 2, 1, 2, 1, 3, 1, 1, 1, 2, 1, 1, 2,  // 2
    1, 3, 2, 2, 2, 3, 2, 1, 2, 2, 3, 2, 2, 1, 2, 3, 4, 1, 4, 3,  // 3
    2, 2, 1, 2, 2, 2, 1, 2, 2, 1, 1, 2, 3, 2, 1, 4, 1, 4, 1, 2,  // 4
    1, 1, 1, 1, 3, 1, 3, 4, 2, 3, 2, 3, 2, 1, 1, 3, 2, 1, 3, 1,  // 5
    3, 2, 3, 3, 2, 3, 1, 2, 1, 3, 1, 3, 2, 1, 2, 3, 2, 4, 1, 1,  // 6
    1, 2, 1, 2, 2, 1, 1, 3, 2, 2, 2, 3, 1, 2, 3, 3, 3, 3, 2, 2,  // 7
    2, 3, 3, 1, 3, 2, 1, 2, 1, 3, 1, 1, 3, 3, 2, 3, 3, 1, 1, 2,  // 8
    1, 2, 1, 3, 1, 2, 2, 1, 3, 2, 1, 2, 1, 1, 3, 3, 1, 3, 2, 3,  // 9
    2, 2, 3, 3, 2, 3, 1, 2, 1, 2, 2, 3, 1, 3, 3, 3, 3, 4, 2, 1,  // 10
    2, 1, 1, 1, 2, 1, 1, 1, 2, 3, 2, 3, 1, 2, 1, 2, 3, 2, 3, 3,  // 11
    2, 3, 2, 2, 2, 3, 2, 3, 2, 2, 2, 1, 1, 1, 3, 3, 2, 2, 1, 3,  // 12
    3, 2, 2, 2, 1, 1, 1, 2, 2, 3, 2, 2, 2, 3, 2, 3, 1, 2, 2, 2,  // 13
    1, 2, 3, 3, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 3, 1, 4,  // 14
    4, 3, 3, 3, 3, 3, 2, 3, 1, 2, 2, 3, 1, 2, 1, 2, 3, 3, 2, 2,  // 15
    3, 2, 2, 1, 3, 3, 3, 3, 3, 2, 1, 1, 2, 3, 3, 3, 3, 3, 2, 2,  // 16
    1, 1, 1, 4, 3, 1, 3, 2, 1, 2, 3, 2, 3, 1, 2, 4, 2, 2, 2, 1,  // 17
    2, 3, 1, 2, 2, 2, 1, 3, 3, 2, 2, 2, 2, 1, 2, 2, 3, 3, 3, 2,  // 18
    2, 3, 2, 3, 2, 1, 2, 1, 1, 3, 2, 2, 2, 1, 2, 3, 3, 4, 1, 3,  // 19
    2, 1, 3, 2, 3, 1, 1, 3, 2, 2, 2, 2, 1, 2, 3, 1, 2, 3, 2, 4,  // 20
    2, 3, 1, 3, 3, 2, 1, 2, 2, 3, 2, 2, 3, 2, 1, 1, 3, 3, 1, 2,  // 21
    1, 1, 2, 1, 2, 1, 1, 2, 3, 3, 2, 1, 3, 1, 2, 1, 2, 3, 3, 2,  // 22
    2, 1, 2, 2, 3, 1, 1, 1, 1, 1, 2, 1, 2, 3, 1, 1, 2, 3, 3, 2,  // 23
    2, 2, 1, 2, 2, 2, 2, 3, 1, 1, 1, 2, 1, 3, 3, 2, 1, 2, 1, 3,  // 24
    3, 3, 3, 2, 4, 2, 1, 2, 2, 2, 3, 3, 1, 3, 1, 3, 2, 4, 2, 1,  // 25
    3, 2, 2, 3, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 1, 2, 1,  // 26
    2, 1, 1, 2, 3, 3, 2, 1, 3, 2, 2, 3, 2, 2, 2, 2, 2, 2, 1, 3,  // 27
    2, 1, 1, 3, 1, 3, 3, 3, 1, 2, 1, 3, 3, 2, 1, 1, 2, 3, 4, 3,  // 28
    2, 2, 1, 3, 1, 2, 1, 3, 1, 2, 2, 3, 2, 1, 2, 1, 4, 2, 2, 3,  // 29
    1, 2, 2, 2, 3, 3, 2, 1, 3, 3, 2, 3, 1, 2, 4, 3, 2, 2, 3, 2,  // 30
    2, 1, 3, 1, 4, 2, 1, 1, 1, 2, 1, 1, 2, 1, 4, 3, 2, 2, 3, 2,  // 31
    1, 2, 1, 4, 2, 2, 1, 3, 3, 3, 1, 1, 3, 2, 3, 3, 2, 3, 2, 1,  // 32
    2, 1, 3, 2, 3, 2, 3, 1, 3, 1, 3, 3, 3, 2, 3, 5, 2, 2, 2, 2,  // 33
    3, 2, 2, 2, 1, 3, 3, 3, 3, 3, 3, 2, 1, 2, 1, 2, 3, 3, 2, 3,  // 34
    2, 3, 2, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1, 2, 2, 3, 1, 3, 2, 2,  // 35
    1, 1, 2, 3, 1, 1, 1, 2, 1, 3, 3, 2, 2, 1, 1, 1, 2, 3, 2, 3,  // 36
    3, 3, 2, 2, 1, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 3, 3, 2,  // 37
    2, 2, 2, 3, 1, 3, 2, 4, 2, 1, 1, 1, 3, 1, 2, 2, 2, 3, 2, 2,  // 38
    3, 2, 2, 3, 3, 3, 3, 1, 1, 3, 2, 2, 2, 3, 1, 2, 2, 2, 3, 1,  // 39
    1, 2, 2, 1, 3, 2, 1, 3, 1, 3, 2, 3, 2, 2, 3, 3, 1, 1, 3, 3,  // 40
};

// PrepareRightSlot sets it in training, to the key itself or through ShuffleAnswers. Ticket 1,
// question 3 has key 3 in the built-in table; if the shuffle moves that answer to slot 1, this
// becomes 1.
std::uint16_t RightSlot = 0;

namespace {

constexpr WCHAR ReplacementCharacter = 0xFFFD;
// The one byte of the code page without a character; UpperHalf holds the replacement character at
// its place, index 0x18.
constexpr unsigned char UndefinedCp1251Byte = 0x98;

// Windows-1251 from 0x80 to 0xBF; 0x00..0x7F are ASCII and 0xC0..0xFF the
// Cyrillic letters А..я in order.
constexpr WCHAR UpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    ReplacementCharacter, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Joins three ranges that together cover all 256 entries. The counters are int because an unsigned
// char could never reach the bound 0x100.
constexpr std::array<WCHAR, 256> BuildCodePage() {
  std::array<WCHAR, 256> table{};
  for (int b = 0; b < 0x80; ++b) table[b] = static_cast<WCHAR>(b);
  for (int b = 0x80; b < 0xC0; ++b) table[b] = UpperHalf[b - 0x80];
  // The letters are consecutive in both encodings, so 0xE0 gives 0x0410 + 0x20 = 0x0430. Ё and ё
  // lie outside this run and come from UpperHalf.
  for (int b = 0xC0; b < 0x100; ++b) table[b] = static_cast<WCHAR>(0x0410 + (b - 0xC0));
  return table;
}

constexpr std::array<WCHAR, 256> CodePage1251 = BuildCodePage();
// Checks both ends of the letter run, so a shifted offset stops the build.
static_assert(CodePage1251[0xC0] == 0x0410 && CodePage1251[0xFF] == 0x044F);
// Byte 0xB9 is UpperHalf[0x39], the numero sign; a dropped or added entry before it would show
// here.
static_assert(CodePage1251[0xB9] == 0x2116);

}  // namespace

bool IsUndefinedCp1251(unsigned char byte) { return byte == UndefinedCp1251Byte; }

// An unsigned char cannot index past the table, so no range check is needed.
WCHAR Cp1251Unit(unsigned char byte) { return CodePage1251[byte]; }

void Cp1251ToWide(const char* source, WCHAR* destination, std::size_t capacity) {
  // With no room even for the terminator nothing is written; the store at the end relies on this.
  if (!destination || capacity == 0) return;
  std::size_t n = 0;
  if (source) {
    // Plain char may be signed, and a Cyrillic byte such as 0xC0 would then be a negative index.
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    // A text that does not fit is cut so the terminator still has its place.
    for (; bytes[n] && n + 1 < capacity; ++n) destination[n] = CodePage1251[bytes[n]];
  }
  // With capacity 4 and five bytes of text, the loop stops at n = 3 and the terminator takes the
  // last unit. A null source leaves n at 0, giving an empty string.
  destination[n] = 0;
}
