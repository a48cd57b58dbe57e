#include "cp1251_encoder.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at s[i]; 0xFFFFFFFF when it is malformed.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  int extra;
  std::uint32_t cp;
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
    return 0xFFFFFFFF;  // nothing CP1251 holds lies beyond three bytes
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms are refused, so every character has one spelling.
  if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800)) return 0xFFFFFFFF;
  i += extra + 1;
  return cp;
}

// CP1251 byte of a code point, or -1. Covers what the content uses: ASCII,
// the Russian alphabet with Ё, the number sign, guillemets and dashes.
int Cp1251Byte(std::uint32_t cp) {
  if (cp < 0x80) return cp == 0 ? -1 : static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  switch (cp) {
    case 0x0401: return 0xA8;  // Ё
    case 0x0451: return 0xB8;  // ё
    case 0x2116: return 0xB9;  // №
    case 0x00AB: return 0xAB;  // «
    case 0x00BB: return 0xBB;  // »
    case 0x2013: return 0x96;  // en dash
    case 0x2014: return 0x97;  // em dash
    case 0x00A0: return 0xA0;  // no-break space
    default: return -1;
  }
}

}  // namespace

bool EncodeCp1251(std::string_view utf8, std::string& out) {
  std::string bytes;
  bytes.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::uint32_t cp = NextCodePoint(utf8, i);
    if (cp == 0xFFFFFFFF) return false;
    int b = Cp1251Byte(cp);
    if (b < 0) return false;
    bytes += static_cast<char>(b);
  }
  out += bytes;
  return true;
}
