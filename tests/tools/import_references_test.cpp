// The set's road signs and markings: signs/signs.json and markup/markup.json
// with their SVG pictures, written as Signs/signs.txt and Signs/<k>.png, read
// back by the trainer's reader and passed by the checker.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "bank/sign_list.h"
#include "platform/headless/headless_device.h"
#include "support/text_bytes.h"
#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

// The tests write the reference files with WriteReferenceTo before Import. root and base both last
// for the whole test, so a test can remove or spoil files of the set and import again over the
// earlier result.
class SetReference : public ::testing::Test {
 protected:
  std::string Out() const { return base.Join("out"); }
  // Writes the tickets again on each call but not the signs and markings, so a reference file a
  // test has removed or spoiled stays that way.
  ToolRun Import() {
    set.WriteTo(root);
    return RunTool(MARVIK_IMPORT, {root.path(), Out()});
  }
  ContentFolder base, root;
  TicketSetFixture set;
};

TEST_F(SetReference, SignsAndMarkingsAreWrittenByGroupWithTheirPictures) {
  set.signs = TodaysSigns();
  set.markings = TodaysMarkings();
  set.At(8, 14).tip = "Обгон запрещён (знак 3.22). (Пункт 13.11 ПДД)";
  set.WriteReferenceTo(root);
  ToolRun r = Import();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, ": 6 signs and 3 markings (9 with a picture) in Signs/signs.txt"))
      << r.out;
  EXPECT_FALSE(Holds(r.out, "note:")) << r.out;

  ResetHeadlessDevice();
  // The reader looks in the program's folder, so OUT has to be made that folder before the list is
  // loaded.
  ASSERT_TRUE(SetHeadlessProgramDir(Out()));
  const SignList list = LoadContentSigns();
  ASSERT_FALSE(list.damaged()) << list.why << " at line " << list.damagedLine;
  ASSERT_EQ(list.entries.size(), 9u);
  std::size_t k = 0;
  // Walks pointers to the two lists, signs first, which is the order the entries are expected in.
  // The pointer also tells the kind of an entry below.
  for (const auto* groups : {&set.signs, &set.markings})
    for (const FixtureSignGroup& g : *groups)
      for (const FixtureSign& s : g.signs) {
        SCOPED_TRACE(s.number);
        // k is raised as the entry is taken, so entry 0 goes with picture 1.png: entries count
        // from 0, picture files from 1.
        const SignEntry& e = list.entries[k++];
        EXPECT_EQ(e.kind, groups == &set.signs ? SignKind::Sign : SignKind::Marking);
        EXPECT_EQ(e.group, Cp1251Bytes(g.name));
        EXPECT_EQ(e.number, s.number);
        EXPECT_EQ(e.name, Cp1251Bytes(s.name));
        EXPECT_EQ(e.description, Cp1251Bytes(s.description));
        for (const auto& [suffix, size] : {std::pair{".png", 64}, std::pair{".x2.png", 128}}) {
          QImage picture(QString::fromStdString(Out() + "/Signs/" + std::to_string(k) + suffix));
          EXPECT_EQ(picture.width(), size);
          EXPECT_EQ(picture.height(), size);
          // The red ring of the drawn sign, on white.
          EXPECT_EQ(picture.pixelColor(size / 2, size / 20 + 2).red() > 150 &&
                        picture.pixelColor(size / 2, size / 20 + 2).green() < 100,
                    true);
          EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::white));
        }
      }
  const std::size_t sign = FindSign(list, "3.22");
  ASSERT_NE(sign, std::string::npos);
  EXPECT_EQ(list.entries[sign].name, Cp1251Bytes("Обгон грузовым автомобилям запрещен"));
  // Both lists have a 1.1. The search returns the first match, and signs come before markings, so
  // index 0 is the sign.
  EXPECT_EQ(FindSign(list, "1.1"), 0u) << "the sign before the marking of one number";

  ToolRun check = RunTool(MARVIK_CHECKER, {Out()});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_TRUE(Holds(check.out, ": 0 errors, 0 notes")) << check.out;
}

TEST_F(SetReference, WithoutTheFilesNothingIsWrittenAndAnEarlierListGoes) {
  set.signs = TodaysSigns();
  set.WriteReferenceTo(root);
  ASSERT_EQ(Import().status, 0);
  ASSERT_TRUE(fs::exists(Out() + "/Signs/signs.txt"));
  // Stands in the folder the import clears of its own files. It must outlive signs.txt and the
  // numbered pictures.
  base.Write("out/Signs/mine.txt", "the learner's own");
  fs::remove_all(root.Join("signs"));
  fs::remove_all(root.Join("markup"));
  fs::remove_all(root.Join("penalties"));
  ToolRun r = Import();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Holds(r.out, "signs and")) << r.out;
  EXPECT_FALSE(fs::exists(Out() + "/Signs/signs.txt"));
  EXPECT_FALSE(fs::exists(Out() + "/Signs/1.png"));
  EXPECT_EQ(base.Read("out/Signs/mine.txt"), "the learner's own");
}

TEST_F(SetReference, UnusableEntriesAndPicturesAreNotedAndLeftOut) {
  // Three entries, three outcomes: 3.22 stays without its missing picture, the one numbered in
  // words is left out, and 3.20 stays without its unreadable picture. That gives 2 signs, 0 with a
  // picture.
  set.signs = {{"Запрещающие знаки",
                {{"3.22", "Обгон грузовым автомобилям запрещен", "Описание.",
                  "./images/signs/missing.svg"},
                 {"три", "Без номера", "Описание.", ""},
                 {"3.20", "Обгон запрещен", "Описание.", "./images/signs/3.20.svg"}}}};
  set.WriteReferenceTo(root);
  // Done after the reference is written, so the entries still name both pictures while one file is
  // gone and the other holds no drawing.
  fs::remove(root.Join("images/signs/missing.svg"));
  root.Write("images/signs/3.20.svg", "<svg this is no picture");
  ToolRun r = Import();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "an entry numbered \"три\"")) << r.out;
  EXPECT_TRUE(Holds(r.out, "знак 3.22 of signs/signs.json: the picture \"./images/signs/missing.svg\" is missing"))
      << r.out;
  EXPECT_TRUE(Holds(r.out, "знак 3.20 of signs/signs.json: the picture \"./images/signs/3.20.svg\" "
                           "cannot be decoded"))
      << r.out;
  EXPECT_TRUE(Holds(r.out, ": 2 signs and 0 markings (0 with a picture)")) << r.out;
  // A broken reference file costs the signs but not the import: the status stays 0, whereas a
  // broken ticket file ends it with 1.
  root.Write("signs/signs.json", "{ not json");
  ToolRun broken = Import();
  ASSERT_EQ(broken.status, 0) << broken.err;
  EXPECT_TRUE(Holds(broken.out, "signs/signs.json not valid JSON")) << broken.out;
}

}  // namespace
