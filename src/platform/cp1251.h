// Code page 1251, the handheld's text encoding: one 256-entry table from the
// bytes to UTF-16 (one unit a byte), and the way back from UTF-8 for the texts
// the program and its tools write. Written constexpr, so a text in the source
// (UTF-8) becomes CP1251 when the program is built.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr char16_t Cp1251Replacement = 0xFFFD;  // the unit of the one undefined byte
constexpr unsigned char UndefinedCp1251Byte = 0x98;

namespace cp1251_table {
// 0x80 to 0xBF; 0x00..0x7F are ASCII and 0xC0..0xFF the letters А..я in order.
constexpr char16_t UpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    Cp1251Replacement, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr std::array<char16_t, 256> Build() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 0x80; ++b) table[b] = static_cast<char16_t>(b);
  for (int b = 0x80; b < 0xC0; ++b) table[b] = UpperHalf[b - 0x80];
  for (int b = 0xC0; b < 0x100; ++b) table[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));
  return table;
}
}  // namespace cp1251_table

constexpr std::array<char16_t, 256> CodePage1251 = cp1251_table::Build();
static_assert(CodePage1251[0xC0] == 0x0410 && CodePage1251[0xFF] == 0x044F);
static_assert(CodePage1251[0xB9] == 0x2116);

// The UTF-16 unit of one CP1251 byte; U+FFFD for the byte the code page leaves out.
constexpr char16_t Cp1251Unit(unsigned char byte) { return CodePage1251[byte]; }
// True for the one byte CP1251 leaves undefined (0x98).
constexpr bool IsUndefinedCp1251(unsigned char byte) { return byte == UndefinedCp1251Byte; }

// The CP1251 byte of a code point, or -1: for NUL (it would end the text) and
// for what the code page cannot write.
constexpr int Cp1251ByteOf(char32_t cp) {
  if (cp == 0) return -1;
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (int b = 0x80; b < 0xC0; ++b)
    if (b != UndefinedCp1251Byte && CodePage1251[b] == cp) return b;
  return -1;
}

constexpr char32_t MalformedUtf8 = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at s[i] and moves i past it; MalformedUtf8 (i
// unmoved) for a broken, overlong or four-byte one: nothing CP1251 holds lies
// beyond three bytes.
constexpr char32_t NextUtf8CodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b < 0x80) {
    ++i;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else {
    return MalformedUtf8;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) return MalformedUtf8;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms are refused, so every character has one spelling.
  if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800)) return MalformedUtf8;
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Appends the CP1251 bytes of utf8 to out. False when the text is not valid
// UTF-8 or holds a character CP1251 cannot write; out is then left as it was.
bool EncodeCp1251(std::string_view utf8, std::string& out);

// A text of the source in CP1251, NUL-terminated (the rest of the array is
// NUL too); a character CP1251 cannot write stops the build.
template <std::size_t N>
consteval std::array<char, N> Cp1251Literal(const char (&utf8)[N]) {
  std::array<char, N> bytes{};
  const std::string_view s(utf8, N - 1);
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < s.size()) {
    const char32_t cp = NextUtf8CodePoint(s, i);
    const int b = cp == MalformedUtf8 ? -1 : Cp1251ByteOf(cp);
    if (b < 0) throw "not a CP1251 text";
    bytes[n++] = static_cast<char>(b);
  }
  return bytes;
}
