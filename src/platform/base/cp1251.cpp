// UTF-8 to CP1251 for texts that are not known when the program is built.
#include "platform/cp1251.h"

bool EncodeCp1251(std::string_view utf8, std::string& out) {
  std::string bytes;
  bytes.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = NextUtf8CodePoint(utf8, i);
    const int b = cp == MalformedUtf8 ? -1 : Cp1251ByteOf(cp);
    if (b < 0) return false;
    bytes += static_cast<char>(b);
  }
  out += bytes;
  return true;
}
