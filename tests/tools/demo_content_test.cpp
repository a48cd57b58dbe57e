// The demonstration content: CP1251 written by our own encoder, files in the
// program's format, pictures that fit the picture band, the same every time.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "bank/question_bank.h"
#include "demo_questions.h"
#include "platform/cp1251.h"
#include "support/content_fixture.h"
#include "support/text_bytes.h"

namespace fs = std::filesystem;

namespace {

TEST(Cp1251Encoder, WritesTheCodePageBytes) {
  const struct {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"А", "\xC0"},          {"я", "\xFF"},       {"Ё", "\xA8"},     {"ё", "\xB8"},
      {"№ 5", "\xB9 5"},      {"«Стоп»", "\xAB\xD1\xF2\xEE\xEF\xBB"},
      {"a–b—c", "a\x96" "b\x97" "c"},                 {"Plain ASCII, 1-2.", "Plain ASCII, 1-2."},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Starting from "x" shows that the encoder appends to the output and does not replace it.
    std::string out = "x";
    ASSERT_TRUE(EncodeCp1251(c.utf8, out)) << c.utf8;
    EXPECT_EQ(out, std::string("x") + c.bytes) << c.utf8;
  }
}

TEST(Cp1251Encoder, RefusesWhatCp1251CannotHoldAndLeavesTheOutput) {
  const char* cases[] = {
      "ä",            // Latin letter outside the code page
      "中",           // outside the code page
      "😀",           // four-byte sequence
      "\xD0",         // cut sequence
      "\xC0\x80",     // overlong NUL
      "\xE0\x80\xAF", // overlong
      "\x80",         // stray continuation byte
  };
  for (const char* c : cases) {
    std::string out = "kept";
    EXPECT_FALSE(EncodeCp1251(c, out)) << c;
    EXPECT_EQ(out, "kept");
  }
  std::string out;
  // The explicit length of 3 keeps the NUL inside the view; a plain literal would end at "a" and
  // encode without trouble.
  EXPECT_FALSE(EncodeCp1251(std::string_view("a\0b", 3), out));
}

// Every letter the content uses comes back through the program's own table.
TEST(Cp1251Encoder, RoundTripsThroughTheProgramsTable) {
  // Ё and ё lie outside the unbroken Unicode run from А to я, so the loop below would miss them.
  std::u16string letters = u"№Ёё«»–—";
  for (char16_t c = u'А'; c <= u'я'; ++c) letters += c;
  for (char16_t c : letters) {
    // One UTF-16 unit takes at most three bytes in UTF-8, so 8 leaves room for the terminating
    // NUL.
    char utf8[8];
    WCHAR wide[2] = {c, 0};
    ASSERT_GT(WideToUtf8(wide, utf8, sizeof utf8), 0);
    std::string bytes;
    ASSERT_TRUE(EncodeCp1251(utf8, bytes)) << static_cast<int>(c);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(Cp1251Unit(static_cast<unsigned char>(bytes[0])), c) << static_cast<int>(c);
  }
}

// The encoder is the table read backwards: every byte but NUL and the undefined
// one comes back as itself, as does a text written in the source.
TEST(Cp1251Encoder, WritesEveryByteOfTheTable) {
  // Starts at 1 because the wide string ends at its first zero unit: byte 0 would come out as an
  // empty string.
  for (int b = 1; b < 256; ++b) {
    if (IsUndefinedCp1251(static_cast<unsigned char>(b))) continue;
    char utf8[8];
    const WCHAR wide[2] = {Cp1251Unit(static_cast<unsigned char>(b)), 0};
    ASSERT_GT(WideToUtf8(wide, utf8, sizeof utf8), 0);
    std::string bytes;
    ASSERT_TRUE(EncodeCp1251(utf8, bytes)) << b;
    EXPECT_EQ(bytes, std::string(1, static_cast<char>(b))) << b;
  }
  std::string out;
  EXPECT_FALSE(EncodeCp1251("\xEF\xBF\xBD", out));  // U+FFFD stands for no byte
  constexpr auto literal = Cp1251Literal("Ёж №5 «…»");
  // The digit 5 is written as \x35 because a hex escape swallows every hex digit after it: "\xB95"
  // would be read as a single escape.
  EXPECT_STREQ(literal.data(), "\xA8\xE6 \xB9\x35 \xAB\x85\xBB");
}

// GoogleTest builds a new fixture object for each test, so each one gets a freshly written folder
// and can change it without affecting the others.
class DemoContent : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    pictures = WriteDemoContent(folder.path(), error);
    // The writer returns the number of pictures, or -1 on failure. A fatal failure here keeps the
    // test body from running on half-written content.
    ASSERT_GT(pictures, 0) << error;
  }
  ContentFolder folder;
  int pictures = 0;
};

TEST_F(DemoContent, QuestionFilesFollowTheKeyAndTheFields) {
  int longQuestions = 0;
  std::set<std::string> questionTexts;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      std::string name = "Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt";
      std::string bytes = folder.Read(name);
      ASSERT_FALSE(bytes.empty()) << name;
      EXPECT_EQ(bytes.back(), '\n') << name;
      EXPECT_EQ(bytes.find('\r'), std::string::npos) << name;
      EXPECT_EQ(bytes.find('\x98'), std::string::npos) << name;
      std::vector<std::string> lines = Lines(bytes);
      // The first line is the question and the rest are answers: a file of 4 lines has 3. The key
      // counts answers from 1, so a key of 3 needs at least 3 of them.
      int answers = static_cast<int>(lines.size()) - 1;
      EXPECT_GE(answers, 2) << name;
      EXPECT_LE(answers, 5) << name;
      EXPECT_GE(answers, KeyOf(t, q)) << name << ": the right answer needs its line";
      for (const auto& line : lines) {
        EXPECT_FALSE(line.empty()) << name;
        EXPECT_LT(line.size(), 300u) << name;
      }
      std::string lead = Cp1251Bytes("Демонстрационный вопрос " + std::to_string(q) + " билета " +
                                     std::to_string(t) + ": ");
      // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
      // that the line starts with lead.
      EXPECT_EQ(lines[0].rfind(lead, 0), 0u) << name;
      // Only the text after the lead is kept. The lead holds the ticket and question numbers,
      // which would make all the texts look different.
      questionTexts.insert(lines[0].substr(lead.size()));
      // CP1251 takes one byte per character, so this counts questions longer than 150 characters.
      longQuestions += lines[0].size() > 150;
      // The right answer of the key is in the file once: no wrong answer repeats it.
      std::set<std::string> distinct(lines.begin() + 1, lines.end());
      EXPECT_EQ(distinct.size(), lines.size() - 1) << name;
    }
  EXPECT_GE(longQuestions, 50) << "some questions wrap over several lines";
  EXPECT_GE(questionTexts.size(), 30u) << "the questions are varied";
}

TEST_F(DemoContent, CommentsFileHasOneLinePerQuestion) {
  std::string bytes = folder.Read("Texts/comments.txt");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\n');
  std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 800u);
  for (int n = 1; n <= 800; ++n) {
    int t = (n - 1) / 20 + 1, q = (n - 1) % 20 + 1;
    const std::string& line = lines[n - 1];
    EXPECT_LT(line.size(), 800u) << n;
    // The closing full stop is part of the search, so that ticket 1 does not match a line for
    // ticket 12.
    EXPECT_NE(line.find(Cp1251Bytes("к вопросу " + std::to_string(q) + " билета " +
                                    std::to_string(t) + ".")),
              std::string::npos)
        << "line " << n << " belongs to ticket " << t << ", question " << q;
  }
}

TEST_F(DemoContent, PicturesForAboutAThirdAndWithinTheBand) {
  // With 800 questions the bounds come to 200 and 320 pictures.
  EXPECT_GE(pictures, 800 / 4);
  EXPECT_LE(pictures, 800 * 2 / 5);
  int found = 0;
  for (const auto& entry : fs::directory_iterator(folder.Join("Pic"))) {
    ++found;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(entry.path().c_str(), &error);
    ASSERT_NE(gif, nullptr) << entry.path();
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << entry.path();
    EXPECT_GE(gif->ImageCount, 1);
    EXPECT_LE(gif->SWidth, 240) << entry.path();
    EXPECT_LE(gif->SHeight, 92) << entry.path();
    // A drawing, not a blank: more than one colour is used.
    std::set<int> colours;
    // The check of ImageCount above does not stop the test, so the first image is read only if
    // there is one.
    if (gif->ImageCount >= 1) {
      const SavedImage& image = gif->SavedImages[0];
      // After DGifSlurp the raster holds one palette index per pixel, so the set collects the
      // indexes in use.
      for (int i = 0; i < image.ImageDesc.Width * image.ImageDesc.Height; ++i)
        colours.insert(image.RasterBits[i]);
    }
    EXPECT_GE(colours.size(), 2u) << entry.path();
    DGifCloseFile(gif, &error);
  }
  EXPECT_EQ(found, pictures);
}

// Keys are paths relative to the folder, so that snapshots of two folders in different places can
// be compared. A missing or extra file makes them differ just as changed bytes do.
std::map<std::string, std::string> Snapshot(const ContentFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder.path()).string()] =
          folder.Read(fs::relative(entry.path(), folder.path()).string());
  return files;
}

TEST_F(DemoContent, SameBytesEveryTimeAndNoStalePictures) {
  ContentFolder second;
  // A picture left from an earlier run for a question that has none now.
  int t = 0, q = 0;
  // Stops at the first question without a picture, turning the running number into a name as for
  // the comment lines: i = 21 gives Pic/2-1.gif.
  for (int i = 1; i <= 800 && !t; ++i) {
    std::string name = "Pic/" + std::to_string((i - 1) / 20 + 1) + "-" +
                       std::to_string((i - 1) % 20 + 1) + ".gif";
    if (!folder.Exists(name)) t = (i - 1) / 20 + 1, q = (i - 1) % 20 + 1;
  }
  // If every question had a picture, there would be no stale one to plant and the test would prove
  // nothing.
  ASSERT_NE(t, 0);
  // Must come before the writer runs, which then has to remove this file for the two folders to
  // match.
  second.WritePicture(t, q);
  std::string error;
  ASSERT_EQ(WriteDemoContent(second.path(), error), pictures) << error;
  EXPECT_FALSE(second.Exists("Pic/" + std::to_string(t) + "-" + std::to_string(q) + ".gif"));
  EXPECT_TRUE(Snapshot(folder) == Snapshot(second));
}

TEST(DemoContentFolder, ReportsAFolderThatCannotBeWritten) {
  ContentFolder folder;
  // A regular file in the folder's place blocks the writer even when the tests run as root, which
  // permission bits would not do.
  folder.Write("blocked", "a file where the content folder should be");
  std::string error;
  EXPECT_EQ(WriteDemoContent(folder.Join("blocked"), error), -1);
  EXPECT_FALSE(error.empty());
}

}  // namespace
