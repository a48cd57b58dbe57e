// The main window's screen for the desktop's accessibility layer (AT-SPI on
// Linux): the screen is one image, so its parts, as the program's reading of
// it names them, are the window's accessible children ahead of the soft-key
// bar, each with the rectangle it is drawn in. Focus, name and description
// events follow every new screen, marker move and answer, so a screen reader
// speaks them as they happen.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "platform/screen_reading.h"

namespace {

QString TextOf(const std::u16string& text) { return QStringOfWide(text); }

// One part of the screen: named by its text, described by what the drawing
// adds. An answer is a button: pressing it gives the answer, as a tap would.
class ScreenPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ScreenPartAccessible(MainWindowWidget* window, int index) : window_(window), index_(index) {}

  bool isValid() const override { return Part() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    const ScreenPart* part = Part();
    if (!part) return {};
    switch (t) {
      case QAccessible::Name:
        return TextOf(part->name);
      case QAccessible::Description:
        return TextOf(part->description);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const ScreenPart* part = Part();
    if (!part) return {};
    const RECT& r = part->rect;
    return window_->GlobalRectOfClient(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
  }
  QAccessible::Role role() const override {
    const ScreenPart* part = Part();
    return part && part->role == ScreenPartRole::Answer ? QAccessible::Button
                                                        : QAccessible::StaticText;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    const ScreenPart* part = Part();
    if (!part) {
      state.invalid = true;
      return state;
    }
    state.readOnly = true;
    state.focusable = true;
    state.focused = Focused();
    if (!window_->isVisible()) state.invisible = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    const ScreenPart* part = Part();
    if (t == QAccessible::ActionInterface && part && part->role == ScreenPartRole::Answer)
      return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override {
    const ScreenPart* part = Part();
    if (!part || part->role != ScreenPartRole::Answer) return {};
    return {pressAction()};
  }
  void doAction(const QString& action) override {
    const ScreenPart* part = Part();
    if (action != pressAction() || !part || part->role != ScreenPartRole::Answer) return;
    HWND window = window_->Window();
    if (!window) return;
    // A tap at the centre of the box, as the digit keys give an answer.
    const RECT& r = part->rect;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    const ScreenPart* part = Part();
    if (action != pressAction() || !part || part->slot < 1) return {};
    return {QString::number(part->slot)};
  }

  bool Focused() const {
    return window_ && window_->isActiveWindow() && window_->Reading().focus == index_;
  }

 private:
  const ScreenPart* Part() const {
    if (!window_) return nullptr;
    const std::vector<ScreenPart>& parts = window_->Reading().parts;
    return index_ < static_cast<int>(parts.size()) ? &parts[static_cast<std::size_t>(index_)]
                                                   : nullptr;
  }

  QPointer<MainWindowWidget> window_;
  int index_;
};

// The main window: its screen's parts, then its child widgets (the soft-key bar).
class MainWindowAccessible : public QAccessibleWidget {
 public:
  explicit MainWindowAccessible(MainWindowWidget* window)
      : QAccessibleWidget(window, QAccessible::Window), window_(window) {}

  ~MainWindowAccessible() override {
    for (QAccessible::Id id : parts_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return Parts() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    if (index < Parts()) return Part(index);
    return QAccessibleWidget::child(index - Parts());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < Parts(); ++i)
      if (i < static_cast<int>(parts_.size()) &&
          QAccessible::accessibleInterface(parts_[static_cast<std::size_t>(i)]) == child)
        return i;
    const int widget = QAccessibleWidget::indexOfChild(child);
    return widget < 0 ? -1 : widget + Parts();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < Parts(); ++i) {
      QAccessibleInterface* part = Part(i);
      if (part->rect().contains(x, y)) return part;
    }
    return QAccessibleWidget::childAt(x, y);
  }
  QAccessibleInterface* focusChild() const override {
    const int focus = window_ ? window_->Reading().focus : -1;
    if (focus >= 0 && focus < Parts() && window_->isActiveWindow()) return Part(focus);
    return QAccessibleWidget::focusChild();
  }

  // The interface of part index, made and registered on first need and kept
  // for the window's life: events and the bus name a part by its id.
  QAccessibleInterface* Part(int index) const {
    while (static_cast<int>(parts_.size()) <= index)
      parts_.push_back(QAccessible::registerAccessibleInterface(
          new ScreenPartAccessible(window_, static_cast<int>(parts_.size()))));
    return QAccessible::accessibleInterface(parts_[static_cast<std::size_t>(index)]);
  }

 private:
  int Parts() const { return window_ ? static_cast<int>(window_->Reading().parts.size()) : 0; }

  QPointer<MainWindowWidget> window_;
  mutable std::vector<QAccessible::Id> parts_;
};

QAccessibleInterface* MainWindowFactory(const QString&, QObject* object) {
  auto* window = dynamic_cast<MainWindowWidget*>(object);
  return window ? new MainWindowAccessible(window) : nullptr;
}

void Send(QAccessibleInterface* part, QAccessible::Event type) {
  DeviceControl& device = Device();
  if (device.recordAccessibility) {
    const char* what = type == QAccessible::Focus         ? "focus"
                       : type == QAccessible::NameChanged ? "name"
                                                          : "description";
    const QString name = part->text(QAccessible::Name);
    device.accessibilityEvents.push_back(
        {what, std::u16string(reinterpret_cast<const char16_t*>(name.utf16()),
                              static_cast<std::size_t>(name.size()))});
  }
  QAccessibleEvent event(part, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void InstallScreenAccess() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(MainWindowFactory);
}

void TellScreenReaders(const ScreenReading& reading, ScreenChange change) {
  MainWindowWidget* window = MainWidgetOf(CurrentMainWindow());
  if (!window) return;
  const ScreenReading previous = window->Reading();
  window->SetReading(reading);
  if (!QAccessible::isActive() && !Device().recordAccessibility) return;
  auto* screen = dynamic_cast<MainWindowAccessible*>(QAccessible::queryAccessibleInterface(window));
  if (!screen) return;

  const int parts = static_cast<int>(reading.parts.size());
  if (parts != static_cast<int>(previous.parts.size())) {
    QAccessibleEvent reorder(window, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
  for (int i = 0; i < parts; ++i) {
    const ScreenPart& now = reading.parts[static_cast<std::size_t>(i)];
    const bool known = i < static_cast<int>(previous.parts.size());
    const ScreenPart* before = known ? &previous.parts[static_cast<std::size_t>(i)] : nullptr;
    if (!before || before->name != now.name) Send(screen->Part(i), QAccessible::NameChanged);
    if (!before || before->description != now.description)
      Send(screen->Part(i), QAccessible::DescriptionChanged);
  }
  // The reader goes to its part on every change but a plain redraw, where it
  // moves only when the part it was on has gone.
  const bool moved = change != ScreenChange::Redrawn || reading.focus != previous.focus;
  if (moved && reading.focus >= 0 && reading.focus < parts && window->isActiveWindow())
    Send(screen->Part(reading.focus), QAccessible::Focus);
}
