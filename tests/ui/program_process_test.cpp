// The real program as a child process: what happens at process exit (a session
// end, saves that fail), a second copy and two copies started at once, and the
// libraries the running program loads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/platform_qt.h"
#include "support/content_fixture.h"
#include "support/ui_program.h"

namespace fs = std::filesystem;

namespace {

std::string ProgramBinary() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "marvik").string();
}

class ChildProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string binary = ProgramBinary();
    ASSERT_TRUE(fs::exists(binary)) << binary << " is built with the tests";
    // ProgramDir comes from /proc/self/exe: a copy, not a link.
    fs::copy_file(binary, folder.Join("marvik"));
    fs::permissions(folder.Join("marvik"), fs::perms::owner_all);
    WriteComments(folder);
    config = folder.Join("config");
    fs::create_directories(config);
    registry = config + "/Marvik/registry.ini";
    runtime = PrivateFolder("runtime");
  }

  void TearDown() override {
    for (pid_t pid : children) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  std::string PrivateFolder(const std::string& name) {
    const std::string path = folder.Join(name);
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // A copy of the program with its rendezvous in runtimeDir. With a gate it
  // waits until the gate's write end is closed, so copies can start at once.
  // Its standard error goes to errors when given.
  pid_t Start(const std::string& runtimeDir, const int* gate = nullptr,
              const std::string& errors = "") {
    const std::string exe = folder.Join("marvik");
    const pid_t pid = fork();
    if (pid == 0) {
      if (!errors.empty()) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
      }
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
      setenv("TMPDIR", runtimeDir.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      setenv("LC_ALL", "C", 1);  // the reasons as the tests expect them
      if (gate) {
        close(gate[1]);
        char c;
        while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        close(gate[0]);
      }
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    children.push_back(pid);
    return pid;
  }
  pid_t Start() { return Start(runtime); }
  pid_t StartWithErrorsTo(const std::string& errors) { return Start(runtime, nullptr, errors); }

  static bool Answers(const std::string& runtimeDir) {
    return RunningCopyAnswers(SingleInstanceName(u"Marvik", QString::fromStdString(runtimeDir)));
  }

  // Waits for the running copy to answer on its single-instance name.
  bool WaitUntilRunning() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      if (Answers(runtime)) return true;
      QThread::msleep(20);
    }
    return false;
  }

  // The exit status, or -1 when the child did not end in time.
  int WaitForExit(pid_t pid, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (clock.elapsed() < timeoutMs) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        std::erase(children, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      QThread::msleep(2);
    }
    return -1;
  }

  ContentFolder folder;
  std::string config;
  std::string registry;
  std::string runtime;
  std::vector<pid_t> children;
};

TEST_F(ChildProgram, SessionEndIsANormalShutdown) {
  const pid_t pid = Start();
  ASSERT_TRUE(WaitUntilRunning());
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_EQ(folder.Read("result.dat"), std::string(800, '\0'));
  EXPECT_EQ(StoredNames(registry), AllStoredNames());
  EXPECT_EQ(StoredValue(registry, "nText").toInt(), 12);
  EXPECT_EQ(StoredValue(registry, "time_max").toInt(), 0);
  // No colour stored before the first run: violet, written back at exit.
  EXPECT_EQ(StoredValue(registry, "nColorCursor").toLongLong(), 16711808);
}

TEST_F(ChildProgram, SecondCopyEndsWithZeroAndTouchesNothing) {
  std::string done(800, '\0');
  for (int i = 0; i < 800; i += 7) done[i] = 1;
  folder.Write("result.dat", done);
  const auto stamp = fs::last_write_time(folder.Join("result.dat"));
  QSettings(QString::fromStdString(registry), QSettings::IniFormat)
      .setValue("HKEY_LOCAL_MACHINE/Software/Marvik/nColorCursor", 0x00112233);

  const pid_t first = Start();
  ASSERT_TRUE(WaitUntilRunning());
  const pid_t second = Start();
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_EQ(folder.Read("result.dat"), done);
  EXPECT_EQ(fs::last_write_time(folder.Join("result.dat")), stamp);
  // Of the registry the second copy writes back only the colour it read.
  EXPECT_EQ(StoredNames(registry), QStringList({"nColorCursor"}));
  EXPECT_EQ(StoredValue(registry, "nColorCursor").toInt(), 0x00112233);

  kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first), 0);
  EXPECT_EQ(folder.Read("result.dat"), done);
  EXPECT_EQ(StoredNames(registry), AllStoredNames());
}

// The single-instance socket is plain POSIX: no network library (and what it
// pulls in) is loaded into the running program.
TEST_F(ChildProgram, TheRunningProgramLoadsNoNetworkLibrary) {
  const pid_t pid = Start();
  ASSERT_TRUE(WaitUntilRunning());
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  ASSERT_TRUE(maps.is_open());
  std::string line;
  int lines = 0;
  while (std::getline(maps, line)) {
    ++lines;
    EXPECT_EQ(line.find("libQt6Network"), std::string::npos) << line;
  }
  EXPECT_GT(lines, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
}

// Two copies started at the same instant, fifty times, each pair meeting in a
// folder of its own: one ends at once with 0, the other runs and answers.
TEST_F(ChildProgram, OfTwoCopiesStartedAtOnceExactlyOneRuns) {
  for (int pair = 0; pair < 50; ++pair) {
    const std::string meeting = PrivateFolder("pair-" + std::to_string(pair));
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t copies[2] = {Start(meeting, gate), Start(meeting, gate)};
    close(gate[0]);
    close(gate[1]);  // both go

    int ended = -1, status = 0;
    QElapsedTimer clock;
    clock.start();
    while (ended < 0 && clock.elapsed() < 10000) {
      for (int i = 0; i < 2 && ended < 0; ++i)
        if (waitpid(copies[i], &status, WNOHANG) == copies[i]) ended = i;
      QThread::msleep(2);
    }
    ASSERT_GE(ended, 0) << "pair " << pair << ": both copies run";
    std::erase(children, copies[ended]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pair " << pair;
    const pid_t survivor = copies[1 - ended];
    EXPECT_TRUE(Answers(meeting)) << "pair " << pair << ": no copy runs";
    kill(survivor, SIGTERM);
    ASSERT_EQ(WaitForExit(survivor), 0) << "pair " << pair;
  }
}

TEST_F(ChildProgram, AReturningUserWhoChangedNothingLeavesBothFilesUntouched) {
  for (int run = 0; run < 2; ++run) {
    const FileIdentity result = IdentityOf(folder.Join("result.dat"));
    const FileIdentity options = IdentityOf(registry);
    const pid_t pid = Start();
    ASSERT_TRUE(WaitUntilRunning());
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid), 0);
    if (run == 1) {
      // Not rewritten, not even flushed: the same files, as they were.
      EXPECT_EQ(IdentityOf(folder.Join("result.dat")), result);
      EXPECT_EQ(IdentityOf(registry), options);
    }
  }
  EXPECT_EQ(StoredNames(registry), AllStoredNames());
}

// When the session ends the program no box can be seen: each save that failed
// is one line on standard error, with the file and the reason, and the exit
// status is 1.
TEST_F(ChildProgram, ASessionEndWhoseSavesFailTellsEachOnStandardErrorAndEndsWithOne) {
  fs::create_directories(folder.Join("result.dat"));
  folder.Write("config/Marvik", "");  // a file where the option file's folder belongs
  const std::string errors = folder.Join("errors.txt");
  const pid_t pid = StartWithErrorsTo(errors);
  ASSERT_TRUE(WaitUntilRunning());
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 1);
  EXPECT_EQ(folder.Read("errors.txt"),
            "marvik: не удалось сохранить " + folder.Join("result.dat") + ": Is a directory\n" +
                "marvik: не удалось сохранить " + registry + ": Not a directory\n");
  EXPECT_TRUE(fs::is_directory(folder.Join("result.dat")));
  EXPECT_EQ(folder.Read("config/Marvik"), "");
}

}  // namespace
