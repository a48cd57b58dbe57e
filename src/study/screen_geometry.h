// The screen's geometry: the screen sizes, the picture band and the layout of
// the question and answer boxes, in pixels of the 240 x 320 screen. Numbers
// marked "· s" are multiplied by the screen's scale s (2 at 480 x 640); the
// others are the same at both sizes.
#pragma once

#include <functional>

#include "bank/question_bank.h"
#include "platform/win.h"

constexpr int ScreenWidth = 240;   // · s
constexpr int ScreenHeight = 320;  // · s

// The question box starts here when its question has a picture (· s), else at
// QuestionTopWithoutPicture; the picture owns the rows above its outline.
constexpr int QuestionTopWithPicture = 93;
constexpr int QuestionTopWithoutPicture = 2;
// The picture band of the small screen: 240 x 92, rows 0 to 91 (0 to 184 at s = 2).
constexpr int PictureBandWidth = ScreenWidth;
constexpr int PictureBandHeight = QuestionTopWithPicture - 1;

// A box's text rectangle lies BoxInset inside the screen's edges (its right
// edge at BoxTextRight · s); the outline runs BoxInset beyond it left and right
// and one row above it. Its text counts at least BoxMinTextHeight · s rows, and
// BoxBottomRows more close the box: the last of them is the bottom outline.
// The next box starts BoxGap below, so one background row stays free between
// two boxes (where the answer cursor draws).
constexpr int BoxInset = 2;
constexpr int BoxTextLeft = BoxInset;
constexpr int BoxTextRight = ScreenWidth - BoxInset;  // · s
constexpr int BoxMinTextHeight = 20;                  // · s
constexpr int BoxBottomRows = 2;
constexpr int BoxGap = 2;
// The width a box's text is wrapped to: from BoxTextLeft to BoxTextRight · s.
constexpr int BoxTextWidth(int s) { return BoxTextRight * s - BoxTextLeft; }

// The marker of the direction pad: a frame CursorFrameWidth · s wide around a
// box's text rectangle, its outer edge on the outline's outer columns and on
// the free row next to the box above (beyond the outline) and below. Taking it
// away gives those two rows back to the background and draws the box again.
constexpr int CursorFrameWidth = 2;  // · s
constexpr RECT CursorFrameRect(const RECT& box) {
  return {box.left - BoxInset, box.top - 2, box.right + BoxInset, box.bottom + 1};
}

// The title screen's texts (· s).
constexpr RECT SplashTextRect{3, 70, 239, 300};
constexpr RECT LoadingTextRect{3, 250, 239, 300};

// The answer strip of today's exam: a row of cells along the bottom of the
// question screen, one per question, the blocks of five apart, and a mark under
// the current question's cell. Its rows are taken from the room of the boxes,
// so a long question is laid out above it. Rows and columns are · s.
constexpr int AnswerStripRows = 12;  // two free rows, the cells, the mark
constexpr int StripLeft = 3;
constexpr int StripCellWidth = 6;
constexpr int StripCellHeight = 7;
constexpr int StripCellTop = 2;  // within the strip's rows
constexpr int StripCellGap = 1;
constexpr int StripBlockGap = 6;
constexpr int StripMarkRows = 2;
constexpr int StripBlockSize = 5;

// The rows the boxes have above room (the bar's top), with or without the strip.
int BoxRoom(int room, bool strip, int scale);
// The cell of question index (1..30) of the strip whose rows end at room.
RECT StripCellRect(int index, int room, int scale);
// The current question's mark under its cell.
RECT StripMarkRect(int index, int room, int scale);

constexpr int ScreenBoxCount = 1 + AnswerSlots;  // box 0 the question, 1..5 the answers
// A measured height for a box whose text is empty: it is not laid out.
constexpr int NoBoxText = -1;

// The top of box k: under the picture band (or at the top) for the question,
// BoxGap under the rectangle box k-1 holds for an answer.
LONG AnswerBoxTop(int box, bool picture, int scale, const RECT (&boxes)[ScreenBoxCount]);
// The text rectangle of a box starting at top whose text measured height rows.
RECT AnswerBoxRect(LONG top, int height, int scale);
// Lays out one question screen from the measured text heights of its boxes,
// top to bottom; a box with NoBoxText keeps the rectangle it holds.
void LayoutAnswerBoxes(const int (&heights)[ScreenBoxCount], bool picture, int scale,
                       RECT (&boxes)[ScreenBoxCount]);

// Whether the boxes of a laid-out screen lie wholly above the row room (the
// bar's top): every box with text ends at or above it.
bool AnswerBoxesFit(const int (&heights)[ScreenBoxCount], const RECT (&boxes)[ScreenBoxCount],
                    int room);

// How a question screen's boxes are measured and written so that none lies
// below the bar. The handheld measures every box in the system font, which at
// a text size of 12 makes a long answer's box half as tall again as its text:
// a screen that does not fit is measured again in the text font, and then
// with the text size one step smaller at a time, not below SmallestFitTextSize,
// until it fits. A screen that fits is left exactly as it is.
constexpr int SmallestFitTextSize = 8;
constexpr int LargestFitTextSize = 30;  // where a stored size beyond the range starts stepping
struct BoxFit {
  bool inTextFont = false;  // measured in the font the text is written in
  int textSize = 0;         // the size the texts are written at
  bool fits = true;         // false: even the smallest size leaves a box below the bar
};
// The heights of the six texts (NoBoxText for an empty one) measured as given.
using BoxMeasure =
    std::function<void(bool inTextFont, int textSize, int (&heights)[ScreenBoxCount])>;
BoxFit FitAnswerBoxes(int textSize, bool picture, int scale, int room,
                      const RECT (&boxes)[ScreenBoxCount], const BoxMeasure& measure);
