/*
 * Shows the road signs and markings of the content folder as a grouped list, with the picture and
 * text of the marked entry below it. ShowSigns sets the filter, runs the dialog and clears up
 * after it; on WM_INITDIALOG the list is filled and its first entry marked. After that a tap or a
 * typed number leads to a list row, and Showing.rows turns the row into an index into
 * ContentSigns().entries. Both the file probe and the parsed list are kept per folder, so they are
 * renewed only when ContentDir changes.
 */
#include "dialogs/signs_dialog.h"

#include <cstdio>
#include <string>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "dialogs/dialog_shell.h"
#include "dialogs/relayout.h"
#include "platform/device_seam.h"
#include "settings/settings.h"

namespace {

// The folder the list and the probe were made for: a new folder reads them anew.
std::u16string ProbedFolder, ReadFolder;
// Belongs to ProbedFolder as List belongs to ReadFolder. Both folders start empty, so while
// ContentDir is empty nothing is opened and this stays false.
bool Present = false;
SignList List;

std::u16string CurrentFolder() { return std::u16string(ContentDir); }

// Each CP1251 byte becomes one UTF-16 unit, so the result is as long as the input. The extra unit
// is room for the terminator, and resize cuts it off again.
std::u16string Wide(const std::string& cp1251) {
  std::u16string wide(cp1251.size() + 1, u'\0');
  Cp1251ToWide(cp1251.c_str(), wide.data(), wide.size());
  wide.resize(cp1251.size());
  return wide;
}

// What the open dialog lists: per row of its list, the entry, or -1 for a group's title.
struct Shown {
  // Must run parallel to the list box: row n there is rows[n] here, so lines are added only in
  // step with this vector.
  std::vector<long> rows;
  // Owned here: ShowEntry deletes it when another takes its place, ShowSigns when the dialog has
  // ended.
  HBITMAP picture = nullptr;
};
Shown Showing;
// Borrowed from ShowSigns' caller for the length of one run; null means every entry.
const std::vector<std::size_t>* Only = nullptr;

void FillList(HWND dialog) {
  const SignList& list = ContentSigns();
  Showing.rows.clear();
  std::string group;
  SignKind kind = SignKind::Sign;
  auto add = [&](const std::u16string& line, long entry) {
    SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(line.c_str()));
    Showing.rows.push_back(entry);
  };
  // Puts a title row before the first entry and wherever group or kind differs from the entry
  // before. Entries 0 and 1 of one group and 2 of the next give the rows -1, 0, 1, -1, 2. A filter
  // that comes back to an earlier group repeats its title.
  auto addEntry = [&](std::size_t i) {
    const SignEntry& e = list.entries[i];
    if (Showing.rows.empty() || e.group != group || e.kind != kind) {
      group = e.group;
      kind = e.kind;
      add(Wide(e.group), -1);
    }
    add(u"  " + Wide(e.number) + u" " + Wide(e.name), static_cast<long>(i));
  };
  if (Only)
    for (std::size_t i : *Only) addEntry(i);
  else
    for (std::size_t i = 0; i < list.entries.size(); ++i) addEntry(i);
}

// The picture for the screen's size: the larger copy on the doubled screen.
HBITMAP LoadSignPicture(std::size_t entry) {
  const int s = Settings.DisplayScale.x;
  // On the doubled screen the plain picture is the fallback when the larger one is absent or does
  // not load.
  for (const char* tail : {s > 1 ? "\\Signs\\%d.x2.png" : SignPictureTail, SignPictureTail}) {
    char relative[64];
    // Picture files are numbered from 1, so entry 0 looks for "\Signs\1.x2.png" on the doubled
    // screen.
    std::snprintf(relative, sizeof relative, tail, static_cast<int>(entry + 1));
    WCHAR path[MAX_PATH];
    std::FILE* file = ContentPath(path, relative) ? _wfopen(path, u"r") : nullptr;
    if (!file) continue;
    std::fclose(file);
    if (HBITMAP bitmap = SHLoadImageFile(path)) return bitmap;
  }
  return nullptr;
}

// A negative entry, as title rows have, empties both the text and the picture.
void ShowEntry(HWND dialog, long entry) {
  HBITMAP picture = nullptr;
  std::u16string text;
  if (entry >= 0) {
    const SignEntry& e = ContentSigns().entries[static_cast<std::size_t>(entry)];
    text = (e.kind == SignKind::Sign ? u"Знак " : u"Разметка ") + Wide(e.number) + u" «" +
           Wide(e.name) + u"»\r\n\r\n" + Wide(e.description);
    picture = LoadSignPicture(static_cast<std::size_t>(entry));
  }
  SetDlgItemTextW(dialog, IDC_SIGN_TEXT, text.c_str());
  SendDlgItemMessageW(dialog, IDC_SIGN_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                      reinterpret_cast<LPARAM>(picture));
  // The old bitmap goes only after the control has been given the new one, so the control is not
  // left with a deleted handle.
  if (Showing.picture) DeleteObject(Showing.picture);
  Showing.picture = picture;
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so the entry has to be shown here as well. A row past the
// end, as in an empty list, clears the display.
void Mark(HWND dialog, std::size_t row) {
  SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_SETCURSEL, row, 0);
  ShowEntry(dialog, row < Showing.rows.size() ? Showing.rows[row] : -1);
}

void MarkSelected(HWND dialog) {
  const LRESULT row = SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR || static_cast<std::size_t>(row) >= Showing.rows.size()) return;
  ShowEntry(dialog, Showing.rows[static_cast<std::size_t>(row)]);
}

// The entry of the typed number, sign before marking; "Не найдено" when none.
void Find(HWND dialog) {
  WCHAR typed[32] = {};
  GetDlgItemTextW(dialog, IDC_SIGN_NUMBER, typed, 32);
  std::string number;
  // Digits and dots are kept, a comma counts as a dot and the rest is dropped: "5,19 a" becomes
  // "5.19".
  for (const WCHAR* c = typed; *c; ++c)
    if ((*c >= u'0' && *c <= u'9') || *c == u'.') number += static_cast<char>(*c);
    else if (*c == u',') number += '.';
  const std::size_t entry = FindSign(ContentSigns(), number);
  // The search goes over the listed rows, so an entry that exists but is left out by the filter is
  // reported as not found.
  for (std::size_t row = 0; row < Showing.rows.size(); ++row)
    if (entry != std::string::npos && Showing.rows[row] == static_cast<long>(entry)) {
      Mark(dialog, row);
      return;
    }
  // An index of -1 takes the selection away. ShowEntry must come before the message, because it
  // empties the same text field.
  SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ShowEntry(dialog, -1);
  SetDlgItemTextW(dialog, IDC_SIGN_TEXT, (u"Знак " + Wide(number) + u" не найден").c_str());
}

}  // namespace

bool SignsAvailable() {
  if (ProbedFolder != CurrentFolder()) {
    ProbedFolder = CurrentFolder();
    WCHAR path[MAX_PATH];
    std::FILE* file = ContentPath(path, SignsFileTail) ? _wfopen(path, u"r") : nullptr;
    if (file) std::fclose(file);
    Present = file != nullptr;
  }
  return Present;
}

// The reference stays valid, but a change of folder replaces what it holds, so entry indexes must
// not be kept across one.
const SignList& ContentSigns() {
  if (ReadFolder != CurrentFolder()) {
    ReadFolder = CurrentFolder();
    List = LoadContentSigns();
  }
  return List;
}

void ShowSigns(const std::vector<std::size_t>* only) {
  if (!SignsAvailable() || ContentSigns().entries.empty()) {
    // A file the trainer cannot use is named once each time it is asked for.
    const SignList& list = ContentSigns();
    WCHAR path[MAX_PATH];
    // A list that is empty without being damaged ends here with no message.
    if (list.damaged() && ContentPath(path, SignsFileTail))
      MessageBoxW(MainWindow,
                  ContentFileMessage(u"Ошибка в файле знаков ", path, list.damagedLine,
                                     list.trouble)
                      .c_str(),
                  u"Ошибка", MB_ICONINFORMATION);
    return;
  }
  // Has to be set before RunDialog, since FillList reads it during WM_INITDIALOG.
  Only = only;
  RunDialog(SignsDialogId, SignsDialogProc);
  Only = nullptr;
  if (Showing.picture) DeleteObject(Showing.picture);
  // Also nulls the picture handle just deleted; otherwise the first ShowEntry of the next run
  // would delete it again.
  Showing = {};
}

INT_PTR SignsDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialogShell(dialog, FullScreenDialogFlags);
      FillList(dialog);
      Mark(dialog, Showing.rows.size() > 1 ? 1 : 0);  // the first entry, under its group
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_SIGN_FIND:
          Find(dialog);
          return TRUE;
        case IDC_SIGN_LIST:
          if (HIWORD(w) == LBN_SELCHANGE) MarkSelected(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, static_cast<INT_PTR>(message));
      return TRUE;
    case WM_SIZE:
      RelayoutDialog(AppInstance, dialog, SignsDialogId);
      return FALSE;
    default:
      return FALSE;
  }
}
