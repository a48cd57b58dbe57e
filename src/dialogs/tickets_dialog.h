// The tickets dialog ("Билеты"): the forty tickets with the last result of
// today's exam on each; choosing one starts today's exam on it.
#pragma once

#include <string>

#include "platform/win.h"
#include "res/dialog_ids.h"
#include "study/exam_history.h"

// Runs the dialog (template TicketsDialogId); the ticket chosen, or 0.
int ChooseTicket();
INT_PTR TicketsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
// "Билет 7   сдан 19/20", "Билет 8   не сдан 3/5", "Билет 9   —".
std::u16string TicketLine(int ticket, const TicketResultsRecord& results);
