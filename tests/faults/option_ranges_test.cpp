// Every option value out of its range, as a registry could hold it: the real
// program loads it, paints with it, trains, opens the go-to and settings
// dialogs and runs an exam with it, without a crash or a position outside the
// bank.
#include <gtest/gtest.h>

#include <QImage>
#include <QSettings>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "bank/question_bank.h"
#include "demo_questions.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_rules.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace fs = std::filesystem;

namespace {

// The label becomes the case's name in gtest, so it must be unique and hold just letters, digits
// and underscores; the values are stored in their order before the program starts.
struct OptionCase {
  const char* label;
  std::vector<std::pair<const char*, std::int32_t>> values;
};

std::ostream& operator<<(std::ostream& os, const OptionCase& c) { return os << c.label; }

std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

// The store's destructor writes the change to disk as the function ends, so the program finds it
// when it loads the registry file later.
void StoreOption(const char* name, std::int32_t value) {
  QSettings store(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Marvik/registry.ini",
                  QSettings::IniFormat);
  store.setValue(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik/") + name, value);
}

void Command(UINT id) { SendMessageW(MainWindow, WM_COMMAND, id, 0); }

// Taps the middle of the box as laid out at this moment, so the tap follows whatever the options
// did to the layout: {10, 100, 230, 130} is tapped at (120, 115). The point is packed into two
// 16-bit halves, x low and y high.
void TapAnswer(int slot) {
  const RECT& b = AnswerBoxes[slot];
  HandleStylusUp(MAKELPARAM(static_cast<WORD>((b.left + b.right) / 2),
                            static_cast<WORD>((b.top + b.bottom) / 2)));
}

// Checks what must hold after any step, whatever the options. Ticket and question have an upper
// bound in every mode, but must be at least 1 in training alone. These expectations do not stop
// the test, so a bad step is reported under its name and the run goes on.
void ExpectSaneState(const char* step) {
  SCOPED_TRACE(step);
  EXPECT_LE(StudyState.CurrentTicket, TicketCount);
  EXPECT_LE(StudyState.CurrentQuestion, QuestionsPerTicket);
  if (StudyState.Mode == Training) {
    EXPECT_GE(StudyState.CurrentTicket, 1);
    EXPECT_GE(StudyState.CurrentQuestion, 1);
    EXPECT_GE(RightSlot, 1);
    EXPECT_LE(RightSlot, AnswerSlots);
  }
  if (StudyState.Mode == Exam) {
    EXPECT_GE(StudyState.ExamIndex, 1);
    EXPECT_LE(StudyState.ExamIndex, ExamSheetLength());
  }
  EXPECT_LE(TheAnswerCursor.selected, AnswerSlots);
  for (const RECT& box : AnswerBoxes) {
    EXPECT_LE(box.left, box.right);
    EXPECT_LE(box.top, box.bottom);
  }
  // Just the value 1 doubles the screen; -1, 2 and INT_MAX count as the plain size. The least
  // height is 260 pixels, or 520 when doubled.
  const int s = Settings.nVGA == 1 ? 2 : 1;
  const QImage& screen = MainWidgetOf(MainWindow)->Screen();
  EXPECT_GE(screen.width(), 240 * s);
  EXPECT_GE(screen.height(), 320 * s - 60 * s);
}

// Reads the live setting through the row's member pointer. A name missing from the table fails the
// test, so the 0 returned cannot pass for a loaded value.
std::int32_t LoadedOption(const std::string& name) {
  for (const SettingRow& row : SettingRows)
    if (W(name) == row.name) return Settings.*row.field;
  ADD_FAILURE() << "no option " << name;
  return 0;
}

// What a stored value should read as after loading. A row marked inRangeOnly whose Clamp would
// change the value gives its replacement, not the clamped number; other values come back as
// stored.
std::int32_t LoadedAs(const std::string& name, std::int32_t stored) {
  for (const SettingRow& row : SettingRows)
    if (W(name) == row.name && row.inRangeOnly && row.range.Clamp(stored) != stored)
      return row.replacement;
  return stored;
}

class OptionOutOfRange : public ::testing::TestWithParam<OptionCase> {
 protected:
  void SetUp() override {
    Device().recordSleeps = true;
    Device().virtualClock = true;
    // Nobody is there to answer a message box, so it is answered from here: OK/Cancel boxes are
    // refused, others accepted.
    Device().answerMessageBox = [](const MessageBoxRecord& box) {
      return (box.type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    };
    // Ends with IDOK rather than a cancel, so the dialogs take their accepting path with the odd
    // values loaded.
    Device().onDialogShown = [](HWND dialog) { EndDialog(dialog, IDOK); };
    Device().modulePath = W(folder.Join("marvik"));
    std::string error;
    // A failure here is fatal and gtest then skips the test body, so the program does not start
    // without questions.
    ASSERT_GT(WriteDemoContent(folder.path(), error), 0) << error;
    for (const auto& [name, value] : GetParam().values) StoreOption(name, value);
  }
  ContentFolder folder;
};

TEST_P(OptionOutOfRange, TrainingDialogsAndExamRunWhole) {
  // Tells a real run from a WinMain that returned 0 before the steps below had their turn.
  bool ran = false;
  // Queued before WinMain is entered and run by its event loop, since WinMain blocks until the
  // window closes.
  QTimer::singleShot(0, [&] {
    ran = true;
    // Loaded as stored: the store makes no range test but for the options kept
    // in range, whose value outside it loads as the replacement.
    for (const auto& [name, value] : GetParam().values)
      EXPECT_EQ(LoadedOption(name), LoadedAs(name, value)) << name;
    ExpectSaneState("start-up");
    Command(CmdTraining);
    EXPECT_EQ(StudyState.Mode, Training);
    ExpectSaneState("training");
    TapAnswer(1);
    ExpectSaneState("tap");
    Command(CmdNext);
    Command(CmdPrevious);
    HandleKeyUp(VK_DOWN);
    HandleKeyUp(VK_RETURN);
    ExpectSaneState("steps and keys");
    Command(CmdGoto);
    ExpectSaneState("go-to dialog");
    Command(CmdSettings);
    ExpectSaneState("settings dialog");
    Repaint();
    Command(CmdFinish);
    EXPECT_EQ(StudyState.Mode, Idle);

    Command(CmdExam);
    ExpectSaneState("exam");
    // Taps slots 1 and 2 in turn. ExamLength bounds the loop, and an exam that ends early stops
    // it.
    for (int i = 0; i < ExamLength && StudyState.Mode == Exam; ++i) {
      TapAnswer(1 + i % 2);
      ExpectSaneState("exam answer");
    }
    AdvanceClock(3000);
    ExpectSaneState("exam clock");
    Command(CmdFinish);
    EXPECT_EQ(StudyState.Mode, Idle);
    ExpectSaneState("finished");
    // Must come last: the close lets WinMain return, and the checks after it wait for that.
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
  });
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  EXPECT_TRUE(ran);
  EXPECT_EQ(code, 0);
}

// Many cases sit just past an edge, such as ticket 41 of 40 and question 21 of 20, or at the ends
// of the 32-bit range. 1 << 28 fits an int itself, but eight times it, 2147483648, does not, so
// sizes scaled from nText can overflow.
INSTANTIATE_TEST_SUITE_P(
    Registry, OptionOutOfRange,
    ::testing::Values(
        OptionCase{"nVGAMinusOne", {{"nVGA", -1}}},
        OptionCase{"nExamRulesOne", {{"nExamRules", 1}, {"time_max", INT_MIN}}},
        OptionCase{"nExamRulesTwo", {{"nExamRules", 2}}},
        OptionCase{"nExamRulesNegative", {{"nExamRules", INT_MIN}}},
        OptionCase{"nVGATwo", {{"nVGA", 2}}},
        OptionCase{"nVGAHuge", {{"nVGA", INT_MAX}}},
        OptionCase{"nWindowNegative", {{"nWindow", -1}}},
        OptionCase{"nWindowHuge", {{"nWindow", INT_MAX}}},
        OptionCase{"nWindowBeyondItsFactors", {{"nWindow", 0x1FF}}},
        OptionCase{"nWindowMaximisedOnBigScreen", {{"nWindow", 0x103}, {"nVGA", 1}}},
        OptionCase{"nTextNegative", {{"nText", -5}}},
        OptionCase{"nTextOne", {{"nText", 1}}},
        OptionCase{"nTextBeyondDialog", {{"nText", 31}}},
        OptionCase{"nTextLarge", {{"nText", 1000}}},
        OptionCase{"nTextLargeOnBigScreen", {{"nText", 1000}, {"nVGA", 1}}},
        OptionCase{"nTextHuge", {{"nText", 1 << 28}}},
        OptionCase{"nTextLargest", {{"nText", INT_MAX}}},
        OptionCase{"nTextLargestOnBigScreen", {{"nText", INT_MAX}, {"nVGA", 1}}},
        OptionCase{"nTextSmallest", {{"nText", INT_MIN}}},
        OptionCase{"nBiletBegZero", {{"nSerialB", 1}, {"nBeg", 1}, {"nBiletBeg", 0}}},
        OptionCase{"nBiletBegNegative", {{"nSerialB", 1}, {"nBeg", 1}, {"nBiletBeg", -1}}},
        OptionCase{"nBiletBegBeyond", {{"nSerialB", 1}, {"nBeg", 1}, {"nBiletBeg", 41}}},
        OptionCase{"nBiletBegHuge", {{"nSerialB", 1}, {"nBeg", 1}, {"nBiletBeg", INT_MAX}}},
        OptionCase{"timeMaxNegative", {{"time_max", -1}}},
        OptionCase{"timeMaxOne", {{"time_max", 1}}},
        OptionCase{"timeMaxBeyond", {{"time_max", 26}}},
        OptionCase{"timeMaxHuge", {{"time_max", INT_MAX}}},
        OptionCase{"timeMaxSmallest", {{"time_max", INT_MIN}}},
        OptionCase{"nToBiletZero", {{"nToBilet", 0}, {"nToVopr", 0}}},
        OptionCase{"nToBiletBeyond", {{"nToBilet", 41}, {"nToVopr", 21}}},
        OptionCase{"nToBiletNegative", {{"nToBilet", -7}, {"nToVopr", -1}}},
        OptionCase{"nToBiletHuge", {{"nToBilet", INT_MAX}, {"nToVopr", INT_MIN}}},
        OptionCase{"flagsTwo", {{"nSerialB", 2}, {"nBeg", 2}, {"ShowCommL", 2}, {"ShowCommE", 2},
                                {"nGoToNext", 2}, {"nGTNIfRight", 2}, {"nShuffle", 2}}},
        OptionCase{"flagsNegative",
                   {{"nSerialB", -1}, {"nBeg", -1}, {"ShowCommL", -1}, {"ShowCommE", -1},
                    {"nGoToNext", -1}, {"nGTNIfRight", -1}, {"nShuffle", -1}}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.label); });

}  // namespace
