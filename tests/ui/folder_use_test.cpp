// The trainer holds its content folder while it runs, so an import never
// replaces it under the trainer; a start while an import replaces it waits for
// the new folder, or ends without touching anything when the import does not end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "platform/device_control.h"
#include "platform/folder_use.h"
#include "platform/qt/platform_qt.h"
#include "study/done_table.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"
#include "support/ui_program.h"

namespace fs = std::filesystem;

namespace {

// Who keeps an import from the folder at path now.
FolderUse UseOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FolderUse::Unlockable;
  const FolderUse use = LockFolderForReplacing(fd);
  ::close(fd);  // and with it the lock it may have taken
  return use;
}

// The program on a folder whose result.dat has question 1 done.
class ContentFolderLock : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder.Write("result.dat", Done(1));
  }
  void TearDown() override {
    SetFolderInUseWait(0);
    ProgramTest::TearDown();
  }
  static std::string Done(int question) {
    std::string done(800, '\0');
    done[question - 1] = 1;
    return done;
  }
};

TEST_F(ContentFolderLock, IsHeldWithTheFoldersAboveWhileTheTrainerRunsAndLetGoAfterItsSave) {
  FolderUse inside = FolderUse::Free, above = FolderUse::Free, beside = FolderUse::Unlockable;
  const std::string besideFolder = folder.path() + "-beside";
  fs::create_directories(besideFolder);
  EXPECT_EQ(Run([&] {
              inside = UseOf(folder.path());
              above = UseOf(fs::path(folder.path()).parent_path().string());
              beside = UseOf(besideFolder);
              DoneTable[2] = 1;  // a save pending
            }),
            0);
  fs::remove_all(besideFolder);
  EXPECT_EQ(inside, FolderUse::OpenInTrainer);
  EXPECT_EQ(above, FolderUse::OpenInTrainer) << "an import into a folder above would carry it away";
  EXPECT_EQ(beside, FolderUse::Free);
  EXPECT_EQ(folder.Read("result.dat").substr(0, 3), std::string("\x01\x01\x00", 3));
  EXPECT_EQ(UseOf(folder.path()), FolderUse::Free) << "let go once its last save is done";
}

// An import that holds the folder throughout the wait: the start ends with 1,
// says so, and neither reads nor writes anything of the folder.
TEST_F(ContentFolderLock, AStartWhileAnImportHoldsTheFolderEndsWithoutTouchingIt) {
  const int import = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(import, LOCK_EX), 0);
  const FileIdentity result = IdentityOf(folder.Join("result.dat"));
  SetFolderInUseWait(50);
  ::testing::internal::CaptureStderr();
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  const std::string told = ::testing::internal::GetCapturedStderr();
  ::close(import);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(told, "marvik: an import into " + fs::canonical(folder.path()).string() +
                      " is running: start again when it has ended\n");
  EXPECT_EQ(StudyState.DataReady, 0);
  EXPECT_EQ(DoneTable[1], 0) << "nothing read";
  EXPECT_EQ(IdentityOf(folder.Join("result.dat")), result) << "nothing written";
  EXPECT_TRUE(Device().messageBoxes.empty());
}

// An import that swaps a new folder in while the trainer starts: the trainer
// waits, then runs on the new folder alone.
TEST_F(ContentFolderLock, AStartWhileAnImportReplacesTheFolderRunsOnTheNewOne) {
  ContentFolder next;
  WriteComments(next);
  WriteAllQuestions(next);
  next.Write("result.dat", Done(5));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t import = ::fork();
  if (import == 0) {
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(2);
    ::usleep(150 * 1000);  // the trainer is waiting by now
    const std::string aside = folder.path() + ".old";
    if (::rename(folder.path().c_str(), aside.c_str()) != 0 ||
        ::rename(next.path().c_str(), folder.path().c_str()) != 0)
      ::_exit(3);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  FolderUse held = FolderUse::Free;
  EXPECT_EQ(Run([&] { held = UseOf(folder.path()); }), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(import, &status, 0), import);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(held, FolderUse::OpenInTrainer) << "the new folder is the one held";
  EXPECT_EQ(DoneTable[5], 1) << "the new folder's progress was read";
  EXPECT_EQ(DoneTable[1], 0);
  EXPECT_EQ(ReadWholeFile(folder.path() + ".old/result.dat")[0], '\x01') << "the old one untouched";
  fs::remove_all(folder.path() + ".old");
}

}  // namespace
