// The relayout routine: every control back at its template place after a size
// change, at both screen sizes, on the program's templates and odd ones.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <string>
#include <vector>

#include "dialogs/comment_dialog.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/relayout.h"
#include "platform/device_seam.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "res/resources.h"
#include "settings/settings.h"
#include "support/ui_dialogs.h"

namespace {

// A full-screen dialog is resized through its owner: the main window's client area keeps its width
// and loses 20 rows. Any other dialog has its own widget grown by 16 by 8 pixels, and pending
// events are run before returning so that the caller checks a settled layout.
void ResizeDialog(HWND dialog, bool fullScreen) {
  if (fullScreen) {
    RECT client{};
    GetClientRect(MainWindow, &client);
    SizeOwner(client.right - client.left, client.bottom - client.top - 20);
  } else {
    dialog->widget->resize(dialog->widget->width() + 16, dialog->widget->height() + 8);
    QCoreApplication::processEvents();
  }
}

// One dialog with its own procedure and the way it gets resized. The two ids test opposite rules:
// text typed by the user survives a relayout, while a title from the template is written again.
// The second id need not be a static; the comment dialog's row uses its OK button.
struct RelayoutCase {
  UINT templateId;
  DLGPROC proc;
  bool fullScreen;
  int editId;    // an edit that keeps what it holds
  int staticId;  // a static whose template text comes back
};

TEST_F(DialogTest, SizeChangePutsEveryControlBackAtItsTemplatePlace) {
  const RelayoutCase cases[] = {
      {AboutDialogId, AboutDialogProc, true, IDC_MESSAGE_TEXT, IDC_STATIC},
      {CommentDialogId, CommentDialogProc, true, IDC_MESSAGE_TEXT, IDOK},
      {GotoDialogId, GotoQuestionDialogProc, false, IDC_GOTO_TICKET, IDC_GOTO_TICKET_LABEL},
  };
  Settings.nToBilet = 3;
  Settings.nToVopr = 4;
  for (const RelayoutCase& c : cases) {
    SCOPED_TRACE(c.templateId);
    OpenDialog(c.templateId, c.proc, [&](HWND dialog) {
      // The places are taken before anything is disturbed, so the reference is the layout the
      // dialog was created with. They are stored in child order, and the comparison below uses the
      // same index.
      std::vector<QRect> places;
      for (HWND child : dialog->children) places.push_back(child->widget->geometry());
      const std::string templateText = Text(dialog, c.staticId);
      // Both texts are replaced before the resize, so the title can only match again if the
      // relayout wrote it, and the edit can only hold "kept" if the relayout left it alone.
      SetDlgItemTextW(dialog, c.staticId, u"changed");
      SetDlgItemTextW(dialog, c.editId, u"kept");
      // Every control is squeezed into the same tiny rectangle first. Without this, a control the
      // relayout skipped would still be at its old place and pass unnoticed.
      for (HWND child : dialog->children) MoveWindow(child, 1, 1, 3, 3, TRUE);
      ResizeDialog(dialog, c.fullScreen);
      for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(dialog->children[i]->id);
        EXPECT_EQ(dialog->children[i]->widget->geometry(), places[i]);
      }
      EXPECT_EQ(Text(dialog, c.staticId), templateText);
      EXPECT_EQ(Text(dialog, c.editId), "kept");
      Leave(dialog);
    });
  }
}

TEST_F(DialogTest, TurningToTheHighResolutionScreenLaysOutAtTwiceTheSize) {
  OpenDialog(CommentDialogId, CommentDialogProc, [](HWND dialog) {
    EXPECT_EQ(WidgetOf(dialog, IDC_MESSAGE_TEXT)->geometry(), PxRect(7, 7, 144, 136, 1));
    SizeOwner(480, 560);
    // The template rectangle is the same as before the size change; only the last argument, the
    // scale, goes from 1 to 2.
    EXPECT_EQ(WidgetOf(dialog, IDC_MESSAGE_TEXT)->geometry(), PxRect(7, 7, 144, 136, 2));
    EXPECT_EQ(WidgetOf(dialog, IDOK)->geometry(), PxRect(63, 146, 27, 14, 2));
    ClickItem(dialog, IDOK);
  });
}

// The opened template and the one laid out are separate, so that a template can also be applied to
// a dialog that was built from another.
struct RelayoutResultCase {
  UINT opened;
  UINT relaidOut;
  bool expected;
};

TEST_F(DialogTest, RelayoutReportsWhetherEveryControlWasPlaced) {
  const RelayoutResultCase cases[] = {
      {AboutDialogId, AboutDialogId, true},  // one control with the id 0xFFFF
      {CommentDialogId, CommentDialogId, true},   {GotoDialogId, GotoDialogId, true},
      {SettingsDialogId, SettingsDialogId, true}, {AboutDialogId, 999, false},  // no such template
      {AboutDialogId, GotoDialogId, false},  // controls the dialog does not have
  };
  for (const RelayoutResultCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opened << " " << c.relaidOut);
    // The relayout is called directly here rather than through a size change, because its return
    // value is what is being tested.
    OpenDialog(c.opened, PlainProc, [&](HWND dialog) {
      std::vector<QRect> places;
      for (HWND child : dialog->children) places.push_back(child->widget->geometry());
      EXPECT_EQ(RelayoutDialog(AppInstance, dialog, c.relaidOut), c.expected);
      // A template that can't be found must leave the controls alone. The goto template on the
      // about dialog also reports false, but there only the result is checked, not where the
      // controls end up.
      if (c.relaidOut == 999) {  // nothing moved
        for (std::size_t i = 0; i < places.size(); ++i) {
          EXPECT_EQ(dialog->children[i]->widget->geometry(), places[i]);
        }
      }
      Leave(dialog);
    });
  }
}

// A template built by the test, with the expected outcome for each control. In 901, entries 0 and
// 2 share an id and both find child 0, so the later one wins and child 0 ends at entry 2's
// rectangle (50, 4, 10, 10). Child 2 is never found and keeps -1.
struct LayoutCase {
  UINT id;
  std::vector<TestItem> items;
  bool expected;
  std::vector<int> placedAt;  // the entry whose rectangle each control ends at, -1: unmoved
};

// Odd-length titles, a class by name, creation data and an icon static: the walk
// still finds every entry. With two statics of the id 0xFFFF, both entries find
// the first of them, so the second stays where it was: the walk reports false.
TEST_F(DialogTest, RelayoutWalksEveryTemplateEntry) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  static std::vector<LayoutCase> cases = {
      {901,
       {{0xFFFF, DLGCLASS_STATIC, nullptr, u"odd", 0, child, 4, 4, 40, 10, {}},
        {6, 0, u"BUTTON", u"x", 0, child | BS_PUSHBUTTON, 4, 16, 30, 12, {1, 2, 3, 4, 5}},
        {0xFFFF, DLGCLASS_STATIC, nullptr, nullptr, AppIconId, child | SS_ICON, 50, 4, 10, 10, {}},
        {7, DLGCLASS_EDIT, nullptr, u"", 0, child | WS_BORDER, 4, 30, 60, 12, {9, 9}},
        {IDOK, DLGCLASS_BUTTON, nullptr, u"OK", 0, child | BS_DEFPUSHBUTTON, 70, 60, 40, 14, {}}},
       false,
       {2, 1, -1, 3, 4}},
      {902,
       {{0xFFFF, DLGCLASS_STATIC, nullptr, nullptr, AppIconId, child | SS_ICON, 50, 4, 10, 10, {}},
        {6, 0, u"BUTTON", u"xyz", 0, child | BS_PUSHBUTTON, 4, 16, 30, 12, {1, 2, 3}},
        {7, DLGCLASS_EDIT, nullptr, u"ab", 0, child | WS_BORDER, 4, 30, 60, 12, {}},
        {IDOK, DLGCLASS_BUTTON, nullptr, u"OK", 0, child | BS_DEFPUSHBUTTON, 70, 60, 40, 14, {}}},
       true,
       {0, 1, 2, 3}},
  };
  static std::vector<std::vector<BYTE>> bytes;
  // AddTemplate is given the address of an element, so room for all cases is reserved first; a
  // reallocation during a later push_back would move the elements registered earlier.
  bytes.reserve(cases.size());
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.id);
    bytes.push_back(BuildTemplate(u"Test", c.items));
    AddTemplate(c.id, &bytes.back());
    OpenDialog(c.id, PlainProc, [&](HWND dialog) {
      // The checks below use one index for the children and the template entries, so the counts
      // have to agree before going on.
      ASSERT_EQ(dialog->children.size(), c.items.size());
      // This is the rectangle expected later for a control marked -1.
      for (HWND control : dialog->children) MoveWindow(control, 1, 1, 2, 2, TRUE);
      EXPECT_EQ(RelayoutDialog(AppInstance, dialog, c.id), c.expected);
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        SCOPED_TRACE(i);
        const int at = c.placedAt[i];
        const QRect expected =
            at < 0 ? QRect(1, 1, 2, 2)
                   : PxRect(c.items[at].x, c.items[at].y, c.items[at].cx, c.items[at].cy, 1);
        EXPECT_EQ(dialog->children[i]->widget->geometry(), expected);
        // Text is looked up by id, which can't tell controls with the id 0xFFFF apart, so those
        // are left out, as are entries without a title.
        if (c.items[i].title && c.items[i].id != 0xFFFF) {
          EXPECT_EQ(Text(dialog, dialog->children[i]->id), Utf8(c.items[i].title));
        }
      }
      // The icon static shows icon 101, also after the relayout replaced it.
      HWND icon = dialog->children[c.id == 901 ? 2 : 0];
      EXPECT_NE(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), 0);
      // The label's pixmap is checked as well as the handle, since a handle alone doesn't prove
      // that the widget has a picture to show.
      auto* label = qobject_cast<QLabel*>(icon->widget.data());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->pixmap().size(), QSize(16, 16));
      ClickItem(dialog, IDOK);
    });
  }
}

}  // namespace
