// The answer cursor on the real Qt platform: the keys that move the mark, the
// frame it draws and erases, and Enter answering as a tap on the marked box.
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

// The cursor: up and down skip empty slots and wrap; the marker is a frame
// 2 · s pixels wide around the marked box, over its outline and the free rows.
struct CursorCase {
  const char* name;
  int question;  // of ticket 1
  const char* keys;  // D down, U up
  int selected;
  int scale;
};
class CursorKeys : public ScreenTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorKeys, MarksTheExpectedSlot) {
  const CursorCase& c = GetParam();
  const int s = c.scale;
  UseScale(s);
  ShowQuestionAt(1, c.question);
  std::vector<int> marked;
  for (const char* k = c.keys; *k; ++k) {
    if (*k == 'D')
      SelectNextAnswer();
    else
      SelectPreviousAnswer();
    marked.push_back(TheAnswerCursor.selected);
  }
  ASSERT_EQ(TheAnswerCursor.selected, c.selected);

  const RECT& r = AnswerBoxes[c.selected];
  const int w = 2 * s;
  const int middle = (r.top + r.bottom) / 2;
  const int left = 0, right = BoxTextRight * s + 1;  // the outline's columns
  for (int d = 0; d < w; ++d) {
    SCOPED_TRACE(d);
    for (int x : {left, 120 * s, right}) {
      EXPECT_EQ(Px(x, r.top - 2 + d), Marker) << x;
      EXPECT_EQ(Px(x, r.bottom - d), Marker) << x;
    }
    for (int y : {static_cast<int>(r.top) - 2, middle, static_cast<int>(r.bottom)}) {
      EXPECT_EQ(Px(left + d, y), Marker) << y;
      EXPECT_EQ(Px(right - d, y), Marker) << y;
    }
  }
  // Just inside the frame the box's fill; beside it on the doubled screen, white.
  EXPECT_EQ(Px(120 * s, r.top - 2 + w), AnswerFill);
  EXPECT_EQ(Px(120 * s, r.bottom - w), AnswerFill);
  EXPECT_EQ(Px(right - w, middle), AnswerFill);
  if (s == 2) {
    EXPECT_EQ(Px(478, r.top - 2), White);
    EXPECT_EQ(Px(478, r.bottom), White);
  }
  // Earlier frames are gone without a trace: the screen is what a whole new
  // paint with this mark draws.
  const QImage keyed = ScreenImage();
  Repaint();
  EXPECT_EQ(keyed, ScreenImage());
  for (int k = 0; k <= 5; ++k) {
    const RECT& b = AnswerBoxes[k];
    if (b.bottom == 0 || k == c.selected) continue;
    EXPECT_EQ(Px(120 * s, b.top - 1), Black) << k;
    EXPECT_EQ(Px(120 * s, b.bottom - 1), Black) << k;
    EXPECT_EQ(Px(1, (b.top + b.bottom) / 2), k == 0 ? QuestionFill : AnswerFill) << k;
    if (k + 1 != c.selected) {
      EXPECT_EQ(Px(120 * s, b.bottom), White) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CursorKeys,
    ::testing::Values(CursorCase{"DownMarksFirst", 4, "D", 1, 1},
                      CursorCase{"SecondDown", 4, "DD", 2, 1},
                      CursorCase{"UpFromFirstWraps", 4, "DU", 4, 1},
                      CursorCase{"DownFromLastWraps", 4, "DDDDD", 1, 1},
                      CursorCase{"UpFromNoneMarksLast", 2, "U", 3, 1},
                      CursorCase{"UpUpOnFive", 1, "UU", 4, 1},
                      CursorCase{"TwoAnswersWrap", 3, "DDD", 1, 1},
                      CursorCase{"SecondDownVga", 4, "DD", 2, 2},
                      CursorCase{"UpFromNoneVga", 2, "U", 3, 2}),
    CaseName());

TEST_F(ScreenTest, TitleScreenNeverShowsAMarker) {
  StudyState.Mode = Idle;
  Repaint();
  const QImage before = ScreenImage();
  // Boxes of an earlier question may still be laid out.
  AnswerBoxes[1] = RECT{BoxTextLeft, 40, BoxTextRight, 62};
  for (int i = 0; i < 3; ++i) SelectNextAnswer();
  SelectPreviousAnswer();
  EXPECT_EQ(TheAnswerCursor.selected, 0);
  EXPECT_EQ(ScreenImage(), before);
}

TEST_F(ScreenTest, MarkerComesBackAfterARepaint) {
  ShowQuestionAt(1, 4);
  SelectNextAnswer();
  SelectNextAnswer();
  const RECT r = AnswerBoxes[2];
  Repaint();
  EXPECT_EQ(Px(100, r.top - 2), Marker);
  // A paint the platform sends when a box closes over the window, too.
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  MessageBoxW(MainWindow, u"x", u"y", MB_OK);
  DrawFramedRect(WindowDC, 0, 0, ScreenWidth, ScreenHeight, White, White);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(Px(100, r.top + 1), AnswerFill);
  EXPECT_EQ(Px(1, r.top + 1), Marker);
  EXPECT_EQ(Px(100, r.top - 2), Marker);
  EXPECT_EQ(Px(100, r.bottom), Marker);
}

// Enter answers as a tap at the centre of the marked box (of the question box
// when nothing is marked).
struct ChooseCase {
  const char* name;
  int downs;  // presses of down before Enter
  int scale;
};
class ChooseSelected : public ScreenTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseSelected, SendsAReleaseAtTheBoxCentre) {
  const ChooseCase& c = GetParam();
  const int s = c.scale;
  UseScale(s);
  ShowQuestionAt(1, 4);
  for (int i = 0; i < c.downs; ++i) SelectNextAnswer();

  std::vector<LPARAM> releases;
  auto forward = MainWindow->handler;
  MainWindow->handler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_LBUTTONUP) releases.push_back(lp);
    return forward(w, m, wp, lp);
  };
  ChooseSelectedAnswer();
  MainWindow->handler = forward;

  ASSERT_EQ(releases.size(), 1u);
  const RECT& r = AnswerBoxes[c.downs];
  const int x = LOWORD(static_cast<std::uintptr_t>(releases[0]));
  const int y = HIWORD(static_cast<std::uintptr_t>(releases[0]));
  EXPECT_EQ(x, s == 1 ? 120 : 239);
  EXPECT_GT(y, r.top);
  EXPECT_LT(y, r.bottom);
  EXPECT_LE(std::abs((y - r.top) - (r.bottom - y)), 1);

  // Judged like a tap there.
  const int right = KeyOf(1, 4);
  if (c.downs == 0) {
    EXPECT_EQ(Px(1, AnswerBoxes[1].top + 1), AnswerFill);
  } else {
    // The box takes its colour under the frame, which stays.
    EXPECT_EQ(Px(120 * s, r.top + 2 * s), c.downs == right ? RightColor : WrongColor);
    EXPECT_EQ(Px(0, r.top - 2), Marker);
    EXPECT_EQ(Px(1, (r.top + r.bottom) / 2), Marker);
    EXPECT_EQ(DoneTable[DoneIndex(1, 4)], c.downs == right ? 1 : 0);
  }
  EXPECT_EQ(TheAnswerCursor.selected, c.downs);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ChooseSelected,
                         ::testing::Values(ChooseCase{"None", 0, 1}, ChooseCase{"First", 1, 1},
                                           ChooseCase{"Second", 2, 1},
                                           ChooseCase{"Fourth", 4, 1},
                                           ChooseCase{"SecondVga", 2, 2},
                                           ChooseCase{"NoneVga", 0, 2}),
                         CaseName());

}  // namespace
