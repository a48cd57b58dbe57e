// A picture file's size from its header: what SHLoadImageFile's bitmap would
// measure, and no size where it would give no bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/qt/platform_qt.h"
#include "support/content_fixture.h"
#include "support/ui_platform.h"

namespace {

// Writes small picture files into a scratch folder and asks PictureFileSize for each, then holds
// the answer against the bitmap SHLoadImageFile makes of the same file. Where the loader gives a
// bitmap both sizes must agree, and where it gives none the size call must fail too.
TEST(PictureFileSize, IsTheBitmapsSizeAndNoneWhereThereIsNoBitmap) {
  ContentFolder folder;
  folder.Write("Pic/1-1.gif", MakeGif(37, 14));
  folder.Write("Pic/1-2.gif", "this is no picture at all");
  QImage large(LargestPictureSide + 1, 4, QImage::Format_RGB32);
  large.fill(Qt::blue);
  ASSERT_TRUE(large.save(QString::fromStdString(folder.Join("Pic/1-3.png"))));
  QImage png(300, 115, QImage::Format_RGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString(folder.Join("Pic/1-4.x4.png"))));
  const auto wide = [&](const std::string& relative) {
    // UTF-16 never takes more units than UTF-8 takes bytes, so this buffer holds the whole path
    // and a terminator; resize then cuts it to the count returned.
    std::u16string s(folder.Join(relative).size() * 2 + 1, u'\0');
    s.resize(Utf8ToWide(folder.Join(relative).c_str(), s.data(), s.size()));
    return s;
  };
  for (const char* name : {"Pic/1-1.gif", "Pic/1-4.x4.png"}) {
    SCOPED_TRACE(name);
    int width = 0, height = 0;
    ASSERT_TRUE(PictureFileSize(wide(name).c_str(), &width, &height));
    HBITMAP picture = SHLoadImageFile(wide(name).c_str());
    ASSERT_NE(picture, nullptr);
    BITMAP bm{};
    GetObjectW(picture, sizeof bm, &bm);
    EXPECT_EQ(width, bm.bmWidth);
    EXPECT_EQ(height, bm.bmHeight);
    DeleteObject(picture);
    // Asked again, the same from the kept bitmap.
    int again = 0, againHeight = 0;
    ASSERT_TRUE(PictureFileSize(wide(name).c_str(), &again, &againHeight));
    EXPECT_EQ(again, width);
    EXPECT_EQ(againHeight, height);
  }
  // Garbage, a side one over the limit, a file that was never written, and the folder itself.
  for (const char* name : {"Pic/1-2.gif", "Pic/1-3.png", "Pic/9-9.gif", "Pic"}) {
    SCOPED_TRACE(name);
    int width = -1, height = -1;
    EXPECT_FALSE(PictureFileSize(wide(name).c_str(), &width, &height));
    EXPECT_EQ(SHLoadImageFile(wide(name).c_str()), nullptr);
  }
}

}  // namespace
