// Where a portable or an installed copy reads its content and keeps result.dat.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_folders.h"
#include "platform/device_seam.h"
#include "support/content_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks which folder FindDataFolders gives for reading content and which for keeping result.dat,
// and how MakeFolderPath builds a folder. Each table row becomes a real directory tree under a
// ContentFolder root; the test derives the XDG variables from the row and compares both answers
// with paths under that root. The working folder is shared by the whole process, so it is switched
// to the root just for the call and put back before the checks. Two plain tests cover a path
// longer than the program's buffer and the making of missing parents.
struct FolderCase {
  const char* name;
  std::vector<std::string> textsIn;  // folders (under the case's root) given a Texts/
  const char* dataHome;              // XDG_DATA_HOME under the root; null: unset
  const char* dataDirs;              // XDG_DATA_DIRS, "@" standing for the root; null: unset
  const char* home;                  // HOME under the root
  const char* content;               // expected, under the root
  const char* progress;              // expected, under the root; "" for none
};

// In NoContentAnywhere the Texts folder sits in sys itself rather than in sys/marvik, so it does
// not count and content falls back to the progress folder, /data/marvik.
const FolderCase FolderCases[] = {
    {"PortableFolderKeepsBoth", {"prog", "home/.local/share/marvik", "sys/marvik"},
     "/home/.local/share", "@/sys", "/home", "/prog", "/prog"},
    {"UserContentBeforeSystem", {"home/.local/share/marvik", "sys/marvik"}, nullptr, "@/sys",
     "/home", "/home/.local/share/marvik", "/home/.local/share/marvik"},
    {"InstalledContentFromDataDirs", {"b/marvik"}, "/data", "@/a:@/b:@/c", "/home",
     "/b/marvik", "/data/marvik"},
    {"FirstDataDirWithTextsWins", {"b/marvik", "c/marvik"}, "/data", "@/a/:@/b/:@/c",
     "/home", "/b/marvik", "/data/marvik"},
    {"RelativeAndEmptyEntriesIgnored", {"rel/marvik", "sys/marvik"}, "rel", "rel::@/sys",
     "/home", "/sys/marvik", "/home/.local/share/marvik"},
    {"DataHomeDefaultsUnderHome", {"home/.local/share/marvik"}, "", "@/sys", "/home",
     "/home/.local/share/marvik", "/home/.local/share/marvik"},
    {"NoContentAnywhere", {"sys"}, "/data", "@/sys", "/home", "/data/marvik",
     "/data/marvik"},
    {"TextsMustBeAFolder", {"sys/marvik"}, "/data", "@/sys", "/home", "/sys/marvik",
     "/data/marvik"},
};

class DataFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderTest, ContentAndProgressFolders) {
  const FolderCase& c = GetParam();
  ContentFolder root;
  fs::create_directories(root.Join("prog"));
  for (const std::string& folder : c.textsIn) fs::create_directories(root.Join(folder + "/Texts"));
  // The data home is searched before sys, so the plain file named Texts has to be passed over for
  // /sys/marvik to win, while progress still goes to /data/marvik.
  if (std::string(c.name) == "TextsMustBeAFolder") {
    fs::create_directories(root.Join("data/marvik"));
    root.Write("data/marvik/Texts", "a file, not a folder");
  }
  // A value without a leading slash passes through unchanged: "rel" must reach FindDataFolders
  // still relative, or the row would not test that it is ignored.
  auto under = [&](const char* path) -> std::string {
    if (!path || !*path || path[0] != '/') return path ? path : "";
    return root.path() + path;
  };
  std::string dirs = c.dataDirs ? c.dataDirs : "";
  // Each pass replaces the first @ left, so "@/a:@/b:@/c" takes three passes. The loop ends
  // because the root path is taken to hold no @ itself.
  for (std::size_t at; (at = dirs.find('@')) != std::string::npos;)
    dirs.replace(at, 1, root.path());
  const std::string dataHome = under(c.dataHome), home = under(c.home);
  // The strings are named locals so that their c_str() pointers stay valid during the call. Null
  // is passed on as null, which keeps an unset variable apart from an empty one.
  const XdgVariables env{c.dataHome ? dataHome.c_str() : nullptr,
                         c.dataDirs ? dirs.c_str() : nullptr, home.c_str()};

  // Relative entries would name folders of the root, were they taken.
  const fs::path cwd = fs::current_path();
  fs::current_path(root.path());
  const DataFolders found = FindDataFolders(root.Join("prog"), env, ProgramDirSize);
  fs::current_path(cwd);

  EXPECT_EQ(found.content, root.path() + c.content);
  EXPECT_EQ(found.progress, *c.progress ? root.path() + c.progress : "");
}

INSTANTIATE_TEST_SUITE_P(Xdg, DataFolderTest, ::testing::ValuesIn(FolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataFolders, FolderTooLongForTheProgramIsPassedOver) {
  ContentFolder root;
  // This single component already has ProgramDirSize letters, so the path exceeds the limit
  // however short the root is.
  const std::string longHome = root.Join(std::string(ProgramDirSize, 'h'));
  fs::create_directories(longHome + "/marvik/Texts");
  fs::create_directories(root.Join("sys/marvik/Texts"));
  const std::string dirs = root.Join("sys");
  const XdgVariables env{longHome.c_str(), dirs.c_str(), "/nonexistent"};

  const DataFolders found = FindDataFolders(root.Join("prog"), env, ProgramDirSize);

  EXPECT_EQ(found.content, root.Join("sys/marvik"));
  EXPECT_EQ(found.progress, "");  // nowhere to save: the save says so
}

TEST(DataFolders, MakeFolderPathMakesMissingParentsPrivate) {
  ContentFolder root;
  const std::string folder = root.Join("home/.local/share/marvik");
  WCHAR wide[MAX_PATH];
  ASSERT_GE(Utf8ToWide(folder.c_str(), wide, MAX_PATH), 0);

  EXPECT_TRUE(MakeFolderPath(wide));
  EXPECT_TRUE(MakeFolderPath(wide));  // already there
  ASSERT_TRUE(fs::is_directory(folder));
  for (const char* made : {"home", "home/.local", "home/.local/share", "home/.local/share/marvik"}) {
    struct stat st {};
    ASSERT_EQ(::stat(root.Join(made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }

  // A plain file stands where a parent folder is needed, so the path cannot be made and the call
  // has to report it.
  root.Write("file", "x");
  ASSERT_GE(Utf8ToWide(root.Join("file/marvik").c_str(), wide, MAX_PATH), 0);
  EXPECT_FALSE(MakeFolderPath(wide));
}

}  // namespace
