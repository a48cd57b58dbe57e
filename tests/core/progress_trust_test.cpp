// Whom the progress files trust: links only of the user's or root's making, no
// folder that others may change, no file without write bits replaced (root
// included), no file with other names written in place; and the exam's
// mistakes and history, when they cannot be stored, told once at the exam's end.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/device_seam.h"
#include "platform/file_seam.h"
#include "platform/headless/headless_device.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_history.h"
#include "study/exam_mistakes.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Victim = 65534;    // nobody: the user whose progress it is
constexpr uid_t Neighbour = 4242;  // another local account, with no name
const std::u16string SaveFailedText = u"Не удалось сохранить результаты.";
// Read as progress, it would be: every question done (a short result.dat reads
// as done past its end), or the mistake 3-7.
const std::string Precious = "\x03\x07";

// Runs body in a child process as uid (groups dropped); its result, or -1.
int RunAs(uid_t uid, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(101);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Points the program at folder as a portable folder, and back at the end.
class ProgressFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WideCopy(savedProgram, ProgramDirSize, ProgramDir);
    WideCopy(savedContent, ProgramDirSize, ContentDir);
    WideCopy(savedProgress, ProgramDirSize, ProgressDir);
    std::string pattern = (fs::temp_directory_path() / "marvik-trust-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = pattern;
    ::chmod(base.c_str(), 0755);  // the other accounts may pass through
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base, ec);
    WideCopy(ProgramDir, ProgramDirSize, savedProgram);
    WideCopy(ContentDir, ProgramDirSize, savedContent);
    WideCopy(ProgressDir, ProgramDirSize, savedProgress);
  }

  // A folder under base, owned by uid, with mode.
  std::string Folder(const std::string& relative, uid_t uid, mode_t mode) const {
    const std::string path = base + "/" + relative;
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), uid, uid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  // A file, or a link (target non-empty), at path, made by uid.
  static void Plant(const std::string& path, uid_t uid, const std::string& bytes,
                    const std::string& target = "") {
    if (target.empty()) {
      WriteWholeFile(path, bytes);
      ASSERT_EQ(::chown(path.c_str(), uid, uid), 0);
    } else {
      ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
      ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0);
    }
  }

  static void UseProgressFolder(const std::string& folder) {
    ASSERT_TRUE(SetHeadlessProgramDir(folder)) << folder;
  }

  std::string base;
  WCHAR savedProgram[ProgramDirSize] = {};
  WCHAR savedContent[ProgramDirSize] = {};
  WCHAR savedProgress[ProgramDirSize] = {};
};

// ---- Links and folders of other users --------------------------------------------

// Where the progress file stands. The victim's own file precious.txt lies in a
// folder of theirs; what stands at the progress file's name may lead there.
enum class Layout {
  LinkByTheFolderOwner,            // the neighbour's folder (0755), the neighbour's link
  LinkInAFolderOthersMayWrite,     // the neighbour's 0777 folder, the neighbour's link
  OwnFileInAFolderOthersMayWrite,  // the neighbour's 0777 folder, the victim's own file
  UnderAFolderOthersMayWrite,      // the victim's 0700 folder inside the neighbour's 0777 one
  LinkTheUserMade,                 // the victim's folder, the victim's link
  LinkRootMade,                    // the victim's folder, root's link
  OwnFolderInASharedStickyFolder,  // the victim's folder inside a root-owned 1777 one
  // The progress folder itself a link in a root-owned 1777 folder, to a folder
  // of the victim's: made by the neighbour, or by the victim.
  FolderLinkByAnotherUserInASharedStickyFolder,
  FolderLinkTheUserMade,
};

struct TrustCase {
  const char* name;
  Layout layout;
  const char* refusal;  // what the failed save names; null: read and saved through
};

const TrustCase TrustCases[] = {
    {"LinkByTheFolderOwner", Layout::LinkByTheFolderOwner, "a link another user made"},
    {"LinkInAFolderOthersMayWrite", Layout::LinkInAFolderOthersMayWrite,
     "a folder of another user's that others may write"},
    {"OwnFileInAFolderOthersMayWrite", Layout::OwnFileInAFolderOthersMayWrite,
     "a folder of another user's that others may write"},
    {"UnderAFolderOthersMayWrite", Layout::UnderAFolderOthersMayWrite,
     "a folder of another user's that others may write"},
    {"LinkTheUserMade", Layout::LinkTheUserMade, nullptr},
    {"LinkRootMade", Layout::LinkRootMade, nullptr},
    {"OwnFolderInASharedStickyFolder", Layout::OwnFolderInASharedStickyFolder, nullptr},
    {"FolderLinkByAnotherUserInASharedStickyFolder",
     Layout::FolderLinkByAnotherUserInASharedStickyFolder, "a link another user made"},
    {"FolderLinkTheUserMade", Layout::FolderLinkTheUserMade, nullptr},
};

// Each of the user's progress files, read and then saved by the program.
enum class ProgressFile { Result, Mistakes, History };

const char* NameOf(ProgressFile file) {
  switch (file) {
    case ProgressFile::Result: return "result.dat";
    case ProgressFile::Mistakes: return "mistakes.dat";
    case ProgressFile::History: return "history.dat";
  }
  return "";
}

// The exam the history save adds, and its record as the file holds it.
constexpr ExamResult AnExam{2026, 12, 18, 21, 5, 9, 0, 19, 20, 1};
std::string RecordOf(const ExamResult& exam) {
  std::uint8_t bytes[ExamRecordSize];
  WriteExamRecord(exam, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), ExamRecordSize);
}

class TrustedProgressFiles
    : public ProgressFolderTest,
      public ::testing::WithParamInterface<std::tuple<TrustCase, ProgressFile>> {
 protected:
  // The progress folder of the layout; where the file's bytes end up is *written.
  std::string Arrange(Layout layout, const std::string& name, std::string* written) {
    const std::string victim = Folder("victim", Victim, 0700);
    const std::string precious = victim + "/precious.txt";
    Plant(precious, Victim, Precious);
    std::string folder;
    switch (layout) {
      case Layout::LinkByTheFolderOwner:
      case Layout::LinkInAFolderOthersMayWrite:
        folder = Folder("shared", Neighbour, layout == Layout::LinkByTheFolderOwner ? 0755 : 0777);
        Plant(folder + "/" + name, Neighbour, "", precious);
        *written = precious;
        break;
      case Layout::OwnFileInAFolderOthersMayWrite:
        folder = Folder("shared", Neighbour, 0777);
        Plant(folder + "/" + name, Victim, Precious);
        *written = folder + "/" + name;
        break;
      case Layout::UnderAFolderOthersMayWrite:
        Folder("shared", Neighbour, 0777);
        folder = Folder("shared/marvik", Victim, 0700);
        Plant(folder + "/" + name, Victim, Precious);
        *written = folder + "/" + name;
        break;
      case Layout::LinkTheUserMade:
      case Layout::LinkRootMade:
        folder = Folder("own", Victim, 0700);
        Plant(folder + "/" + name, layout == Layout::LinkTheUserMade ? Victim : 0,
              "", "../victim/precious.txt");
        *written = precious;
        break;
      case Layout::OwnFolderInASharedStickyFolder:
        Folder("sticky", 0, 01777);
        folder = Folder("sticky/own", Victim, 0700);
        Plant(folder + "/" + name, Victim, Precious);
        *written = folder + "/" + name;
        break;
      case Layout::FolderLinkByAnotherUserInASharedStickyFolder:
      case Layout::FolderLinkTheUserMade: {
        Folder("sticky", 0, 01777);
        const std::string secret = Folder("victim/secret", Victim, 0700);
        Plant(secret + "/" + name, Victim, Precious);
        folder = base + "/sticky/marvik";
        Plant(folder,
              layout == Layout::FolderLinkTheUserMade ? Victim : Neighbour, "", secret);
        *written = secret + "/" + name;
        break;
      }
    }
    return folder;
  }
};

TEST_P(TrustedProgressFiles, AreReadAndWrittenOnlyWhereNoOtherUserLeadsThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  const auto& [c, file] = GetParam();
  const bool result = file == ProgressFile::Result;
  const std::string name = NameOf(file);
  std::string written;
  const std::string folder = Arrange(c.layout, name, &written);
  UseProgressFolder(folder);
  const std::string refusal =
      c.refusal ? folder + "/" + name + ": Permission denied (" + c.refusal + ")" : "";

  // 10 when the read took the file's bytes as progress; + 1 when the save was
  // refused and said so, naming the file and why; 9 for anything else.
  const int outcome = RunAs(Victim, [&] {
    int taken = 0;
    bool refused = false;
    if (result) {
      LoadDoneTable();
      taken = CountDoneQuestions() == QuestionCount ? 10 : CountDoneQuestions() == 0 ? 0 : 90;
      for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = i == 1;
      SaveDoneTable();
      refused = !FailedSaves().empty();
      if (refused && (FailedSaves().size() != 1 || FailedSaves()[0] != refusal ||
                      Device().messageBoxes.size() != 1 ||
                      Device().messageBoxes[0].text != SaveFailedText))
        return 9;
    } else {
      if (file == ProgressFile::Mistakes) {
        LoadExamMistakes();
        taken = ExamMistakes.count == 0 ? 0
                : ExamMistakes.count == 1 && ExamMistakes.entries[0].ticket == 3 &&
                        ExamMistakes.entries[0].question == 7
                    ? 10
                    : 90;
      } else {
        // Two bytes are no whole record: read, the history is damaged.
        const ExamHistoryRecord read = ReadExamHistory();
        taken = read.count != 0 ? 90 : read.damaged ? 10 : 0;
      }
      ::testing::internal::CaptureStderr();
      if (file == ProgressFile::Mistakes)
        RepeatExamMistakes();  // stores the emptied list
      else
        AppendExamHistory(AnExam);
      const std::string told = ::testing::internal::GetCapturedStderr();
      refused = !told.empty();
      if (refused && told != "marvik: не удалось сохранить " + refusal + "\n") return 9;
      if (!FailedSaves().empty() || !Device().messageBoxes.empty()) return 9;
    }
    return taken + (refused ? 1 : 0);
  });

  if (c.refusal) {
    EXPECT_EQ(outcome, 1) << "not read, and the save refused";
    EXPECT_EQ(ReadWholeFile(written), Precious) << "untouched";
  } else {
    EXPECT_EQ(outcome, 10) << "read and saved";
    EXPECT_EQ(ReadWholeFile(written), result ? std::string(1, '\x01') + std::string(799, '\0')
                                 : file == ProgressFile::History ? RecordOf(AnExam)
                                                                 : "");
  }
  if (c.refusal || written != base + "/victim/precious.txt") {
    EXPECT_EQ(ReadWholeFile(base + "/victim/precious.txt"), Precious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TrustedProgressFiles,
    ::testing::Combine(::testing::ValuesIn(TrustCases),
                       ::testing::Values(ProgressFile::Result, ProgressFile::Mistakes,
                                         ProgressFile::History)),
    [](const auto& info) {
      std::string file = NameOf(std::get<1>(info.param));
      file[0] = static_cast<char>(file[0] - 'a' + 'A');
      return std::string(std::get<0>(info.param).name) + "_" + file.substr(0, file.find('.'));
    });

// ---- Write bits, for root too -----------------------------------------------------

struct ProtectedCase {
  const char* name;
  mode_t folderMode;
  mode_t fileMode;
  uid_t owner;
  bool saved;
};

class ProtectedResultFile : public ProgressFolderTest,
                            public ::testing::WithParamInterface<ProtectedCase> {};

// Root may write any file; a result.dat without write bits is still the user's
// word that it stays as it is.
TEST_P(ProtectedResultFile, IsNeverReplacedNotEvenByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "the case of root";
  const ProtectedCase& c = GetParam();
  const std::string folder = Folder("progress", 0, 0700);
  const std::string file = folder + "/result.dat";
  const std::string old(QuestionCount, '\0');
  Plant(file, c.owner, old);
  ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
  ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  const FileIdentity before = IdentityOf(file);
  UseProgressFolder(folder);
  DoneTable[5] = 1;

  SaveDoneTable();

  ::chmod(folder.c_str(), 0700);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, c.fileMode) << "the file keeps its mode";
  if (c.saved) {
    EXPECT_EQ(ReadWholeFile(file)[4], '\x01');
    EXPECT_TRUE(FailedSaves().empty());
    EXPECT_TRUE(Device().messageBoxes.empty());
    return;
  }
  EXPECT_EQ(ReadWholeFile(file), old);
  EXPECT_EQ(IdentityOf(file), before) << "untouched";
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  ExpectMessageBox(Device().messageBoxes[0], SaveFailedText, u"Ошибка");
  ASSERT_EQ(FailedSaves().size(), 1u);
  EXPECT_EQ(FailedSaves()[0], file + ": Permission denied (the file has no write permission)");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProtectedResultFile,
    ::testing::Values(ProtectedCase{"ReadOnly", 0700, 0444, 0, false},
                      ProtectedCase{"NoPermissionAtAll", 0700, 0000, 0, false},
                      ProtectedCase{"ReadOnlyInAReadOnlyFolder", 0555, 0444, 0, false},
                      ProtectedCase{"ExecutableOnly", 0700, 0111, 0, false},
                      ProtectedCase{"ReadOnlyOfAnotherUser", 0700, 0444, Victim, false},
                      // Any write bit leaves it to the kernel, which lets root write.
                      ProtectedCase{"WritableOnlyByItsGroup", 0700, 0460, Victim, true},
                      ProtectedCase{"WritableOfAnotherUser", 0700, 0644, Victim, true}),
    CaseName());

// In a folder the user may not write, the file is written over in place; never
// one that has other names, since one of them may be another file of the
// user's that whoever may write the folder linked there.
TEST_F(ProgressFolderTest, AFileWithOtherNamesIsNotWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const std::string victim = Folder("victim", Victim, 0700);
  const std::string precious = victim + "/precious.txt";
  Plant(precious, Victim, Precious);
  const std::string folder = Folder("shared", Neighbour, 0755);
  ASSERT_EQ(::link(precious.c_str(), (folder + "/result.dat").c_str()), 0);
  UseProgressFolder(folder);

  const int outcome = RunAs(Victim, [&] {
    for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = 0;
    SaveDoneTable();
    return FailedSaves().size() == 1 &&
                   FailedSaves()[0] ==
                       folder + "/result.dat: Permission denied (a file with other names)"
               ? 1
               : 2;
  });

  EXPECT_EQ(outcome, 1);
  EXPECT_EQ(ReadWholeFile(precious), Precious);
}

// ---- The exam's mistakes and history when they cannot be stored ------------------

struct StaleCase {
  const char* name;
  ContentFolder::NotAFile kind;
  const char* reason;
};

const StaleCase StaleCases[] = {
    {"FolderWithAFile", ContentFolder::NotAFile::Folder, "Is a directory"},
    {"Fifo", ContentFolder::NotAFile::Fifo, "not a regular file"},
    {"Device", ContentFolder::NotAFile::DeviceLink, "not a regular file"},
};

class UnstorableExamFiles
    : public ::testing::TestWithParam<std::tuple<StaleCase, ProgressFile>> {
 protected:
};

// Each failure is told on standard error once, when the exam ends, and is not
// among the failures the session end tells (they make its status 1).
TEST_P(UnstorableExamFiles, AreToldOnceAtTheExamEndAndNotAtTheSessionEnd) {
  const auto& [c, file] = GetParam();
  const std::string name = NameOf(file);
  ContentFolder content;
  content.PlaceNotAFile(name, c.kind);
  // A folder with a file in it is the user's and stays.
  if (c.kind == ContentFolder::NotAFile::Folder) content.Write(name + "/keep.txt", "kept");
  content.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
    return {"Question " + std::to_string(t) + "-" + std::to_string(q), "A", "B", "C"};
  });
  // An exam whose first answer was wrong, at its end.
  StudyState.Mode = Exam;
  StudyState.SheetBuilt = 1;
  StudyState.ExamIndex = 1;
  for (int i = 1; i <= ExamLength; ++i) {
    ExamSheet[i] = ExamEntry{i, i, i == 1 ? 2 : 1, 1, 1};
    DoneTable[DoneIndex(i, i)] = 1;
  }

  ::testing::internal::CaptureStderr();
  FinishStudy();
  const std::string told = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(told,
            "marvik: не удалось сохранить " + content.Join(name) + ": " + c.reason + "\n");
  EXPECT_TRUE(FailedSaves().empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
  ASSERT_EQ(ExamMistakes.count, 1) << "the list is kept for this run all the same";
  EXPECT_EQ(ExamMistakes.entries[0].ticket, 1);
  if (file == ProgressFile::Mistakes) {
    // Repeating them tells the list that cannot be stored once more, as its own write.
    ::testing::internal::CaptureStderr();
    RepeatExamMistakes();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), told);
    EXPECT_TRUE(FailedSaves().empty());
  } else {
    EXPECT_EQ(content.Read("mistakes.dat"), "\x01\x01") << "the other file is stored";
  }
  // The session end's save of the progress neither tells it again nor counts it.
  ::testing::internal::CaptureStderr();
  SaveDoneTable();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(FailedSaves().empty());
  if (c.kind == ContentFolder::NotAFile::Folder) {
    EXPECT_EQ(content.Read(name + "/keep.txt"), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(
    InTheirPlace, UnstorableExamFiles,
    ::testing::Combine(::testing::ValuesIn(StaleCases),
                       ::testing::Values(ProgressFile::Mistakes, ProgressFile::History)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == ProgressFile::Mistakes ? "_Mistakes" : "_History");
    });

}  // namespace
