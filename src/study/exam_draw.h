// Drawing the twenty questions of an exam.
#pragma once

int PositionExhausted(int question);
void BuildExamSheet();
void StartExam();
