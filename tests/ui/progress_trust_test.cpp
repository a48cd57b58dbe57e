// Whom the option file trusts (links of the user's or root's making only, no
// folder others may change, no file without write bits replaced, root
// included), and a session end after an exam whose mistakes and history could
// not be stored: a good shutdown all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "app/main_window.h"
#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"
#include "view/painter.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Neighbour = 4242;  // another local account, with no name
const std::string PreciousOptions = "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=29\n";


// ---- The option file ------------------------------------------------------------------

enum class OptionLayout {
  LinkByTheFolderOwner,         // Marvik/ is the neighbour's (0755), so is the link in it
  FileInAFolderOthersMayWrite,  // Marvik/ is the neighbour's and open to all; the file is the user's
  FileWithoutWriteBits,         // the user's own 0444 file in the user's own folder
};

struct OptionCase {
  const char* name;
  OptionLayout layout;
  bool read;            // its value is taken
  const char* refusal;  // why the save is refused
};

class OptionFileTrust : public ::testing::TestWithParam<OptionCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
  QTemporaryDir config;
  QByteArray saved;
};

// The user here is root, who may write every file: only the rules keep the
// save from another user's aim, or from a file the user protected.
TEST_P(OptionFileTrust, IsNeitherReadNorWrittenWhereAnotherUserLeadsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const OptionCase& c = GetParam();
  const std::string base = config.path().toStdString();
  const std::string folder = base + "/Marvik";
  const std::string file = folder + "/registry.ini";
  const std::string precious = base + "/precious.ini";  // root's own file elsewhere
  WriteWholeFile(precious, PreciousOptions);
  fs::create_directory(folder);
  std::string kept = precious;  // what must stay as it is
  switch (c.layout) {
    case OptionLayout::LinkByTheFolderOwner:
      ASSERT_EQ(::symlink(precious.c_str(), file.c_str()), 0);
      ASSERT_EQ(::lchown(file.c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chown(folder.c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
      break;
    case OptionLayout::FileInAFolderOthersMayWrite:
      WriteWholeFile(file, PreciousOptions);
      ASSERT_EQ(::chown(folder.c_str(), Neighbour, Neighbour), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
      kept = file;
      break;
    case OptionLayout::FileWithoutWriteBits:
      WriteWholeFile(file, PreciousOptions);
      ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
      kept = file;
      break;
  }

  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), c.read ? 29 : 0);
  const int written = WriteSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText", 7);

  EXPECT_NE(written, ERROR_SUCCESS);
  EXPECT_EQ(ReadWholeFile(kept), PreciousOptions) << "untouched";
  ASSERT_FALSE(FailedSaves().empty());
  EXPECT_EQ(FailedSaves().back(), file + ": Permission denied (" + c.refusal + ")");
  ::chmod(folder.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OptionFileTrust,
    ::testing::Values(OptionCase{"LinkByTheFolderOwner", OptionLayout::LinkByTheFolderOwner, false,
                                 "a link another user made"},
                      OptionCase{"FileInAFolderOthersMayWrite",
                                 OptionLayout::FileInAFolderOthersMayWrite, false,
                                 "a folder of another user's that others may write"},
                      OptionCase{"FileWithoutWriteBits", OptionLayout::FileWithoutWriteBits, true,
                                 "the file has no write permission"}),
    CaseName());

// ---- A session end after an exam whose mistakes and history could not be stored ---------

std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

void TapAnswer(int slot) {
  const RECT& r = AnswerBoxes[slot];
  SendMessageW(MainWindow, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                          static_cast<WORD>((r.top + r.bottom) / 2)));
}

// In a child: the program on the folder given, an exam with one wrong answer
// finished, then the session ends it. Its status is the program's.
int ExamThenSessionEndHelper(int argc, char** argv) {
  if (argc < 1) return 90;
  static const std::function<int(const MessageBoxRecord&)> okToAll;
  RecordPausesAndAnswerBoxes(&okToAll);
  Device().modulePath = W(std::string(argv[0]) + "/marvik");
  Device().onDialogShown = [](HWND dialog) { EndDialog(dialog, IDOK); };  // the report
  QTimer::singleShot(10000, [] { std::_Exit(42); });
  QTimer::singleShot(0, [] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    if (StudyState.Mode != Exam) std::_Exit(43);
    TapAnswer(ExamSheet[1].right % 5 + 1);
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    if (StudyState.Mode != Idle) std::_Exit(44);
    std::raise(SIGTERM);
  });
  return WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
}
UiHelper examThenSessionEnd("exam-then-session-end", ExamThenSessionEndHelper);

TEST(ExamFilesAtTheSessionEnd, FailedOnesDoNotMakeTheStatusOne) {
  ContentFolder folder;
  folder.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
    return {"Question " + std::to_string(t) + "-" + std::to_string(q), "A", "B", "C", "D", "E"};
  });
  std::string comments;
  for (int i = 0; i < 800; ++i) comments += "Comment\n";
  folder.Write("Texts/comments.txt", comments);
  folder.PlaceNotAFile("mistakes.dat", ContentFolder::NotAFile::Fifo);
  folder.PlaceNotAFile("history.dat", ContentFolder::NotAFile::Folder);
  folder.Write("history.dat/keep.txt", "kept");

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");  // the reasons as the test expects them
  child.setProcessEnvironment(env);
  child.start(QString::fromStdString(UiTestBinary()),
              {"--ui-helper", "exam-then-session-end", QString::fromStdString(folder.path())});
  ASSERT_TRUE(child.waitForFinished(20000));
  const std::string errors = child.readAllStandardError().toStdString();

  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << errors;
  // Told once, when the exam ended; not again at the session end.
  std::vector<std::string> told;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("marvik: ", 0) == 0) told.push_back(line);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "marvik: не удалось сохранить " + folder.Join("mistakes.dat") +
                          ": not a regular file",
                      "marvik: не удалось сохранить " + folder.Join("history.dat") +
                          ": Is a directory"}));
  EXPECT_EQ(folder.Read("result.dat").size(), 800u) << "the progress was saved";
  struct stat st {};
  ASSERT_EQ(::lstat(folder.Join("mistakes.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
