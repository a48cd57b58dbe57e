// Puts a dialog's controls back at the places its template gives them, converted
// to pixels of the dialog as it now is, after the dialog has changed size.
#include "dialogs/relayout.h"

namespace {

WORD WordAt(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD DwordAt(const BYTE* p) {
  return static_cast<DWORD>(WordAt(p)) | (static_cast<DWORD>(WordAt(p + 2)) << 16);
}

// Past a variable field: 0xFFFF and a number (4 bytes), 0 for an empty field
// (2 bytes), or a zero-terminated string with its terminator.
const WORD* SkipVariableField(const WORD* field) {
  if (field[0] == 0xFFFF) return field + 2;
  while (*field != 0) ++field;
  return field + 1;
}

constexpr std::size_t FixedHeaderSize = 18;  // style, extended style, count, x, y, cx, cy
constexpr std::size_t FixedItemSize = 18;    // style, extended style, x, y, cx, cy, id
constexpr WORD StaticId = 0xFFFF;

}  // namespace

bool RelayoutDialog(HINSTANCE instance, HWND dialog, UINT templateId) {
  HRSRC resource = FindResourceW(instance, templateId, RT_DIALOG);
  if (!resource) return false;
  HGLOBAL loaded = LoadResource(instance, resource);
  if (!loaded) return false;
  const BYTE* base = static_cast<const BYTE*>(loaded);

  const DWORD style = DwordAt(base);
  const WORD count = WordAt(base + 8);
  HDWP positions = BeginDeferWindowPos(count);
  if (!positions) return false;

  const WORD* field = reinterpret_cast<const WORD*>(base + FixedHeaderSize);
  field = SkipVariableField(field);  // menu
  field = SkipVariableField(field);  // window class
  field = SkipVariableField(field);  // caption
  if (style & DS_SETFONT) {
    field = SkipVariableField(field + 1);  // point size, then the face name
  }
  std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const BYTE*>(field) - base);

  bool result = true;
  int statics = 0;
  for (WORD i = 0; i < count; ++i) {
    offset = (offset + 3) & ~static_cast<std::size_t>(3);
    const BYTE* item = base + offset;
    const short x = static_cast<short>(WordAt(item + 8));
    const short y = static_cast<short>(WordAt(item + 10));
    const short cx = static_cast<short>(WordAt(item + 12));
    const short cy = static_cast<short>(WordAt(item + 14));
    const WORD id = WordAt(item + 16);
    const WORD* classField = reinterpret_cast<const WORD*>(item + FixedItemSize);
    const WORD* titleField = SkipVariableField(classField);
    const WORD* creationData = SkipVariableField(titleField);
    const WORD creationSize = creationData[0];
    // The next entry starts after the creation data, whatever becomes of this one.
    offset = static_cast<std::size_t>(reinterpret_cast<const BYTE*>(creationData) - base) +
             (creationSize == 0 ? 2 : creationSize);

    HWND control = GetDlgItem(dialog, id);
    if (!control) {
      result = false;
      continue;
    }
    RECT rect{x, y, x + cx, y + cy};
    if (!MapDialogRect(dialog, &rect)) {
      result = false;
      continue;
    }
    HDWP next = DeferWindowPos(positions, control, nullptr, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
    if (next) {
      positions = next;
    } else {
      result = false;
    }
    FixupDialogItem(instance, dialog, item, classField, titleField);
    if (id == StaticId) ++statics;
  }
  if (!EndDeferWindowPos(positions)) result = false;
  return statics >= 2 ? false : result;
}

void FixupDialogItem(HINSTANCE instance, HWND dialog, const BYTE* itemTemplate,
                     const WORD* classField, const WORD* titleField) {
  if (classField[0] != 0xFFFF) return;  // a class given by name, such as a spin: left alone
  const DWORD style = DwordAt(itemTemplate);
  const int id = WordAt(itemTemplate + 16);
  switch (classField[1]) {
    case DLGCLASS_BUTTON:
    case DLGCLASS_STATIC:
      if (titleField[0] == 0xFFFF) {  // an image resource id
        const UINT imageId = titleField[1];
        if ((style & 0x3) == 0x3) {
          HICON old =
              reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, id, STM_GETIMAGE, IMAGE_ICON, 0));
          if (HICON icon = LoadIconW(instance, imageId)) {
            SendDlgItemMessageW(dialog, id, STM_SETIMAGE, IMAGE_ICON,
                                reinterpret_cast<LPARAM>(icon));
            if (old) DestroyIcon(old);
          }
        } else if ((style & 0xE) == 0xE) {
          HBITMAP old = reinterpret_cast<HBITMAP>(
              SendDlgItemMessageW(dialog, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
          if (HBITMAP bitmap = LoadBitmapW(instance, imageId)) {
            SendDlgItemMessageW(dialog, id, STM_SETIMAGE, IMAGE_BITMAP,
                                reinterpret_cast<LPARAM>(bitmap));
            if (old) DeleteObject(old);
          }
        }
      } else {
        SetDlgItemTextW(dialog, id, reinterpret_cast<const WCHAR*>(titleField));
      }
      break;
    case DLGCLASS_LISTBOX: {
      const LRESULT selection = SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0);
      if (selection != LB_ERR) {
        SendDlgItemMessageW(dialog, id, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
      }
      break;
    }
    case DLGCLASS_COMBOBOX: {
      const LRESULT selection = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
      if (selection != CB_ERR) {
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
      }
      break;
    }
    default:
      break;  // an edit keeps its text
  }
}
