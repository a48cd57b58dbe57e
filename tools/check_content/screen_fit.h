// Whether a question's boxes fit above the soft-key bar as the trainer lays
// them out, at both screen sizes: the texts measured as the trainer measures
// them, in the device's faces loaded from their files.
#pragma once

#include <string>
#include <vector>

#include "bank/question_bank.h"

// What one screen size needs for a question at one text size: nothing, the
// boxes measured in the text font, or a smaller text size too.
struct ScreenFitVerdict {
  int scale;     // 1: 240 x 320, 2: 480 x 640
  int textSize;  // the size asked for
  bool inTextFont;
  int drawnAt;  // the size the texts are written at
  bool fits;    // false: even the smallest size leaves a box below the bar
  bool strip;   // in today's exam, above its answer strip
};

// The verdicts of the screens that do not fit as the handheld measures them,
// for texts (CP1251, the question then the five answers) at each of sizes: in
// training, then in today's exam, whose answer strip takes rows of the boxes,
// where the texts are written smaller there than in training or never fit (any
// content may be sat by today's rules: a first start has them on, and
// "Билеты..." runs them whatever the option).
std::vector<ScreenFitVerdict> ScreensThatNeedAFit(
    const char (&texts)[1 + AnswerSlots][TextFieldSize], bool picture,
    const std::vector<int>& sizes);

// The text size the trainer of this user would draw at: nText of the option
// file in $XDG_CONFIG_HOME/Marvik (or ~/.config/Marvik), 12 when none is stored.
int StoredTextSize();
// The size CheckContent judges besides 12 (the checker's main sets the stored
// one); 12 alone until it is set.
void JudgeTextSize(int size);
int JudgedTextSize();

// "at 240 x 320: does not fit at size 12: measured in the text font" and the like.
std::string DescribeFit(const ScreenFitVerdict& verdict);
