// Signs/signs.txt: read once when first asked for, never half used.
#include "bank/sign_list.h"

#include <algorithm>

#include "bank/question_loader.h"
#include "bank/small_file.h"
#include "platform/cp1251.h"
#include "platform/device_seam.h"

namespace {

// Both words are matched whole and in lower case against the raw CP1251 bytes of a line's first
// field, so a line that starts with "Знак" is refused.
constexpr auto SignWord = Cp1251Literal("знак");
constexpr auto MarkingWord = Cp1251Literal("разметка");
// The stems of their forms in a text: "знаки", "знаком"; "разметки", "разметкой".
constexpr auto MarkingStem = Cp1251Literal("разметк");

// The view ends at the literal's NUL, so the terminator takes no part in a comparison or search.
// It points into the literal, which has to outlive it, as the constants above do.
std::string_view Word(const auto& literal) { return std::string_view(literal.data()); }

bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast every Cyrillic
    // letter would count as a control character.
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x98;
  });
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    // Empty fields are kept, so there is one field more than there are TABs, and an empty line
    // gives one empty field. The views point into the bytes of line.
    fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

// CP1251 lower case of the Cyrillic and Latin letters.
char Lower(char c) {
  const auto b = static_cast<unsigned char>(c);
  // 0xC7 becomes 0xE7, for example; the letter at 0xA8 lies outside this range and needs its own
  // case. One byte gives one byte, so positions in a lowered text match the original.
  if (b >= 0xC0 && b <= 0xDF) return static_cast<char>(b + 0x20);
  if (b == 0xA8) return static_cast<char>(0xB8);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 0x20);
  return c;
}

bool IsLetter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xC0 || b == 0xA8 || b == 0xB8 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

}  // namespace

bool IsSignNumber(std::string_view s) {
  if (s.empty() || s.size() > LongestSignNumber || s.front() == '.' || s.back() == '.') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The test of front() above guarantees that s[i - 1] exists when s[i] is a dot. "5.19.1" and
    // "5" pass; "1..2" fails at its second dot.
    if (s[i] == '.' ? s[i - 1] == '.' : !(s[i] >= '0' && s[i] <= '9')) return false;
  }
  return true;
}

SignList ParseSigns(std::string_view bytes) {
  SignList list;
  list.present = true;
  std::size_t at = 0;
  std::string_view line;
  int n = 0;
  while (NextLine(bytes, at, line)) {
    ++n;
    const std::vector<std::string_view> f = Fields(line);
    std::string why;
    // The count is tested first because the later tests index f[1] to f[4]. Of the five fields
    // only the description may be empty.
    if (f.size() != 5)
      why = "not five fields separated by TABs";
    else if (f[0] != Word(SignWord) && f[0] != Word(MarkingWord))
      why = "a kind other than \"знак\" or \"разметка\"";
    else if (f[1].empty() || f[1].size() > LongestSignName || HasControl(f[1]))
      why = "a group name that is empty, too long or holds a control character";
    else if (!IsSignNumber(f[2]))
      why = "a number that is not digits separated by dots";
    else if (f[3].empty() || f[3].size() > LongestSignName || HasControl(f[3]))
      why = "a name that is empty, too long or holds a control character";
    else if (f[4].size() > LongestSignText || HasControl(f[4]))
      why = "a description too long or with a control character";
    else if (list.entries.size() == LargestSignCount)
      why = "more than " + std::to_string(LargestSignCount) + " entries";
    if (!why.empty()) {
      // One bad line discards the entries already read. The non-empty why is what makes damaged()
      // true.
      list.entries.clear();
      list.damagedLine = n;
      list.why = why;
      return list;
    }
    // The strings are copied because the views in f point into the caller's bytes, which
    // LoadContentSigns drops when it returns.
    list.entries.push_back({f[0] == Word(SignWord) ? SignKind::Sign : SignKind::Marking,
                            std::string(f[1]), std::string(f[2]), std::string(f[3]),
                            std::string(f[4])});
  }
  return list;
}

SignList LoadContentSigns() {
  WCHAR wide[MAX_PATH];
  char utf8[4 * MAX_PATH + 4];
  // A path that does not fit gives the same result as an absent file: present stays false and
  // there is no error.
  if (!ContentPath(wide, SignsFileTail) || WideToUtf8(wide, utf8, sizeof utf8) < 0) return {};
  const SmallFile file = ReadSmallFile(utf8, LargestSignsFile);
  SignList list;
  switch (file.state) {
    case SmallFileState::Read:
      return ParseSigns(file.bytes);
    case SmallFileState::Absent:
      return list;
    case SmallFileState::NotAFile:
      list.why = "not a regular file";
      break;
    case SmallFileState::TooLarge:
      list.why = "larger than " + std::to_string(LargestSignsFile >> 20) + " MiB";
      break;
    case SmallFileState::Unreadable:
      list.why = "cannot be read";
      break;
  }
  // Only a refused file gets here. damagedLine stays 0, so trouble and why carry the reason
  // instead of a line.
  list.present = true;
  list.trouble = file.state;
  return list;
}

std::size_t FindSign(const SignList& list, std::string_view number) {
  // A full pass for signs comes before the one for markings, so a sign wins even when a marking
  // with the same number stands earlier in the file.
  for (SignKind kind : {SignKind::Sign, SignKind::Marking})
    for (std::size_t i = 0; i < list.entries.size(); ++i)
      if (list.entries[i].kind == kind && list.entries[i].number == number) return i;
  return std::string::npos;
}

std::vector<std::size_t> SignsNamedIn(const std::string& text, const SignList& list) {
  std::vector<std::size_t> found;
  std::string lower(text.size(), '\0');
  std::transform(text.begin(), text.end(), lower.begin(), Lower);
  for (SignKind kind : {SignKind::Sign, SignKind::Marking}) {
    // "знак" is the start of its own forms, but "разметка" is not the start of "разметки", hence
    // the shorter stem.
    const std::string_view word = kind == SignKind::Sign ? Word(SignWord) : Word(MarkingStem);
    for (std::size_t at = lower.find(word); at != std::string::npos;
         at = lower.find(word, at + 1)) {
      if (at > 0 && IsLetter(lower[at - 1])) continue;  // "дорожный знак" yes, "признак" no
      // The word's endings ("знаки", "знаком", "разметки"), then numbers joined by
      // commas and "и" ("знаки 1.1, 1.2 и 1.3").
      std::size_t i = at + word.size();
      while (i < lower.size() && IsLetter(lower[i])) ++i;
      // Each round takes one number. For "знаки 1.1, 1.2 и 1.3" the comma leads to the second
      // round and "и" to the third, after which the loop ends.
      for (;;) {
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\xA0')) ++i;
        std::size_t end = i;
        while (end < lower.size() && ((lower[end] >= '0' && lower[end] <= '9') || lower[end] == '.'))
          ++end;
        // The digit run also takes in a full stop that ends the sentence: "3.22." is trimmed to
        // "3.22" before the lookup.
        std::string_view number(lower.data() + i, end - i);
        while (!number.empty() && number.back() == '.') number.remove_suffix(1);
        if (!IsSignNumber(number)) break;
        // A number the list lacks adds nothing, but the numbers after it are still read.
        for (std::size_t e = 0; e < list.entries.size(); ++e)
          if (list.entries[e].kind == kind && list.entries[e].number == number &&
              std::find(found.begin(), found.end(), e) == found.end())
            found.push_back(e);
        i = end;
        std::size_t next = i;
        while (next < lower.size() && lower[next] == ' ') ++next;
        if (next < lower.size() && lower[next] == ',') {
          i = next + 1;
        } else if (next + 1 < lower.size() && lower[next] == Lower('\xC8') &&
                   lower[next + 1] == ' ') {  // "и"
          i = next + 2;
        } else {
          break;
        }
      }
    }
  }
  // Until here the indexes stand in the order the text names them, kind by kind.
  std::sort(found.begin(), found.end());  // the list's order: signs by group, then markings
  return found;
}
