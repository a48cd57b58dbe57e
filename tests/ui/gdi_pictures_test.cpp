// Picture files: which ones become bitmaps, the size limit, a changed file read
// anew, and the content checker's verdicts against the program's.
#include <gtest/gtest.h>

#include <QImage>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/platform_qt.h"
#include "support/content_fixture.h"
#include "support/ui_platform.h"

namespace {

// ---- Pictures ---------------------------------------------------------------------------------

TEST(Pictures, AGifBecomesABitmapAndGarbageNone) {
  ContentFolder folder;
  folder.Write("Pic/1-1.gif", MakeGif(12, 5));
  folder.Write("Pic/1-2.gif", "this is no picture at all");
  const auto wide = [&](const std::string& relative) {
    // UTF-8 text has at least as many bytes as its UTF-16 form has units, so this buffer has room
    // to spare; the resize then cuts it to the count that comes back.
    std::u16string s(folder.Join(relative).size() * 2 + 1, u'\0');
    s.resize(Utf8ToWide(folder.Join(relative).c_str(), s.data(), s.size()));
    return s;
  };
  HBITMAP picture = SHLoadImageFile(wide("Pic/1-1.gif").c_str());
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(picture, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 12);
  EXPECT_EQ(bm.bmHeight, 5);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  // Column 11 and row 4 are the last of a 12 x 5 picture, so the far corner has to be decoded as
  // well.
  EXPECT_EQ(GetPixel(dc, 11, 4), RGB(0x20, 0x40, 0xC0));  // the GIF's colour 0
  // The picture is taken out of the DC before it is deleted: deleting a bitmap that is still
  // selected would not free it at once.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  // Two ways to have no picture: 1-2.gif exists with bytes that are no image, while 9-9.gif was
  // not written at all. Both give null.
  EXPECT_EQ(SHLoadImageFile(wide("Pic/1-2.gif").c_str()), nullptr);
  EXPECT_EQ(SHLoadImageFile(wide("Pic/9-9.gif").c_str()), nullptr);
}

TEST(Pictures, OnlyARegularFileOrALinkToOneIsDecoded) {
  ContentFolder folder;
  folder.Write("Pic/1-1.gif", MakeGif(12, 5));
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(folder.Join("Pic/odd.gif").c_str(), path, MAX_PATH), 0);
  // Each kind is put under the one name Pic/odd.gif, so the path stays the same and what lies
  // there is the one thing that changes.
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    folder.PlaceNotAFile("Pic/odd.gif", c.kind);
    EXPECT_EQ(SHLoadImageFile(path), nullptr);
  }
  // The same path now leads to the real GIF and decodes, which shows that the nulls above came
  // from the kind of file and not from the path.
  folder.Link("Pic/odd.gif", "1-1.gif");
  HBITMAP picture = SHLoadImageFile(path);
  EXPECT_NE(picture, nullptr);
  DeleteObject(picture);
}

TEST(Pictures, LargerThanTheLimitIsNotDecoded) {
  // width and height are the logical screen in the GIF's header, frameWidth and frameHeight the
  // first image inside it. They differ where a case checks which of the two sizes the limit looks
  // at.
  struct Case {
    const char* name;
    int width, height, frameWidth, frameHeight;
    bool decoded;
  };
  // The limit holds for a side and not for the area: L x L passes, L + 1 by 2 does not. A screen
  // of 7000 x 7000 is refused although its image has just 4 x 4 pixels.
  const int L = LargestPictureSide;
  const Case cases[] = {
      {"widest", L, 2, L, 2, true},
      {"tallest", 2, L, 2, L, true},
      {"largest", L, L, L, L, true},
      {"one column too wide", L + 1, 2, L + 1, 2, false},
      {"one row too tall", 2, L + 1, 2, L + 1, false},
      {"7000 x 7000 with a small image", 7000, 7000, 4, 4, false},
      {"header claiming 30000 x 30000", 30000, 30000, 1, 1, false},
      // A logical screen of 0 x 0 takes the size of the first image.
      {"0 x 0 screen, 30 x 10 image", 0, 0, 30, 10, true},
      {"0 x 0 screen, widest image", 0, 0, L, 10, true},
      {"0 x 0 screen, 3000 x 10 image", 0, 0, 3000, 10, false},
  };
  ContentFolder folder;
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(folder.Join("Pic/1-1.gif").c_str(), path, MAX_PATH), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, so a result kept from the case before would show up here:
    // "tallest" would come out L x 2, the size of "widest".
    folder.Write("Pic/1-1.gif", MakeGif(c.width, c.height, c.frameWidth, c.frameHeight));
    HBITMAP picture = SHLoadImageFile(path);
    EXPECT_EQ(picture != nullptr, c.decoded);
    if (picture) {
      BITMAP bm{};
      GetObjectW(picture, sizeof bm, &bm);
      // A side of 0 in the header is replaced by the image's own: the 0 x 0 screen with a 30 x 10
      // image must give a 30 x 10 bitmap.
      EXPECT_EQ(bm.bmWidth, c.width ? c.width : c.frameWidth);
      EXPECT_EQ(bm.bmHeight, c.height ? c.height : c.frameHeight);
      DeleteObject(picture);
    }
  }
}

// Refused by the size its header gives: the pixels after it are not even read.
TEST(Pictures, ATooLargePictureIsRefusedBeforeItsPixelsAreRead) {
  ContentFolder folder;
  // Noise does not compress: megabytes of pixel data behind a 2100 x 1000 header.
  QImage noise(LargestPictureSide + 52, 1000, QImage::Format_RGB32);
  // A fixed seed gives the same noise, and so the same file, on each run.
  std::uint32_t state = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      // The upper 24 bits of the state fill red, green and blue below an opaque alpha; the low
      // bits of such a generator repeat after a few steps and would compress.
      row[x] = 0xFF000000u | (state >> 8);
    }
  }
  ASSERT_TRUE(noise.save(QString::fromStdString(folder.Join("Pic/1-1.gif")), "PNG"));
  // Makes the bound below mean something: the file has over 4 MiB, sixteen times the 256 KiB that
  // the refusal may read.
  ASSERT_GT(folder.Read("Pic/1-1.gif").size(), 4u << 20);
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(folder.Join("Pic/1-1.gif").c_str(), path, MAX_PATH), 0);
  // Taken right before the load, so that building and checking the file, which read it whole, do
  // not count against the bound.
  const std::uint64_t before = BytesReadSoFar();
  EXPECT_EQ(SHLoadImageFile(path), nullptr);
  EXPECT_LT(BytesReadSoFar() - before, 256u * 1024);
}

// A picture of one colour written as PNG (Qt reads it like a GIF).
void WriteOneColourPicture(const ContentFolder& folder, const std::string& relative, int width,
                           int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  // A failing ASSERT leaves this helper and not the test that called it; the test goes on with the
  // failure recorded.
  ASSERT_TRUE(image.save(QString::fromStdString(folder.Join(relative)), "PNG"));
}

// The colour of a picture's first pixel as the program loads it, and its width.
std::pair<COLORREF, int> LoadedPicture(const WCHAR* path) {
  HBITMAP picture = SHLoadImageFile(path);
  // Stands for "no picture": a loaded bitmap is at least one column wide, so width 0 cannot be
  // mistaken for one.
  if (!picture) return {CLR_INVALID, 0};
  BITMAP bm{};
  GetObjectW(picture, sizeof bm, &bm);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  // Read before the fill below turns the bitmap green; reading it afterwards would give Green for
  // any picture.
  const COLORREF color = GetPixel(dc, 0, 0);
  // What the program draws into a picture's bitmap stays in that bitmap.
  Fill(dc, 0, 0, bm.bmWidth, bm.bmHeight, Green);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  return {color, bm.bmWidth};
}

TEST(Pictures, AChangedFileIsReadAnew) {
  ContentFolder folder;
  const std::string file = folder.Join("Pic/1-1.gif");
  WCHAR path[MAX_PATH];
  ASSERT_GE(Utf8ToWide(file.c_str(), path, MAX_PATH), 0);
  // An hour back, clearly apart from the time a fresh write gives. Two of the changes set this
  // same time again, so the file's time cannot tell them from an earlier picture.
  const time_t longAgo = std::time(nullptr) - 3600;
  WriteOneColourPicture(folder, "Pic/1-1.gif", 20, 10, qRgb(255, 0, 0));
  SetFileTimes(file, longAgo);
  EXPECT_EQ(LoadedPicture(path), std::make_pair(Red, 20));
  EXPECT_EQ(LoadedPicture(path), std::make_pair(Red, 20));  // drawn into, and still as read

  // The changes build on one another and must run in this order: red 20 wide, then blue, green,
  // red 30 wide, and at last no picture.
  const struct {
    const char* name;
    std::function<void()> change;
    std::pair<COLORREF, int> seen;
  } changes[] = {
      {"rewritten at once, the same size",
       [&] { WriteOneColourPicture(folder, "Pic/1-1.gif", 20, 10, qRgb(0, 0, 255)); },
       {Blue, 20}},
      {"rewritten and given its old time back",
       [&] {
         // Green now carries the time the first, red picture had, so a copy remembered by path and
         // time alone would come back red.
         WriteOneColourPicture(folder, "Pic/1-1.gif", 20, 10, qRgb(0, 255, 0));
         SetFileTimes(file, longAgo);
       },
       {Green, 20}},
      {"another picture put in its place",
       [&] {
         // The new picture is finished and dated under another name, then renamed over the old
         // one. The path then leads to a different file with the same time as the one it replaces.
         WriteOneColourPicture(folder, "Pic/other.gif", 30, 10, qRgb(255, 0, 0));
         SetFileTimes(folder.Join("Pic/other.gif"), longAgo);
         ASSERT_EQ(std::rename(folder.Join("Pic/other.gif").c_str(), file.c_str()), 0);
       },
       {Red, 30}},
      {"no longer a picture", [&] { folder.Write("Pic/1-1.gif", "no picture"); },
       {CLR_INVALID, 0}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // This load matters beyond its check: it gives the program the old picture to remember just
    // before the file changes.
    EXPECT_NE(LoadedPicture(path), c.seen);  // the picture before the change
    c.change();
    EXPECT_EQ(LoadedPicture(path), c.seen);
    EXPECT_EQ(LoadedPicture(path), c.seen);
  }
}

#ifdef MARVIK_CHECKER
// The checker's word on each picture of a folder: file -> "reports it on every paint".
std::vector<std::string> CheckerUndecodable(const std::string& dir) {
  // Without a running checker the list stays empty, and the comparison in the test below fails
  // because the program refuses some of the pictures.
  std::vector<std::string> files;
  std::FILE* pipe = popen((std::string(MARVIK_CHECKER) + " '" + dir + "'").c_str(), "r");
  char line[4096];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    // A report begins with the folder, a slash, the file and a colon. For the folder "/tmp/c" and
    // "/tmp/c/Pic/1-3.gif: ..." the colon is at 18, so 18 - 6 - 1 = 11 characters from position 7
    // give "Pic/1-3.gif". This counts on a folder path without a colon.
    if (text.find("reports it on every paint") != std::string::npos)
      files.push_back(text.substr(dir.size() + 1, text.find(':') - dir.size() - 1));
  }
  if (pipe) pclose(pipe);
  return files;
}

TEST(Pictures, TheCheckerSaysWhichOnesTheProgramCannotShow) {
  const int L = LargestPictureSide;
  // Kept apart because the damaged cases are cut from it. The one with a broken second image stays
  // visible, as its first image is whole.
  const std::string small = MakeGif(8, 4);
  const struct {
    const char* name;
    std::string bytes;
    bool shown;
  } cases[] = {
      {"small", small, true},
      {"widest", MakeGif(L, 3), true},
      {"too wide", MakeGif(L + 1, 3), false},
      {"too tall", MakeGif(3, L + 1), false},
      {"7000 x 7000", MakeGif(7000, 7000, 5, 5), false},
      {"header claiming 30000 x 30000", MakeGif(30000, 30000, 1, 1), false},
      {"cut in half", small.substr(0, small.size() / 2), false},
      {"header only", small.substr(0, 13), false},
      {"second image broken", small.substr(0, small.size() - 1) + ",\x01\x02", true},
      {"not a picture", "GIF89a but nothing else", false},
      {"0 x 0 screen, 3000 x 10 image", MakeGif(0, 0, 3000, 10), false},
      {"0 x 0 screen, 2048 x 10 image", MakeGif(0, 0, L, 10), true},
      {"0 x 0 screen, 0 x 0 image", MakeGif(0, 0, 0, 0), false},
      {"5 x 5 screen, 0 x 0 image", MakeGif(5, 5, 0, 0), true},
  };
  ContentFolder folder;
  std::vector<std::string> program;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // A name of its own for each case, since the checker goes through the folder after the loop
    // and must find them together.
    const std::string file = "Pic/1-" + std::to_string(i + 1) + ".gif";
    folder.Write(file, cases[i].bytes);
    WCHAR path[MAX_PATH];
    ASSERT_GE(Utf8ToWide(folder.Join(file).c_str(), path, MAX_PATH), 0);
    HBITMAP picture = SHLoadImageFile(path);
    EXPECT_EQ(picture != nullptr, cases[i].shown);
    if (picture)
      DeleteObject(picture);
    else
      program.push_back(file);
  }
  // The order counts too: the checker has to report 1-3 before 1-10, by number and not by text.
  EXPECT_EQ(CheckerUndecodable(folder.path()), program);
}
#endif

}  // namespace
