// The checker's report of question screens the trainer lays out again so that
// no answer hides below the bar: at text size 12 and at the size the user
// stored, at both screen sizes.
#include "screen_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content_check.h"
#include "support/content_fixture.h"

namespace {

std::string Words(const char* word, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(word) + " ";
  return s;
}

// Question 1-1 with answers of so many words each.
std::vector<std::string> FitLines(const ContentFolder& folder) {
  std::vector<std::string> lines;
  for (const ContentProblem& p : CheckContent(folder.path()).problems)
    if (p.kind == ProblemKind::ScreenLaidOutAgain || p.kind == ProblemKind::ScreenNeverFits)
      lines.push_back(p.file + ": " + (p.severity == Severity::Error ? "error: " : "note: ") +
                      p.what);
  return lines;
}

// The option file of a user, in a folder of its own for the test.
class StoredOptions {
 public:
  StoredOptions() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("XDG_CONFIG_HOME", (home_.path() + "/config").c_str(), 1);
  }
  ~StoredOptions() {
    if (had_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  void StoreTextSize(int size) const {
    home_.Write("config/Marvik/registry.ini",
                "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=" + std::to_string(size) + "\n");
  }

 private:
  ContentFolder home_;
  bool had_ = false;
  std::string old_;
};

struct FitCase {
  const char* name;
  int answerWords;
  bool picture;
  std::vector<std::string> expected;
};
class ScreenFitReport : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFitReport, NamesEachScreenLaidOutAgain) {
  const FitCase& c = GetParam();
  ContentFolder folder;
  const std::string answer = Words("answer", c.answerWords);
  folder.WriteQuestion(1, 1, {Words("question", 20), answer, answer, answer, answer, answer});
  if (c.picture) folder.WritePicture(1, 1);
  EXPECT_EQ(FitLines(folder), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, ScreenFitReport,
    ::testing::Values(
        FitCase{"ShortFitsAsItIs", 6, false, {}},
        FitCase{"MeasuredInTheTextFont",
                18,
                false,
                {"Texts/1-1.txt: note: at 240 x 320: does not fit at size 12: measured in the "
                 "text font",
                 "Texts/1-1.txt: note: at 480 x 640: does not fit at size 12: measured in the "
                 "text font"}},
        FitCase{"DrawnSmaller",
                24,
                true,
                {"Texts/1-1.txt: note: at 240 x 320: does not fit at size 12: drawn at 9",
                 "Texts/1-1.txt: note: at 480 x 640: does not fit at size 12: drawn at 10",
                 "Texts/1-1.txt: note: at 480 x 640 in today's exam, above its answer strip: does "
                 "not fit at size 12: drawn at 9"}},
        FitCase{"NeverFitsOnTheSmallScreen",
                40,
                true,
                {"Texts/1-1.txt: error: at 240 x 320: does not fit at size 12: a box lies below "
                 "the bar even at size 8",
                 "Texts/1-1.txt: note: at 480 x 640: does not fit at size 12: drawn at 8",
                 "Texts/1-1.txt: error: at 480 x 640 in today's exam, above its answer strip: "
                 "does not fit at size 12: a box lies below the bar even at size 8"}},
        // Fits in training; above today's exam's strip it is measured in the
        // text font, its texts at their size: nothing the learner sees.
        FitCase{"MeasuredInTheTextFontOnlyAboveTheStrip", 15, false, {}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// The size this user stored is judged too, after 12. (A screen that fits as
// the handheld measures it, in the system font, fits at every size.)
TEST(ScreenFitStoredSize, TheStoredTextSizeIsJudgedBeside12) {
  ContentFolder folder;
  const std::string answer = Words("answer", 18);
  folder.WriteQuestion(1, 1, {Words("question", 20), answer, answer, answer, answer, answer});
  JudgeTextSize(20);
  const std::vector<std::string> lines = FitLines(folder);
  JudgeTextSize(12);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "Texts/1-1.txt: note: at 240 x 320: does not fit at size 12: measured in "
            "the text font");
  for (int i : {1, 3}) {
    const std::string screen = i == 1 ? "240 x 320" : "480 x 640";
    EXPECT_EQ(lines[i].rfind("Texts/1-1.txt: note: at " + screen +
                                 ": does not fit at size 20: "
                                 "drawn at ",
                             0),
              0u)
        << lines[i];
  }
  EXPECT_EQ(FitLines(folder).size(), 2u);
}

// The stored size is nText of the user's option file; 12 when it holds none.
TEST(ScreenFitStoredSize, ReadFromTheUsersOptionFile) {
  StoredOptions options;
  EXPECT_EQ(StoredTextSize(), 12);
  options.StoreTextSize(20);
  EXPECT_EQ(StoredTextSize(), 20);
  options.StoreTextSize(0);
  EXPECT_EQ(StoredTextSize(), 12);
}

}  // namespace
