// The marker of the direction pad over the answer boxes: its drawing and its
// movement. What it marks and its colour: TheAnswerCursor (study/screen_records.h).
#pragma once

#include "study/screen_geometry.h"
#include "study/screen_records.h"

// The frame's place and width: CursorFrameRect, CursorFrameWidth (screen_geometry.h).

// Draws the marker's frame around the marked box, or takes it away.
void DrawAnswerCursor();
void EraseAnswerCursor();
// Moves the mark to the previous or next slot with an answer text.
void SelectPreviousAnswer();
void SelectNextAnswer();
// Answers with the marked slot, as a tap at the centre of its box.
void ChooseSelectedAnswer();
// Answers with box slot (1..5) as a tap at its centre would.
void ChooseAnswerSlot(int slot);
// The painter drew box again on the window: a marked box gets its frame back,
// and a box in a verdict's colour is told as answered.
void AnswerBoxRedrawn(int box);
