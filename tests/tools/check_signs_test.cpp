// The checker on Signs/: the list as the trainer reads it, its pictures, strays.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "content_check.h"
#include "demo_questions.h"
#include "support/content_fixture.h"
#include "support/text_bytes.h"

namespace {

// Encodes in memory: once save returns, bytes holds a whole PNG that the checker can decode.
std::string Png() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

int Count(const ContentReport& report, const std::string& file, int line, ProblemKind kind) {
  int n = 0;
  for (const ContentProblem& p : report.problems)
    n += p.file == file && p.line == line && p.kind == kind;
  return n;
}

TEST(CheckSigns, TheListItsPicturesAndStrays) {
  ContentFolder folder;
  std::string error;
  ASSERT_GT(WriteDemoContent(folder.path(), error), 0) << error;
  // Entry n goes with Signs/n.png. The second entry has no picture at first and the list still
  // passes, as does its empty last field, whose tab stays.
  const std::string whole = Cp1251Bytes(
      "знак\tЗапрещающие знаки\t3.22\tОбгон грузовым автомобилям запрещен\tОписание.\n"
      "разметка\tГоризонтальная разметка\t1.1\tСплошная линия\t\n");
  folder.Write("Signs/signs.txt", whole);
  folder.Write("Signs/1.png", Png());
  folder.Write("Signs/1.x2.png", Png());
  ContentReport good = CheckContent(folder.path());
  EXPECT_TRUE(good.problems.empty()) << (good.problems.empty() ? "" : good.problems[0].what);

  folder.Write("Signs/2.png", "not a picture");
  folder.Write("Signs/3.png", Png());  // no third entry
  folder.Write("Signs/signs.txt", whole + Cp1251Bytes("табличка\tГруппа\t8.1\tИмя\t\n"));
  ContentReport bad = CheckContent(folder.path());
  EXPECT_EQ(Count(bad, "Signs/signs.txt", 3, ProblemKind::SignsFileDamaged), 1);
  // A damaged list has no entries: its pictures are strays then.
  EXPECT_EQ(Count(bad, "Signs/1.png", 0, ProblemKind::StrayFile), 1);

  // With two entries again, 2.png belongs to the second and is decoded, while 3.png lies beyond
  // the list. The total of 2 also shows that 1.png is no longer a stray.
  folder.Write("Signs/signs.txt", whole);
  ContentReport pictures = CheckContent(folder.path());
  EXPECT_EQ(Count(pictures, "Signs/2.png", 0, ProblemKind::PictureUndecodable), 1);
  EXPECT_EQ(Count(pictures, "Signs/3.png", 0, ProblemKind::StrayFile), 1);
  EXPECT_EQ(pictures.problems.size(), 2u);
}

}  // namespace
