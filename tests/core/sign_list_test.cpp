// Signs/signs.txt as the trainer reads it, and the signs an explanation names.
#include "bank/sign_list.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_device.h"
#include "support/content_fixture.h"
#include "support/text_bytes.h"

namespace {

// The words of an explanation that name signs and markings the list has.
TEST(SignsNamed, InAnExplanation) {
  // The expected indices below count these lines from 0: sign 3.20 is 0, 3.22 is 1, 5.19.1 is 2,
  // and the markings 1.1 and 1.14.1 are 3 and 4.
  SignList list = ParseSigns(Cp1251Bytes(
      "знак\tЗапрещающие знаки\t3.20\tОбгон запрещен\t\n"
      "знак\tЗапрещающие знаки\t3.22\tОбгон грузовым автомобилям запрещен\t\n"
      "знак\tЗнаки особых предписаний\t5.19.1\tПешеходный переход\t\n"
      "разметка\tГоризонтальная разметка\t1.1\tСплошная линия\t\n"
      "разметка\tГоризонтальная разметка\t1.14.1\tЗебра\t\n"));
  // Stops here because a damaged list holds no entries, and the cases below would then fail for
  // that reason and not for their own.
  ASSERT_FALSE(list.damaged()) << list.why;
  struct Case {
    const char* text;
    std::vector<std::size_t> named;
  };
  // One word covers several numbers joined by a comma or "и", and its case endings count.
  // "признаку" contains "знак" but names nothing. The result follows the order of the list,
  // without repeats: 5.19.1, 1.14.1, 1.1 in the text give 2, 3, 4.
  const Case cases[] = {
      {"Обгон запрещён (знак 3.22).", {1}},
      {"Знаки 3.20 и 3.22 запрещают обгон.", {0, 1}},
      {"Знаком 5.19.1, разметкой 1.14.1 и 1.1 обозначен переход.", {2, 3, 4}},
      {"Пересекать разметку 1.1 нельзя.", {3}},
      {"По признаку 3.22 не найти; знак 9.99 не из списка.", {}},
      {"знак 3.22, знак 3.22 ещё раз", {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(SignsNamedIn(Cp1251Bytes(c.text), list), c.named) << c.text;
}

// Damage is told by the line's number counted from 1, with 0 for a whole file. One bad line
// empties the list: in the "табличка" case the first line is good, yet no entry stays.
TEST(SignsFile, ADamagedLineLeavesNoEntry) {
  struct Case {
    const char* bytes;
    int line;
  };
  // The description may be empty, but the tab before it must be there: four fields are damage.
  // Lines may end in CRLF or LF.
  const Case cases[] = {
      {"знак\tГруппа\t3.22\tИмя\tОписание\n", 0},
      {"знак\tГруппа\t3.22\tИмя\tОписание\r\nразметка\tГруппа\t1.1\tИмя\t\n", 0},
      {"знак\tГруппа\t3.22\tИмя\n", 1},
      {"знак\tГруппа\t3.22\tИмя\tОписание\nтабличка\tГруппа\t8.1\tИмя\tОписание\n", 2},
      {"знак\tГруппа\t3..22\tИмя\tОписание\n", 1},
      {"знак\t\t3.22\tИмя\tОписание\n", 1},
      {"знак\tГруппа\t3.22\t\tОписание\n", 1},
  };
  for (const Case& c : cases) {
    const SignList list = ParseSigns(Cp1251Bytes(c.bytes));
    EXPECT_EQ(list.damagedLine, c.line) << c.bytes;
    EXPECT_EQ(list.damaged(), c.line != 0) << c.bytes;
    if (c.line) {
      EXPECT_TRUE(list.entries.empty());
    }
  }
}

// Read through the regular-file open with a bounded read: a folder or FIFO in
// its place, or a file over the bound, is no list, and says why.
TEST(SignsFile, ReadFromTheContentFolderOnlyWhenItIsAFileWithinTheBound) {
  ResetHeadlessDevice();
  ContentFolder folder;
  EXPECT_FALSE(LoadContentSigns().present);
  folder.Write("Signs/signs.txt", Cp1251Bytes("знак\tГруппа\t3.22\tИмя\tОписание\n"));
  SignList whole = LoadContentSigns();
  EXPECT_TRUE(whole.present);
  EXPECT_EQ(whole.entries.size(), 1u);
  // One byte over the bound, the smallest size that has to be refused.
  folder.WriteSparse("Signs/signs.txt", LargestSignsFile + 1);
  SignList large = LoadContentSigns();
  EXPECT_TRUE(large.damaged());
  EXPECT_EQ(large.trouble, SmallFileState::TooLarge);
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Signs/signs.txt", c.kind);
    SignList none = LoadContentSigns();
    EXPECT_TRUE(none.entries.empty());
  }
}

}  // namespace
