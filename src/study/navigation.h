// Moving through the questions in training and through the exam sheet.
#pragma once

constexpr int Forward = 0;
constexpr int Backward = 1;

void AdvancePosition(int direction);
void GoNext(int pause);
void GoPrevious();
void StartTraining();
