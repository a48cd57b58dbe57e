// The screen in words (platform/screen_reading.h), built from what the painter
// and the marker have just drawn, for screen readers and, with "Озвучка" on,
// the program's own voice.
#pragma once

#include <string>

#include "platform/screen_reading.h"

// The painter has drawn a whole screen.
void ScreenPainted();
// Box 1..5 was drawn again on the window in fill: in a verdict's colour, it
// has just been answered.
void AnswerBoxShown(int box, COLORREF fill);
// The marker has moved to its slot (or gone).
void MarkerMoved();

// The reading of the screen as drawn now.
ScreenReading ReadScreen();
// What the voice says for the question on the screen: the question, then its
// answers with their numbers.
std::u16string QuestionSpeech(const ScreenReading& reading);

// As at start: no screen told yet, the missing voice not yet told.
void ResetScreenReading();
