// The shell's soft-key bar: buttons built from the menu bar resource (labels
// from the string table), two of them opening the pop-ups of the menu
// resource. Commands are posted to the main window as WM_COMMAND; a pop-up that
// closes asks for a paint of the window it covered, after its command. The
// handheld's two soft keys (F1, F2, and F10 as on desktops) open the pop-ups.
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "res/resources.h"

struct MenuObject {
  struct Entry {
    UINT id;
    QPointer<QAction> action;        // a pop-up item
    QPointer<QToolButton> button;    // a button of the bar
  };
  std::vector<Entry> entries;
  // Something the bar shows changed since it was last drawn: a label, or an
  // item greyed or enabled. Only then does DrawMenuBar draw it again.
  bool changed = true;
};

namespace {

constexpr std::size_t WordsPerButton = 7;

std::unordered_set<const MenuObject*>& Menus() {
  static auto* menus = new std::unordered_set<const MenuObject*>;
  return *menus;
}

// Bar handles stay allocated for the process, as every window handle does.
std::vector<HWND>& Bars() {
  static auto* bars = new std::vector<HWND>;
  return *bars;
}

QString StringResource(UINT id) {
  WCHAR buffer[256];
  const int n = LoadStringW(GetProgramInstance(), id, buffer, 256);
  return n > 0 ? QString::fromUtf16(buffer, n) : QString();
}

struct BarButton {
  UINT command;
  bool enabled;
  QString label;
  QString spoken;  // what a screen reader says for a label that is a sign
  int popup;       // index into MenuResource, or -1
};

// The buttons of the menu bar resource; false when it is missing or broken.
bool ReadMenuBarResource(std::vector<BarButton>* buttons) {
  if (MenuBarResourceSize < 2) return false;
  const std::size_t count = MenuBarResource[1];
  if (count == 0 || MenuBarResourceSize < 2 + count * WordsPerButton) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const WORD* b = &MenuBarResource[2 + i * WordsPerButton];
    BarButton entry;
    entry.command = b[1];
    entry.enabled = (b[2] & TBSTATE_ENABLED) != 0;
    entry.label = StringResource(b[4]);
    for (std::size_t k = 0; k < SpokenBarLabelsSize; ++k)
      if (SpokenBarLabels[k].id == b[4]) entry.spoken = QStringOfWide(SpokenBarLabels[k].text);
    entry.popup = -1;
    if (entry.label.isEmpty()) return false;
    if ((b[3] & TBSTYLE_DROPDOWN) && b[6] != NOMENU) {
      if (MenuBarResource[0] != MenuBarId || b[6] >= MenuResourceSize) return false;
      entry.popup = b[6];
    }
    buttons->push_back(entry);
  }
  return true;
}

// Where a pop-up of size opens above the button: inside the device screen (the
// main window), its right edge at most the screen's.
QPoint PopupPlace(const QToolButton* button, QSize size) {
  QPoint at = button->mapToGlobal(QPoint(0, 0));
  at.ry() -= size.height();
  const QRect screen = DeviceScreenArea(button->window());
  const int left = screen.left();
  at.setX(std::max(left, std::min(at.x(), left + screen.width() - size.width())));
  return at;
}

// In the system font, at the size of the screen it is on: on the doubled
// screen everything is twice as large, so the words spread across it alike.
class MenuBarWidget : public QWidget {
 public:
  explicit MenuBarWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    setPalette(p);
    new QHBoxLayout(this);
    SetScale(1);
  }
  QHBoxLayout* Row() const { return static_cast<QHBoxLayout*>(layout()); }
  int Scale() const { return scale_; }

  // The buttons that open a pop-up, in the bar's order: the soft keys.
  void AddSoftKey(QToolButton* button, QMenu* popup) { softKeys_.push_back({button, popup}); }
  bool PressSoftKey(std::size_t index) {
    if (index >= softKeys_.size()) return false;
    QToolButton* button = softKeys_[index].first;
    QMenu* popup = softKeys_[index].second;
    if (!button || !popup || !button->isEnabled() || !button->isVisible()) return false;
    OpenPopup(button, popup, true);
    return true;
  }

  void SetScale(int s) {
    scale_ = s;
    setFixedHeight(SoftKeyBarHeight * s);
    setFont(SystemFontAt(s));
    // Five labels side by side in 240 pixels, as on the device's bar.
    setStyleSheet(QStringLiteral("QToolButton { padding: %1px %2px; }").arg(s).arg(3 * s));
    Row()->setContentsMargins(2 * s, s, 2 * s, s);
    Row()->setSpacing(2 * s);
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      SizeButton(button);
    for (QMenu* popup : findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) StylePopup(popup);
  }

  // Items, separators and frame at the size of the bar's screen.
  void StylePopup(QMenu* popup) const {
    popup->setFont(font());
    popup->setStyle(ShellStyleAt(scale_));
  }

  // Opens popup above its button until it closes. From the keyboard its first
  // item that can be chosen is marked, so the arrows, Enter and Escape drive it.
  static void OpenPopup(QToolButton* button, QMenu* popup, bool fromKeyboard) {
    if (fromKeyboard) {
      QTimer::singleShot(0, popup, [popup] {
        for (QAction* action : popup->actions()) {
          if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
            popup->setActiveAction(action);
            break;
          }
        }
      });
    }
    popup->exec(PopupPlace(button, popup->sizeHint()));  // above the bar
    // The pop-up covered the window: a paint, after the command it posted.
    RequestMainWindowPaint();
  }

  // A text button sized to its label (TBSTYLE_AUTOSIZE).
  void SizeButton(QToolButton* button) const {
    button->setFont(font());  // set on each: a style sheet stops it from passing down
    button->setFixedHeight((SoftKeyBarHeight - 2) * scale_);
    button->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(button->text()) + 8 * scale_);
  }

 private:
  int scale_ = 0;
  std::vector<std::pair<QPointer<QToolButton>, QPointer<QMenu>>> softKeys_;
};


}  // namespace

bool PressSoftKey(QWidget* bar, int index) {
  auto* softKeys = dynamic_cast<MenuBarWidget*>(bar);
  return softKeys && index >= 0 && softKeys->PressSoftKey(static_cast<std::size_t>(index));
}

void ScaleSoftKeyBar(QWidget* bar, int scale) {
  auto* softKeys = dynamic_cast<MenuBarWidget*>(bar);
  if (softKeys && softKeys->Scale() != scale) softKeys->SetScale(scale);
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info) return FALSE;
  info->hwndMB = nullptr;
  HWND parent = info->hwndParent;
  MainWindowWidget* main = MainWidgetOf(parent);
  if (!main || info->nToolBarId != MenuBarId) return FALSE;
  std::vector<BarButton> entries;
  if (!ReadMenuBarResource(&entries)) return FALSE;

  if (HWND old = WindowOfWidget(main->Bar())) DestroyWindow(old);

  auto* bar = new MenuBarWidget(main);
  bar->setAccessibleName(QStringLiteral("Панель команд"));
  auto* menu = new MenuObject;
  Menus().insert(menu);
  for (const BarButton& entry : entries) {
    auto* button = new QToolButton(bar);
    button->setText(entry.label);
    if (!entry.spoken.isEmpty()) button->setAccessibleName(entry.spoken);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(entry.enabled);
    bar->SizeButton(button);
    bar->Row()->addWidget(button);
    menu->entries.push_back({entry.command, nullptr, button});
    const UINT command = entry.command;
    if (entry.popup < 0) {
      QObject::connect(button, &QToolButton::clicked, bar, [parent, command] {
        PostMessageW(parent, WM_COMMAND, command, 0);
      });
      continue;
    }
    auto* popup = new QMenu(bar);
    bar->StylePopup(popup);
    const PopupResource& source = MenuResource[entry.popup];
    for (std::size_t i = 0; i < source.count; ++i) {
      const MenuItemResource& item = source.items[i];
      if (item.id == 0) {
        popup->addSeparator();
        continue;
      }
      QAction* action = popup->addAction(QStringOfWide(item.label));
      const UINT id = item.id;
      QObject::connect(action, &QAction::triggered, bar,
                       [parent, id] { PostMessageW(parent, WM_COMMAND, id, 0); });
      menu->entries.push_back({id, action, nullptr});
    }
    bar->AddSoftKey(button, popup);
    QObject::connect(button, &QToolButton::clicked, bar, [button, popup] {
      MenuBarWidget::OpenPopup(button, popup, false);
    });
  }
  bar->Row()->addStretch(1);

  auto* window = new WindowObject;
  Bars().push_back(window);
  window->kind = WindowObject::Kind::MenuBar;
  window->parent = parent;
  window->className = u"menu_worker";
  window->handler = [menu](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == SHCMBM_GETMENU) return reinterpret_cast<LRESULT>(menu);
    return DefWindowProcW(h, m, w, l);
  };
  AttachWindow(window, bar);
  main->SetBar(bar);
  bar->show();
  info->hwndMB = window;
  return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  if (!menu || !Menus().count(menu)) return MenuItemNotFound;
  const bool enable = (flags & (MF_GRAYED | MF_DISABLED)) == 0;
  UINT previous = MenuItemNotFound;
  for (MenuObject::Entry& entry : menu->entries) {
    if (entry.id != id) continue;
    QWidget* button = entry.button.data();
    QAction* action = entry.action.data();
    if (!button && !action) continue;
    const bool was = button ? button->isEnabled() : action->isEnabled();
    if (previous == MenuItemNotFound) previous = was ? MF_ENABLED : MF_GRAYED;
    if (was != enable) menu->changed = true;
    if (button) button->setEnabled(enable);
    if (action) action->setEnabled(enable);
  }
  return previous;
}

namespace {

// The bar of a bar window, drawn again when what it shows has changed.
void DrawBar(HWND bar) {
  QWidget* widget = bar->widget.data();
  auto* menu = reinterpret_cast<MenuObject*>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
  if (menu && Menus().count(menu) && !menu->changed) return;
  if (menu && Menus().count(menu)) menu->changed = false;
  widget->update();
}

}  // namespace

BOOL DrawMenuBar(HWND window) {
  if (!window || !window->handler || !window->widget) return FALSE;
  if (window->kind == WindowObject::Kind::MenuBar) {
    DrawBar(window);
    return TRUE;
  }
  if (MainWindowWidget* main = MainWidgetOf(window)) {
    if (HWND bar = WindowOfWidget(main->Bar()); bar && bar->handler && bar->widget) {
      DrawBar(bar);
    } else if (main->Bar()) {
      main->Bar()->update();
    }
    return TRUE;
  }
  return FALSE;
}
