// Inside the Qt platform: the widget of a modal dialog, its caption strip,
// client area and empty menu bar, placed from the template or over the owner,
// with the device's default dialog handling of keys and close requests.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "platform/dialog_template.h"
#include "platform/qt/dialog_caption.h"
#include "platform/qt/window_object.h"

// What the call that runs a dialog keeps, so that it outlives the widget if the
// owner window goes away during the dialog.
struct DialogRun {
  bool ended = false;
  INT_PTR result = 0;
  QEventLoop* loop = nullptr;
};

class DialogWidget : public QDialog {
 public:
  DialogWidget(QWidget* ownerWindow, HWND owner, const DialogTemplateHeader& info, DLGPROC proc,
               DialogRun* run);
  ~DialogWidget() override;

  void Attach(HWND window) { window_ = window; }
  QWidget* Client() const { return client_; }
  int Scale() const { return scale_; }
  bool Ended() const { return run_ && run_->ended; }
  // Dialog units in pixels: a 158-unit-wide dialog fits 240 pixels at scale 1
  // (MapDialogRect and the dialog's own placing).
  int Units(int units) const;
  void Detach() { run_ = nullptr; }

  // Records the result and leaves the loop (EndDialog).
  void End(INT_PTR result);
  // Sizes from here on are reported to the procedure.
  void StartSizeNotices();
  // SHInitDialog: OK in the caption, full screen over the owner, empty menu bar.
  void ApplyShellFlags(DWORD flags);
  // A message to the dialog: the procedure first, then the default handling.
  LRESULT Dispatch(UINT message, WPARAM w, LPARAM l);
  // The first visible, enabled control with WS_TABSTOP takes the focus.
  void FocusFirstControl();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Frame() const { return fullScreen_ ? 0 : 1; }
  int StripHeight() const;
  int BarHeight() const;
  int ScaleOfOwner() const;
  void ApplyFonts();
  void PlaceFromTemplate();
  void FollowOwner();
  void Layout();
  void NotifySize();
  void PressDefault();

  HWND window_ = nullptr;
  HWND owner_;
  QPointer<QWidget> ownerWindow_;
  DLGPROC proc_;
  DialogRun* run_;
  DWORD style_;
  DWORD exStyle_;
  int fontPoints_;
  QRect templateRect_;
  QString caption_;
  CaptionStrip* strip_;
  QFrame* client_;
  EmptyMenuBar* bar_;
  int scale_ = 1;
  bool fullScreen_ = false;
  bool emptyMenu_ = false;
  bool notices_ = false;
  QSize lastClientSize_;
};

// The widget of a dialog's window object; null for any other window.
DialogWidget* DialogOf(HWND window);
