// The importer's pictures on photographs: the files written on many cores are
// those written on one, byte for byte, and the palette of a picture of many
// colours is giflib's median cut, colour for colour.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <QImage>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

// What a camera gives: gradients, edges and grain, a different scene per seed.
QImage Photo(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(-9, 9), place(0, width - 1);
  const int edge = place(random), top = 40 + static_cast<int>(seed % 80);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int r = 60 + 150 * x / width, g = 200 - 120 * y / height, b = 120 + (x * y) % 90;
      if (x > edge && y > height / 3) r = 200 - y % 60, g = 40 + x % 50, b = top;
      image.setPixel(x, y, qRgb(std::clamp(r + grain(random), 0, 255),
                                std::clamp(g + grain(random), 0, 255),
                                std::clamp(b + grain(random), 0, 255)));
    }
  return image;
}

TEST(ImportPictures, ManyCoresWriteTheFilesOneCoreWrites) {
  cpu_set_t cores;
  ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  if (CPU_COUNT(&cores) < 2) GTEST_SKIP() << "one processor: nothing to compare";
  int first = 0;
  while (!CPU_ISSET(first, &cores)) ++first;

  ContentFolder root, base;
  TicketSetFixture set;
  fs::create_directories(root.Join("images/A_B"));
  // 48 photographs, some larger than the copy's box, some WebP under .jpg
  // names, each named by several questions.
  constexpr int Pictures = 48;
  for (int p = 0; p < Pictures; ++p) {
    const bool webp = p % 3 == 0;
    const std::string name = "images/A_B/" + std::to_string(p) + (webp ? ".jpg" : ".png");
    const QImage photo = Photo(p % 4 == 0 ? 1100 : 604, p % 4 == 0 ? 400 : 225, 17u + p);
    ASSERT_TRUE(photo.save(QString::fromStdString(root.Join(name)), webp ? "webp" : "png"));
  }
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      if ((t + q) % 3 != 0) set.At(t, q).image = "./images/A_B/" + std::to_string((t * 7 + q) % Pictures) +
                                         ((t * 7 + q) % Pictures % 3 == 0 ? ".jpg" : ".png");
  set.WriteTo(root);

  const std::string one = base.Join("one"), many = base.Join("many");
  const ToolRun onOne =
      RunTool("taskset", {"-c", std::to_string(first), MARVIK_IMPORT, root.path(), one});
  ASSERT_EQ(onOne.status, 0) << onOne.err;
  const ToolRun onMany = RunTool(MARVIK_IMPORT, {root.path(), many});
  ASSERT_EQ(onMany.status, 0) << onMany.err;
  // Standard error is no terminal here: no progress line.
  EXPECT_EQ(onOne.err, "");
  EXPECT_EQ(onMany.err, "");

  int files = 0, pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(one)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), one);
    ++files;
    pictures += relative.extension() == ".gif";
    EXPECT_EQ(base.Read("one/" + relative.string()), base.Read("many/" + relative.string()))
        << relative;
  }
  int manyFiles = 0;
  for (const auto& entry : fs::recursive_directory_iterator(many))
    manyFiles += entry.is_regular_file();
  EXPECT_EQ(manyFiles, files);
  EXPECT_GT(pictures, 500);
}

// The band's GIF of a picture that fits the band (so it is not scaled) has
// the palette giflib's GifQuantizeBuffer makes of its pixels.
TEST(ImportPictures, PaletteIsGiflibsMedianCut) {
  ContentFolder root, base;
  TicketSetFixture set;
  fs::create_directories(root.Join("images/A_B"));
  std::vector<QImage> photos;
  for (unsigned seed = 0; seed < 12; ++seed) {
    QImage photo = Photo(240 - 9 * static_cast<int>(seed), 92 - 3 * static_cast<int>(seed), seed);
    if (seed % 4 == 3) {  // most pixels in one colour, a few others: lopsided boxes
      for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
          if ((x * 31 + y * 17) % 23 != 0) photo.setPixel(x, y, qRgb(250, 250, 250));
    }
    photos.push_back(photo);
    ASSERT_TRUE(photo.save(QString::fromStdString(root.Join("images/A_B/" +
                                                            std::to_string(seed) + ".png"))));
    set.At(1, static_cast<int>(seed) + 1).image = "./images/A_B/" + std::to_string(seed) + ".png";
  }
  set.WriteTo(root);
  const ToolRun run = RunTool(MARVIK_IMPORT, {root.path(), base.Join("out")});
  ASSERT_EQ(run.status, 0) << run.err;

  for (std::size_t k = 0; k < photos.size(); ++k) {
    const QImage& photo = photos[k];
    const int n = photo.width() * photo.height();
    std::vector<GifByteType> r(n), g(n), b(n), indices(n);
    for (int i = 0; i < n; ++i) {
      const QRgb c = photo.pixel(i % photo.width(), i / photo.width());
      r[i] = static_cast<GifByteType>(qRed(c));
      g[i] = static_cast<GifByteType>(qGreen(c));
      b[i] = static_cast<GifByteType>(qBlue(c));
    }
    int size = 256;
    GifColorType expected[256] = {};
    ASSERT_EQ(GifQuantizeBuffer(photo.width(), photo.height(), &size, r.data(), g.data(),
                                b.data(), indices.data(), expected),
              GIF_OK);
    const std::string gif = base.Join("out/Pic/1-" + std::to_string(k + 1) + ".gif");
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr) << gif;
    ASSERT_NE(file->SColorMap, nullptr);
    ASSERT_GE(file->SColorMap->ColorCount, size);
    for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
      const GifColorType want = i < size ? expected[i] : GifColorType{0, 0, 0};
      const GifColorType got = file->SColorMap->Colors[i];
      EXPECT_TRUE(got.Red == want.Red && got.Green == want.Green && got.Blue == want.Blue)
          << "picture " << k << ", colour " << i;
    }
    DGifCloseFile(file, &error);
  }
}

}  // namespace
