// Puts a dialog's controls back at the places its template gives them, converted
// to pixels of the dialog as it now is, after the dialog has changed size.
#include "dialogs/relayout.h"

#include "res/dialog_ids.h"

namespace {

// The template of a dialog resource; null when it cannot be found or loaded.
const void* LoadDialogTemplate(HINSTANCE instance, UINT templateId) {
  HRSRC resource = FindResourceW(instance, templateId, RT_DIALOG);
  return resource ? LoadResource(instance, resource) : nullptr;
}

// Queues a control at a rectangle in pixels, Z-order kept; false when the queue
// would not take it (the queue so far stays valid).
bool QueuePlace(HDWP* positions, HWND control, const RECT& rect) {
  HDWP next = DeferWindowPos(*positions, control, nullptr, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
  if (!next) return false;
  *positions = next;
  return true;
}

// A style test on bits, not on the type: SS_ICON is any style with both of its
// bits set, SS_BITMAP likewise.
bool HasBits(DWORD style, DWORD bits) { return (style & bits) == bits; }

// Loads the image again and shows it; the old one is freed only once the new one
// has loaded, so an image that fails to load leaves the old one in place.
void ReloadIcon(HINSTANCE instance, HWND dialog, int id, UINT imageId) {
  HICON old = reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, id, STM_GETIMAGE, IMAGE_ICON, 0));
  if (HICON icon = LoadIconW(instance, imageId)) {
    SendDlgItemMessageW(dialog, id, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    if (old) DestroyIcon(old);
  }
}
void ReloadBitmap(HINSTANCE instance, HWND dialog, int id, UINT imageId) {
  HBITMAP old =
      reinterpret_cast<HBITMAP>(SendDlgItemMessageW(dialog, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (HBITMAP bitmap = LoadBitmapW(instance, imageId)) {
    SendDlgItemMessageW(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (old) DeleteObject(old);
  }
}

// Sets a list's selection again, unless it has none (get returns `none`).
void Reselect(HWND dialog, int id, UINT get, UINT set, LRESULT none) {
  const LRESULT selection = SendDlgItemMessageW(dialog, id, get, 0, 0);
  if (selection != none) SendDlgItemMessageW(dialog, id, set, static_cast<WPARAM>(selection), 0);
}

}  // namespace

bool RelayoutDialog(HINSTANCE instance, HWND dialog, UINT templateId) {
  const void* data = LoadDialogTemplate(instance, templateId);
  DialogTemplateHeader header;
  if (!ReadDialogTemplateHeader(data, &header)) return false;
  HDWP positions = BeginDeferWindowPos(header.count);
  if (!positions) return false;

  bool result = true;
  int statics = 0;
  std::size_t at = header.next;
  for (WORD i = 0; i < header.count; ++i) {
    // The next entry starts after this one's creation data, whatever becomes of it.
    const DialogTemplateItem item = ReadDialogTemplateItem(data, at);
    at = item.next;
    HWND control = GetDlgItem(dialog, item.id);
    RECT rect = item.Rect();
    if (!control || !MapDialogRect(dialog, &rect)) {
      result = false;  // the control keeps its place
      continue;
    }
    if (!QueuePlace(&positions, control, rect)) result = false;
    FixupDialogItem(instance, dialog, item);
    if (item.id == IDC_STATIC) ++statics;
  }
  if (!EndDeferWindowPos(positions)) result = false;
  return statics >= 2 ? false : result;
}

void FixupDialogItem(HINSTANCE instance, HWND dialog, const DialogTemplateItem& item) {
  if (!item.windowClass.isNumber) return;  // a class given by name, such as a spin: left alone
  const int id = item.id;
  switch (item.windowClass.number) {
    case DLGCLASS_BUTTON:
    case DLGCLASS_STATIC:
      if (!item.title.isNumber) {
        SetDlgItemTextW(dialog, id, item.title.text.c_str());
      } else if (HasBits(item.style, SS_ICON)) {  // the icon test comes first
        ReloadIcon(instance, dialog, id, item.title.number);
      } else if (HasBits(item.style, SS_BITMAP)) {
        ReloadBitmap(instance, dialog, id, item.title.number);
      }
      break;
    case DLGCLASS_LISTBOX:
      Reselect(dialog, id, LB_GETCURSEL, LB_SETCURSEL, LB_ERR);
      break;
    case DLGCLASS_COMBOBOX:
      Reselect(dialog, id, CB_GETCURSEL, CB_SETCURSEL, CB_ERR);
      break;
    default:
      break;  // an edit keeps its text
  }
}
