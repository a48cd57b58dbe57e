// The screen painter: the whole client area is composed off-screen and shown
// with one block copy, so the user never sees a half-drawn screen.
#include "view/painter.h"

#include <algorithm>
#include <cstdint>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/base/text_layout.h"
#include "platform/cp1251.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/exam_rules.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "view/answer_cursor.h"
#include "view/picture.h"
#include "view/screen_reading.h"

namespace {
constexpr auto SplashBytes = Cp1251Literal("Marvik\r\n\r\n2006 год\r\n\r\n(версия 2.8)");
constexpr auto LoadingBytes = Cp1251Literal("Загрузка данных.Подождите...");
}  // namespace

const char* const SplashText = SplashBytes.data();
const char* const LoadingText = LoadingBytes.data();

namespace {

// The fill each box was last drawn with: the marker's frame, when it goes, gives
// the box back in it.
COLORREF ShownFills[AnswerBoxCount] = {QuestionFill, AnswerFill, AnswerFill,
                                       AnswerFill,   AnswerFill, AnswerFill};

constexpr int TextBufferSize = TextFieldSize;  // a whole question or answer text always fits

const QuestionRecord* DisplayedRecord() {
  const int t = StudyState.CurrentTicket;
  const int q = StudyState.CurrentQuestion;
  if (t > TicketCount || q > QuestionsPerTicket) return nullptr;
  return &QuestionBank[t][q];
}

// How the last paint fitted the boxes of its question above the bar; a box
// drawn again on that question (a tap's colour) is measured and written alike.
struct ShownFit {
  const QuestionRecord* record = nullptr;
  int textSize = 0;
  int scale = 0;
  BoxFit fit;
};
ShownFit LastFit;

BoxFit FitOf(const QuestionRecord* record) {
  if (LastFit.record == record && LastFit.textSize == Settings.nText &&
      LastFit.scale == ScaleFactor())
    return LastFit.fit;
  return BoxFit{false, Settings.nText, true};
}

// The height of a box's text wrapped to the box's width, in the system font's
// metrics or the text font's. The measure may move its rectangle, so it gets
// a copy.
int MeasureBoxText(HDC dc, int box, const WCHAR* wide, LONG top, bool inTextFont) {
  const int s = ScaleFactor();
  RECT measured{BoxTextLeft, top, BoxTextLeft + BoxTextWidth(s), top};
  const UINT align = box == 0 ? DT_CENTER : 0;
  return DrawTextW(dc, wide, -1, &measured,
                   DT_CALCRECT | DT_WORDBREAK | (inTextFont ? 0 : DT_INTERNAL) | align);
}

// The heights of the question's six texts, in the text font of size.
void MeasureScreen(HDC surface, const QuestionRecord& record, bool inTextFont, int size,
                   int (&heights)[ScreenBoxCount]) {
  HFONT font = MakeTextFont(size);
  HGDIOBJ previousFont = SelectObject(surface, font);
  WCHAR wide[TextBufferSize];
  for (int k = 0; k < ScreenBoxCount; ++k) {
    const char* text = k == 0 ? record.text : record.answers[k];
    heights[k] = NoBoxText;
    if (text[0] == '\0') continue;
    Cp1251ToWide(text, wide, TextBufferSize);
    heights[k] = MeasureBoxText(surface, k, wide, 0, inTextFont);
  }
  SelectObject(surface, previousFont);
  DeleteObject(font);
}

bool StripShown() { return StudyState.Mode == Exam && RulesExam.running; }

// Settles how the question's boxes are measured and written this paint: the
// boxes lie above the bar, the client's bottom, and above the answer strip.
void FitQuestionScreen(HDC surface, const QuestionRecord& record) {
  RECT client{};
  GetClientRect(MainWindow, &client);
  const bool picture = HasPictureBand(record);
  const int room = BoxRoom(client.bottom, StripShown(), ScaleFactor());
  const BoxFit fit =
      FitAnswerBoxes(Settings.nText, picture, ScaleFactor(), room, AnswerBoxes,
                     [&](bool inTextFont, int size, int(&heights)[ScreenBoxCount]) {
                       MeasureScreen(surface, record, inTextFont, size, heights);
                     });
  LastFit = ShownFit{&record, Settings.nText, ScaleFactor(), fit};
}

// In the band of a question whose picture the set it came from lacks: one line,
// small enough to stand whole in the band at every screen size.
constexpr int MissingPictureTextSize = 12;
void DrawMissingPictureLine(HDC surface) {
  static constexpr auto Line = Cp1251Literal("Рисунок отсутствует в наборе");
  const int s = ScaleFactor();
  HFONT font = MakeTextFont(MissingPictureTextSize);
  HGDIOBJ previousFont = SelectObject(surface, font);
  const int top = (PictureBandHeight - MissingPictureTextSize) / 2;
  DrawCp1251Text(surface, 0, top * s, PictureBandWidth * s, PictureBandHeight * s, Line.data(),
                 DT_CENTER | DT_WORDBREAK);
  SelectObject(surface, previousFont);
  DeleteObject(font);
}

void DrawQuestionScreen(HDC surface) {
  UpdateMenuState(true);
  // A record never loaded (a paint inside a box before the first question) has
  // no picture path at all: nothing to draw, nothing to report.
  const QuestionRecord* record = DisplayedRecord();
  if (record && record->picture[0] != 0) DrawPicture(surface, record->picture);
  if (record && PictureMissingFromSet(*record)) DrawMissingPictureLine(surface);
  if (record) FitQuestionScreen(surface, *record);
  DrawAnswerBox(surface, 0, QuestionFill);
  for (int k = 1; k <= AnswerSlots; ++k) DrawAnswerBox(surface, k, AnswerFill);
  DrawAnswerStrip(surface);

  // A wrong answer in training keeps the right one beside it, also under a
  // paint (the comment dialog closing).
  if (StudyState.Mode == Training && RightAnswerShown()) {
    for (int k = 1; k <= AnswerSlots; ++k)
      if (ShownRight.wrongSlots & (1 << k)) DrawAnswerBox(surface, k, WrongColor);
    DrawAnswerBox(surface, ShownRight.rightSlot, RightColor);
    return;
  }
  // The picture's message box runs a loop of its own, in which the exam clock
  // may have ended the exam: look at the mode again.
  if (StudyState.Mode != Exam) return;
  const int index = StudyState.ExamIndex;
  if (index < 1 || index > LongestExamLength) return;
  const ExamEntry& e = ExamSheet[index];
  if (!e.answered) return;
  if (e.chosen == e.right) {
    DrawAnswerBox(surface, e.chosen, RightColor);
  } else {
    DrawAnswerBox(surface, e.chosen, WrongColor);
    DrawAnswerBox(surface, e.right, RightColor);
  }
}

void ClearScreen(HDC surface, int s) {
  DrawFramedRect(surface, 0, 0, ScreenWidth * s, ScreenHeight * s, BackgroundColor,
                 BackgroundColor);
}

void DrawTitleText(HDC surface, const RECT& r, int s, const char* text) {
  DrawCp1251Text(surface, r.left * s, r.top * s, r.right * s, r.bottom * s, text,
                 DT_WORDBREAK | DT_CENTER);
}

void DrawTitleScreen(HDC surface, int s) {
  UpdateMenuState(false);
  SetWindowTextW(MainWindow, u"Marvik");
  ClearScreen(surface, s);
  DrawTitleText(surface, SplashTextRect, s, SplashText);
  if (StudyState.DataReady == 0) DrawTitleText(surface, LoadingTextRect, s, LoadingText);
}

bool QuestionScreenShown() {
  return (StudyState.Mode == Training || StudyState.Mode == Exam) && StudyState.DataReady != 0;
}

}  // namespace

void PaintScreen(std::uint16_t ticket, std::uint16_t question) {
  StudyState.CurrentTicket = ticket;
  StudyState.CurrentQuestion = question;

  // The paint that showing the window causes comes before WindowDC exists:
  // keep the menu and the title in step, put nothing on the screen.
  if (!WindowDC) {
    const bool study = QuestionScreenShown();
    UpdateMenuState(study);
    if (!study) SetWindowTextW(MainWindow, u"Marvik");
    return;
  }

  const int s = ScaleFactor();
  RECT client{};
  GetClientRect(MainWindow, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;

  // Each paint owns its surface: a paint nested in the picture's message box
  // must leave this one intact.
  HDC surface = CreateCompatibleDC(WindowDC);
  HBITMAP bitmap = CreateCompatibleBitmap(WindowDC, width, height);
  HGDIOBJ previousBitmap = SelectObject(surface, bitmap);

  ClearScreen(surface, s);
  if (QuestionScreenShown())
    DrawQuestionScreen(surface);
  else
    DrawTitleScreen(surface, s);

  // A nested paint may have released the window's surface (shutdown).
  if (WindowDC) BitBlt(WindowDC, client.left, client.top, width, height, surface, 0, 0, SRCCOPY);
  ScreenPainted();

  SelectObject(surface, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(surface);
}

void DrawAnswerBox(HDC dc, int box, COLORREF fill) {
  if (box < 0 || box > AnswerSlots) return;
  const QuestionRecord* record = DisplayedRecord();
  if (!record) return;
  const char* text = box == 0 ? record->text : record->answers[box];
  if (text[0] == '\0') return;  // an empty slot is neither drawn nor laid out

  const COLORREF previousBk = GetBkColor(dc);
  const int s = ScaleFactor();
  const bool picture = HasPictureBand(*record);
  const UINT align = box == 0 ? DT_CENTER : 0;
  const BoxFit fit = FitOf(record);

  HFONT font = MakeTextFont(fit.textSize);
  HGDIOBJ previousFont = SelectObject(dc, font);

  // The layout takes the height of the text wrapped to the box's width.
  WCHAR wide[TextBufferSize];
  Cp1251ToWide(text, wide, TextBufferSize);
  const LONG top = AnswerBoxTop(box, picture, s, AnswerBoxes);
  const int h = MeasureBoxText(dc, box, wide, top, fit.inTextFont);
  RECT& r = AnswerBoxes[box];
  r = AnswerBoxRect(top, h, s);

  DrawFramedRect(dc, r.left - BoxInset, r.top - 1, r.right + BoxInset, r.bottom, fill,
                 OutlineColor);
  SetBkColor(dc, fill);
  DrawCp1251Text(dc, r.left, r.top, r.right, r.bottom, text, DT_WORDBREAK | align);

  SetBkColor(dc, previousBk);
  SelectObject(dc, previousFont);
  DeleteObject(font);

  ShownFills[box] = fill;
  // A box coloured again on the window (a tap) keeps the marker's frame.
  if (dc == WindowDC) AnswerBoxRedrawn(box);
}

// Today's exam's cells above the bar: open, answered right or wrong, and the
// current question marked.
void DrawAnswerStrip(HDC surface) {
  if (!StripShown()) return;
  RECT client{};
  GetClientRect(MainWindow, &client);
  const int s = ScaleFactor();
  for (int i = 1; i <= RulesExam.length; ++i) {
    const RECT r = StripCellRect(i, client.bottom, s);
    const StripCell cell = StripCellOf(i);
    const COLORREF fill = cell == StripCell::Right   ? RightColor
                          : cell == StripCell::Wrong ? WrongColor
                                                     : BackgroundColor;
    DrawFramedRect(surface, r.left, r.top, r.right, r.bottom, fill, OutlineColor);
  }
  const int current = StudyState.ExamIndex;
  if (current < 1 || current > RulesExam.length) return;
  const RECT mark = StripMarkRect(current, client.bottom, s);
  DrawFramedRect(surface, mark.left, mark.top, mark.right, mark.bottom, OutlineColor, OutlineColor);
}

COLORREF ShownFill(int box) {
  return box >= 0 && box < AnswerBoxCount ? ShownFills[box] : AnswerFill;
}

BoxFit ShownBoxFit() { return FitOf(DisplayedRecord()); }

void DrawFramedRect(HDC dc, int left, int top, int right, int bottom, COLORREF fill,
                    COLORREF outline) {
  HPEN pen = CreatePen(PS_SOLID, 1, outline);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ previousPen = SelectObject(dc, pen);
  HGDIOBJ previousBrush = SelectObject(dc, brush);
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, previousPen);
  DeleteObject(pen);
  SelectObject(dc, previousBrush);
  DeleteObject(brush);
}

void DrawCp1251Text(HDC dc, int left, int top, int right, int bottom, const char* text,
                    UINT format) {
  WCHAR wide[TextBufferSize];
  Cp1251ToWide(text, wide, TextBufferSize);
  RECT r{left, top, right, bottom};
  DrawTextW(dc, wide, -1, &r, format);
}

HFONT MakeTextFont(int size) {
  // The stored size is used as it stands, also outside nText's range (its row in
  // settings.h).
  const LOGFONTW font =
      TextLogFontAt(size, std::min(Settings.DisplayScale.x, Settings.DisplayScale.y));
  return CreateFontIndirectW(&font);
}
