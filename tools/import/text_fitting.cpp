/*
 * Turns UTF-8 text into one line of CP1251 bytes within a limit. FitText walks the characters
 * once: white space is held back as a single pending space, and the rest goes through Encode,
 * which gives one byte or nothing and records losses. Shorten steps in only when the finished
 * bytes exceed the limit. CP1251 has one byte per character, so a cut at any byte leaves whole
 * characters.
 */
#include "text_fitting.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdio>

#include "platform/cp1251.h"

namespace {

// Lies above the last Unicode code point, 0x10FFFF, so no real character equals it.
constexpr char32_t Drop = 0xFFFFFFFF;

// Characters CP1251 lacks that have a plain counterpart in it.
struct Nearest {
  char32_t from, to;
};
// Replacements and drops made through this table are not recorded in lost.
constexpr Nearest NearestTable[] = {
    {0x2010, '-'},    {0x2011, '-'},    {0x2212, '-'},    {0x2043, '-'},    // hyphens, minus
    {0x2012, 0x2013}, {0x2015, 0x2014}, {0x2E3A, 0x2014},                   // dashes
    {0x201B, 0x2018}, {0x201F, 0x201C}, {0x2032, '\''},   {0x2033, '"'},    // quotes, primes
    {0x02BC, 0x2019}, {0x02B9, '\''},   {0x02BA, '"'},    {0x2024, '.'},
    {0x2027, 0x00B7}, {0x2219, 0x00B7}, {0x2044, '/'},    {0x2215, '/'},
    {0x200B, Drop},   {0x200C, Drop},   {0x200D, Drop},   {0x2060, Drop},   {0xFEFF, Drop},
};

// The no-break space U+00A0 is not listed, so it is not merged with other spaces and goes to
// Encode like a letter.
bool IsSpace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string Describe(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  QString shown = QChar::isPrint(c) ? QString::fromUcs4(&c, 1) : QString();
  return std::string(code) + (shown.isEmpty() ? "" : " \"" + shown.toUtf8().toStdString() + "\"");
}

// The CP1251 bytes of one character that is not white space; "" to drop it.
std::string Encode(char32_t c, std::vector<std::string>& lost) {
  for (const Nearest& n : NearestTable)
    if (n.from == c) {
      if (n.to == Drop) return "";
      c = n.to;
      break;
    }
  if (QChar::category(c) == QChar::Other_Control) {
    lost.push_back(Describe(c) + " (a control character) left out");
    return "";
  }
  int byte = Cp1251ByteOf(c);
  if (byte >= 0) return std::string(1, static_cast<char>(byte));
  if (QChar::isMark(c)) {
    lost.push_back(Describe(c) + " (a combining mark) is not in CP1251: left out");
    return "";
  }
  // A letter with an accent becomes its plain letter.
  QList<uint> parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toUcs4();
  // "é" splits into "e" and U+0301; as the parts after the first are all marks, the plain "e" can
  // stand for it.
  bool marksOnly = parts.size() > 1;
  for (qsizetype i = 1; i < parts.size(); ++i) marksOnly = marksOnly && QChar::isMark(parts[i]);
  int base = marksOnly ? Cp1251ByteOf(parts[0]) : -1;
  if (base > 0) {
    std::string plain(1, static_cast<char>(base));
    lost.push_back(Describe(c) + " is not in CP1251: written as \"" +
                   QString::fromUcs4(reinterpret_cast<const char32_t*>(parts.constData()), 1)
                       .toUtf8()
                       .toStdString() +
                   "\"");
    return plain;
  }
  lost.push_back(Describe(c) + " is not in CP1251: written as \"?\"");
  return "?";
}

// Beyond ASCII these are CP1251 bytes: А to Я, Ё, and the opening quotes «, „ and “.
bool IsUpperStart(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF) || b == 0xA8 || b == 0xAB ||
         b == '"' || b == 0x84 || b == 0x93;
}

bool IsSentenceEnd(unsigned char b) {
  return b == '.' || b == '!' || b == '?' || b == static_cast<unsigned char>(Ellipsis);
}

// Cuts bytes to fit limit with the ellipsis.
std::string Shorten(const std::string& bytes, std::size_t limit, bool sentences) {
  // The limit must be at least 1, or this wraps. The text is longer than the limit, so it has at
  // least two bytes and size() - 2 below cannot wrap.
  const std::size_t budget = limit - 1;  // room for the ellipsis
  if (sentences) {
    // The end of a sentence: its mark, a space, then a capital letter or a quote.
    for (std::size_t i = std::min(budget, bytes.size() - 2); i >= limit / 2 && i > 0; --i) {
      auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
      // Here i is the index of the space: in "Стой. Иди" it is 5, and the five bytes before it are
      // kept.
      if (!IsSentenceEnd(at(i - 1)) || at(i) != ' ' || !IsUpperStart(at(i + 1))) continue;
      std::string kept = bytes.substr(0, i);
      // "!" and "?" carry meaning and stay in front of the ellipsis.
      if (kept.back() == '.' || kept.back() == Ellipsis) kept.pop_back();  // "…" stands for it
      return kept + Ellipsis;
    }
  }
  // A space at index budget still counts, since exactly budget bytes stand before it. With limit
  // 10, "abcd efghijk" is cut at index 4; a single long word is cut at budget.
  std::size_t cut = bytes.rfind(' ', budget);
  std::string kept = cut == std::string::npos || cut == 0 ? bytes.substr(0, budget)
                                                          : bytes.substr(0, cut);
  // No dangling comma or dash before the ellipsis.
  while (!kept.empty() && std::string(" ,;:-\x96\x97").find(kept.back()) != std::string::npos)
    kept.pop_back();
  return kept + Ellipsis;
}

}  // namespace

FittedText FitText(const std::string& utf8, std::size_t limit, bool sentences) {
  FittedText fitted;
  std::string bytes;
  bool space = false;
  for (uint c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
    if (IsSpace(c)) {
      // White space before the first byte is forgotten, and at the end it stays pending and
      // unwritten, which trims both ends.
      space = !bytes.empty();
      continue;
    }
    std::string encoded = Encode(c, fitted.lost);
    // A dropped character leaves the pending space alone, so spaces on both sides of it still
    // become one.
    if (encoded.empty()) continue;
    if (space) bytes += ' ';
    space = false;
    bytes += encoded;
  }
  fitted.fullBytes = bytes.size();
  if (bytes.size() > limit) {
    bytes = Shorten(bytes, limit, sentences);
    fitted.shortened = true;
  }
  fitted.bytes = bytes;
  return fitted;
}
