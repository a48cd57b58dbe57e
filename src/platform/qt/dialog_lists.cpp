// Drop-down lists, combo boxes and list boxes of dialogs.
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <cstdint>

#include "platform/qt/dialog_controls.h"
#include "platform/qt/platform_qt.h"

namespace {

int ListIndex(WPARAM w) { return static_cast<int>(static_cast<std::int32_t>(w)); }

// CB_ADDSTRING and LB_ADDSTRING: the string at the end of the list, its index;
// `error` for a null string.
template <class List>
LRESULT AddListString(List* list, LPARAM text, LRESULT error) {
  if (!text) return error;
  list->addItem(FromDeviceText(text));
  return list->count() - 1;
}

}  // namespace

QWidget* MakeComboBox(HWND window, QWidget* client, const DialogTemplateItem& item,
                      ControlHandler* handler) {
  auto* combo = new QComboBox(client);
  combo->setEditable((item.style & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
  QObject::connect(combo, &QComboBox::activated, combo,
                   [window] { NotifyDialog(window, CBN_SELCHANGE); });
  QPointer<QComboBox> guard(combo);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case CB_ADDSTRING:
        return AddListString(guard.data(), l, CB_ERR);
      case CB_SETCURSEL: {
        const int index = ListIndex(w);
        const bool valid = index >= 0 && index < guard->count();
        guard->setCurrentIndex(valid ? index : -1);
        return valid ? index : CB_ERR;
      }
      case CB_GETCURSEL:
        return guard->currentIndex() < 0 ? CB_ERR : guard->currentIndex();
      case CB_GETCOUNT:
        return guard->count();
      case WM_SETTEXT:
        if (guard->isEditable()) {
          guard->setEditText(FromDeviceText(l));
          return TRUE;
        } else {
          const int found = guard->findText(FromDeviceText(l), Qt::MatchFixedString);
          if (found < 0) return CB_ERR;
          guard->setCurrentIndex(found);
          return TRUE;
        }
      case WM_GETTEXT:
        return CopyTextOut(guard->currentText(), w, l);
      default:
        return 0;
    }
  };
  return combo;
}

QWidget* MakeListBox(HWND window, QWidget* client, ControlHandler* handler) {
  auto* list = new QListWidget(client);
  // Without WS_HSCROLL a list scrolls only up and down; a line wider than it
  // is shortened in its middle, so that its end (a count, say) stays in sight.
  if (!(window->style & WS_HSCROLL)) {
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideMiddle);
  }
  // Lines of their own heights: each wrapped at words and shown whole.
  if (window->style & LBS_OWNERDRAWVARIABLE) {
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setResizeMode(QListView::Adjust);
  }
  QObject::connect(list, &QListWidget::itemClicked, list,
                   [window] { NotifyDialog(window, LBN_SELCHANGE); });
  QPointer<QListWidget> guard(list);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case LB_ADDSTRING:
        return AddListString(guard.data(), l, LB_ERR);
      case LB_GETCOUNT:
        return guard->count();
      case LB_SETCURSEL: {
        const int index = ListIndex(w);
        const bool valid = index >= 0 && index < guard->count();
        guard->setCurrentRow(valid ? index : -1);
        if (!valid) guard->clearSelection();
        return valid ? index : LB_ERR;
      }
      case LB_GETCURSEL: {
        const int row = guard->currentRow();
        return (row < 0 || !guard->item(row)->isSelected()) ? LB_ERR : row;
      }
      default:
        return 0;
    }
  };
  return list;
}
