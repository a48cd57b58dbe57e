// Controls by id (GetDlgItem and friends), dialog units, deferred positions.
#include <QRect>
#include <vector>

#include "platform/qt/dialog_runtime.h"
#include "platform/qt/dialog_widget.h"
#include "platform/qt/platform_qt.h"

// Finds a dialog's controls by id and passes messages to them, converts dialog units to pixels,
// and moves several windows as a batch. The text and message calls look the control up with
// GetDlgItem and then use SendMessageW. A batch is opened by BeginDeferWindowPos, filled by
// DeferWindowPos, and applied and freed by EndDeferWindowPos; no window moves before that last
// call.
HWND GetDlgItem(HWND dialog, int id) {
  if (!DialogOf(dialog)) return nullptr;
  for (HWND child : dialog->children) {
    // Only the low 16 bits count, so an id of -1 finds a control stored as 65535. With duplicate
    // ids the first child wins.
    if (static_cast<WORD>(child->id) == static_cast<WORD>(id)) return child;
  }
  return nullptr;
}

BOOL SetDlgItemTextW(HWND dialog, int id, const WCHAR* text) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, WCHAR* text, int capacity) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // Without the control the caller still gets an empty, terminated string.
    if (text && capacity > 0) text[0] = 0;
    return 0;
  }
  if (capacity <= 0) return 0;
  return static_cast<UINT>(SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                        reinterpret_cast<LPARAM>(text)));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM w, LPARAM l) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, message, w, l) : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  DialogWidget* d = DialogOf(dialog);
  if (!d || !rect) return FALSE;
  *rect = RECT{d->Units(rect->left), d->Units(rect->top), d->Units(rect->right),
               d->Units(rect->bottom)};
  return TRUE;
}

// ---- Deferred positions -------------------------------------------------------

struct DeferredPositions {
  struct Entry {
    HWND window;
    int x, y, width, height;
    UINT flags;
  };
  std::vector<Entry> entries;
};

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return nullptr;
  auto* positions = new DeferredPositions;
  // The count only reserves room; more entries than that may be queued.
  positions->entries.reserve(static_cast<std::size_t>(count));
  return positions;
}

HDWP DeferWindowPos(HDWP positions, HWND window, HWND, int x, int y, int width, int height,
                    UINT flags) {
  if (!positions || !window || !window->widget) return nullptr;
  positions->entries.push_back({window, x, y, width, height, flags});
  return positions;
}

BOOL EndDeferWindowPos(HDWP positions) {
  if (!positions) return FALSE;
  for (const DeferredPositions::Entry& entry : positions->entries) {
    QWidget* widget = entry.window->widget;
    if (!widget) continue;  // gone since it was queued
    // The geometry is read now, not when the entry was queued, so SWP_NOMOVE and SWP_NOSIZE keep
    // what an earlier entry for the same window has set.
    const QRect now = widget->geometry();
    const QPoint place = (entry.flags & SWP_NOMOVE) ? now.topLeft() : QPoint(entry.x, entry.y);
    const QSize size = (entry.flags & SWP_NOSIZE) ? now.size() : QSize(entry.width, entry.height);
    // A dialog's control goes through PlaceDialogControl, which caps a combo box at its hinted
    // height: given 100 with a hint of 22, it stays 22 high.
    if (entry.window->kind == WindowObject::Kind::Control && DialogOf(entry.window->parent)) {
      PlaceDialogControl(entry.window, QRect(place, size));
    } else {
      MoveWindow(entry.window, place.x(), place.y(), size.width(), size.height(), TRUE);
    }
  }
  // The handle is dead from here on and must not be used again.
  delete positions;
  return TRUE;
}
