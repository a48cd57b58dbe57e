// The screen in words, for those who cannot see it: the parts a screen reader
// lists (the desktop's accessibility layer) and what the program's own voice
// says. The view builds the reading from what it has just drawn; the Qt device
// (platform/qt/screen_access.cpp, speech.cpp) hands it on. Plain types only.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

enum class ScreenPartRole { Text, Question, Answer };

struct ScreenPart {
  ScreenPartRole role;
  std::u16string name;         // the text as it is drawn
  std::u16string description;  // what the drawing adds: number, picture, right or wrong
  RECT rect;                   // where it is drawn, in pixels of the client
  int slot = 0;                // an answer's slot 1..5 (a tap there gives it)
};

struct ScreenReading {
  std::vector<ScreenPart> parts;
  // The part the reader is on: a new question's question, the answer the
  // marker moves to, the answer just given; -1 for none.
  int focus = -1;
};

enum class ScreenChange {
  NewScreen,  // another screen or question: every part is new
  Moved,      // the reader's part moved (the marker)
  Answered,   // the focused part was just answered: its description says how
  Redrawn,    // the same screen drawn again (a new size, an uncovered window)
};

// Qt: the main window's accessible children follow reading, with the events a
// screen reader speaks from (focus, name and description changes).
void TellScreenReaders(const ScreenReading& reading, ScreenChange change);

// Qt: says text in the desktop's Russian voice. A brief text (a verdict) is
// said to its end before what follows; anything else cuts off what is being
// said. False when the machine has no such voice (nothing is said).
bool Speak(const std::u16string& text, bool brief);
