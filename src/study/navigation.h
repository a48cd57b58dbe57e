// Moving through the questions in training and through the exam sheet.
#pragma once

constexpr int Forward = 0;
constexpr int Backward = 1;

void AdvancePosition(int direction);
void GoNext(int pause);
void GoPrevious();
void StartTraining();
// Shows (ticket, question) in training as the go-to dialog does, starting
// training from the title screen first. Does nothing in an exam or outside the
// table; true when the question was loaded.
bool TrainAtQuestion(int ticket, int question);
