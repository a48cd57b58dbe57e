// The importer's text fitting: shortening at word and sentence boundaries with
// an ellipsis, and the characters CP1251 lacks mapped or counted as lost.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "text_fitting.h"

namespace {

TEST(TextFitting, ShortensAtBoundariesAndMapsCharacters) {
  const struct {
    std::string utf8;
    std::size_t limit;
    bool sentences;
    std::string bytes;
    bool shortened;
  } cases[] = {
      {"  a\r\n\tb  ", 299, false, "a b", false},
      {"abc def", 7, false, "abc def", false},     // exactly the limit
      {"abc defg", 7, false, "abc\x85", true},     // the word that does not fit goes
      {"abc, defg", 7, false, "abc\x85", true},    // no comma before the ellipsis
      {"abcdefghij", 5, false, "abcd\x85", true},  // one long word is cut inside
      {"One two. Three four five", 14, true, "One two\x85", true},
      {"One two. three four five", 14, true, "One two.\x85", true},  // no capital: not a sentence
      {"Ab. Cd ef gh ij kl mn", 20, true, "Ab. Cd ef gh ij kl\x85", true},  // too early a sentence
      {"Да! Нет нет", 6, true, "\xC4\xE0!\x85", true},
      {"x\u2212y \u201Cq\u201D \u2015 z\u200B", 299, false, "x-y \x93q\x94 \x97 z", false},
  };
  for (const auto& c : cases) {
    FittedText fitted = FitText(c.utf8, c.limit, c.sentences);
    EXPECT_EQ(fitted.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(fitted.shortened, c.shortened) << c.utf8;
    EXPECT_TRUE(fitted.lost.empty()) << c.utf8;
  }
  FittedText lost = FitText("a\u0301b\u0001c", 299, false);
  EXPECT_EQ(lost.bytes, "abc");
  EXPECT_EQ(lost.lost.size(), 2u);
}

}  // namespace
