// The done table and result.dat: loading, saving, what a save may touch,
// counting and clearing.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/device_seam.h"
#include "platform/file_seam.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/process_reset.h"
#include "support/study_records.h"

namespace {

const std::u16string SaveFailedText = u"Не удалось сохранить результаты.";

std::string ResultBytes(const ContentFolder& content) { return content.Read("result.dat"); }

// 800 file bytes from flags (index 1 first).
std::string BytesOf(const std::set<Position>& done) {
  // Flags count from 1 and file bytes from 0, hence the minus one: ticket 2, question 1 has index
  // 21 and lands in byte 20.
  std::string bytes(QuestionCount, '\0');
  for (auto [t, q] : done) bytes[DoneIndex(t, q) - 1] = '\x01';
  return bytes;
}

// ---- Done table: loading ---------------------------------------------------------

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // none: no result.dat
  // 801 therefore means that no flag is done, and 1 that all of them are.
  int firstDone;                    // flags below it open, from it on done
};

// StudyTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class DoneTableLoadTest : public StudyTest, public ::testing::WithParamInterface<LoadCase> {};

// With TenZeros the ten bytes present leave flags 1 to 10 open and flags 11 to 800 read as done,
// so ten are open. A missing file is different from an empty one: it leaves everything open, while
// the empty file reads as all done.
TEST_P(DoneTableLoadTest, ShortFilesReadAsDonePastTheirEnd) {
  ContentFolder content;
  if (GetParam().file) content.Write("result.dat", *GetParam().file);
  LoadDoneTable();
  for (int i = 1; i <= QuestionCount; ++i)
    ASSERT_EQ(DoneTable[i], i < GetParam().firstDone ? 0 : 1) << "flag " << i;
  EXPECT_EQ(CountOpenQuestions(), GetParam().firstDone - 1);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DoneTableLoadTest,
    ::testing::Values(LoadCase{"NoFile", std::nullopt, 801}, LoadCase{"Empty", "", 1},
                      LoadCase{"TenZeros", std::string(10, '\0'), 11},
                      LoadCase{"FullAllOpen", std::string(800, '\0'), 801},
                      LoadCase{"LongerFileReadsOnly800", std::string(900, '\0'), 801}),
    CaseName());

// Something at result.dat that is not a regular file counts like a missing file, with all 800
// open, and not like an empty one, which would read as all done.
TEST_F(StudyTest, DoneTableFromSomethingNotAFileIsAllOpen) {
  ContentFolder content;
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    // Each kind starts from reset records, so that what one pass leaves behind is not taken for
    // the result of the next.
    ResetProcessRecords();
    content.PlaceNotAFile("result.dat", c.kind);
    LoadDoneTable();
    EXPECT_EQ(CountOpenQuestions(), QuestionCount);
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
}

// Loading turns any nonzero byte into 1, so 0x37, 0xFF and 0x02 all compare equal to 1 afterwards.
// Four flags are set, which leaves 800 - 4 = 796 open, and the save writes the normalised value
// back.
TEST_F(StudyTest, DoneTableAnyNonzeroByteReadsDoneAndIsSavedAsOne) {
  ContentFolder content;
  std::string bytes(800, '\0');
  bytes[0] = '\x37';    // ticket 1, question 1
  bytes[4] = '\x01';    // 1-5
  bytes[20] = '\xFF';   // 2-1
  bytes[799] = '\x02';  // 40-20
  content.Write("result.dat", bytes);

  LoadDoneTable();
  EXPECT_EQ(DoneTable[DoneIndex(1, 1)], 1);
  EXPECT_EQ(DoneTable[DoneIndex(1, 5)], 1);
  EXPECT_EQ(DoneTable[DoneIndex(2, 1)], 1);
  EXPECT_EQ(DoneTable[DoneIndex(40, 20)], 1);
  EXPECT_EQ(CountOpenQuestions(), 796);

  SaveDoneTable();
  EXPECT_EQ(ResultBytes(content), BytesOf({{1, 1}, {1, 5}, {2, 1}, {40, 20}}));
}

// ---- Done table: saving -------------------------------------------------------------

// What a save left beside result.dat: its temporary files ("result.dat.<x>").
std::vector<std::string> TemporaryFilesLeft(const ContentFolder& content) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(content.path())) {
    const std::string name = entry.path().filename().string();
    // rfind with start 0 can match at the very beginning only, so this is a prefix test. The
    // trailing dot in the prefix keeps result.dat itself out of the list.
    if (name.rfind("result.dat.", 0) == 0) left.push_back(name);
  }
  return left;
}

TEST_F(StudyTest, DoneTableSavesExactly800FlagBytesTicketOneFirst) {
  ContentFolder content;
  // The old file is 200 bytes longer than the table and full of ones, so any tail left from it
  // would show in both the size and the content.
  content.Write("result.dat", std::string(1000, '\x01'));  // an older, longer file
  MarkDone({{1, 1}, {1, 20}, {2, 1}, {17, 9}, {40, 20}});
  // Set directly because the value has to differ from 1; the expected bytes below hold \x01 for
  // 30-3.
  DoneTable[DoneIndex(30, 3)] = 9;  // any nonzero flag is done

  SaveDoneTable();

  std::string bytes = ResultBytes(content);
  ASSERT_EQ(bytes.size(), 800u);
  EXPECT_EQ(bytes, BytesOf({{1, 1}, {1, 20}, {2, 1}, {17, 9}, {30, 3}, {40, 20}}));
  EXPECT_EQ(bytes[0], '\x01');    // 1-1
  EXPECT_EQ(bytes[19], '\x01');   // 1-20
  EXPECT_EQ(bytes[20], '\x01');   // 2-1
  EXPECT_EQ(bytes[799], '\x01');  // 40-20
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
}

TEST_F(StudyTest, DoneTableSaveAndLoadGiveBackTheSameFlags) {
  ContentFolder content;
  // True for every third index, since 7 leaves remainder 1 when divided by 3: flags 3, 6, 9 and so
  // on up to 798 are done.
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = (i * 7) % 3 == 0;
  std::vector<std::uint8_t> before(DoneTable + 1, DoneTable + QuestionCount + 1);
  SaveDoneTable();
  // Wipes the table in memory, so that the flags compared below can have come from the file alone.
  SetAll(0);
  LoadDoneTable();
  EXPECT_EQ(std::vector<std::uint8_t>(DoneTable + 1, DoneTable + QuestionCount + 1), before);
}

// An installed copy: result.dat in the user's data folder, apart from the
// program and its content, the folder made by the first save.
TEST_F(StudyTest, DoneTableOfAnInstalledCopyLivesInItsDataFolder) {
  ContentFolder content;
  const std::string dataFolder = content.Join("data/home/marvik");
  // Only the path is set here; the folders data, home and marvik do not exist yet and the save has
  // to make them.
  ASSERT_GE(Utf8ToWide(dataFolder.c_str(), ProgressDir, ProgramDirSize), 0);
  MarkDone({{3, 4}});

  SaveDoneTable();

  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_FALSE(content.Exists("result.dat"));
  EXPECT_EQ(content.Read("data/home/marvik/result.dat"), BytesOf({{3, 4}}));
  SetAll(0);
  // Every flag in this decoy is done, so reading it by mistake would give 0 open questions instead
  // of 799.
  content.Write("result.dat", std::string(800, '\x01'));  // beside the program: not read
  LoadDoneTable();
  EXPECT_EQ(CountOpenQuestions(), 799);
  EXPECT_EQ(DoneTable[DoneIndex(3, 4)], 1);
}

struct SaveFailureCase {
  const char* name;
  // Prepares the folder (and the file calls) so that the save cannot complete.
  void (*arrange)(const ContentFolder& content);
  // Compared through symlink_status, which looks at the entry itself without following links or
  // opening it.
  std::filesystem::file_type oldFile;  // what stays at result.dat
  const char* told;                    // the end of how the failure is told
};

// Every third byte from byte 0 is set, so flags 1, 4, 7 up to 799 are done. The pattern differs
// from the flags that these tests save, so the save has something to write and the old content can
// be recognised afterwards.
const std::string OldBytes = [] {
  std::string b(800, '\0');
  for (int i = 0; i < 800; i += 3) b[i] = '\x01';
  return b;
}();

void WriteOldFile(const ContentFolder& content) { content.Write("result.dat", OldBytes); }

class DoneTableSaveFailureTest : public StudyTest,
                                 public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(DoneTableSaveFailureTest, OldFileStaysWholeAndTheUserIsTold) {
  ContentFolder content;
  // Runs before the flags are set and before the save, because a case may point the folders
  // elsewhere or replace file calls that the save is going to use.
  GetParam().arrange(content);
  // Leaves 5-5 as the single done flag. The table must differ from OldBytes, since a save of equal
  // flags leaves the file alone and would not fail.
  SetAll(0);
  MarkDone({{5, 5}});
  // Puts a training in progress at 5-6, so that the checks below can see the save return to idle
  // even though the writing fails.
  StudyState.Mode = Training;
  StudyState.CurrentTicket = 5;
  StudyState.CurrentQuestion = 6;

  SaveDoneTable();

  // The reset still ran first.
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Current(), Position(0, 0));
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], SaveFailedText, u"Ошибка");
  EXPECT_EQ(std::filesystem::symlink_status(content.Join("result.dat")).type(), GetParam().oldFile);
  // Content is read back for regular files alone: a directory has no bytes, and opening a fifo for
  // reading would wait for a writer.
  if (GetParam().oldFile == std::filesystem::file_type::regular) {
    EXPECT_EQ(ResultBytes(content), OldBytes);
  }
  // No half-written temporary is left beside it, and the failure is told with
  // the file's name and the reason.
  EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
  // Matters for the MissingFolder case, where the save must not create the program folder it was
  // pointed at.
  EXPECT_FALSE(content.Exists("missing"));
  ASSERT_EQ(FailedSaves().size(), 1u);
  const std::string& failure = FailedSaves()[0];
  const std::string told = GetParam().told;
  // Compares just the end, because the text before it depends on where the test folder lies. The
  // size check must come first: the subtraction is unsigned and would wrap for a failure text
  // shorter than the expected end.
  EXPECT_TRUE(failure.size() >= told.size() && failure.compare(failure.size() - told.size(), told.size(), told) == 0)
      << failure;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DoneTableSaveFailureTest,
    ::testing::Values(SaveFailureCase{"DirectoryNamedResultDat",
                                      [](const ContentFolder& c) {
                                        std::filesystem::create_directory(c.Join("result.dat"));
                                      },
                                      std::filesystem::file_type::directory,
                                      "/result.dat: Is a directory"},
                      SaveFailureCase{"MissingFolder",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // A program folder is never made.
                                        Utf8ToWide(c.Join("missing").c_str(), ProgramDir,
                                                   ProgramDirSize);
                                        // ProgressDir gets the same path as ProgramDir. In the
                                        // installed copy test the two differ, and there the
                                        // missing folder is made.
                                        WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
                                      },
                                      std::filesystem::file_type::regular,
                                      "/missing/result.dat: No such file or directory"},
                      SaveFailureCase{"NoDataFolder",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // An empty ProgressDir means there is nowhere to save, the
                                        // same answer FindDataFolders gives for a data home that
                                        // is too long. The expected text therefore checks the
                                        // reason and no path.
                                        ProgressDir[0] = 0;
                                      },
                                      std::filesystem::file_type::regular,
                                      ": No such file or directory"},
                      SaveFailureCase{"DataFolderCannotBeMade",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // With a regular file named home, the folder home/marvik
                                        // cannot be made, and the system reports ENOTDIR.
                                        c.Write("home", "a file in the way");
                                        Utf8ToWide(c.Join("home/marvik").c_str(), ProgressDir,
                                                   ProgramDirSize);
                                      },
                                      std::filesystem::file_type::regular,
                                      "/home/marvik/result.dat: Not a directory"},
                      SaveFailureCase{"WriteFailsHalfWay",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // The counter lives inside the lambda, which is why it is
                                        // mutable. The first call really writes half of what it is
                                        // given, 400 bytes if all 800 are passed at once, and
                                        // returns that short count; the call for the rest fails. A
                                        // partly filled temporary then exists, which the save has
                                        // to remove.
                                        Files().write = [calls = 0](int fd, const void* b,
                                                                    size_t n) mutable -> ssize_t {
                                          if (calls++ == 0) return ::write(fd, b, n / 2);
                                          errno = ENOSPC;
                                          return -1;
                                        };
                                      },
                                      std::filesystem::file_type::regular,
                                      "/result.dat: No space left on device"},
                      SaveFailureCase{"FlushFails",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // All bytes have been written by now, but they are not
                                        // confirmed on disk, so the old file must not be replaced
                                        // yet.
                                        Files().fsync = [](int) {
                                          errno = EIO;
                                          return -1;
                                        };
                                      },
                                      std::filesystem::file_type::regular,
                                      "/result.dat: Input/output error"},
                      SaveFailureCase{"RenameFails",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // Fails at the last step, when the temporary is complete:
                                        // it still has to be removed, and the old file has to keep
                                        // its name and bytes.
                                        Files().rename = [](const char*, const char*) {
                                          errno = EXDEV;
                                          return -1;
                                        };
                                      },
                                      std::filesystem::file_type::regular,
                                      "/result.dat: Invalid cross-device link"},
                      SaveFailureCase{"FifoNamedResultDat",
                                      [](const ContentFolder& c) {
                                        // The reason expected for a fifo is the program's own
                                        // wording, not a system error text as in the other cases.
                                        mkfifo(c.Join("result.dat").c_str(), 0644);
                                      },
                                      std::filesystem::file_type::fifo,
                                      "/result.dat: not a regular file"}),
    CaseName());

// A save tried again that then succeeds counts as no failure at the session end.
TEST_F(StudyTest, DoneTableSaveThatSucceedsWhenTriedAgainIsNoLongerAFailure) {
  ContentFolder content;
  // A directory under the file's name makes the first save fail; removing it below is all that
  // changes before the second try.
  std::filesystem::create_directory(content.Join("result.dat"));
  SaveDoneTable();
  EXPECT_EQ(FailedSaves().size(), 1u);
  std::filesystem::remove(content.Join("result.dat"));
  SaveDoneTable();
  EXPECT_TRUE(FailedSaves().empty());
  // A table without done flags is still written in full, as 800 zero bytes.
  EXPECT_EQ(ResultBytes(content), BytesOf({}));
}

// ---- Done table: what a save may touch ------------------------------------------

TEST_F(StudyTest, DoneTableSaveLeavesAFileThatHoldsTheSameFlagsUntouched) {
  ContentFolder content;
  MarkDone({{2, 2}, {39, 1}});
  content.Write("result.dat", BytesOf({{2, 2}, {39, 1}}));
  // Comparing identities as well as bytes tells an untouched file from a new one with the same
  // content.
  const FileIdentity before = IdentityOf(content.Join("result.dat"));
  int writes = 0;
  // Both hooks count and then pass the call on, so the save really works. The count must stay 0
  // for equal flags, so the comparison with the old file must not open it through this hook.
  Files().open = [&](const char* path, int flags, mode_t mode) {
    ++writes;
    return ::open(path, flags, mode);
  };
  Files().fsync = [&](int fd) {
    ++writes;
    return ::fsync(fd);
  };

  SaveDoneTable();

  EXPECT_EQ(writes, 0) << "nothing is opened for writing, nothing flushed";
  EXPECT_EQ(IdentityOf(content.Join("result.dat")), before);
  EXPECT_TRUE(Device().messageBoxes.empty());
  // One flag more, and the file is replaced.
  MarkDone({{40, 20}});
  SaveDoneTable();
  // One open, for the new temporary file, and one flush before it takes the name result.dat.
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(ResultBytes(content), BytesOf({{2, 2}, {39, 1}, {40, 20}}));
}

// Another local user who may write the program folder plants something at the
// name of the save's temporary file: at the name older saves used, and at the
// very name this save chooses (put there just before the save opens it).
struct PlantCase {
  const char* name;
  bool link;  // a link to the user's own file; else a file of the other user's
};

class DoneTablePlantedTemporaryTest : public StudyTest,
                                      public ::testing::WithParamInterface<PlantCase> {};

TEST_P(DoneTablePlantedTemporaryTest, TheSaveNeverWritesIntoIt) {
  ContentFolder content;
  const std::string mine = "the user's own file\n";
  const std::string theirs = "the other user's file\n";
  content.Write("mine.txt", mine);
  // ASSERT_EQ returns from the lambda alone and not from the test, so the test goes on after a
  // failed plant; the checks further down would then notice it.
  auto plant = [&](const std::string& at) {
    if (GetParam().link) {
      ASSERT_EQ(::symlink(content.Join("mine.txt").c_str(), at.c_str()), 0);
    } else {
      std::ofstream(at) << theirs;
    }
  };
  // This name is taken before the save begins. The second plant has to wait for the hook, because
  // the name the save chooses is not known until it opens the file.
  plant(content.Join("result.dat.new"));
  std::vector<std::string> planted = {"result.dat.new"};
  Files().open = [&](const char* path, int flags, mode_t mode) {
    // O_CREAT picks out the open that makes a new file. The size goes from 1 to 2 with the first
    // plant, so this happens once: the real open then meets a name already taken, and a later try
    // under another name goes through.
    if ((flags & O_CREAT) && planted.size() == 1) {
      plant(path);
      planted.push_back(std::filesystem::path(path).filename().string());
    }
    return ::open(path, flags, mode);
  };
  MarkDone({{3, 3}});

  SaveDoneTable();

  EXPECT_EQ(content.Read("mine.txt"), mine);
  // Proves that the hook fired; without this the loop below would cover result.dat.new alone.
  ASSERT_EQ(planted.size(), 2u) << "the save made a new file";
  for (const std::string& name : planted) {
    // A planted link must still be a link, and a planted file must not have become one; for files
    // the content is compared as well.
    EXPECT_EQ(std::filesystem::is_symlink(content.Join(name)), GetParam().link) << name;
    if (!GetParam().link) {
      EXPECT_EQ(content.Read(name), theirs) << name;
    }
  }
  EXPECT_EQ(std::filesystem::symlink_status(content.Join("result.dat")).type(),
            std::filesystem::file_type::regular);
  EXPECT_EQ(ResultBytes(content), BytesOf({{3, 3}}));
  EXPECT_TRUE(Device().messageBoxes.empty());
  // Nothing of the save's own is left: only what was planted.
  std::vector<std::string> left = TemporaryFilesLeft(content);
  // A directory iterator gives names in no particular order, so both lists are sorted before they
  // are compared.
  std::sort(left.begin(), left.end());
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(left, planted);
}

INSTANTIATE_TEST_SUITE_P(Plants, DoneTablePlantedTemporaryTest,
                         ::testing::Values(PlantCase{"LinkToTheUsersFile", true},
                                           PlantCase{"AnotherUsersFile", false}),
                         CaseName());

TEST_F(StudyTest, DoneTableSavedThroughALinkReplacesItsTargetAndKeepsTheLink) {
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "target there" : "target still to be made");
    ContentFolder content;
    std::filesystem::create_directory(content.Join("keep"));
    if (targetExists) content.Write("keep/progress.bin", OldBytes);
    // The link's target is relative, so it resolves against the folder that holds the link and not
    // against the working folder. The save has to follow the same rule to reach keep/progress.bin,
    // even when that file does not exist yet.
    ASSERT_EQ(::symlink("keep/progress.bin", content.Join("result.dat").c_str()), 0);
    MarkDone({{7, 7}});

    SaveDoneTable();

    // Renaming a new file onto result.dat itself would turn the link into a regular file and leave
    // the target as it was.
    EXPECT_TRUE(std::filesystem::is_symlink(content.Join("result.dat")));
    EXPECT_EQ(std::filesystem::read_symlink(content.Join("result.dat")), "keep/progress.bin");
    EXPECT_EQ(content.Read("keep/progress.bin"), BytesOf({{7, 7}}));
    EXPECT_TRUE(Device().messageBoxes.empty());
    EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
    SetAll(0);
  }
}

TEST_F(StudyTest, DoneTableIsNotSavedThroughALinkThatAnotherUserMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  ContentFolder content;  // root's folder
  content.Write("secret", "root's own file\n");
  ASSERT_EQ(::symlink(content.Join("secret").c_str(), content.Join("result.dat").c_str()), 0);
  // lchown changes the owner of the link itself; chown would follow it and give away the file
  // named secret instead.
  ASSERT_EQ(::lchown(content.Join("result.dat").c_str(), 65534, 65534), 0);
  MarkDone({{7, 7}});

  SaveDoneTable();

  // Root's rights would be enough to write this file, so its unchanged bytes show that the save
  // refused because of who owns the link.
  EXPECT_EQ(content.Read("secret"), "root's own file\n");
  EXPECT_TRUE(std::filesystem::is_symlink(content.Join("result.dat")));
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], SaveFailedText, u"Ошибка");
  ASSERT_EQ(FailedSaves().size(), 1u);
  EXPECT_NE(FailedSaves()[0].find("result.dat: Permission denied"), std::string::npos);
}

// Runs body in a child process as a user who is not root (root may write any
// file): nobody, with the folder handed to nobody, when the tests run as root.
// Gives body's result, or -1 when the child did not end by itself.
int AsOrdinaryUser(const ContentFolder& content, const std::function<int()>& body) {
  constexpr uid_t Nobody = 65534;
  if (::geteuid() == 0) {
    // Ownership is handed over before the fork, while the process still has root's rights. lchown
    // keeps links from being followed to files outside the folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content.path()))
      if (::lchown(entry.path().c_str(), Nobody, Nobody) != 0) return -1;
    if (::lchown(content.path().c_str(), Nobody, Nobody) != 0) return -1;
  }
  // The child works on a copy of the memory: it sees the flags and folders set up so far, but the
  // message boxes and failed saves it records do not reach the parent. Body must therefore judge
  // them itself and return a number.
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: the groups and the group id have to go first, because after setuid the
    // process no longer has the right to change them. Status 101 marks a failed change, so body
    // should not return it. The child leaves through _exit, which runs no destructors or exit
    // handlers of the copied test process.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
      ::_exit(101);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status carries 8 bits, so the results of body have to lie between 0 and 255. A child
  // ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user's own folder, or one the user may not write (a shared install), and
// a result.dat the user may or may not write.
struct PermissionCase {
  const char* name;
  mode_t folderMode;
  std::optional<mode_t> fileMode;  // none: no result.dat
  bool sameFlags;                  // the file holds the flags being saved
  bool saved;                      // else: the box, and the file as it was
  bool inPlace;                    // saved into the same file, not a new one
};

class DoneTablePermissionTest : public StudyTest,
                                public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(DoneTablePermissionTest, AProtectedFileIsNeverReplacedAndAReadOnlyFolderIsWrittenInPlace) {
  const PermissionCase& c = GetParam();
  ContentFolder content;
  const std::string newBytes = BytesOf({{9, 9}, {10, 10}});
  // With equal flags the file already holds what is about to be saved; otherwise it holds
  // OldBytes, which differ from the new flags.
  const std::string oldBytes = c.sameFlags ? newBytes : OldBytes;
  const std::string file = content.Join("result.dat");
  if (c.fileMode) {
    content.Write("result.dat", oldBytes);
    ASSERT_EQ(::chmod(file.c_str(), *c.fileMode), 0);
  }
  const FileIdentity before = IdentityOf(file);
  // Mode 0555 keeps the child from creating or renaming anything here, so a new file cannot take
  // the old one's place and writing into the existing file is the one way left.
  ASSERT_EQ(::chmod(content.path().c_str(), c.folderMode), 0);
  MarkDone({{9, 9}, {10, 10}});

  // 0: saved without a word; 1: the box, with the failure named; 2: anything else.
  const int outcome = AsOrdinaryUser(content, [] {
    SaveDoneTable();
    // A failure recorded without a message box gives 2, which matches neither expected outcome and
    // so fails the test.
    if (Device().messageBoxes.empty()) return FailedSaves().empty() ? 0 : 2;
    const bool told = Device().messageBoxes.size() == 1 &&
                      Device().messageBoxes[0].text == SaveFailedText && FailedSaves().size() == 1 &&
                      FailedSaves()[0].find("/result.dat: Permission denied") != std::string::npos;
    return told ? 1 : 2;
  });
  ::chmod(content.path().c_str(), 0700);

  EXPECT_EQ(outcome, c.saved ? 0 : 1);
  EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
  // Without an old file there is no mode, content or identity to compare; what counts is that the
  // failed save created nothing.
  if (!c.fileMode) {
    EXPECT_FALSE(content.Exists("result.dat"));
    return;
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Has to be checked before the chmod below, which changes the mode so that even a file with mode
  // 0000 can be read back.
  EXPECT_EQ(st.st_mode & 0777, *c.fileMode) << "the file keeps its mode";
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(ResultBytes(content), c.saved ? newBytes : oldBytes);
  // OwnFileKeepsItsMode is the one row that skips this check: there the save may put a new file,
  // with a new inode, in place of the old one.
  if (!c.saved || c.sameFlags || c.inPlace) {
    EXPECT_EQ(IdentityOf(file).inode, before.inode);
  }
  // Stricter than the inode check: a save in place keeps the inode but changes the file, so that
  // row is left out here.
  if (!c.saved || c.sameFlags) {
    EXPECT_EQ(IdentityOf(file), before) << "untouched";
  }
}

// Mode 0444 stops the save when the flags differ, but not when they are the same, because then
// nothing needs writing. The folder's mode decides how a writable file is saved: replaced under
// 0755, written in place under 0555.
INSTANTIATE_TEST_SUITE_P(
    Modes, DoneTablePermissionTest,
    ::testing::Values(
        PermissionCase{"ReadOnlyFile", 0755, 0444, false, false, false},
        PermissionCase{"UnreadableFile", 0755, 0000, false, false, false},
        PermissionCase{"ReadOnlyFileWithTheSameFlags", 0755, 0444, true, true, false},
        PermissionCase{"OwnFileKeepsItsMode", 0755, 0640, false, true, false},
        PermissionCase{"ReadOnlyFolderWritableFile", 0555, 0644, false, true, true},
        PermissionCase{"ReadOnlyFolderReadOnlyFile", 0555, 0444, false, false, false},
        PermissionCase{"ReadOnlyFolderNoFile", 0555, std::nullopt, false, false, false}),
    CaseName());

TEST_F(StudyTest, DoneTableWrittenInPlaceTellsAFailedWrite) {
  ContentFolder content;
  WriteOldFile(content);
  MarkDone({{1, 2}});
  // The read-only folder forces the save to write into the existing file, which is the path this
  // test is after.
  ASSERT_EQ(::chmod(content.path().c_str(), 0555), 0);
  const int outcome = AsOrdinaryUser(content, [] {
    // Replaced inside the child, so the parent's file calls stay as they were.
    Files().write = [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    SaveDoneTable();
    return Device().messageBoxes.size() == 1 && FailedSaves().size() == 1 &&
                   FailedSaves()[0].find("/result.dat: No space left on device") != std::string::npos
               ? 1
               : 2;
  });
  ::chmod(content.path().c_str(), 0700);
  EXPECT_EQ(outcome, 1);
  // Since no byte gets written, the old content survives only if the save does not empty the file
  // before its first write.
  EXPECT_EQ(ResultBytes(content), OldBytes);
}

TEST_F(StudyTest, DoneTableShutdownDuringAnExamKeepsOnlyTheAnsweredQuestions) {
  ContentFolder content;
  MarkDone({{40, 20}, {2, 3}});  // done in an earlier training
  std::set<Position> drawn = FillSheet(5);
  std::set<Position> answered;
  // The sheet counts from 1, and its first five entries are the answered ones.
  for (int i = 1; i <= 5; ++i) answered.insert({ExamSheet[i].ticket, ExamSheet[i].question});

  SaveSettings();  // what the main window does when it is destroyed

  // The two flags from the earlier training must survive next to the five answers.
  std::set<Position> expected = answered;
  expected.insert({40, 20});
  expected.insert({2, 3});
  EXPECT_EQ(ResultBytes(content), BytesOf(expected));
  std::string bytes = ResultBytes(content);
  int openDrawn = 0;
  // Counts the drawn questions whose byte is still zero. With 5 of the 20 drawn questions
  // answered, 15 have to stay open.
  for (auto p : drawn) openDrawn += bytes[DoneIndex(p.first, p.second) - 1] == '\0';
  EXPECT_EQ(openDrawn, 15);
  ExpectIdleState();
  EXPECT_TRUE(Device().messageBoxes.empty());
}

// ---- Done table: counting and clearing -------------------------------------------

struct CountCase {
  const char* name;
  std::vector<int> doneIndices;
  int open;
};

class DoneTableCountTest : public StudyTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(DoneTableCountTest, CountsOpenFlagsOfIndicesOneTo800) {
  // Writes straight into the table, so a case can also set index 0, which belongs to no question.
  for (int i : GetParam().doneIndices) DoneTable[i] = 1;
  EXPECT_EQ(CountOpenQuestions(), GetParam().open);
}

// UnusedIndexZeroIgnored sets two entries, but only flag 5 counts, which gives 799. OneTicket sets
// 21 to 40, the twenty flags of ticket 2, which gives 800 - 20 = 780.
INSTANTIATE_TEST_SUITE_P(Tables, DoneTableCountTest,
                         ::testing::Values(CountCase{"AllOpen", {}, 800},
                                           CountCase{"Ends", {1, 800}, 798},
                                           CountCase{"UnusedIndexZeroIgnored", {0, 5}, 799},
                                           CountCase{"OneTicket",
                                                     {21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                                      31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
                                                     780}),
                         CaseName());

TEST_F(StudyTest, DoneTableClearShowsTheMessageBeforeOpeningEverything) {
  SetAll(1);
  // No count can be -1, so this value surviving would show that the message box was not shown at
  // all.
  int openWhileShown = -1;
  // Runs while ClearDoneTable is showing its message. A count of 0 open at that moment proves that
  // the flags were still done then, and the count of 800 after the call that they were cleared
  // afterwards.
  Device().answerMessageBox = [&](const MessageBoxRecord&) {
    openWhileShown = CountOpenQuestions();
    return IDOK;
  };
  ClearDoneTable();
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], FullBufferText, u"Информация");
  EXPECT_EQ(openWhileShown, 0);
  EXPECT_EQ(CountOpenQuestions(), 800);
}

}  // namespace
