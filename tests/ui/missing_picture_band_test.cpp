// The picture band of a question whose picture the set it was imported from
// names but lacks (Pic/<t>-<q>.missing): the band is kept and says so.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/main_window.h"
#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"
#include "view/answer_cursor.h"

namespace {

constexpr COLORREF Black = 0x00000000;

class MissingPictureBand : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(nullptr);
    StudyState.DataReady = 1;
    LoadSettings();
    const int s = GetParam();
    Settings.nVGA = s == 2 ? 1 : 0;
    Settings.DisplayScale = {s, s};
    ASSERT_TRUE(CreateMainWindow(GetProgramInstance(), SW_SHOW));
    WindowDC = GetDC(MainWindow);
    FitWindowToScreen();
    for (int q = 1; q <= 3; ++q) folder.WriteQuestion(1, q, {"Вопрос", "Да", "Нет", "", "", ""});
  }
  void TearDown() override {
    DestroyWindow(MainWindow);
    RunMessageLoop(nullptr);
  }
  ContentFolder folder;
};

TEST_P(MissingPictureBand, SaysThePictureIsMissingWhereThePictureWouldStand) {
  const int s = GetParam();
  folder.Write("Pic/1-1.missing", "./images/A_B/1_1.jpg\nis missing\n");
  folder.WritePicture(1, 3, 8, 4);
  folder.Write("Pic/1-3.missing", "left from an older import\n");

  ShowQuestionAt(1, 1);
  EXPECT_EQ(AnswerBoxes[0].top, QuestionTopWithPicture * s) << "the band is kept";
  const int line = Ink(0, 0, PictureBandWidth * s, PictureBandHeight * s);
  EXPECT_GT(line, 40 * s * s) << "a line of text";
  // One line across the middle of the band.
  EXPECT_EQ(Ink(0, 0, PictureBandWidth * s, 30 * s), 0);
  EXPECT_EQ(Ink(0, 60 * s, PictureBandWidth * s, PictureBandHeight * s), 0);
  EXPECT_EQ(Px(0, AnswerBoxes[0].top - 1), Black) << "the question box outlined under the band";
  EXPECT_TRUE(Device().messageBoxes.empty());

  // Without the mark the question starts at the top, as without a picture.
  ShowQuestionAt(1, 2);
  EXPECT_EQ(AnswerBoxes[0].top, QuestionTopWithoutPicture);

  // A picture that is there is drawn, the mark beside it means nothing.
  ShowQuestionAt(1, 3);
  EXPECT_EQ(AnswerBoxes[0].top, QuestionTopWithPicture * s);
  EXPECT_EQ(Ink(PictureBandWidth * s / 2, 30 * s, PictureBandWidth * s, 60 * s), 0)
      << "no line beside the small picture";
}

INSTANTIATE_TEST_SUITE_P(Scales, MissingPictureBand, ::testing::Values(1, 2));

}  // namespace
