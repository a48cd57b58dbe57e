// The program as cmake --install leaves it in a prefix: started from there with
// the XDG data folders pointing at temporary folders, it reads the installed
// (or the learner's own) content and keeps result.dat in $XDG_DATA_HOME/marvik.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// InstalledContent is built from this one; globals of one file are initialised in the order they
// are written, so keep the two in this order.
const std::string Prefix = MARVIK_INSTALL_PREFIX;
const std::string InstalledContent = Prefix + "/share/marvik";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives each test its own data, config and runtime folders under one temporary root, so progress
// saved by one test does not reach the next.
class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Prefix + "/bin/marvik")) << "installed by Install.IntoPrefix";
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marvik-install-XXXXXX";
    // mkdtemp replaces the X's in place, so the string must be writable; root is set from it
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root + "/config");
    fs::create_directories(root + "/runtime");
    fs::permissions(root + "/runtime", fs::perms::owner_all);
    dataHome = root + "/home/.local/share";  // made by the first save
    // A system folder without the program's content comes first.
    fs::create_directories(root + "/other-share/marvik");
    // The empty marvik folder made above is listed first, so the program must pass over it and go
    // on to the prefix.
    dataDirs = root + "/other-share:" + Prefix + "/share";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The whole environment of the program and the tools: nothing else is inherited, so variables of
  // the person running the tests cannot change the result. The four kept names pass through if
  // set, and the offscreen platform needs no display.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome, "XDG_DATA_DIRS=" + dataDirs,
                                    "HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/config",
                                    "XDG_RUNTIME_DIR=" + root + "/runtime", "TMPDIR=" + root,
                                    "QT_QPA_PLATFORM=offscreen"};
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    return env;
  }

  // Runs the installed program until it has read comments (the last file start-up
  // reads), then ends it as the desktop session would; its exit code.
  int RunUntilCommentsRead(const std::string& comments) {
    // The watch is set before the fork, so the read cannot slip by unseen. IN_CLOSE_NOWRITE
    // reports the closing of a file opened for reading, thus after the read, and IN_CLOEXEC keeps
    // the descriptor out of the started program.
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, comments.c_str(), IN_CLOSE_NOWRITE), 0) << comments;
    const std::string exe = Prefix + "/bin/marvik";
    std::vector<std::string> env = Environment();
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      execle(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr), envp.data());
      // Reached just when execle fails. _exit skips the exit handlers and buffers copied from the
      // test process; the parent then times out and returns 127.
      _exit(127);
    }
    pollfd ready{watch, POLLIN, 0};
    // A time-out after 30 seconds (0) and an error (-1) both count as not read. The program then
    // gets SIGKILL, so that the wait below ends; otherwise SIGTERM gives it the chance to save and
    // leave by itself.
    const bool read = ::poll(&ready, 1, 30000) == 1;
    ::close(watch);
    ::kill(pid, read ? SIGTERM : SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(read) << "the program never read " << comments;
    // A death by signal gives 128 plus its number, so an unhandled SIGTERM returns 143 and cannot
    // be mistaken for a normal exit with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Runs an installed tool with the test's environment: exit code and output.
  std::pair<int, std::string> RunTool(const std::string& tool,
                                      const std::vector<std::string>& args) const {
    // env -i drops the inherited variables. The values, the tool's path and the arguments are put
    // in single quotes for the shell, which keeps spaces, but none of them may hold a single quote
    // itself.
    std::string command = "env -i ";
    for (const std::string& e : Environment()) command += "'" + e + "' ";
    command += "'" + Prefix + "/bin/" + tool + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "cannot run " + command};
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  static std::string AnyInstalledPicture() {
    for (const auto& entry : fs::directory_iterator(InstalledContent + "/Pic"))
      if (entry.path().extension() == ".gif") return entry.path().string();
    return "";
  }

  std::string root, dataHome, dataDirs;
};

TEST_F(InstalledProgram, ReadsTheInstalledContentAndSavesUnderTheUsersDataFolder) {
  EXPECT_EQ(RunUntilCommentsRead(InstalledContent + "/Texts/comments.txt"), 0);

  const std::string result = dataHome + "/marvik/result.dat";
  // One byte for each of the 40 x 20 questions, all zero as nothing was answered.
  EXPECT_EQ(ReadAll(result), std::string(800, '\0'));
  struct stat st {};
  ASSERT_EQ(::stat((dataHome + "/marvik").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing is written beside the installed program or its content.
  EXPECT_FALSE(fs::exists(Prefix + "/bin/result.dat"));
  EXPECT_FALSE(fs::exists(InstalledContent + "/result.dat"));
}

TEST_F(InstalledProgram, LearnersOwnContentComesFirstAndItsProgressIsKept) {
  const std::string own = dataHome + "/marvik";
  fs::create_directories(own);
  // Just the texts are copied, so this folder has no Pic, and it must still win over the installed
  // one.
  fs::copy(InstalledContent + "/Texts", own + "/Texts", fs::copy_options::recursive);
  std::string progress(800, '\0');
  progress[0] = '\x37';  // any nonzero byte is done, stored back as 1
  progress[799] = '\x01';
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(own + "/result.dat", std::ios::binary) << progress;

  EXPECT_EQ(RunUntilCommentsRead(own + "/Texts/comments.txt"), 0);

  std::string expected(800, '\0');
  expected[0] = expected[799] = '\x01';
  EXPECT_EQ(ReadAll(own + "/result.dat"), expected);
}

TEST_F(InstalledProgram, ContentCheckerChecksTheFolderTheProgramReads) {
  auto [status, output] = RunTool("marvik-check-content", {});
  EXPECT_EQ(status, 0) << output;
  // Takes the last line: the search starts at size - 2 to pass over the closing newline, so
  // "a\nb\n" gives "b\n". Without an earlier newline, npos + 1 is 0 and the whole output is taken.
  const std::string summary = output.substr(output.rfind('\n', output.size() - 2) + 1);
  EXPECT_EQ(summary.rfind(InstalledContent + ": ", 0), 0u) << output;
}

// An open ticket set imported into the learner's data folder is what the
// installed trainer and checker then read.
TEST_F(InstalledProgram, ImportedSetIsTheContentTheTrainerReads) {
  const std::string set = root + "/set";
  fs::create_directories(set + "/images/A_B");
  fs::copy_file(AnyInstalledPicture(), set + "/images/A_B/sign.gif");
  // Today's sets: WebP under a .jpg name, read through the toolkit's plugin.
  ASSERT_EQ(std::system(("gif2webp -quiet '" + set + "/images/A_B/sign.gif' -o '" + set +
                         "/images/A_B/photo.jpg'").c_str()),
            0);
  for (int n = 1; n <= 40; ++n) {
    std::string ticket = "[";
    for (int m = 1; m <= 20; ++m) {
      // Question 1 has the GIF, question 2 the WebP and the rest the no_image name, which makes 2
      // x 40 = 80 pictures for the summary checked below.
      ticket += std::string(m > 1 ? "," : "") + "{\"question\": \"Вопрос " + std::to_string(m) +
                "\", \"answer_tip\": \"\", \"image\": \"" +
                (m == 1   ? "./images/A_B/sign.gif"
                 : m == 2 ? "./tmp/images/A_B/photo.jpg"
                          : "./images/no_image.jpg") +
                "\", \"answers\": [";
      for (int k = 1; k <= 5; ++k)
        ticket += std::string(k > 1 ? "," : "") + "{\"answer_text\": \"Ответ " +
                  std::to_string(k) + "\", \"is_correct\": " + (k == 1 ? "true" : "false") + "}";
      ticket += "]}";
    }
    fs::create_directories(set + "/questions/A_B/tickets");
    std::ofstream(set + "/questions/A_B/tickets/Билет " + std::to_string(n) + ".json") << ticket
                                                                                        << "]";
  }
  const std::string own = dataHome + "/marvik";
  auto [imported, importOutput] = RunTool("marvik-import", {set, own});
  ASSERT_EQ(imported, 0) << importOutput;
  EXPECT_TRUE(fs::exists(own + "/Pic/40-1.gif"));
  EXPECT_TRUE(fs::exists(own + "/Pic/40-2.gif")) << "the installed importer reads WebP";

  auto [checked, checkOutput] = RunTool("marvik-check-content", {});
  EXPECT_EQ(checked, 0) << checkOutput;
  // The 800 are 40 tickets of 20 questions; a comment line is expected for each of them although
  // the tips in the set are empty.
  EXPECT_NE(checkOutput.find(own + ": 800 question files, 800 comment lines, 80 pictures: 0 errors"),
            std::string::npos)
      << checkOutput;
  EXPECT_EQ(RunUntilCommentsRead(own + "/Texts/comments.txt"), 0);
}

}  // namespace
