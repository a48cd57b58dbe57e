// One-line and multi-line edits of dialogs.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>

#include "platform/qt/dialog_controls.h"
#include "platform/qt/platform_qt.h"

// Builds a dialog's edit as one of two Qt widgets, by ES_MULTILINE, and answers the text messages
// for it. Both report typing to the dialog as EN_CHANGE and keep quiet when the program sets the
// text, but by different means. The one-line edit leaves its messages to TextMessage; the
// multi-line one has its own handler, since its line ends must be converted in both directions.
QWidget* MakeEdit(HWND window, QWidget* client, const DialogTemplateItem& item,
                  ControlHandler* handler) {
  const DWORD style = item.style;
  const bool framed = (style & WS_BORDER) || (item.exStyle & WS_EX_CLIENTEDGE);
  if (!(style & ES_MULTILINE)) {
    auto* edit = new QLineEdit(client);
    edit->setReadOnly(style & ES_READONLY);
    edit->setFrame(framed);
    // ES_NUMBER: only digits can be typed (a text set by the program is kept).
    if (style & ES_NUMBER) {
      edit->setValidator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    // ES_CENTER is tested first, so it wins when both alignment bits are set.
    if (style & ES_CENTER) {
      edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    } else if (style & ES_RIGHT) {
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    edit->setText(QStringOfWide(item.title.text));
    // textEdited fires for the user's edits but not for setText, so WM_SETTEXT sends no EN_CHANGE
    // and needs no flag here.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [window] { NotifyDialog(window, EN_CHANGE); });
    QPointer<QLineEdit> guard(edit);
    *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      return guard ? TextMessage(guard.data(), message, w, l) : 0;
    };
    return edit;
  }
  auto* edit = new QPlainTextEdit(client);
  edit->setReadOnly(style & ES_READONLY);
  edit->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
  // Without a frame the text starts at the control's edge, as a static's does.
  if (!framed) edit->document()->setDocumentMargin(0);
  // Lines wrap at the box's width unless the edit scrolls sideways.
  edit->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                : QPlainTextEdit::WidgetWidth);
  edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
  edit->verticalScrollBar()->setStyle(TextScrollBarStyle());
  edit->horizontalScrollBar()->setStyle(TextScrollBarStyle());
  if (style & (ES_CENTER | ES_RIGHT)) {
    // defaultTextOption returns a copy, so the changed option has to be set back on the document.
    QTextOption option = edit->document()->defaultTextOption();
    option.setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignRight);
    edit->document()->setDefaultTextOption(option);
  }
  // The first text is set before textChanged is connected; the other way round, creating the
  // control would already send EN_CHANGE.
  edit->setPlainText(ToDisplayLines(QStringOfWide(item.title.text)));
  // textChanged also fires for setPlainText, so the settingText property tells the program's
  // changes from the user's.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [window, edit] {
    if (!edit->property("settingText").toBool()) NotifyDialog(window, EN_CHANGE);
  });
  QPointer<QPlainTextEdit> guard(edit);
  *handler = [guard](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!guard) return 0;
    switch (message) {
      case WM_SETTEXT:
        // setPlainText emits textChanged before it returns, so the flag need only be up around
        // this one call.
        guard->setProperty("settingText", true);
        guard->setPlainText(ToDisplayLines(FromDeviceText(l)));
        guard->setProperty("settingText", false);
        return TRUE;
      case WM_GETTEXT:
        // The length and the capacity count the device's line ends: "a", LF, "b" is three
        // characters in Qt and four in the buffer, plus the closing null.
        return CopyTextOut(ToDeviceLines(guard->toPlainText()), w, l);
      default:
        return 0;
    }
  };
  return edit;
}
