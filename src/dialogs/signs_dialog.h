// The road signs and markings dialog ("Знаки и разметка"): the entries of
// Signs/signs.txt by group, each with its number and name; the marked one's
// picture and description below; a number typed and "Найти" marks its entry.
#pragma once

#include <cstddef>
#include <vector>

#include "bank/sign_list.h"
#include "platform/win.h"
#include "res/dialog_ids.h"

// Whether the content folder has Signs/signs.txt (looked at once per folder).
bool SignsAvailable();
// The folder's list, read once when first asked for.
const SignList& ContentSigns();

// Runs the dialog over every entry, or over the entries only names (indexes
// into ContentSigns().entries), the first of them marked.
void ShowSigns(const std::vector<std::size_t>* only = nullptr);
INT_PTR SignsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
