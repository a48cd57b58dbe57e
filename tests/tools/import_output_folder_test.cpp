// The folder an import replaces: never one a trainer has open (nor one above
// it), left byte for byte as it was when refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/folder_use.h"
#include "tools/import_run.h"
#include "tools/ticket_set_fixture.h"

namespace fs = std::filesystem;

namespace {

ToolRun Import(const std::vector<std::string>& args) { return RunTool(MARVIK_IMPORT, args); }


// Every entry under folder with its kind, bytes and inode: what a refused
// import must leave as it was.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_ino) + " " + std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) what += " " + ReadWholeFile(e.path().string());
    entries[fs::relative(e.path(), folder).string()] = what;
  }
  return entries;
}

class ImportOutputFolder : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseFoldersInUse(); }
  std::string Out() const { return base.Join("out"); }
  ContentFolder base;
  ContentFolder root;
  TicketSetFixture set;
};

// The folder a trainer holds, relative to OUT: OUT itself, or a folder inside
// it (a trainer's folder that an import into OUT would carry away).
struct HeldCase {
  const char* name;
  const char* held;
};

class FolderATrainerHolds : public ImportOutputFolder,
                            public ::testing::WithParamInterface<HeldCase> {};

TEST_P(FolderATrainerHolds, IsNotReplacedAndTheImportSaysSo) {
  set.WriteTo(root);
  ASSERT_EQ(Import({root.path(), Out()}).status, 0);
  base.Write("out/result.dat", std::string(800, '\x01'));
  base.Write("out/portable/Texts/1-1.txt", "Question\nA\nB\n");
  const std::string held = Out() + GetParam().held;
  std::string busy;
  ASSERT_TRUE(HoldFolderInUse(held, &busy)) << "as the trainer holds it at its start";
  const auto before = Snapshot(Out());

  const ToolRun r = Import({root.path(), Out()});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "marvik-import: marvik is open on " + fs::canonical(Out()).string() +
                       ": close it, then import again\n");
  EXPECT_EQ(Snapshot(Out()), before) << "byte for byte as it was";
  EXPECT_TRUE(StagingFolders(base.path()).empty());

  ReleaseFoldersInUse();  // the trainer closed
  const ToolRun after = Import({root.path(), Out()});
  EXPECT_EQ(after.status, 0) << after.err;
}

INSTANTIATE_TEST_SUITE_P(Held, FolderATrainerHolds,
                         ::testing::Values(HeldCase{"Out", ""},
                                           HeldCase{"AFolderInsideOut", "/portable"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- OUT and the folders above it, judged as the trainer judges its own

constexpr uid_t Neighbour = 4242;  // another local account, with no name

enum class Way {
  LinkAnotherUserMadeInASharedStickyFolder,  // /tmp/marvik-out -> the user's docs
  InsideAFolderOthersMayWrite,               // the neighbour's 0777 folder
  BelowALinkAnotherUserMade,                 // the neighbour's link to the user's folder, then out
  LinkTheUserMade,                           // the user's own link to the folder meant
};

struct WayCase {
  const char* name;
  Way way;
  const char* refusal;  // null: imported where the link leads
};

class OutOnTheWay : public ImportOutputFolder, public ::testing::WithParamInterface<WayCase> {};

TEST_P(OutOnTheWay, IsUsedOnlyThroughTheUsersOwnLinksAndFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const WayCase& c = GetParam();
  set.WriteTo(root);
  // The user's own folder, which no other user may turn into a content folder.
  base.Write("docs/comments.txt", "my comments");
  const std::string docs = base.Join("docs");
  std::string out;
  const auto plant = [](const std::string& at, const std::string& to, uid_t uid) {
    ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
    ASSERT_EQ(::lchown(at.c_str(), uid, uid), 0);
  };
  switch (c.way) {
    case Way::LinkAnotherUserMadeInASharedStickyFolder:
      fs::create_directories(base.Join("sticky"));
      ASSERT_EQ(::chmod(base.Join("sticky").c_str(), 01777), 0);
      out = base.Join("sticky/marvik-out");
      plant(out, docs, Neighbour);
      break;
    case Way::InsideAFolderOthersMayWrite:
      fs::create_directories(base.Join("shared"));
      ASSERT_EQ(::chown(base.Join("shared").c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chmod(base.Join("shared").c_str(), 0777), 0);
      out = base.Join("shared/out");
      break;
    case Way::BelowALinkAnotherUserMade:
      plant(base.Join("linked"), base.path(), Neighbour);
      out = base.Join("linked/docs");
      break;
    case Way::LinkTheUserMade:
      out = base.Join("my-link");
      plant(out, docs, ::geteuid());
      break;
  }
  const auto before = Snapshot(docs);

  const ToolRun r = Import({root.path(), out});

  if (c.refusal) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marvik-import: " + out + ": Permission denied (" + c.refusal + ")\n");
    EXPECT_EQ(Snapshot(docs), before);
    EXPECT_FALSE(fs::exists(fs::path(out) / "Texts"));
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(docs + "/Texts")) << "imported where the user's link leads";
    EXPECT_EQ(base.Read("docs/comments.txt"), "my comments");
  }
  EXPECT_TRUE(StagingFolders(base.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OutOnTheWay,
    ::testing::Values(WayCase{"LinkAnotherUserMadeInASharedStickyFolder",
                              Way::LinkAnotherUserMadeInASharedStickyFolder,
                              "a link another user made"},
                      WayCase{"InsideAFolderOthersMayWrite", Way::InsideAFolderOthersMayWrite,
                              "a folder of another user's that others may write"},
                      WayCase{"BelowALinkAnotherUserMade", Way::BelowALinkAnotherUserMade,
                              "a link another user made"},
                      WayCase{"LinkTheUserMade", Way::LinkTheUserMade, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
