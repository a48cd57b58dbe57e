// Study state and reset, the done table and result.dat, training navigation.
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
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "platform/file_seam.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"

namespace {

using Position = std::pair<int, int>;  // ticket, question

// Whole texts as the user sees them. The tests compare them exactly, so a change of wording in the
// program has to be made here too.
const std::u16string SaveFailedText = u"Не удалось сохранить результаты.";
const std::u16string FullBufferText = u"Буфер ответов переполнен и будет очищен.";

// Index 0 belongs to no question and is left as it is; the flags in use run from 1 to
// QuestionCount.
void SetAll(std::uint8_t flag) {
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = flag;
}

// Counts flags and does not add them up, so a flag of 9 is one done question. Index 0 is skipped,
// as in SetAll.
int DoneCount() {
  int n = 0;
  for (int i = 1; i <= QuestionCount; ++i) n += DoneTable[i] != 0;
  return n;
}

// Positions map to indices ticket by ticket, 20 questions each: 1-1 is index 1, 1-20 is 20, 2-1 is
// 21 and 40-20 is 800.
void MarkDone(const std::vector<Position>& positions, std::uint8_t flag = 1) {
  for (auto [t, q] : positions) DoneTable[DoneIndex(t, q)] = flag;
}

Position Current() { return {StudyState.CurrentTicket, StudyState.CurrentQuestion}; }

// Gives "6-10" for ticket 6, question 10. Tests compare these names in place of the pairs so that
// a failure prints the position as people write it.
std::string PositionName(const Position& p) {
  return std::to_string(p.first) + "-" + std::to_string(p.second);
}

// The title LoadQuestion gives a training question: proof that it was loaded.
std::u16string TrainingTitle(const Position& p) { return Wide("Билет " + PositionName(p)); }

// The question text comes first, then five answers, enough for the right answers 1 to 5 that
// FillSheet hands out.
const std::vector<std::string> FiveAnswerQuestion = {"Question", "Answer 1", "Answer 2",
                                                     "Answer 3", "Answer 4", "Answer 5"};

// Writes one position only, so a test has to write the question it expects the program to land on
// before it makes the step.
void WriteQuestionFile(const ContentFolder& content, int t, int q) {
  content.WriteQuestion(t, q, FiveAnswerQuestion);
}


std::string ResultBytes(const ContentFolder& content) { return content.Read("result.dat"); }

// 800 file bytes from flags (index 1 first).
std::string BytesOf(const std::set<Position>& done) {
  // The table starts at index 1 and the file at byte 0, hence the -1 below: question 2-1 has index
  // 21 and lies in byte 20. Questions not in the set stay 0.
  std::string bytes(QuestionCount, '\0');
  for (auto [t, q] : done) bytes[DoneIndex(t, q) - 1] = '\x01';
  return bytes;
}

// An exam sheet as the draw leaves it: entry i holds question i of ticket
// 2i - 1 (all distinct), marked done; the first `answered` entries answered.
std::set<Position> FillSheet(int answered) {
  // Entries run from 1 to ExamLength, which gives the odd tickets 1, 3, up to 39. Tests put their
  // own trained questions on even tickets, where the sheet cannot touch them. The sheet must be
  // clear beforehand, because the answer fields of unanswered entries are not written here.
  std::set<Position> drawn;
  for (int i = 1; i <= ExamLength; ++i) {
    ExamEntry& e = ExamSheet[i];
    e.ticket = 2 * i - 1;
    e.question = i;
    // Runs through 2, 3, 4, 5, 1 and starts again, so each of the five answers is the right one
    // somewhere on the sheet.
    e.right = 1 + i % 5;
    if (i <= answered) {
      e.answered = 1;
      // Equals the right answer only where i is a multiple of 5: entry 5 has 1 and 1, while entry
      // 1 has 4 chosen against 2 right. Resetting or saving must not depend on whether the answer
      // was right.
      e.chosen = 1 + (i * 3) % 5;  // right or wrong alike
    }
    // Marked done for unanswered entries too, as a draw does. These are the flags a reset has to
    // release again.
    DoneTable[DoneIndex(e.ticket, e.question)] = 1;
    drawn.insert({e.ticket, e.question});
  }
  StudyState.SheetBuilt = 1;
  StudyState.Mode = Exam;
  // The first unanswered entry, or the last one when all are answered: 5 answered gives index 6,
  // 20 answered gives 20 and not 21.
  StudyState.ExamIndex = answered < ExamLength ? answered + 1 : ExamLength;
  // The current position has to agree with the entry at ExamIndex; the casts narrow the entry's
  // fields to the 16 bits of the state.
  StudyState.CurrentTicket = static_cast<std::uint16_t>(ExamSheet[StudyState.ExamIndex].ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(ExamSheet[StudyState.ExamIndex].question);
  // Some time other than zero, so that ExpectIdleState notices when a reset leaves the clock
  // alone. It is below the 120 seconds the exam tests allow.
  StudyState.ElapsedSeconds = 47;
  return drawn;
}

// Starts at entry 0, which the draw does not use, since the reset has to leave that one clear as
// well.
void ExpectSheetCleared() {
  for (int i = 0; i <= ExamLength; ++i) {
    const ExamEntry& e = ExamSheet[i];
    EXPECT_EQ(e.ticket, 0) << "entry " << i;
    EXPECT_EQ(e.question, 0) << "entry " << i;
    EXPECT_EQ(e.chosen, 0) << "entry " << i;
    EXPECT_EQ(e.right, 0) << "entry " << i;
    EXPECT_EQ(e.answered, 0) << "entry " << i;
  }
}

// Says nothing about DataReady, which is no part of the idle state and survives a reset; the reset
// test checks it on its own.
void ExpectIdleState() {
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Current(), Position(0, 0));
  EXPECT_EQ(StudyState.ExamIndex, 0);
  EXPECT_EQ(StudyState.ElapsedSeconds, 0);
  EXPECT_EQ(StudyState.SheetBuilt, 0);
  EXPECT_EQ(TheAnswerCursor.selected, 0);
  ExpectSheetCleared();
}

// Base of the tests here. State, file calls and recorded failures are shared by the whole program,
// so each test starts from a reset device. Derived fixtures that override SetUp must call this one
// first, or their settings would be made on top of what the last test left.
class StudyTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHeadlessDevice(); }
  // Puts the real file calls back. The replacements capture locals of the test by reference, and
  // would refer to dead variables in the next one. A recorded failure would likewise be counted
  // there.
  void TearDown() override {
    Files() = FileSeam{};
    FailedSaves().clear();
  }
};

// ---- Done table: loading ---------------------------------------------------------

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // none: no result.dat
  // With 11, indices 1 to 10 are open and 11 to 800 done. 1 means that all are done, 801 that none
  // is.
  int firstDone;                    // flags below it open, from it on done
};

class DoneTableLoadTest : public StudyTest, public ::testing::WithParamInterface<LoadCase> {};

// A missing file and an empty one mean opposite things: without a file all 800 questions are open,
// while an empty file ends before the first flag and so reads as all done.
TEST_P(DoneTableLoadTest, ShortFilesReadAsDonePastTheirEnd) {
  ContentFolder content;
  if (GetParam().file) content.Write("result.dat", *GetParam().file);
  LoadDoneTable();
  for (int i = 1; i <= QuestionCount; ++i)
    ASSERT_EQ(DoneTable[i], i < GetParam().firstDone ? 0 : 1) << "flag " << i;
  // The open flags are those below firstDone: 11 gives 10, and 801 gives all 800.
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

// What cannot be a progress file counts like a missing one, with no message. It must not be taken
// for an empty file, which would read as all done.
TEST_F(StudyTest, DoneTableFromSomethingNotAFileIsAllOpen) {
  ContentFolder content;
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    // Each kind starts from a fresh device, so a message box left by the kind before cannot be
    // blamed on this one.
    ResetHeadlessDevice();
    content.PlaceNotAFile("result.dat", c.kind);
    LoadDoneTable();
    EXPECT_EQ(CountOpenQuestions(), QuestionCount);
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
}

// Loading turns each nonzero byte into 1, so the rest of the program can rely on flags being 0 or
// 1, as tests that add them up do.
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
  // 800 questions less the four bytes set above.
  EXPECT_EQ(CountOpenQuestions(), 796);

  // BytesOf writes 1 for a done question, so the bytes 0x37, 0xFF and 0x02 do not survive a load
  // followed by a save.
  SaveDoneTable();
  EXPECT_EQ(ResultBytes(content), BytesOf({{1, 1}, {1, 5}, {2, 1}, {40, 20}}));
}

// ---- Done table: saving -------------------------------------------------------------

// What a save left beside result.dat: its temporary files ("result.dat.<x>").
std::vector<std::string> TemporaryFilesLeft(const ContentFolder& content) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(content.path())) {
    const std::string name = entry.path().filename().string();
    // With position 0, rfind looks only at the start of the name. The dot at the end of the prefix
    // keeps result.dat itself out of the list.
    if (name.rfind("result.dat.", 0) == 0) left.push_back(name);
  }
  return left;
}

TEST_F(StudyTest, DoneTableSavesExactly800FlagBytesTicketOneFirst) {
  ContentFolder content;
  // All 1000 bytes are set, so a save that wrote over the start and kept the rest would show in
  // the size, and flags left from the old file in the content.
  content.Write("result.dat", std::string(1000, '\x01'));  // an older, longer file
  MarkDone({{1, 1}, {1, 20}, {2, 1}, {17, 9}, {40, 20}});
  // Must reach the file as 1 and not as 9; BytesOf below expects it so.
  DoneTable[DoneIndex(30, 3)] = 9;  // any nonzero flag is done

  SaveDoneTable();

  std::string bytes = ResultBytes(content);
  // Has to hold before the single bytes are read, since byte 799 exists only in a file of full
  // size.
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
  // Sets the flags whose index is a multiple of 3, as 7 leaves the remainder 1. Such a pattern
  // shows a table shifted by one place, which an even filling would hide.
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = (i * 7) % 3 == 0;
  // Copied before the save, as the table is cleared afterwards. Index 0 is left out because the
  // file has no byte for it.
  std::vector<std::uint8_t> before(DoneTable + 1, DoneTable + QuestionCount + 1);
  SaveDoneTable();
  // Without this a load that did nothing would pass, since the flags would still be there.
  SetAll(0);
  LoadDoneTable();
  EXPECT_EQ(std::vector<std::uint8_t>(DoneTable + 1, DoneTable + QuestionCount + 1), before);
}

// An installed copy: result.dat in the user's data folder, apart from the
// program and its content, the folder made by the first save.
TEST_F(StudyTest, DoneTableOfAnInstalledCopyLivesInItsDataFolder) {
  ContentFolder content;
  const std::string dataFolder = content.Join("data/home/marvik");
  // The folder does not exist yet. Stops when the path does not fit the buffer, for the save would
  // then go somewhere else and the checks below would mean nothing.
  ASSERT_GE(Utf8ToWide(dataFolder.c_str(), ProgressDir, ProgramDirSize), 0);
  MarkDone({{3, 4}});

  SaveDoneTable();

  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_FALSE(content.Exists("result.dat"));
  EXPECT_EQ(content.Read("data/home/marvik/result.dat"), BytesOf({{3, 4}}));
  SetAll(0);
  // A decoy with everything done. If the load took it in place of the file in the data folder, no
  // question would be open; the right file leaves 799.
  content.Write("result.dat", std::string(800, '\x01'));  // beside the program: not read
  LoadDoneTable();
  EXPECT_EQ(CountOpenQuestions(), 799);
  EXPECT_EQ(DoneTable[DoneIndex(3, 4)], 1);
}

// One way for a save to fail, and what must be left behind. The arrange functions capture nothing
// and get the folder as an argument, so that the table can hold them as plain pointers.
struct SaveFailureCase {
  const char* name;
  // Prepares the folder (and the file calls) so that the save cannot complete.
  void (*arrange)(const ContentFolder& content);
  // Only a regular file is also read and compared with OldBytes. For a folder or a FIFO the type
  // alone is checked.
  std::filesystem::file_type oldFile;  // what stays at result.dat
  // Only the end, because the folder in front of it is made for the test and its path is not known
  // here.
  const char* told;                    // the end of how the failure is told
};

// Sets bytes 0, 3, 6 up to 798, 267 flags in all. The failing save has just one flag to write, so
// old and new content cannot be confused.
const std::string OldBytes = [] {
  std::string b(800, '\0');
  for (int i = 0; i < 800; i += 3) b[i] = '\x01';
  return b;
}();

void WriteOldFile(const ContentFolder& content) { content.Write("result.dat", OldBytes); }

class DoneTableSaveFailureTest : public StudyTest,
                                 public ::testing::WithParamInterface<SaveFailureCase> {};

// Each case fails at a different point of the save, and all must end alike: the old content whole,
// no temporary file, one message box and one recorded failure.
TEST_P(DoneTableSaveFailureTest, OldFileStaysWholeAndTheUserIsTold) {
  ContentFolder content;
  GetParam().arrange(content);
  SetAll(0);
  MarkDone({{5, 5}});
  // A training under way, so that the checks below can see that the reset happens even though the
  // save then fails.
  StudyState.Mode = Training;
  StudyState.CurrentTicket = 5;
  StudyState.CurrentQuestion = 6;

  SaveDoneTable();

  // The reset still ran first.
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Current(), Position(0, 0));
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], SaveFailedText, u"Ошибка");
  // symlink_status looks at the entry itself and does not open it. The folder or FIFO must still
  // be there, not replaced by a file.
  EXPECT_EQ(std::filesystem::symlink_status(content.Join("result.dat")).type(), GetParam().oldFile);
  // Reading is kept to regular files: opening a FIFO that nobody writes to would block the test.
  if (GetParam().oldFile == std::filesystem::file_type::regular) {
    EXPECT_EQ(ResultBytes(content), OldBytes);
  }
  // No half-written temporary is left beside it, and the failure is told with
  // the file's name and the reason.
  EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
  // The MissingFolder case names this folder; the save must report it as missing and not create
  // it.
  EXPECT_FALSE(content.Exists("missing"));
  ASSERT_EQ(FailedSaves().size(), 1u);
  const std::string& failure = FailedSaves()[0];
  const std::string told = GetParam().told;
  // True if the failure ends with the expected words. The sizes are compared first because the
  // subtraction is unsigned: a shorter failure would give a huge start, and compare would throw.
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
                                        // With both folders the same, this is a copy that keeps
                                        // its progress beside the program. A data folder apart
                                        // from the program is made by the first save, as the
                                        // installed copy's test shows; this one must stay missing.
                                        WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
                                      },
                                      std::filesystem::file_type::regular,
                                      "/missing/result.dat: No such file or directory"},
                      SaveFailureCase{"NoDataFolder",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // An empty path stands for no data folder. The save has to
                                        // fail and must not fall back on the program folder, where
                                        // the old file lies.
                                        ProgressDir[0] = 0;
                                      },
                                      std::filesystem::file_type::regular,
                                      ": No such file or directory"},
                      SaveFailureCase{"DataFolderCannotBeMade",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // A regular file where a folder is needed: home/marvik
                                        // cannot be made below it, and the system reports ENOTDIR.
                                        c.Write("home", "a file in the way");
                                        Utf8ToWide(c.Join("home/marvik").c_str(), ProgressDir,
                                                   ProgramDirSize);
                                      },
                                      std::filesystem::file_type::regular,
                                      "/home/marvik/result.dat: Not a directory"},
                      SaveFailureCase{"WriteFailsHalfWay",
                                      [](const ContentFolder& c) {
                                        WriteOldFile(c);
                                        // The first call writes half of what it is given and says
                                        // so, which the system may do at any time. The save has to
                                        // go on with the rest, and that second call fails. By then
                                        // a temporary file with part of the flags exists and has
                                        // to be removed.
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
                                        // All bytes are written, but the flush reports that they
                                        // may not have reached the disk. The old file must not be
                                        // replaced by such a copy.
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
                                        // The last step fails, with a complete temporary file
                                        // already there. It must be removed and the old file left
                                        // in place.
                                        Files().rename = [](const char*, const char*) {
                                          errno = EXDEV;
                                          return -1;
                                        };
                                      },
                                      std::filesystem::file_type::regular,
                                      "/result.dat: Invalid cross-device link"},
                      SaveFailureCase{"FifoNamedResultDat",
                                      [](const ContentFolder& c) {
                                        // A FIFO can be opened and written like a file, so the
                                        // save has to look at the type. No system call fails here,
                                        // which is why the reason is in words of the program's
                                        // own.
                                        mkfifo(c.Join("result.dat").c_str(), 0644);
                                      },
                                      std::filesystem::file_type::fifo,
                                      "/result.dat: not a regular file"}),
    CaseName());

// A save tried again that then succeeds counts as no failure at the session end.
TEST_F(StudyTest, DoneTableSaveThatSucceedsWhenTriedAgainIsNoLongerAFailure) {
  ContentFolder content;
  // A folder at the file's name makes the first save fail; removing it lets the second one
  // through.
  std::filesystem::create_directory(content.Join("result.dat"));
  SaveDoneTable();
  EXPECT_EQ(FailedSaves().size(), 1u);
  std::filesystem::remove(content.Join("result.dat"));
  SaveDoneTable();
  // The record holds files whose last save failed, not a history: a save that succeeds takes the
  // earlier entry out again.
  EXPECT_TRUE(FailedSaves().empty());
  // With nothing done the file still has all 800 bytes, each of them 0.
  EXPECT_EQ(ResultBytes(content), BytesOf({}));
}

// ---- Done table: what a save may touch ------------------------------------------

TEST_F(StudyTest, DoneTableSaveLeavesAFileThatHoldsTheSameFlagsUntouched) {
  ContentFolder content;
  MarkDone({{2, 2}, {39, 1}});
  content.Write("result.dat", BytesOf({{2, 2}, {39, 1}}));
  // Taken before the save and compared after it. Equal content would not be enough, as a new file
  // with the same flags has that too.
  const FileIdentity before = IdentityOf(content.Join("result.dat"));
  // Counts opens and flushes together. The save may read the old file to compare it, but that must
  // not go through the replaced open call.
  int writes = 0;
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
  // One open for the new file and one flush of it, the first two since the test began.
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
  // The assertion inside returns from this function only, not from the test. If a link could not
  // be made, the test is marked failed but goes on.
  auto plant = [&](const std::string& at) {
    if (GetParam().link) {
      ASSERT_EQ(::symlink(content.Join("mine.txt").c_str(), at.c_str()), 0);
    } else {
      std::ofstream(at) << theirs;
    }
  };
  // A name known beforehand. The save must not use it, follow it or remove it as a leftover of its
  // own.
  plant(content.Join("result.dat.new"));
  std::vector<std::string> planted = {"result.dat.new"};
  // Plants the second entry inside the open call itself, after the save has chosen its name and
  // before the file is made. The list's size keeps it to one time, so the save's next attempt
  // under another name finds the place free.
  Files().open = [&](const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) && planted.size() == 1) {
      plant(path);
      planted.push_back(std::filesystem::path(path).filename().string());
    }
    // The real open now meets what was planted. With a link, a plain create would follow it and
    // write into mine.txt, so the save has to insist on a file that did not exist.
    return ::open(path, flags, mode);
  };
  MarkDone({{3, 3}});

  SaveDoneTable();

  // The link points here. Changed content would mean that flags were written through it.
  EXPECT_EQ(content.Read("mine.txt"), mine);
  // Two entries show that the replaced open was reached with O_CREAT. Otherwise the second plant
  // was not made and the rest of the test proves nothing.
  ASSERT_EQ(planted.size(), 2u) << "the save made a new file";
  for (const std::string& name : planted) {
    // Both plants must still be what they were, a link or a plain file, and so neither removed nor
    // replaced.
    EXPECT_EQ(std::filesystem::is_symlink(content.Join(name)), GetParam().link) << name;
    if (!GetParam().link) {
      EXPECT_EQ(content.Read(name), theirs) << name;
    }
  }
  // The planted entry must not have been renamed into place: result.dat has to be a file and not a
  // link to mine.txt.
  EXPECT_EQ(std::filesystem::symlink_status(content.Join("result.dat")).type(),
            std::filesystem::file_type::regular);
  EXPECT_EQ(ResultBytes(content), BytesOf({{3, 3}}));
  EXPECT_TRUE(Device().messageBoxes.empty());
  // Nothing of the save's own is left: only what was planted.
  std::vector<std::string> left = TemporaryFilesLeft(content);
  // Directory entries come in no fixed order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(left, planted);
}

INSTANTIATE_TEST_SUITE_P(Plants, DoneTablePlantedTemporaryTest,
                         ::testing::Values(PlantCase{"LinkToTheUsersFile", true},
                                           PlantCase{"AnotherUsersFile", false}),
                         CaseName());

TEST_F(StudyTest, DoneTableSavedThroughALinkReplacesItsTargetAndKeepsTheLink) {
  // The second round has a link whose target does not exist yet. That is no failure: the save
  // makes the target where the link points.
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "target there" : "target still to be made");
    ContentFolder content;
    std::filesystem::create_directory(content.Join("keep"));
    if (targetExists) content.Write("keep/progress.bin", OldBytes);
    // The link's text is relative, so it counts from the folder that holds the link and not from
    // the working directory. The save has to resolve it in the same way.
    ASSERT_EQ(::symlink("keep/progress.bin", content.Join("result.dat").c_str()), 0);
    MarkDone({{7, 7}});

    SaveDoneTable();

    EXPECT_TRUE(std::filesystem::is_symlink(content.Join("result.dat")));
    // The text of the link must be unchanged too; a new link to the full path would break when the
    // folder is moved.
    EXPECT_EQ(std::filesystem::read_symlink(content.Join("result.dat")), "keep/progress.bin");
    EXPECT_EQ(content.Read("keep/progress.bin"), BytesOf({{7, 7}}));
    EXPECT_TRUE(Device().messageBoxes.empty());
    EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
    // Opens the flag again, so that the second round starts from an empty table like the first.
    SetAll(0);
  }
}

TEST_F(StudyTest, DoneTableIsNotSavedThroughALinkThatAnotherUserMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  ContentFolder content;  // root's folder
  content.Write("secret", "root's own file\n");
  ASSERT_EQ(::symlink(content.Join("secret").c_str(), content.Join("result.dat").c_str()), 0);
  // lchown changes the owner of the link itself. chown would follow it and give away the target,
  // and the link would still belong to root.
  ASSERT_EQ(::lchown(content.Join("result.dat").c_str(), 65534, 65534), 0);
  MarkDone({{7, 7}});

  SaveDoneTable();

  // The target is writable for root, so the system would not have stopped the write. The refusal
  // has to come from the save, which looks at who owns the link.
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
    // Hands over the content before the folder, without following links. A user owns the files
    // this way, so the modes set by a test decide what is allowed, as they would for a real user.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content.path()))
      if (::lchown(entry.path().c_str(), Nobody, Nobody) != 0) return -1;
    if (::lchown(content.path().c_str(), Nobody, Nobody) != 0) return -1;
  }
  // The child works on a copy of the memory. What body changes in the done table, the device or
  // the failure list is lost to the test, so body has to check these itself and put its finding
  // into the result.
  const pid_t child = ::fork();
  if (child == 0) {
    // Groups and group id go first, because after setuid the process may no longer change them.
    // 101 is none of the results the bodies here return. The child leaves with _exit so that it
    // does not run the test program's own exit steps a second time.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
      ::_exit(101);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status carries 8 bits, so body has to return a value from 0 to 255. A child ended by a
  // signal gives -1, which matches no expected outcome.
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

// The save runs in a child as an ordinary user, since modes do not stop root. The child reports
// how the user was told; the files themselves are examined here afterwards.
TEST_P(DoneTablePermissionTest, AProtectedFileIsNeverReplacedAndAReadOnlyFolderIsWrittenInPlace) {
  const PermissionCase& c = GetParam();
  ContentFolder content;
  const std::string newBytes = BytesOf({{9, 9}, {10, 10}});
  const std::string oldBytes = c.sameFlags ? newBytes : OldBytes;
  const std::string file = content.Join("result.dat");
  if (c.fileMode) {
    content.Write("result.dat", oldBytes);
    ASSERT_EQ(::chmod(file.c_str(), *c.fileMode), 0);
  }
  const FileIdentity before = IdentityOf(file);
  // The last step of the preparation: in a folder of mode 0555 an ordinary user could no longer
  // make the file above.
  ASSERT_EQ(::chmod(content.path().c_str(), c.folderMode), 0);
  MarkDone({{9, 9}, {10, 10}});

  // 0: saved without a word; 1: the box, with the failure named; 2: anything else.
  const int outcome = AsOrdinaryUser(content, [] {
    SaveDoneTable();
    // No box must go with no recorded failure. A failure noted but not shown gives 2, which no
    // case expects.
    if (Device().messageBoxes.empty()) return FailedSaves().empty() ? 0 : 2;
    const bool told = Device().messageBoxes.size() == 1 &&
                      Device().messageBoxes[0].text == SaveFailedText && FailedSaves().size() == 1 &&
                      FailedSaves()[0].find("/result.dat: Permission denied") != std::string::npos;
    return told ? 1 : 2;
  });
  ::chmod(content.path().c_str(), 0700);

  EXPECT_EQ(outcome, c.saved ? 0 : 1);
  EXPECT_EQ(TemporaryFilesLeft(content), std::vector<std::string>{});
  if (!c.fileMode) {
    EXPECT_FALSE(content.Exists("result.dat"));
    return;
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Only the permission bits are compared. OwnFileKeepsItsMode expects 0640 after the save: a
  // replacement has to take over the mode of the file it replaces.
  EXPECT_EQ(st.st_mode & 0777, *c.fileMode) << "the file keeps its mode";
  ::chmod(file.c_str(), 0600);
  // Read after the mode was widened to 0600, as an ordinary user could not read the file of mode
  // 0000.
  EXPECT_EQ(ResultBytes(content), c.saved ? newBytes : oldBytes);
  // The same inode means the same file, not a new one under the old name. A save in place changes
  // the content and keeps the inode, so this check is weaker than the next.
  if (!c.saved || c.sameFlags || c.inPlace) {
    EXPECT_EQ(IdentityOf(file).inode, before.inode);
  }
  if (!c.saved || c.sameFlags) {
    EXPECT_EQ(IdentityOf(file), before) << "untouched";
  }
}

// Replacing a file by rename needs write permission for the folder only, so the system would let a
// read-only file be replaced; the save has to refuse by itself. In a folder of mode 0555 no
// temporary file can be made, so a writable file there is written directly. With neither possible,
// the user is told.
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
  // A folder closed to new files forces the save to write into the existing file, where no
  // temporary copy stands between a failure and the old flags.
  ASSERT_EQ(::chmod(content.path().c_str(), 0555), 0);
  const int outcome = AsOrdinaryUser(content, [] {
    // Fails before the first byte, so the old content has to be whole, and must not have been cut
    // to zero length beforehand. The replacement is made in the child and ends with it.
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
  EXPECT_EQ(ResultBytes(content), OldBytes);
}

TEST_F(StudyTest, DoneTableShutdownDuringAnExamKeepsOnlyTheAnsweredQuestions) {
  ContentFolder content;
  // Even tickets, which FillSheet does not draw, so these two flags have to reach the file
  // whatever happens to the sheet.
  MarkDone({{40, 20}, {2, 3}});  // done in an earlier training
  std::set<Position> drawn = FillSheet(5);
  std::set<Position> answered;
  // Collected before the save, because its reset clears the sheet.
  for (int i = 1; i <= 5; ++i) answered.insert({ExamSheet[i].ticket, ExamSheet[i].question});

  SaveSettings();  // what the main window does when it is destroyed

  // Seven flags in all: the five answered questions and the two from training.
  std::set<Position> expected = answered;
  expected.insert({40, 20});
  expected.insert({2, 3});
  EXPECT_EQ(ResultBytes(content), BytesOf(expected));
  std::string bytes = ResultBytes(content);
  int openDrawn = 0;
  // Counts the drawn questions whose byte is 0. Of 20 drawn, 5 were answered, so 15 have to be
  // open again for later draws.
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

// Index 0 is no question: a flag there does not lower the count, so {0, 5} leaves 799 open. Both
// ends of the table count, so {1, 800} leaves 798.
TEST_P(DoneTableCountTest, CountsOpenFlagsOfIndicesOneTo800) {
  for (int i : GetParam().doneIndices) DoneTable[i] = 1;
  EXPECT_EQ(CountOpenQuestions(), GetParam().open);
}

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
  // Stays -1 if no box is shown, and then the check for 0 below fails.
  int openWhileShown = -1;
  // Runs while the box is up and looks at the table at that moment. 0 open questions there and 800
  // afterwards prove that the flags are cleared only once the user has dismissed the message.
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

// ---- Study reset -------------------------------------------------------------------

struct ResetCase {
  const char* name;
  StudyMode mode;
  int sheetAnswered;  // -1: no sheet drawn
  int drawnStillDone;
};

class StudyResetTest : public StudyTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(StudyResetTest, ReleasesUnansweredDrawsAndReturnsToIdle) {
  const ResetCase& c = GetParam();
  // Even tickets again, apart from the odd ones FillSheet draws, so the reset has no reason to
  // release them.
  MarkDone({{40, 20}, {4, 4}});  // training results, never touched by a reset
  std::set<Position> drawn;
  if (c.sheetAnswered >= 0) drawn = FillSheet(c.sheetAnswered);
  // FillSheet has set the exam mode by itself; the mode of the case has to come after it.
  StudyState.Mode = c.mode;
  if (c.mode == Training) {
    StudyState.CurrentTicket = 4;
    StudyState.CurrentQuestion = 4;
  }
  // Values a reset must clear or must keep. Zeros here would let both checks pass without proof.
  TheAnswerCursor.selected = 3;
  StudyState.DataReady = 1;

  ResetStudy();

  int stillDone = 0;
  for (auto [t, q] : drawn) stillDone += DoneTable[DoneIndex(t, q)];
  EXPECT_EQ(stillDone, c.drawnStillDone);
  EXPECT_EQ(DoneTable[DoneIndex(40, 20)], 1);
  EXPECT_EQ(DoneTable[DoneIndex(4, 4)], 1);
  // Looks at the whole table, so that a release of the wrong question is found as well: with 5
  // answered there must be 7 flags.
  EXPECT_EQ(DoneCount(), 2 + c.drawnStillDone);
  ExpectIdleState();
  EXPECT_EQ(StudyState.DataReady, 1);  // never cleared
  // The reset changes the state only; drawing the window again is left to its callers.
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyResetTest,
                         ::testing::Values(ResetCase{"AfterDrawNoneAnswered", Exam, 0, 0},
                                           ResetCase{"AfterDrawFiveAnswered", Exam, 5, 5},
                                           ResetCase{"AllAnswered", Exam, 20, 20},
                                           ResetCase{"ExamWithoutSheet", Exam, -1, 0},
                                           ResetCase{"Training", Training, -1, 0},
                                           ResetCase{"Idle", Idle, -1, 0}),
                         CaseName());

// ---- Navigation: sequential training ----------------------------------------------

struct SequentialCase {
  // One step through the questions in order. The done list holds what is marked beforehand, and
  // the target is the next open question in the given direction.
  const char* name;
  Position from;
  int direction;
  std::vector<Position> done;
  Position to;
};

// Training with nSerialB at 1, in which a step goes to the neighbouring question and draws nothing
// at random.
class NavigationSequentialTest : public StudyTest,
                                 public ::testing::WithParamInterface<SequentialCase> {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    StudyState.Mode = Training;
    Settings.nSerialB = 1;
  }
};

TEST_P(NavigationSequentialTest, WrapsBothWaysAndSkipsDoneQuestions) {
  const SequentialCase& c = GetParam();
  MarkDone(c.done);
  StudyState.CurrentTicket = static_cast<std::uint16_t>(c.from.first);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(c.from.second);
  // Notes the first value after the seed and sets the seed again. If the step draws nothing, the
  // generator still gives that value at the end.
  crt::srand(99);
  int nextRand = crt::rand();
  crt::srand(99);

  AdvancePosition(c.direction);

  EXPECT_EQ(PositionName(Current()), PositionName(c.to));
  EXPECT_TRUE(Device().messageBoxes.empty());
  // The set drops positions listed twice. The step must neither mark the question it leaves nor
  // clear a flag.
  EXPECT_EQ(DoneCount(), static_cast<int>(std::set<Position>(c.done.begin(), c.done.end()).size()));
  EXPECT_EQ(crt::rand(), nextRand);  // in order, nothing is drawn
}

std::vector<Position> WholeTicket(int t) {
  std::vector<Position> p;
  for (int q = 1; q <= 20; ++q) p.push_back({t, q});
  return p;
}

// All 800 positions but one, so that exactly one question is left for the search to find.
std::vector<Position> AllBut(Position open) {
  std::vector<Position> p;
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q)
      if (Position(t, q) != open) p.push_back({t, q});
  return p;
}

// The search runs across ticket borders and the end of the bank: from 40-19, with 40-20, 1-1 and
// 1-2 done, it ends on 1-3. If only the current question is open, it goes once round all 800 and
// comes back to it, which must neither loop for ever nor count as a table without open questions.
INSTANTIATE_TEST_SUITE_P(
    Moves, NavigationSequentialTest,
    ::testing::Values(
        SequentialCase{"LastToFirst", {40, 20}, Forward, {}, {1, 1}},
        SequentialCase{"FirstToLast", {1, 1}, Backward, {}, {40, 20}},
        SequentialCase{"BackIntoPreviousTicket", {5, 1}, Backward, {}, {4, 20}},
        SequentialCase{"ForwardIntoNextTicket", {5, 20}, Forward, {}, {6, 1}},
        SequentialCase{"ForwardInTicket", {7, 3}, Forward, {}, {7, 4}},
        SequentialCase{"BackInTicket", {7, 3}, Backward, {}, {7, 2}},
        SequentialCase{"LeavesAnOpenCurrentQuestion", {7, 3}, Forward, {{7, 2}}, {7, 4}},
        SequentialCase{"LeavesADoneCurrentQuestion", {7, 3}, Backward, {{7, 3}}, {7, 2}},
        SequentialCase{
            "SkipsDoneForwardOverTheWrap", {40, 19}, Forward, {{40, 20}, {1, 1}, {1, 2}}, {1, 3}},
        SequentialCase{"SkipsDoneBackwardOverTheWrap",
                       {1, 2},
                       Backward,
                       {{1, 1}, {40, 20}, {40, 19}},
                       {40, 18}},
        SequentialCase{"SkipsAWholeTicket", {9, 20}, Forward, WholeTicket(10), {11, 1}},
        SequentialCase{"SkipsAWholeTicketBackward", {11, 1}, Backward, WholeTicket(10), {9, 20}},
        SequentialCase{"OnlyOpenQuestionIsTheCurrentOne", {9, 9}, Forward, AllBut({9, 9}), {9, 9}},
        SequentialCase{"OnlyOpenQuestionFoundBackward", {3, 5}, Backward, AllBut({3, 6}), {3, 6}}),
    CaseName());

struct AllDoneCase {
  const char* name;
  Position from;
  int direction;
  Position to;
};

class NavigationAllDoneTest : public StudyTest,
                              public ::testing::WithParamInterface<AllDoneCase> {};

// With no open question left, the step tells the user, opens everything and then moves by one
// place. It does not start again at 1-1: from 12-20 it goes to 13-1.
TEST_P(NavigationAllDoneTest, MessageThenTheVeryNextPosition) {
  StudyState.Mode = Training;
  Settings.nSerialB = 1;
  SetAll(1);
  StudyState.CurrentTicket = static_cast<std::uint16_t>(GetParam().from.first);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(GetParam().from.second);
  // Recorded while the box is up: all 800 flags are still set then, as in the test of
  // ClearDoneTable.
  int doneWhileShown = -1;
  Device().answerMessageBox = [&](const MessageBoxRecord&) {
    doneWhileShown = DoneCount();
    return IDOK;
  };

  AdvancePosition(GetParam().direction);

  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], FullBufferText, u"Информация");
  EXPECT_EQ(doneWhileShown, 800);
  EXPECT_EQ(CountOpenQuestions(), 800);
  EXPECT_EQ(PositionName(Current()), PositionName(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(Directions, NavigationAllDoneTest,
                         ::testing::Values(AllDoneCase{"Forward", {12, 20}, Forward, {13, 1}},
                                           AllDoneCase{"Backward", {12, 1}, Backward, {11, 20}},
                                           AllDoneCase{"ForwardWrap", {40, 20}, Forward, {1, 1}}),
                         CaseName());

struct OpenLeftCase {
  const char* name;
  bool sequential;
  bool oneOpen;
};

class NavigationOpenLeftTest : public StudyTest,
                               public ::testing::WithParamInterface<OpenLeftCase> {};

// One open question is enough to keep the table, in random order too: the draws have to go on
// until they hit it, however many are done. Only a table with none open is cleared, with the
// message.
TEST_P(NavigationOpenLeftTest, TrainingClearsOnlyWhenNoQuestionIsOpen) {
  StudyState.Mode = Training;
  Settings.nSerialB = GetParam().sequential ? 1 : 0;
  SetAll(1);
  const Position last(22, 17);
  if (GetParam().oneOpen) DoneTable[DoneIndex(last.first, last.second)] = 0;
  StudyState.CurrentTicket = 5;
  StudyState.CurrentQuestion = 5;

  AdvancePosition(Forward);

  if (GetParam().oneOpen) {
    EXPECT_TRUE(Device().messageBoxes.empty());
    EXPECT_EQ(PositionName(Current()), PositionName(last));
    // Arriving at a question does not mark it done, so the one open question is still open.
    EXPECT_EQ(CountOpenQuestions(), 1);
  } else {
    ASSERT_EQ(Device().messageBoxes.size(), 1u);
    ExpectMessageBox(Device().messageBoxes[0], FullBufferText, u"Информация");
    EXPECT_EQ(CountOpenQuestions(), 800);
  }
  // After the table is cleared in random order the new position can be any question, so only its
  // range is checked.
  EXPECT_GE(StudyState.CurrentTicket, 1);
  EXPECT_LE(StudyState.CurrentTicket, 40);
  EXPECT_GE(StudyState.CurrentQuestion, 1);
  EXPECT_LE(StudyState.CurrentQuestion, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationOpenLeftTest,
                         ::testing::Values(OpenLeftCase{"SequentialOneOpen", true, true},
                                           OpenLeftCase{"SequentialNoneOpen", true, false},
                                           OpenLeftCase{"RandomOneOpen", false, true},
                                           OpenLeftCase{"RandomNoneOpen", false, false}),
                         CaseName());

// ---- Navigation: random training -----------------------------------------------------

// The position one attempt of random training makes of four 15-bit values.
Position RandomAttempt(int a, int b, int c, int d) {
  // The tens digit is not evenly spread: of ten values three give 0, three give 1, three give 2
  // and only 9 gives 3. So tickets 31 to 40 come up a third as often as the others.
  int tens = (b % 10) / 3;  // 0, 0, 0, 1, 1, 1, 2, 2, 2, 3
  // The four values have separate jobs: ticket units, ticket tens, question units, question half.
  // With a % 10 = 4, b % 10 = 7, c % 10 = 8 and d = 20000 the result is ticket 4 + 20 + 1 = 25,
  // question 9 + 10 = 19.
  return {a % 10 + 10 * tens + 1, c % 10 + 1 + (d >= 16384 ? 10 : 0)};
}

// Training with nSerialB at 0. The generator depends only on its seed, so a test can look at the
// coming values first and then work out where a step must land.
class NavigationRandomTest : public StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    StudyState.Mode = Training;
    Settings.nSerialB = 0;
  }
  // The next n values the generator gives after srand(seed).
  static std::vector<int> Peek(unsigned seed, int n) {
    // Seeded before and after the reading, so the code under test gets the same values from the
    // start. A test must draw nothing between Peek and the step.
    crt::srand(seed);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(crt::rand());
    crt::srand(seed);
    return v;
  }
};

TEST_F(NavigationRandomTest, EachAttemptDrawsFourValuesAndDoneQuestionsAreDrawnAgain) {
  const unsigned seed = 2024;
  // Twelve values for three attempts, and one more to see where the generator stands afterwards.
  std::vector<int> r = Peek(seed, 13);
  Position first = RandomAttempt(r[0], r[1], r[2], r[3]);
  Position second = RandomAttempt(r[4], r[5], r[6], r[7]);
  Position third = RandomAttempt(r[8], r[9], r[10], r[11]);
  // Conditions on the seed. If the third attempt repeated the second, it would meet a done
  // question and be drawn again, and the expected count of attempts would be wrong.
  ASSERT_NE(first, second);
  ASSERT_NE(second, third);
  // The first two attempts now hit done questions and are thrown away, each with all four of its
  // values.
  MarkDone({first, second});

  StudyState.CurrentTicket = 3;
  StudyState.CurrentQuestion = 3;
  AdvancePosition(Forward);

  EXPECT_EQ(PositionName(Current()), PositionName(third));
  EXPECT_EQ(crt::rand(), r[12]);  // exactly three attempts of four values
}

// The bounds on both sides of the middle of the 15-bit range: 16383 has to stay in questions 1 to
// 10, 16384 has to give 11 to 20.
struct HalfCase {
  const char* name;
  int d;  // the fourth value of the first attempt
  bool upperHalf;
};

class NavigationRandomHalfTest : public NavigationRandomTest,
                                 public ::testing::WithParamInterface<HalfCase> {};

TEST_P(NavigationRandomHalfTest, FourthValueFromHalfTheRangeUpPicksQuestionsElevenToTwenty) {
  // A seed whose fourth value is exactly the one asked for.
  unsigned seed = 0;
  std::vector<int> r;
  // Tries one seed after another until the fourth value fits. Peek has set the generator back to
  // that seed when the loop ends, so the step below draws exactly the values in r.
  for (;; ++seed) {
    r = Peek(seed, 4);
    if (r[3] == GetParam().d) break;
    // Ends the test with a failure when no seed below 2 to the 24th fits, in place of a search
    // without end.
    ASSERT_LT(seed, 1u << 24);
  }
  AdvancePosition(Forward);
  // The third value gives the place within the ten, the fourth adds ten or nothing. Nothing is
  // marked done, so the first attempt is the one that counts.
  EXPECT_EQ(StudyState.CurrentQuestion, r[2] % 10 + 1 + (GetParam().upperHalf ? 10 : 0));
  EXPECT_EQ(StudyState.CurrentQuestion > 10, GetParam().upperHalf);
}

INSTANTIATE_TEST_SUITE_P(Bounds, NavigationRandomHalfTest,
                         ::testing::Values(HalfCase{"BelowHalf", 16383, false},
                                           HalfCase{"Half", 16384, true},
                                           HalfCase{"Top", 32767, true},
                                           HalfCase{"Zero", 0, false}),
                         CaseName());

TEST_F(NavigationRandomTest, PreviousDrawsAtRandomLikeNext) {
  const unsigned seed = 777;
  // Four values for the one expected attempt, the fifth to show that no second attempt was made.
  std::vector<int> r = Peek(seed, 5);
  Position drawn = RandomAttempt(r[0], r[1], r[2], r[3]);
  // A step back in order would leave this question; at random it may come up again.
  Position from = drawn;
  // The step starts on the very question it is going to draw, which tells a random step from one
  // in order: the latter would have to leave it.
  StudyState.CurrentTicket = static_cast<std::uint16_t>(from.first);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(from.second);
  // Without this GoPrevious would do nothing, as the inert cases further down show.
  StudyState.DataReady = 1;
  ContentFolder content;
  WriteQuestionFile(content, drawn.first, drawn.second);

  GoPrevious();

  // The same question can come up again at once while it is open.
  EXPECT_EQ(PositionName(Current()), PositionName(drawn));
  // The next value is the fifth, so the draw was accepted at once though it gave the current
  // question again.
  EXPECT_EQ(crt::rand(), r[4]);
  ASSERT_EQ(Headless().titles.size(), 1u);
  EXPECT_EQ(Utf8(Headless().titles[0]), Utf8(TrainingTitle(drawn)));
  EXPECT_EQ(Headless().repaints, 1);
  EXPECT_TRUE(Device().sleeps.empty());
}

TEST_F(NavigationRandomTest, BackwardAndForwardStepsDrawTheSame) {
  std::vector<Position> forward, backward;
  for (int direction : {Forward, Backward}) {
    // The same seed for both directions. If the direction had a part in the draw, the two lists
    // would differ.
    crt::srand(4242);
    auto& out = direction == Forward ? forward : backward;
    for (int i = 0; i < 50; ++i) {
      AdvancePosition(direction);
      out.push_back(Current());
    }
  }
  EXPECT_EQ(forward, backward);
  // Guards the comparison above: two lists would also be equal if no step moved at all. More than
  // 40 different positions in 50 steps rule that out.
  std::set<Position> distinct(forward.begin(), forward.end());
  EXPECT_GT(distinct.size(), 40u);
}

TEST_F(NavigationRandomTest, TicketsAbove30ComeUpAThirdAsOften) {
  // A fixed seed makes the counts the same on each run, so the tolerances below cannot fail by
  // chance.
  crt::srand(31337);
  const int steps = 60000;
  std::map<int, int> tickets, questions;
  for (int i = 0; i < steps; ++i) {
    AdvancePosition(Forward);
    ++tickets[StudyState.CurrentTicket];
    ++questions[StudyState.CurrentQuestion];
  }
  // Every ticket must have come up at least once, and the ends of the map show that none lies
  // outside 1 to 40.
  ASSERT_EQ(tickets.size(), 40u);
  ASSERT_EQ(tickets.begin()->first, 1);
  ASSERT_EQ(tickets.rbegin()->first, 40);
  ASSERT_EQ(questions.size(), 20u);
  ASSERT_EQ(questions.begin()->first, 1);
  ASSERT_EQ(questions.rbegin()->first, 20);

  double low = 0, high = 0;
  for (int t = 1; t <= 30; ++t) {
    low += tickets[t];
    // A ticket up to 30 has 3 chances in 10 for its tens and 1 in 10 for its units, 0.03 together.
    // That is 1800 of 60000 steps, give or take 450.
    EXPECT_NEAR(tickets[t], steps * 0.03, steps * 0.03 * 0.25) << "ticket " << t;
  }
  for (int t = 31; t <= 40; ++t) {
    high += tickets[t];
    // From 31 on the tens have only 1 chance in 10, so a ticket is expected 600 times, give or
    // take 180.
    EXPECT_NEAR(tickets[t], steps * 0.01, steps * 0.01 * 0.3) << "ticket " << t;
  }
  // Compares averages for a single ticket, as there are 10 in one group and 30 in the other.
  // Ideally it is 600 / 1800, about 0.33, in the middle of the bounds below.
  double ratio = (high / 10) / (low / 30);
  EXPECT_GT(ratio, 0.25);
  EXPECT_LT(ratio, 0.42);
  // Questions are spread evenly, unlike tickets: 3000 for each of the 20, give or take 600.
  for (int q = 1; q <= 20; ++q)
    EXPECT_NEAR(questions[q], steps / 20.0, steps / 20.0 * 0.2) << "question " << q;
  // Also needed for the counts above: done questions would be drawn again and shift the shares.
  EXPECT_EQ(CountOpenQuestions(), 800);  // stepping alone marks nothing
}

// ---- Navigation: GoNext, GoPrevious ---------------------------------------------------

enum class Call { Next, NextWithPause, Previous };

// Lets the tables below name a call as a value. The argument of GoNext decides on the pause before
// the step.
void Invoke(Call call) {
  switch (call) {
    case Call::Next:
      GoNext(0);
      break;
    case Call::NextWithPause:
      GoNext(1);
      break;
    case Call::Previous:
      GoPrevious();
      break;
  }
}

// The expected pauses are in milliseconds, and an empty list means none. The target is a neighbour
// of 6-10, as these steps go in order.
struct StepCase {
  const char* name;
  Call call;
  std::vector<DWORD> sleeps;
  Position to;  // from 6-10
};

class NavigationStepTest : public StudyTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(NavigationStepTest, PausesOnlyWhenAskedThenLoadsAndRepaints) {
  ContentFolder content;
  WriteQuestionFile(content, GetParam().to.first, GetParam().to.second);
  // GoNext and GoPrevious do nothing until this is set; the inert cases cover the other side.
  StudyState.DataReady = 1;
  StudyState.Mode = Training;
  Settings.nSerialB = 1;
  StudyState.CurrentTicket = 6;
  StudyState.CurrentQuestion = 10;

  Invoke(GetParam().call);

  EXPECT_EQ(Device().sleeps, GetParam().sleeps);
  EXPECT_EQ(PositionName(Current()), PositionName(GetParam().to));
  // Builds the full record of events in order: pause, title of the new question, repaint.
  // Comparing whole lists also finds a second repaint or a title set too early.
  std::vector<std::string> expected;
  for (DWORD ms : GetParam().sleeps) expected.push_back("sleep " + std::to_string(ms));
  expected.push_back("title " + Utf8(TrainingTitle(GetParam().to)));
  expected.push_back("repaint");
  EXPECT_EQ(Headless().events, expected);  // the pause comes before the next question
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NavigationStepTest,
    ::testing::Values(StepCase{"NextWithoutPause", Call::Next, {}, {6, 11}},
                      StepCase{"NextWithPause", Call::NextWithPause, {300}, {6, 11}},
                      StepCase{"Previous", Call::Previous, {}, {6, 9}}),
    CaseName());

// A call that must be ignored, either because nothing is being studied or because the question
// data is not ready. Each case breaks only one of the two conditions.
struct InertCase {
  const char* name;
  StudyMode mode;
  int dataReady;
  Call call;
};

class NavigationInertTest : public StudyTest, public ::testing::WithParamInterface<InertCase> {};

TEST_P(NavigationInertTest, DoesNothingAtAll) {
  StudyState.Mode = GetParam().mode;
  StudyState.DataReady = GetParam().dataReady;
  Settings.nSerialB = 1;
  StudyState.CurrentTicket = 6;
  StudyState.CurrentQuestion = 10;
  // Overwrites the position set above with that of entry 4, so the state to compare with is taken
  // after this line. DataReady is not touched and stays 0.
  if (GetParam().mode == Exam) FillSheet(3);
  Position before = Current();
  int indexBefore = StudyState.ExamIndex;

  Invoke(GetParam().call);

  EXPECT_EQ(Current(), before);
  EXPECT_EQ(StudyState.ExamIndex, indexBefore);
  EXPECT_EQ(StudyState.Mode, GetParam().mode);
  // The record is empty, so there was not even a pause: the conditions are checked before the
  // sleep.
  EXPECT_TRUE(Headless().events.empty());
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(Headless().titles.empty());
  EXPECT_TRUE(Device().sleeps.empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationInertTest,
    ::testing::Values(InertCase{"IdleNext", Idle, 1, Call::Next},
                      InertCase{"IdleNextWithPause", Idle, 1, Call::NextWithPause},
                      InertCase{"IdlePrevious", Idle, 1, Call::Previous},
                      InertCase{"NotReadyTrainingNext", Training, 0, Call::NextWithPause},
                      InertCase{"NotReadyExamPrevious", Exam, 0, Call::Previous}),
    CaseName());

TEST_F(StudyTest, NavigationIdleAdvanceMovesNothing) {
  StudyState.CurrentTicket = 6;
  StudyState.CurrentQuestion = 10;
  // In training a full table would bring up the message and be cleared. When idle, a step must not
  // get as far as looking at it.
  SetAll(1);
  AdvancePosition(Forward);
  AdvancePosition(Backward);
  EXPECT_EQ(Current(), Position(6, 10));
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(DoneCount(), 800);
}

// ---- Navigation: the exam sheet ---------------------------------------------------------

struct ExamStepCase {
  const char* name;
  int fromIndex;
  int direction;
  int toIndex;
};

class NavigationExamTest : public StudyTest, public ::testing::WithParamInterface<ExamStepCase> {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    // Two minutes, so the exam is over when more than 120 seconds have gone. Without a limit above
    // the 47 seconds FillSheet sets, a step could end the exam in place of moving.
    Settings.time_max = 2;
  }
};

TEST_P(NavigationExamTest, MovesThroughEntriesAndStopsAtTheEnds) {
  // Entries 1 to 7 are answered, and a step from 2 must still stop at 3: unlike training, the exam
  // skips nothing.
  FillSheet(7);  // answered entries are visited like the others
  // Drawn questions are all marked done already, so moving among them has no reason to change a
  // flag. The copy includes index 0.
  std::vector<std::uint8_t> doneBefore(DoneTable, DoneTable + QuestionCount + 1);
  // Only the index is moved, and the current position still belongs to entry 8. The step has to
  // set it from the entry it reaches.
  StudyState.ExamIndex = GetParam().fromIndex;

  AdvancePosition(GetParam().direction);

  const ExamEntry& e = ExamSheet[GetParam().toIndex];
  EXPECT_EQ(StudyState.ExamIndex, GetParam().toIndex);
  EXPECT_EQ(Current(), Position(e.ticket, e.question));
  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(std::vector<std::uint8_t>(DoneTable, DoneTable + QuestionCount + 1), doneBefore);
}

// Index 0 is the state right after a draw, before a question is shown; one step forward leads to
// entry 1. At 1 and 20 the step stays where it is and does not wrap as training does.
INSTANTIATE_TEST_SUITE_P(Steps, NavigationExamTest,
                         ::testing::Values(ExamStepCase{"FirstStepAfterTheDraw", 0, Forward, 1},
                                           ExamStepCase{"Forward", 5, Forward, 6},
                                           ExamStepCase{"ForwardOntoAnAnswered", 2, Forward, 3},
                                           ExamStepCase{"Backward", 9, Backward, 8},
                                           ExamStepCase{"StaysOnTwenty", 20, Forward, 20},
                                           ExamStepCase{"StaysOnOne", 1, Backward, 1}),
                         CaseName());

TEST_F(StudyTest, NavigationExamNextAtTwentyReloadsAndRepaintsIt) {
  ContentFolder content;
  Settings.time_max = 2;
  FillSheet(3);
  // Entry 20 is ticket 39, question 20.
  WriteQuestionFile(content, ExamSheet[20].ticket, ExamSheet[20].question);
  StudyState.DataReady = 1;
  StudyState.ExamIndex = 20;

  GoNext(0);

  EXPECT_EQ(StudyState.ExamIndex, 20);
  EXPECT_EQ(Current(), Position(ExamSheet[20].ticket, ExamSheet[20].question));
  // The question is loaded and drawn again though the index did not move. In an exam the title
  // counts places on the sheet and does not name the ticket.
  EXPECT_EQ(Headless().events, (std::vector<std::string>{"title Вопрос 20", "repaint"}));
}

// The two ways for an exam to end: all 20 answered with time left, or 121 seconds gone, one more
// than the limit, with 8 questions still unanswered.
struct ExamEndCase {
  const char* name;
  int answered;
  std::int32_t elapsed;
};

class NavigationExamEndTest : public StudyTest,
                              public ::testing::WithParamInterface<ExamEndCase> {};

TEST_P(NavigationExamEndTest, AStepEndsTheExamAndNothingIsLoaded) {
  Settings.time_max = 2;
  std::set<Position> drawn = FillSheet(GetParam().answered);
  StudyState.ElapsedSeconds = GetParam().elapsed;
  StudyState.DataReady = 1;
  StudyState.ExamIndex = 10;
  // A running clock as in a real exam, so that the empty timer list below shows it was stopped and
  // not just never started.
  ExamTimerId = SetTimer(MainWindow, ExamClockTimer, 1000, OnExamTick);
  Headless().events.clear();

  // The end is noticed by the step itself, after its own pause. That is why two pauses are
  // expected below.
  GoNext(1);

  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300, 300}));  // the step's, the report's
  ASSERT_EQ(Headless().comments.size(), 1u);                       // the report
  EXPECT_EQ(Headless().repaints, 0);
  EXPECT_TRUE(Headless().titles.empty());
  EXPECT_TRUE(Device().timers.empty());
  ExpectIdleState();
  int stillDone = 0;
  for (auto [t, q] : drawn) stillDone += DoneTable[DoneIndex(t, q)];
  // The end of the exam resets the study: with 12 of 20 answered, 12 drawn questions stay done and
  // 8 are open again.
  EXPECT_EQ(stillDone, GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(Ends, NavigationExamEndTest,
                         ::testing::Values(ExamEndCase{"AllAnswered", 20, 30},
                                           ExamEndCase{"TimeOver", 12, 121}),
                         CaseName());

TEST_F(StudyTest, NavigationExamAtTheTimeLimitStillMoves) {
  ContentFolder content;
  Settings.time_max = 2;
  FillSheet(4);
  // The step goes from entry 5 to entry 6, which is ticket 11, question 6.
  WriteQuestionFile(content, ExamSheet[6].ticket, ExamSheet[6].question);
  StudyState.ElapsedSeconds = 120;  // not yet over: more than 120 ends it
  StudyState.DataReady = 1;
  StudyState.ExamIndex = 5;

  GoNext(0);

  EXPECT_EQ(StudyState.Mode, Exam);
  EXPECT_EQ(StudyState.ExamIndex, 6);
  EXPECT_EQ(Headless().repaints, 1);
}

// ---- Navigation: starting a training -------------------------------------------------------

struct StartCase {
  const char* name;
  // Decides whether nBiletBeg is looked at: with 0 the training starts at ticket 1, even if the
  // other option says 7.
  std::int32_t nBeg;
  std::int32_t nBiletBeg;
  std::vector<Position> done;
  Position to;
};

class NavigationStartTrainingTest : public StudyTest,
                                    public ::testing::WithParamInterface<StartCase> {};

// The training begins with the first open question from question 1 of the start ticket on. That
// question itself is taken when open and not stepped over, which sets the start apart from an
// ordinary step.
TEST_P(NavigationStartTrainingTest, InOrderStartsAtTheStartTicket) {
  const StartCase& c = GetParam();
  ContentFolder content;
  WriteQuestionFile(content, c.to.first, c.to.second);
  StudyState.DataReady = 1;
  Settings.nSerialB = 1;
  Settings.nBeg = c.nBeg;
  Settings.nBiletBeg = c.nBiletBeg;
  MarkDone(c.done);

  StartTraining();

  EXPECT_EQ(StudyState.Mode, Training);
  EXPECT_EQ(PositionName(Current()), PositionName(c.to));
  EXPECT_EQ(Settings.nBiletBeg, c.nBiletBeg);  // the option keeps its value
  EXPECT_EQ(Headless().events,
            (std::vector<std::string>{"title " + Utf8(TrainingTitle(c.to)), "repaint"}));
  EXPECT_TRUE(Device().sleeps.empty());
}

// Adds whole tickets to the positions given. Tickets({7}, {{8, 1}}) has 21 of them, so a start at
// ticket 7 has to pass over all of it and 8-1, and ends on 8-2.
std::vector<Position> Tickets(std::initializer_list<int> tickets, std::vector<Position> extra) {
  for (int t : tickets)
    for (auto p : WholeTicket(t)) extra.push_back(p);
  return extra;
}

// A start ticket outside the bank is moved to the nearer end: 0 and -5 start at ticket 1, 41 and
// 1000000 at ticket 40. If ticket 40 is all done, the search wraps to 1-1.
INSTANTIATE_TEST_SUITE_P(
    Starts, NavigationStartTrainingTest,
    ::testing::Values(StartCase{"TicketOne", 0, 0, {}, {1, 1}},
                      StartCase{"StartTicketIgnoredWithoutBeg", 0, 7, {}, {1, 1}},
                      StartCase{"TicketOneFirstDone", 0, 7, {{1, 1}}, {1, 2}},
                      StartCase{"TicketSeven", 1, 7, {}, {7, 1}},
                      StartCase{"TicketSevenFirstDone", 1, 7, {{7, 1}}, {7, 2}},
                      StartCase{"TicketSevenAllDone", 1, 7, Tickets({7}, {{8, 1}}), {8, 2}},
                      StartCase{"WrapsAfterTicketForty", 1, 40, Tickets({40}, {}), {1, 1}},
                      StartCase{"ZeroStartsAtOne", 1, 0, {}, {1, 1}},
                      StartCase{"NegativeStartsAtOne", 1, -5, {}, {1, 1}},
                      StartCase{"FortyOneStartsAtForty", 1, 41, {}, {40, 1}},
                      StartCase{"HugeStartsAtForty", 1, 1000000, {{40, 1}}, {40, 2}}),
    CaseName());

TEST_F(StudyTest, NavigationStartTrainingAtRandomDrawsFromTheResetPosition) {
  ContentFolder content;
  // Every position gets a file, since a random start may land on any of them.
  content.WriteEveryQuestion([](int, int) { return FiveAnswerQuestion; });
  StudyState.DataReady = 1;
  Settings.nSerialB = 0;
  // A start ticket is asked for, yet in random order it must have no effect: the position expected
  // below comes from the four drawn values alone.
  Settings.nBeg = 1;
  Settings.nBiletBeg = 7;
  // Reads the values of the first attempt and seeds again, as Peek does. StartTraining must draw
  // nothing else before them, or the expected position would not match.
  crt::srand(5);
  std::vector<int> r;
  for (int i = 0; i < 4; ++i) r.push_back(crt::rand());
  crt::srand(5);

  StartTraining();

  Position drawn = RandomAttempt(r[0], r[1], r[2], r[3]);
  EXPECT_EQ(StudyState.Mode, Training);
  EXPECT_EQ(PositionName(Current()), PositionName(drawn));
  EXPECT_EQ(Headless().events,
            (std::vector<std::string>{"title " + Utf8(TrainingTitle(drawn)), "repaint"}));
}

}  // namespace
