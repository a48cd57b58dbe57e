// Drawing the twenty questions of an exam.
#pragma once

int PositionExhausted(int question);
void BuildExamSheet();
void StartExam();
// Today's exam on the ticket chosen in "Билеты...", whatever nExamRules says;
// nothing during an exam.
void StartTicketExam(int ticket);
