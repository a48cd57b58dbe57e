// The modal run of a dialog from its template: create, run until EndDialog, tear down.
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/device_control.h"
#include "platform/qt/dialog_runtime.h"
#include "platform/qt/dialog_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

// What one modal run holds; it stays where it is for the whole run, since the
// widget keeps a pointer to its DialogRun.
struct ModalDialog {
  DialogRun run;
  QPointer<DialogWidget> dialog;
  std::unique_ptr<WindowObject> window;
  std::vector<std::unique_ptr<WindowObject>> controls;
};

// Window objects of dialogs stay allocated after the dialog has gone, so a stale
// handle still points at memory; without a handler, messages to it do nothing.
std::vector<std::unique_ptr<WindowObject>>& RetiredWindows() {
  static auto* windows = new std::vector<std::unique_ptr<WindowObject>>;
  return *windows;
}

void Retire(std::unique_ptr<WindowObject> window) {
  window->handler = nullptr;
  window->children.clear();
  RetiredWindows().push_back(std::move(window));
}

// The dialog widget and its window object, whose messages go to the widget.
void CreateDialogWindow(const DialogTemplateHeader& header, HWND owner, DLGPROC proc,
                        ModalDialog* modal) {
  QWidget* ownerWindow = (owner && owner->widget) ? owner->widget->window() : nullptr;
  EnsureToolkitFaces();
  modal->dialog = new DialogWidget(ownerWindow, owner, header, proc, &modal->run);
  modal->window = std::make_unique<WindowObject>();
  HWND hwnd = modal->window.get();
  hwnd->kind = WindowObject::Kind::Dialog;
  hwnd->parent = owner;
  hwnd->style = header.style;
  hwnd->className = u"Dialog";
  hwnd->widget = modal->dialog.data();
  hwnd->handler = [](HWND h, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    DialogWidget* d = DialogOf(h);
    return d ? d->Dispatch(message, w, l) : 0;
  };
  modal->dialog->Attach(hwnd);
  AttachWindow(hwnd, modal->dialog.data());
}

// The controls in template order, each styled for the screen scale and placed;
// false at the first class the runtime does not provide (the dialog fails).
bool CreateDialogControls(const std::vector<DialogTemplateItem>& items, ModalDialog* modal) {
  HWND hwnd = modal->window.get();
  for (const DialogTemplateItem& item : items) {
    std::unique_ptr<WindowObject> control =
        CreateDialogControl(hwnd, modal->dialog->Client(), item);
    if (!control) return false;
    StyleDialogControl(control.get(), modal->dialog->Scale());
    RECT rect = item.Rect();
    MapDialogRect(hwnd, &rect);
    PlaceDialogControl(control.get(),
                       QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    hwnd->children.push_back(control.get());
    modal->controls.push_back(std::move(control));
  }
  return true;
}

// A screen reader names a box that holds no words of its own (a number, a
// list, a spin) by the label on its left in the same row, as a sighted user
// reads it: its name, and the label's relation to it (a list reads its
// selection as its name on Linux, and its label through the relation).
void NameControlsByTheirLabels(HWND dialog) {
  std::vector<QLabel*> labels;
  for (HWND child : dialog->children) {
    auto* label = qobject_cast<QLabel*>(child->widget.data());
    if (child->className == u"Static" && label && !label->text().trimmed().isEmpty())
      labels.push_back(label);
  }
  for (HWND child : dialog->children) {
    QWidget* control = child->widget.data();
    const bool wordless = child->className == u"Edit" || child->className == u"ComboBox" ||
                          child->className == u"ListBox" ||
                          child->className == u"msctls_updown32";
    if (!wordless || !control || !control->accessibleName().isEmpty()) continue;
    const QRect at = control->geometry();
    QLabel* nearest = nullptr;
    for (QLabel* label : labels) {
      const QRect l = label->geometry();
      if (l.bottom() < at.top() || l.top() > at.bottom() || l.left() >= at.left()) continue;
      if (!nearest || l.right() > nearest->geometry().right()) nearest = label;
    }
    if (!nearest) continue;
    control->setAccessibleName(WithoutPrefixMarks(nearest->text()).simplified());
    if (!nearest->buddy()) nearest->setBuddy(control);
  }
}

// Tells the test seam the dialog is up, once its loop runs.
void AnnounceShown(QPointer<DialogWidget> dialog, HWND hwnd) {
  QTimer::singleShot(0, dialog.data(), [dialog, hwnd] {
    if (!dialog || dialog->Ended()) return;
    // A copy: the test may set another for a dialog opened from this one.
    const std::function<void(HWND)> shown = Device().onDialogShown;
    if (shown) shown(hwnd);
  });
}

// WM_INITDIALOG, then the dialog shown and its loop run until EndDialog; the
// dialog's result.
INT_PTR RunModalDialog(ModalDialog* modal, LPARAM param) {
  HWND hwnd = modal->window.get();
  QPointer<DialogWidget> dialog = modal->dialog;
  dialog->StartSizeNotices();
  const LRESULT focusDefault = SendMessageW(hwnd, WM_INITDIALOG, 0, param);
  if (dialog && !modal->run.ended) {
    dialog->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) dialog->raise();
    dialog->activateWindow();
    if (focusDefault) dialog->FocusFirstControl();
    AnnounceShown(dialog, hwnd);
    QEventLoop loop;
    modal->run.loop = &loop;
    // Only EndDialog ends the loop, or the application quitting, which ends the
    // dialog too, as the quit message does on the device.
    loop.exec(QEventLoop::DialogExec);
    modal->run.loop = nullptr;
  }
  return modal->run.result;
}

// Hides and deletes the widget, retires the window objects and asks for the
// main window's paint, as the device sends it when a dialog closes over it.
void TearDownModalDialog(ModalDialog* modal) {
  if (modal->dialog) {
    modal->dialog->Detach();
    modal->dialog->hide();
  }
  modal->window->children.clear();
  for (auto& control : modal->controls) Retire(std::move(control));
  Retire(std::move(modal->window));
  delete modal->dialog.data();
  RequestMainWindowPaint();
}

}  // namespace

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const void* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  DialogTemplate info;
  if (!ReadDialogTemplate(dialogTemplate, &info)) return -1;
  EnsureApplication();
  ModalDialog modal;
  CreateDialogWindow(info.header, owner, proc, &modal);
  INT_PTR result = -1;
  if (CreateDialogControls(info.items, &modal)) {
    NameControlsByTheirLabels(modal.window.get());
    result = RunModalDialog(&modal, param);
  }
  TearDownModalDialog(&modal);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogWidget* d = DialogOf(dialog);
  if (!d) return FALSE;
  d->End(result);
  return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info) return FALSE;
  DialogWidget* d = DialogOf(info->hDlg);
  if (!d) return FALSE;
  if (info->dwMask & SHIDIM_FLAGS) d->ApplyShellFlags(info->dwFlags);
  return TRUE;
}
