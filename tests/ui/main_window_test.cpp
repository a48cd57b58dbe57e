// The running program's main window on the real Qt platform: start-up with its
// splash and the folder's key, the window's size, a new screen size, paints
// inside a box, and shutdown with what it saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSize>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/screen_geometry.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/screen_pixels.h"
#include "support/ui_program.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ProgramTest, SplashWithLoadingLineStaysUntilLoadingEnds) {
  fs::remove(folder.Join("Texts/comments.txt"));
  std::string done(800, '\0');
  done[DoneIndex(2, 3) - 1] = 1;
  folder.Write("result.dat", done);

  bool sawBox = false;
  onBox = [&](const MessageBoxRecord& box) {
    if (box.caption != u"Error") return IDOK;
    sawBox = true;
    // The box of the comments file comes over the splash with its loading line.
    EXPECT_EQ(box.text, u"Не могу загрузить файл комментариев. Комментария не будет.");
    EXPECT_EQ(box.type & MB_ICONINFORMATION, MB_ICONINFORMATION);
    EXPECT_EQ(StudyState.DataReady, 0);
    EXPECT_TRUE(TitleScreenShown());
    EXPECT_GT(Ink(3, 250, 239, 300), 0);
    // The done table is read before the comments.
    EXPECT_EQ(DoneTable[DoneIndex(2, 3)], 1);
    EXPECT_EQ(std::u16string(ProgramDir), W(folder.path()));
    return IDOK;
  };
  const int code = Run([&] {
    EXPECT_TRUE(TitleScreenShown());
    EXPECT_EQ(Ink(3, 250, 239, 300), 0);
    WCHAR title[100] = {};
    GetWindowTextW(MainWindow, title, 100);
    EXPECT_EQ(std::u16string(title), u"Marvik");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sawBox);
  EXPECT_EQ(Boxes(u"Error"), 1);
  EXPECT_EQ(Device().messageBoxes.size(), 1u);
}

TEST_F(ProgramTest, WithoutResultFileEveryQuestionIsOpenAndNothingIsSaid) {
  ASSERT_FALSE(folder.Exists("result.dat"));
  const int code = Run([&] { EXPECT_EQ(CountOpenQuestions(), 800); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(folder.Read("result.dat"), std::string(800, '\0'));
}

// The folder's own answer key: judged by in the running program; a damaged one
// is named once and the program ends through its shutdown, progress and options kept.
std::string KeyOfOnes() {
  std::string key;
  for (int t = 1; t <= 40; ++t) key += std::string(20, '1') + "\r\n";
  return key;
}

TEST_F(ProgramTest, TheFolderKeyJudgesTraining) {
  folder.Write("Texts/key.txt", KeyOfOnes());
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  Run([&] {
    Command(CmdTraining);
    ASSERT_EQ(StudyState.CurrentTicket, 1);
    ASSERT_EQ(StudyState.CurrentQuestion, 1);
    EXPECT_EQ(RightSlot, 1);  // the built-in key says 2
    const POINT first{(AnswerBoxes[1].left + AnswerBoxes[1].right) / 2,
                      (AnswerBoxes[1].top + AnswerBoxes[1].bottom) / 2};
    SendMessageW(MainWindow, WM_LBUTTONUP, 0,
                 MAKELPARAM(static_cast<WORD>(first.x), static_cast<WORD>(first.y)));
    EXPECT_EQ(DoneTable[DoneIndex(1, 1)], 1);
  });
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(ProgramTest, ADamagedKeyIsNamedOnceAndTheProgramEndsKeepingProgress) {
  std::string key = KeyOfOnes();
  key[22 * 6 + 3] = '7';  // line 7
  folder.Write("Texts/key.txt", key);
  std::string done(800, '\0');
  done[DoneIndex(2, 3) - 1] = 1;
  folder.Write("result.dat", done);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nText", 9);
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text,
            u"Ошибка в файле ответов " + W(folder.Join("Texts/key.txt")) + u", строка 7.");
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Ошибка");
  EXPECT_EQ(MainWidgetOf(MainWindow), nullptr);
  EXPECT_FALSE(ContentKey.loaded);
  EXPECT_EQ(folder.Read("result.dat"), done);
  EXPECT_EQ(StoredNames(RegistryPath()), AllStoredNames());
  EXPECT_EQ(StoredValue(RegistryPath(), "nText").toInt(), 9);
}

// The doubled screen makes the doubled window; the client area is always the
// screen less the menu bar.
struct ScaleCase {
  const char* name;
  int nVGA;
  int scale;
};
class WindowSize : public ProgramTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WindowSize, ClientAreaIsTheScreenLessTheBar) {
  const ScaleCase& c = GetParam();
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", c.nVGA);
  Run([&] {
    ASSERT_NE(MenuBar, nullptr);
    RECT bar{}, client{};
    GetWindowRect(MenuBar, &bar);
    GetClientRect(MainWindow, &client);
    const LONG barHeight = bar.bottom - bar.top;
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(client.right - client.left, ScreenWidth * c.scale);
    EXPECT_EQ(client.bottom - client.top, ScreenHeight * c.scale - barHeight);
    EXPECT_GT(Ink(3 * c.scale, 70 * c.scale, 239 * c.scale, 100 * c.scale), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowSize,
                         ::testing::Values(ScaleCase{"Qvga", 0, 1}, ScaleCase{"Vga", 1, 2},
                                           ScaleCase{"OtherNumber", 2, 1}),
                         CaseName());

// A new screen size in "Настройки" applies when the dialog closes: the window
// takes the new screen's size and the screen is drawn anew at it.
TEST_F(ProgramTest, ANewScreenSizeAppliesAtOnce) {
  Device().onDialogShown = [&](HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL, 1, 0);  // "480x640"
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  };
  RECT before{}, after{}, bar{};
  QSize shown;
  Run([&] {
    GetClientRect(MainWindow, &before);
    Command(CmdSettings);
    Settle();
    GetClientRect(MainWindow, &after);
    GetWindowRect(MenuBar, &bar);
    shown = MainWidgetOf(MainWindow)->size();
    // The title screen at its new size: its text starts at row 70 · 2.
    EXPECT_GT(Ink(3 * 2, 70 * 2, 239 * 2, 100 * 2), 0);
  });
  EXPECT_EQ(before.right, ScreenWidth);
  EXPECT_EQ(after.right, 2 * ScreenWidth);
  EXPECT_EQ(bar.bottom - bar.top, 2 * 26);  // the bar of the doubled screen
  EXPECT_EQ(after.bottom, 2 * ScreenHeight - 2 * 26);
  EXPECT_EQ(shown, QSize(2 * ScreenWidth, 2 * ScreenHeight));
  EXPECT_EQ(Settings.nVGA, 1);
}

TEST_F(ProgramTest, ClosingDuringAnExamReleasesItsUnansweredQuestions) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 0);  // the handheld's exam
  std::vector<std::pair<int, int>> drawn;
  int answeredTicket = 0, answeredQuestion = 0;
  Run([&] {
    Command(CmdExam);
    ASSERT_EQ(StudyState.Mode, Exam);
    for (int i = 1; i <= 20; ++i) drawn.push_back({ExamSheet[i].ticket, ExamSheet[i].question});
    answeredTicket = ExamSheet[1].ticket;
    answeredQuestion = ExamSheet[1].question;
    const RECT& r = AnswerBoxes[ExamSheet[1].right];
    HandleStylusUp(MAKELPARAM(120, static_cast<WORD>((r.top + r.bottom) / 2)));
    EXPECT_EQ(ExamSheet[1].answered, 1);
  });
  const std::string done = folder.Read("result.dat");
  ASSERT_EQ(done.size(), 800u);
  int flagged = 0;
  for (char f : done) flagged += f != 0;
  EXPECT_EQ(flagged, 1);
  EXPECT_EQ(done[DoneIndex(answeredTicket, answeredQuestion) - 1], 1);
  EXPECT_EQ(StoredValue(RegistryPath(), "time_max").toInt(), 2);
}

// All done: "Обучение" clears the table behind a box, and a paint arriving in
// that box's loop comes before any question is loaded. It shows nothing of the
// unloaded record and opens no box of its own.
struct FullTableCase {
  const char* name;
  int serial;
};
class FullTableTraining : public ProgramTest, public ::testing::WithParamInterface<FullTableCase> {};

TEST_P(FullTableTraining, PaintInsideTheClearingBoxShowsNoPictureBox) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", GetParam().serial);
  folder.Write("result.dat", std::string(800, '\x01'));
  int paintsInBox = 0;
  onBox = [&](const MessageBoxRecord& box) {
    if (box.caption == u"Информация") {
      InvalidateRect(MainWindow, nullptr, FALSE);  // the desktop asks for a paint
      const int before = static_cast<int>(Device().sleeps.size());
      Settle();
      paintsInBox += StudyState.Mode == Training;
      EXPECT_EQ(static_cast<int>(Device().sleeps.size()), before) << "no pause for no question";
    }
    return IDOK;
  };
  Run([&] {
    Command(CmdTraining);
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_GE(StudyState.CurrentQuestion, 1);
  });
  EXPECT_EQ(paintsInBox, 1);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text, u"Буфер ответов переполнен и будет очищен.");
  EXPECT_EQ(Boxes(u"Ошибка загрузки"), 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, FullTableTraining,
                         ::testing::Values(FullTableCase{"InOrder", 1}, FullTableCase{"Random", 0}),
                         [](const auto& info) { return std::string(info.param.name); });
// A first start writes result.dat and the option file, each flushed once; a
// returning user who changed nothing has nothing written at all; a changed
// option rewrites only the option file.
TEST_F(ProgramTest, ShutdownWritesOnlyWhatChangedEachFileWithOneFlush) {
  int flushes = 0;
  std::vector<std::string> replaced;
  Files().fsync = [&](int fd) {
    ++flushes;
    return ::fsync(fd);
  };
  Files().rename = [&](const char* from, const char* to) {
    replaced.push_back(fs::path(to).filename().string());
    return std::rename(from, to);
  };
  struct Round {
    const char* name;
    std::function<void()> script;
    int flushes;
    std::vector<std::string> replaced;
  };
  const Round rounds[] = {
      {"first start", [] {}, 2, {"result.dat", "registry.ini"}},
      {"nothing changed", [] {}, 0, {}},
      {"an option changed", [] { Settings.nShuffle = 1; }, 1, {"registry.ini"}},
      {"a question done", [] { DoneTable[DoneIndex(4, 4)] = 1; }, 1, {"result.dat"}},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    flushes = 0;
    replaced.clear();
    const FileIdentity result = IdentityOf(folder.Join("result.dat"));
    const FileIdentity options = IdentityOf(RegistryPath());
    EXPECT_EQ(Run(round.script), 0);
    EXPECT_EQ(flushes, round.flushes);
    EXPECT_EQ(replaced, round.replaced);
    const auto& r = round.replaced;
    if (std::find(r.begin(), r.end(), "result.dat") == r.end()) {
      EXPECT_EQ(IdentityOf(folder.Join("result.dat")), result);
    }
    if (std::find(r.begin(), r.end(), "registry.ini") == r.end()) {
      EXPECT_EQ(IdentityOf(RegistryPath()), options);
    }
    EXPECT_EQ(StoredNames(RegistryPath()), AllStoredNames());
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
  EXPECT_EQ(StoredValue(RegistryPath(), "nShuffle").toInt(), 1);
  EXPECT_EQ(folder.Read("result.dat")[DoneIndex(4, 4) - 1], 1);
}

TEST_F(ProgramTest, ANormalExitWhoseSavesFailShowsABoxForEachFile) {
  fs::create_directories(folder.Join("result.dat"));
  // A file where the option file's folder belongs.
  const fs::path options = fs::path(RegistryPath()).parent_path();
  fs::remove_all(options);
  folder.Write("in-the-way", "");
  fs::rename(folder.Join("in-the-way"), options);
  EXPECT_EQ(Run([] {}), 0);
  fs::remove(options);
  std::vector<std::u16string> texts;
  for (const MessageBoxRecord& box : Device().messageBoxes) {
    EXPECT_EQ(box.caption, u"Ошибка");
    EXPECT_EQ(box.type, MB_ICONINFORMATION);
    texts.push_back(box.text);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Не удалось сохранить результаты.",
                                                u"Не удалось сохранить настройки."}));
}

TEST_F(ProgramTest, ProgramPathTooLongEndsAtOnceWithoutLoadingOrSaving) {
  std::string longFolder = folder.Join(std::string(110, 'x'));
  Device().modulePath = W(longFolder + "/marvik");
  fs::remove(folder.Join("Texts/comments.txt"));
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].text, u"Слишком длинный путь к программе.");
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Ошибка");
  EXPECT_EQ(StudyState.DataReady, 0);
  EXPECT_FALSE(folder.Exists("result.dat"));
  EXPECT_FALSE(fs::exists("result.dat"));
  EXPECT_TRUE(StoredNames(RegistryPath()).isEmpty());
}

}  // namespace
