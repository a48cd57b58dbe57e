// Wide-text helpers: UTF-16 buffers of fixed capacity, never overrun.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win.h"

std::size_t WideLength(const WCHAR* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The sign of the result gives the order, by UTF-16 units and not by code points: a surrogate pair
// sorts before U+E000 to U+FFFF. A string that is the start of the other sorts first, since its
// terminator is the lower unit.
int WideCompare(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

// Copies all or nothing: when src and its terminator do not fit, dst becomes empty instead of
// holding a cut name. With capacity 0 not even the terminator is written.
bool WideCopy(WCHAR* dst, std::size_t capacity, const WCHAR* src) {
  if (capacity == 0) return false;
  std::size_t n = WideLength(src);
  if (n + 1 > capacity) {
    dst[0] = 0;
    return false;
  }
  std::memcpy(dst, src, (n + 1) * sizeof(WCHAR));
  return true;
}

// Returns the units written without the terminator, or -1 with dst empty when they do not fit.
int Utf8ToWide(const char* src, WCHAR* dst, std::size_t capacity) {
  std::size_t out = 0;
  auto put = [&](char32_t c) {
    if (c >= 0x10000) {
      c -= 0x10000;
      // Both halves and the terminator must fit, so a pair is never split: at out 0 it takes a
      // capacity of 3. U+1F600 becomes D83D DE00.
      if (out + 2 >= capacity) return false;
      dst[out++] = static_cast<WCHAR>(0xD800 + (c >> 10));
      dst[out++] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
    } else {
      if (out + 1 >= capacity) return false;
      dst[out++] = static_cast<WCHAR>(c);
    }
    return true;
  };
  if (capacity == 0) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  while (*p) {
    char32_t c = *p;
    int extra = 0;
    if (c >= 0xF0) c &= 0x07, extra = 3;
    else if (c >= 0xE0) c &= 0x0F, extra = 2;
    else if (c >= 0xC0) c &= 0x1F, extra = 1;
    ++p;
    // Stops at the first byte that is no continuation, the terminator included, so a sequence cut
    // short at the end is not read past.
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
    if (!put(c)) {
      dst[0] = 0;
      return -1;
    }
  }
  dst[out] = 0;
  return static_cast<int>(out);
}

int WideToUtf8(const WCHAR* src, char* dst, std::size_t capacity) {
  std::string s;
  for (std::size_t i = 0; src[i]; ++i) {
    char32_t c = src[i];
    // Looking one unit ahead stays in bounds: at worst it is the terminator, which fails the test.
    if (c >= 0xD800 && c < 0xDC00 && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (src[++i] - 0xDC00);
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (s.size() + 1 > capacity) {
    if (capacity) dst[0] = 0;
    return -1;
  }
  std::memcpy(dst, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}

int FormatWide(WCHAR* dst, std::size_t capacity, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the full length even when it cut the text, so 4096 bytes or more count as
  // failure.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
    if (capacity) dst[0] = 0;
    return -1;
  }
  return Utf8ToWide(buffer, dst, capacity);
}

// Puts no separator between the parts: programDir must end with one or tail begin with one. Only
// tail has its backslashes turned.
bool JoinProgramPath(WCHAR* dst, std::size_t capacity, const WCHAR* programDir,
                     const WCHAR* tail) {
  std::size_t a = WideLength(programDir), b = WideLength(tail);
  if (a + b + 1 > capacity) {
    if (capacity) dst[0] = 0;
    return false;
  }
  for (std::size_t i = 0; i < a; ++i) dst[i] = programDir[i];
  for (std::size_t i = 0; i < b; ++i) dst[a + i] = tail[i] == u'\\' ? u'/' : tail[i];
  dst[a + b] = 0;
  return true;
}

int _wtol(const WCHAR* s) {
  // Leading blanks, an optional sign, then digits; anything else ends the number.
  while (*s == u' ' || *s == u'\t') ++s;
  bool negative = false;
  if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
  long long v = 0;
  while (*s >= u'0' && *s <= u'9') {
    v = v * 10 + (*s++ - u'0');
    if (v > 0x7FFFFFFFLL) v = 0x80000000LL;  // saturate; no caller needs more
  }
  v = negative ? -v : v;
  // The cap of 0x80000000 lets a negative number reach -2147483648; a positive one comes down to
  // 2147483647 here.
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<int>(v);
}

WCHAR* _itow(int value, WCHAR* buffer, int radix) {
  char tmp[40];
  if (radix == 10) {
    std::snprintf(tmp, sizeof tmp, "%d", value);
  } else {
    std::snprintf(tmp, sizeof tmp, "%x", static_cast<unsigned>(value));
  }
  // The 40 is assumed, not checked: buffer needs 12 units for "-2147483648" and its terminator.
  Utf8ToWide(tmp, buffer, 40);
  return buffer;
}
