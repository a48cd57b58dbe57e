// The bytes the tools write, as tests compare them: CP1251 of a UTF-8 text and
// the lines of a file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1251.h"

inline std::string Cp1251Bytes(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(EncodeCp1251(utf8, out)) << utf8;
  return out;
}

// The lines of bytes without their LF; a last LF ends the last line.
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
