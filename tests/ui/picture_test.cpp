// Pictures on the real Qt platform: drawn whole and scaled at both screen sizes,
// an unreadable one reported once a paint.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <QImage>
#include <QRawFont>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/message_boxes.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"
#include "support/ui_screen.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace {

constexpr COLORREF White = 0x00FFFFFF;
constexpr COLORREF Black = 0x00000000;

// Pictures of different sizes at both scales: drawn whole, scaled, cut at
// the band by the question box.
struct PictureCase {
  const char* name;
  int width, height, scale;
};
class PictureSizes : public ScreenTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureSizes, DrawnWholeAndScaled) {
  const PictureCase& c = GetParam();
  const int s = c.scale;
  UseScale(s);
  folder.WritePicture(1, 1, c.width, c.height);
  ShowQuestionAt(1, 1);
  const int w = std::min(c.width * s, ScreenWidth * s);
  // The question box covers the rest.
  const int h = std::min(c.height * s, QuestionTopWithPicture * s - 1);
  EXPECT_EQ(Px(0, 0), PictureColor);
  EXPECT_EQ(Px(w - 1, h - 1), PictureColor);
  if (c.width * s < ScreenWidth * s) {
    EXPECT_EQ(Px(w, 0), White);
  }
  if (c.height * s < QuestionTopWithPicture * s - 1) {
    EXPECT_EQ(Px(0, h), White);
  }
  EXPECT_EQ(Px(0, QuestionTopWithPicture * s - 1), Black);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureSizes,
                         ::testing::Values(PictureCase{"Small", 30, 20, 1},
                                           PictureCase{"SmallVga", 30, 20, 2},
                                           PictureCase{"Full", 520, 200, 1},
                                           PictureCase{"FullVga", 520, 200, 2}),
                         CaseName());

TEST_F(ScreenTest, UnreadablePictureIsReportedOncePerPaint) {
  folder.Write("Pic/1-1.gif", "this is no picture");
  ShowQuestionAt(1, 1);
  // The platform's own paint after the box closes is absorbed by the paint
  // that opened it: no second box without a second paint.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  std::u16string path(reinterpret_cast<const char16_t*>(ProgramDir));
  path += u"/Pic/1-1.gif";
  ExpectMessageBox(Device().messageBoxes[0], path, u"Ошибка загрузки", MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(Ink(0, 0, PictureBandWidth, PictureBandHeight), 0);
  EXPECT_EQ(AnswerBoxes[0].top, QuestionTopWithPicture);
  EXPECT_EQ(Px(0, PictureBandHeight), Black);
  EXPECT_EQ(Px(1, AnswerBoxes[1].top + 1), AnswerFill);
  EXPECT_EQ(CountRecordedSleeps(800), 0);

  Repaint();
  EXPECT_EQ(Device().messageBoxes.size(), 2u);
}

TEST_F(ScreenTest, PaintInsideThePictureBoxLeavesTheOuterPaintWhole) {
  folder.Write("Pic/1-1.gif", "garbage");
  bool nested = false;
  onBox = [&](const MessageBoxRecord&) {
    if (!nested) {
      nested = true;
      Repaint();
    }
    return IDOK;
  };
  ShowQuestionAt(1, 1);
  EXPECT_EQ(Device().messageBoxes.size(), 2u);
  for (int k = 0; k <= 5; ++k) {
    EXPECT_EQ(Px(1, AnswerBoxes[k].top + 1), k == 0 ? QuestionFill : AnswerFill) << k;
    EXPECT_EQ(Px(0, AnswerBoxes[k].top - 1), Black) << k;
  }
}

}  // namespace
