// The painter on the real Qt platform: the title screen, the boxes' layout and
// fill, the faces and text sizes, and the exam's colours in the window's pixels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <QImage>
#include <QRawFont>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "demo_questions.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_rules.h"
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

TEST_F(ScreenTest, TitleTextsAreTheSystemsOwn) {
  WCHAR wide[300];
  Cp1251ToWide(SplashText, wide, 300);
  EXPECT_EQ(std::u16string(wide), u"Marvik\r\n\r\n2006 год\r\n\r\n(версия 2.8)");
  Cp1251ToWide(LoadingText, wide, 300);
  EXPECT_EQ(std::u16string(wide), u"Загрузка данных.Подождите...");
}

// Which screen a paint shows depends on the mode and on DataReady alone.
struct TitleCase {
  const char* name;
  StudyMode mode;
  int dataReady;
  int scale;
  bool loadingLine;
  bool question;
};
class TitleScreen : public ScreenTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleScreen, ShowsTitleLoadingLineOrQuestion) {
  const TitleCase& c = GetParam();
  const int s = c.scale;
  UseScale(s);
  ShowQuestionAt(1, 1);  // loads a question (and sets its title) whatever the case paints
  StudyState.Mode = c.mode;
  StudyState.DataReady = c.dataReady;
  Repaint();

  const bool boxes = Px(0, AnswerBoxes[0].top) == Black;
  EXPECT_EQ(boxes, c.question);
  WCHAR title[100] = {};
  GetWindowTextW(MainWindow, title, 100);
  if (c.question) {
    EXPECT_NE(std::u16string(title), u"Marvik");
    return;
  }
  EXPECT_EQ(std::u16string(title), u"Marvik");
  // The title block starts at row 70·s; the loading line at 250·s.
  const RECT& splash = SplashTextRect;
  const RECT& loading = LoadingTextRect;
  EXPECT_GT(Ink(splash.left * s, splash.top * s, splash.right * s, 100 * s), 0);
  EXPECT_EQ(Ink(0, 0, ScreenWidth * s, splash.top * s), 0);
  EXPECT_EQ(Ink(loading.left * s, loading.top * s, loading.right * s, loading.bottom * s) > 0,
            c.loadingLine);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TitleScreen,
    ::testing::Values(TitleCase{"IdleLoading", Idle, 0, 1, true, false},
                      TitleCase{"IdleReady", Idle, 1, 1, false, false},
                      TitleCase{"IdleLoadingVga", Idle, 0, 2, true, false},
                      TitleCase{"IdleReadyVga", Idle, 1, 2, false, false},
                      TitleCase{"TrainingWhileLoading", Training, 0, 1, true, false},
                      TitleCase{"ExamWhileLoading", Exam, 0, 1, true, false},
                      TitleCase{"Training", Training, 1, 1, false, true},
                      TitleCase{"Exam", Exam, 1, 2, false, true}),
    CaseName());

TEST_F(ScreenTest, TitleScreenReplacesTheWholeQuestionScreen) {
  folder.WritePicture(1, 1);
  ShowQuestionAt(1, 1);
  ASSERT_EQ(Px(0, 0), PictureColor);
  StudyState.Mode = Idle;
  Repaint();
  EXPECT_EQ(Ink(0, 0, ScreenWidth, SplashTextRect.top), 0);
  EXPECT_EQ(Px(0, AnswerBoxes[1].top), White);
}

// Box geometry: fills, outlines, one free row between boxes, the picture band.
struct GeometryCase {
  const char* name;
  int scale;
  bool picture;
};
class BoxGeometry : public ScreenTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(BoxGeometry, LaysOutFramesAndFillsEveryBox) {
  const GeometryCase& c = GetParam();
  const int s = c.scale;
  UseScale(s);
  if (c.picture) folder.WritePicture(1, 1);
  ShowQuestionAt(1, 1);

  EXPECT_EQ(AnswerBoxes[0].top, c.picture ? QuestionTopWithPicture * s : QuestionTopWithoutPicture);
  for (int k = 0; k <= 5; ++k) {
    SCOPED_TRACE("box " + std::to_string(k));
    const RECT& r = AnswerBoxes[k];
    EXPECT_EQ(r.left, BoxTextLeft);
    EXPECT_EQ(r.right, BoxTextRight * s);
    if (k > 0) {
      EXPECT_EQ(r.top, AnswerBoxes[k - 1].bottom + BoxGap);
    }
    // One-line texts: the smallest height counts.
    EXPECT_EQ(r.bottom - r.top, BoxMinTextHeight * s + BoxBottomRows);

    const COLORREF fill = k == 0 ? QuestionFill : AnswerFill;
    for (int x : {0, 120 * s, BoxTextRight * s + 1}) {
      EXPECT_EQ(Px(x, r.top - 1), Black) << "top outline at " << x;
      EXPECT_EQ(Px(x, r.bottom - 1), Black) << "bottom outline at " << x;
    }
    for (int y : {r.top, (r.top + r.bottom) / 2, r.bottom - 2}) {
      EXPECT_EQ(Px(0, y), Black) << "left outline at " << y;
      EXPECT_EQ(Px(BoxTextRight * s + 1, y), Black) << "right outline at " << y;
      EXPECT_EQ(Px(1, y), fill) << "fill at " << y;
      EXPECT_EQ(Px(BoxTextRight * s, y), fill) << "fill at " << y;
    }
    if (s == 2) {
      EXPECT_EQ(Px(478, r.top), White);
    }
    // Text is written on the fill: no background shows inside the outline.
    int white = 0;
    for (int y = r.top; y < r.bottom - 1; ++y)
      for (int x = 1; x <= BoxTextRight * s; ++x) white += Px(x, y) == White;
    EXPECT_EQ(white, 0);
    // The free row below the box.
    for (int x : {0, 1, 120 * s, BoxTextRight * s + 1}) EXPECT_EQ(Px(x, r.bottom), White);
  }

  if (c.picture) {
    EXPECT_EQ(Px(0, 0), PictureColor);
    EXPECT_EQ(Px(8 * s - 1, 4 * s - 1), PictureColor);
    EXPECT_EQ(Px(8 * s, 0), White);
    EXPECT_EQ(Px(0, 4 * s), White);
    // The rest of the band.
    EXPECT_EQ(Ink(0, 4 * s, ScreenWidth * s, QuestionTopWithPicture * s - 1), 0);
    EXPECT_EQ(CountRecordedSleeps(800), 0);
  } else {
    EXPECT_EQ(Ink(0, 0, ScreenWidth * s, 1), 0);
    EXPECT_EQ(Px(0, 1), Black);
    // A question without a picture waits 800 ms when it is shown after it is
    // loaded; a repaint of it on the screen does not wait, loading it again does.
    EXPECT_EQ(CountRecordedSleeps(800), 1);
    Repaint();
    EXPECT_EQ(CountRecordedSleeps(800), 1);
    ShowQuestionAt(1, 1);
    EXPECT_EQ(CountRecordedSleeps(800), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, BoxGeometry,
                         ::testing::Values(GeometryCase{"Plain", 1, false},
                                           GeometryCase{"Picture", 1, true},
                                           GeometryCase{"PlainVga", 2, false},
                                           GeometryCase{"PictureVga", 2, true}),
                         CaseName());

TEST_F(ScreenTest, EmptySlotsAreNeitherDrawnNorLaidOut) {
  ShowQuestionAt(1, 1);
  const RECT third = AnswerBoxes[3], fifth = AnswerBoxes[5];
  ShowQuestionAt(1, 3);  // two answers
  EXPECT_EQ(AnswerBoxes[3].top, third.top);
  EXPECT_EQ(AnswerBoxes[5].bottom, fifth.bottom);
  EXPECT_EQ(Ink(0, AnswerBoxes[2].bottom, ScreenWidth, ScreenHeight), 0);
}

TEST_F(ScreenTest, LongAnswerGrowsAndPushesTheNextBoxDown) {
  std::string longAnswer;
  for (int i = 0; i < 40; ++i) longAnswer += "word ";
  folder.WriteQuestion(1, 5, {"Q", "A", longAnswer, "C", "", ""});
  Settings.nText = 12;
  ShowQuestionAt(1, 5);
  const RECT& r = AnswerBoxes[2];
  EXPECT_GT(r.bottom - r.top, 3 * 12);
  EXPECT_EQ(AnswerBoxes[3].top, r.bottom + BoxGap);
  // Measured with the system font's metrics: the wrapped text fits, from the top.
  EXPECT_GT(Ink(BoxTextLeft, r.top, BoxTextRight, r.top + 12, AnswerFill), 0);
  EXPECT_GT(Ink(BoxTextLeft, r.top + 3 * 12, BoxTextRight, r.bottom - 1, AnswerFill), 0);
  EXPECT_EQ(Px(1, r.bottom - 2), AnswerFill);
}

TEST_F(ScreenTest, QuestionIsCentredAnswersAreLeftAligned) {
  Settings.nText = 12;
  ShowQuestionAt(1, 1);
  auto leftmostInk = [](const RECT& r, COLORREF fill) {
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom - 1; ++y)
        if (GetPixel(WindowDC, x, y) != fill) return x;
    return -1;
  };
  EXPECT_GT(leftmostInk(AnswerBoxes[0], QuestionFill), 100);
  const int answerInk = leftmostInk(AnswerBoxes[1], AnswerFill);
  EXPECT_GE(answerInk, 2);
  EXPECT_LT(answerInk, 20);
}

TEST_F(ScreenTest, TextFontFollowsSizeAndScale) {
  LOGFONTW system{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(system), &system);
  struct Case {
    int size, scale;
  };
  for (Case c : {Case{5, 1}, Case{30, 1}, Case{5, 2}, Case{12, 2}}) {
    Settings.DisplayScale = {c.scale, c.scale};
    HFONT font = MakeTextFont(c.size);
    LOGFONTW made{};
    ASSERT_GT(GetObjectW(font, sizeof(made), &made), 0);
    EXPECT_EQ(made.lfHeight, c.size * c.scale);
    EXPECT_EQ(made.lfWeight, 400);
    EXPECT_EQ(std::u16string(made.lfFaceName), std::u16string(system.lfFaceName));
    EXPECT_EQ(made.lfCharSet, system.lfCharSet);
    DeleteObject(font);
  }
}

// ---- The system font and boxes that fit their text ---------------------------------------

// A question sentence of the demonstration content.
const char16_t* const QuestionSentence =
    u"Демонстрационный вопрос 14 билета 36: Что означает знак, изображённый на рисунке?";

// The handheld's 8-point bold face: 13-pixel cells, about 6.3 pixels a
// character of Russian text; exactly twice both on the doubled screen.
TEST_F(ScreenTest, SystemFontHasTheHandheldsFiguresAtBothScales) {
  const int length = static_cast<int>(std::u16string(QuestionSentence).size());
  int singleWidth = 0;
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    UseScale(s);
    LOGFONTW system{};
    ASSERT_GT(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof system, &system), 0);
    EXPECT_EQ(system.lfHeight, 13 * s);
    EXPECT_EQ(system.lfWeight, 700);
    // A new surface writes in the system font; one line is one cell high.
    HDC dc = CreateCompatibleDC(WindowDC);
    RECT r{0, 0, 100000, 1000};
    EXPECT_EQ(DrawTextW(dc, QuestionSentence, -1, &r, DT_CALCRECT), 13 * s);
    const int width = r.right - r.left;
    EXPECT_NEAR(static_cast<double>(width) / length, 6.3 * s, 0.15 * s);
    if (s == 1) {
      singleWidth = width;
    } else {
      EXPECT_EQ(width, 2 * singleWidth);
    }
    DeleteDC(dc);
  }
}

// The faces are those of the files the platform loads, not whatever installed
// font answers to the name.
TEST_F(ScreenTest, SystemAndTextFontsAreDrawnFromTheLoadedFiles) {
  struct FaceCase {
    int weight;
    const char* file;
  };
  for (FaceCase c : {FaceCase{700, "/usr/share/wine/fonts/tahomabd.ttf"},
                     FaceCase{400, "/usr/share/wine/fonts/tahoma.ttf"}}) {
    SCOPED_TRACE(c.file);
    LOGFONTW lf = SystemLogFontAt(1);
    lf.lfWeight = c.weight;
    const QRawFont used = QRawFont::fromFont(FontOfLogFont(lf));
    const QRawFont loaded(QString::fromLatin1(c.file), 11);
    ASSERT_TRUE(loaded.isValid());
    EXPECT_EQ(used.fontTable("head"), loaded.fontTable("head"));
    EXPECT_EQ(used.fontTable("hmtx"), loaded.fontTable("hmtx"));
  }
}

// Height of text written in the text font of size 12 into a box's width.
int TextHeight(const char* cp1251, int k, int s) {
  WCHAR wide[300];
  Cp1251ToWide(cp1251, wide, 300);
  HDC dc = CreateCompatibleDC(WindowDC);
  HFONT font = MakeTextFont(12);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{BoxTextLeft, 0, BoxTextRight * s, 100000};
  const int h = DrawTextW(dc, wide, -1, &r, DT_CALCRECT | DT_WORDBREAK | (k == 0 ? DT_CENTER : 0));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return h;
}

// At the default text size every box holds its text whole at both scales:
// the boxes are measured in the system font, which is larger than the text's.
TEST_F(ScreenTest, DemonstrationQuestionsFitTheirBoxesAtTextSizeTwelve) {
  std::vector<std::pair<int, int>> questions = {{36, 14}};
  for (int t = 1; t <= 40; ++t) questions.push_back({t, (t * 7) % 20 + 1});
  for (const auto& [t, q] : questions) {
    std::string bytes;
    ASSERT_TRUE(EncodeQuestionFile(ComposeDemoQuestion(t, q), bytes));
    folder.Write("Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt", bytes);
  }
  ASSERT_EQ(Settings.nText, 12);  // nothing stored
  for (int s : {1, 2}) {
    UseScale(s);
    for (const auto& [t, q] : questions) {
      SCOPED_TRACE(std::to_string(t) + "-" + std::to_string(q) + " at scale " + std::to_string(s));
      for (auto& r : AnswerBoxes) r = RECT{};
      ShowQuestionAt(t, q);
      const QuestionRecord& record = QuestionBank[t][q];
      for (int k = 0; k <= 5; ++k) {
        const char* text = k == 0 ? record.text : record.answers[k];
        if (!text[0]) continue;
        const RECT& box = AnswerBoxes[k];
        // The text's rows lie above the bottom outline.
        EXPECT_LE(TextHeight(text, k, s), box.bottom - box.top - 1) << "box " << k;
      }
    }
  }
}

// A long question whose boxes, measured as the handheld measures them, reach
// below the bar: laid out again until every box lies wholly above it, at
// both screen sizes; the stored text size stays.
TEST_F(ScreenTest, LongQuestionKeepsEveryAnswerAboveTheBar) {
  std::string question, answer;
  for (int i = 0; i < 24; ++i) question += "question ";
  for (int i = 0; i < 17; ++i) answer += "answer ";
  folder.WriteQuestion(1, 6, {question, answer, answer, answer, answer, answer});
  ASSERT_EQ(Settings.nText, 12);
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    UseScale(s);
    for (auto& r : AnswerBoxes) r = RECT{};
    ShowQuestionAt(1, 6);
    RECT client{};
    GetClientRect(MainWindow, &client);
    // As measured in the system font the fifth answer would lie below the bar.
    int heights[ScreenBoxCount];
    HDC dc = CreateCompatibleDC(WindowDC);
    for (int k = 0; k < ScreenBoxCount; ++k) {
      WCHAR wide[300];
      Cp1251ToWide(k == 0 ? QuestionBank[1][6].text : QuestionBank[1][6].answers[k], wide, 300);
      RECT r{BoxTextLeft, 0, BoxTextRight * s, 0};
      heights[k] = DrawTextW(dc, wide, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_INTERNAL);
    }
    DeleteDC(dc);
    RECT handheld[ScreenBoxCount] = {};
    LayoutAnswerBoxes(heights, false, s, handheld);
    ASSERT_GT(handheld[5].bottom, client.bottom);

    for (int k = 0; k <= 5; ++k) EXPECT_LE(AnswerBoxes[k].bottom, client.bottom) << k;
    EXPECT_EQ(Px(0, AnswerBoxes[5].bottom - 1), Black);
    // Every text ends inside its box: below the last box only background.
    EXPECT_EQ(Ink(0, AnswerBoxes[5].bottom, ScreenWidth * s, client.bottom), 0);
    EXPECT_EQ(Settings.nText, 12);
  }
}

// The box measure of the text layout (what the content checker measures with,
// without a window) is the painter's: for screens of every kind it fits the
// boxes as the painter did and lays them out in the same rectangles.
TEST_F(ScreenTest, TheTextLayoutsBoxMeasureIsThePainters) {
  const int words[] = {6, 14, 18, 24, 30, 40};
  for (int q = 1; q <= 6; ++q) {
    std::string question, answer;
    for (int i = 0; i < 20; ++i) question += "question ";
    for (int i = 0; i < words[q - 1]; ++i) answer += "answer& ";
    folder.WriteQuestion(2, q, {question, answer, answer, answer, answer, answer});
    if (q % 2 == 0) folder.WritePicture(2, q);
  }
  DeviceFaceMetrics faces;
  int kinds[3] = {};  // kept as measured, measured in the text font, drawn smaller
  int stripAsks = 0;  // screens today's exam's strip makes smaller or lets not fit
  for (int s : {1, 2}) {
    UseScale(s);
    RECT client{};
    GetClientRect(MainWindow, &client);
    for (int q = 1; q <= 6; ++q) {
      SCOPED_TRACE("2-" + std::to_string(q) + " at scale " + std::to_string(s));
      for (auto& r : AnswerBoxes) r = RECT{};
      ShowQuestionAt(2, q);
      const QuestionRecord& record = QuestionBank[2][q];
      const auto measure = [&](bool inTextFont, int size, int(&heights)[ScreenBoxCount]) {
        for (int k = 0; k < ScreenBoxCount; ++k) {
          const char* text = k == 0 ? record.text : record.answers[k];
          WCHAR wide[TextFieldSize];
          Cp1251ToWide(text, wide, TextFieldSize);
          heights[k] = text[0] ? BoxTextHeight(wide, inTextFont, size, s, BoxTextWidth(s), faces)
                               : NoBoxText;
        }
      };
      const RECT none[ScreenBoxCount] = {};
      const BoxFit fit = FitAnswerBoxes(Settings.nText, q % 2 == 0, s, client.bottom, none, measure);
      const BoxFit shown = ShownBoxFit();
      EXPECT_EQ(fit.inTextFont, shown.inTextFont);
      EXPECT_EQ(fit.textSize, shown.textSize);
      EXPECT_EQ(fit.fits, shown.fits);
      ++kinds[!fit.inTextFont ? 0 : fit.textSize == Settings.nText ? 1 : 2];
      int heights[ScreenBoxCount];
      measure(fit.inTextFont, fit.textSize, heights);
      RECT boxes[ScreenBoxCount] = {};
      LayoutAnswerBoxes(heights, q % 2 == 0, s, boxes);
      for (int k = 0; k < ScreenBoxCount; ++k) {
        EXPECT_EQ(boxes[k].top, AnswerBoxes[k].top) << k;
        EXPECT_EQ(boxes[k].bottom, AnswerBoxes[k].bottom) << k;
      }
      // Today's exam on the same question: its strip takes rows of the boxes.
      RulesExam.running = 1;
      RulesExam.length = ExamLength;
      StudyState.ExamIndex = 1;
      ShowQuestionAt(2, q, Exam);
      const BoxFit exam = ShownBoxFit();
      RulesExam = RulesExamRecord{};
      StudyState.ExamIndex = 0;
      const BoxFit above = FitAnswerBoxes(Settings.nText, q % 2 == 0, s,
                                          BoxRoom(client.bottom, true, s), none, measure);
      EXPECT_EQ(above.inTextFont, exam.inTextFont);
      EXPECT_EQ(above.textSize, exam.textSize);
      EXPECT_EQ(above.fits, exam.fits);
      stripAsks += above.textSize != fit.textSize || above.fits != fit.fits;
    }
  }
  EXPECT_GT(stripAsks, 0);  // a screen the strip makes smaller
  // The fixture has screens of every kind.
  for (int kind : kinds) EXPECT_GT(kind, 0);
}

// A question that fits is laid out as the handheld lays it out, in the text
// size stored, measured in the system font.
TEST_F(ScreenTest, ShortQuestionKeepsTheHandheldsLayout) {
  for (int s : {1, 2}) {
    UseScale(s);
    ShowQuestionAt(1, 1);
    for (int k = 0; k <= 5; ++k)
      EXPECT_EQ(AnswerBoxes[k].bottom - AnswerBoxes[k].top, BoxMinTextHeight * s + BoxBottomRows);
  }
}

// In the exam a repaint shows the answer already given; in training never.
struct ExamColourCase {
  const char* name;
  int answered, chosen, right;
  COLORREF box1, box2, box3;
};
class ExamColours : public ScreenTest, public ::testing::WithParamInterface<ExamColourCase> {};

TEST_P(ExamColours, RepaintShowsTheGivenAnswer) {
  const ExamColourCase& c = GetParam();
  StudyState.ExamIndex = 1;
  ExamSheet[1] = ExamEntry{1, 2, c.chosen, c.right, static_cast<std::uint8_t>(c.answered)};
  ShowQuestionAt(1, 2, Exam);
  const COLORREF expected[] = {c.box1, c.box2, c.box3};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Px(1, AnswerBoxes[k].top + 1), expected[k - 1]) << k;
  ExamSheet[1] = ExamEntry{};
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExamColours,
    ::testing::Values(
        ExamColourCase{"Unanswered", 0, 0, 2, AnswerFill, AnswerFill, AnswerFill},
        ExamColourCase{"Right", 1, 2, 2, AnswerFill, RightColor, AnswerFill},
        ExamColourCase{"Wrong", 1, 1, 3, WrongColor, AnswerFill, RightColor},
        ExamColourCase{"WrongBelowRight", 1, 3, 1, RightColor, AnswerFill, WrongColor}),
    CaseName());

TEST_F(ScreenTest, TrainingRepaintForgetsTheTappedColour) {
  ShowQuestionAt(1, 1);
  DrawAnswerBox(WindowDC, 2, WrongColor);
  ASSERT_EQ(Px(1, AnswerBoxes[2].top + 1), WrongColor);
  Repaint();
  EXPECT_EQ(Px(1, AnswerBoxes[2].top + 1), AnswerFill);
}

}  // namespace
