// The road signs and markings of the set a content folder was imported from,
// Signs/signs.txt: one line per entry, "<kind> TAB <group> TAB <number> TAB
// <name> TAB <description>", kind "знак" or "разметка" (CP1251 like every text
// of the folder), the entries of a group together; entry k (its line) has its
// picture in Signs/<k>.png when there is one. Without the file there are none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bank/small_file.h"

constexpr const char* SignsFileTail = "\\Signs\\signs.txt";
constexpr const char* SignPictureTail = "\\Signs\\%d.png";
constexpr std::size_t LargestSignsFile = 2 << 20;
constexpr std::size_t LargestSignCount = 2000;
constexpr std::size_t LongestSignNumber = 15;   // "5.19.1", "1.14.1", ...
constexpr std::size_t LongestSignName = 300;
constexpr std::size_t LongestSignText = 4000;   // the description

enum class SignKind { Sign, Marking };

struct SignEntry {
  SignKind kind;
  std::string group, number, name, description;  // CP1251
};

struct SignList {
  bool present = false;  // the file is there (whatever it holds)
  std::vector<SignEntry> entries;  // in the file's order; empty when damaged
  int damagedLine = 0;             // the first line that is not an entry; 0 when whole
  std::string why;                 // what is wrong with it, or with the file as a whole
  SmallFileState trouble = SmallFileState::Read;  // why the file as a whole was refused
  bool damaged() const { return !why.empty(); }
};

// A number of an entry: digits separated by single dots, at most LongestSignNumber bytes.
bool IsSignNumber(std::string_view s);

// The entries of a file's bytes: every line whole or no entry at all.
SignList ParseSigns(std::string_view bytes);
// Signs/signs.txt of the content folder, through the regular-file open with a
// bounded read.
SignList LoadContentSigns();

// The signs and markings a text names ("знак 3.22", "знаки 1.1 и 1.2",
// "разметка 1.14.1", "(знак 5.19.1)"), each once, that the list has: their
// indexes in list.entries, in the list's order.
std::vector<std::size_t> SignsNamedIn(const std::string& cp1251, const SignList& list);

// The entry of the list with this number, a sign before a marking; npos when none.
std::size_t FindSign(const SignList& list, std::string_view number);
