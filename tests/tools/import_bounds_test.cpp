// The bounds on the whole that keep the import under 100 MiB whatever the
// limits of each file let in: decoded pixels (a picture whose decoding would
// take more is refused from its header, and counted as refused for its size)
// and the set's texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

struct BoundCase {
  const char* name;
  int width, height;
  const char* format;
  bool converted;
};

class DecodedPixelBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DecodedPixelBound, RefusesWhatItCannotDecodeWithinIt) {
  const BoundCase& c = GetParam();
  ContentFolder root, base;
  TicketSetFixture set;
  DrawPicture(root.Join("images/A_B/big.jpg"), c.width, c.height, c.format);
  set.At(3, 2).image = "./images/A_B/big.jpg";
  set.WriteTo(root);
  const ToolRun r = RunTool(MARVIK_IMPORT, {root.path(), base.Join("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::exists(base.Join("out/Pic/3-2.gif")), c.converted) << r.out;
  const std::string counts = c.converted ? "1 converted (1 scaled to fit 240 x 92), 0 missing; 0 refused"
                                         : "0 converted (0 scaled to fit 240 x 92), 0 missing; 1 refused";
  EXPECT_TRUE(Holds(r.out, counts)) << r.out;
  if (!c.converted)
    EXPECT_TRUE(Holds(r.out, "is " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 " pixels, too large to decode in its format"))
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DecodedPixelBound,
    ::testing::Values(BoundCase{"Png2048x2048", 2048, 2048, "png", true},
                      BoundCase{"Png2049x2049", 2049, 2049, "png", false},
                      BoundCase{"Png4096x4096", 4096, 4096, "png", false},
                      BoundCase{"WebP4096x1025", 4096, 1025, "webp", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every ticket file well under its 4 MiB, and all of them holding more text
// than the set may: refused, naming the file at which the texts passed it.
TEST(SetTextBound, ASetOfMoreThan16MiBOfTextIsRefused) {
  ContentFolder root, base;
  TicketSetFixture set;
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q) set.At(t, q).tip = std::string(30000, 'x');
  set.WriteTo(root);
  const ToolRun r = RunTool(MARVIK_IMPORT, {root.path(), base.Join("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Holds(r.err, "the set's texts come to more than 16 MiB")) << r.err;
  EXPECT_TRUE(Holds(r.err, TicketFile(28))) << r.err;
  EXPECT_FALSE(fs::exists(base.Join("out")));
}

}  // namespace
