// The checker on a key file that is a link whose target is gone: an error, as
// the trainer refuses to start on it, never "no key".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/import_run.h"

namespace fs = std::filesystem;

namespace {

TEST(CheckerSmallFiles, ADanglingKeyLinkIsAnError) {
  ContentFolder folder;
  fs::copy(std::string(MARVIK_BUILD_DIR) + "/Texts", folder.Join("Texts"),
           fs::copy_options::recursive);
  folder.Link("Texts/key.txt", "gone.txt");
  const ToolRun r = RunTool(MARVIK_CHECKER, {folder.path()});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Holds(r.out, folder.Join("Texts/key.txt") + ": error: cannot be read")) << r.out;
}

}  // namespace
