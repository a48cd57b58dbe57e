// The dialog runtime on the real Qt platform: controls made from the templates,
// their texts, face and places, and the modal loop's behaviour.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/qt/dialog_caption.h"
#include "platform/device_seam.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "res/resources.h"
#include "support/ui_dialogs.h"

namespace {

// Opens the program's dialogs inside their modal loop and checks the runtime that builds and runs
// them: first the controls, fonts and unit mapping against the templates, then sizing, closing,
// painting and the messages sent to a procedure. Each test hands OpenDialog a template, a
// procedure and an action; the action works the live widgets and has to end the dialog itself, and
// OpenDialog returns the value the dialog ended with. Messages keeps what the procedure was sent,
// so it can still be read after the dialog has gone.
struct ControlCase {
  UINT templateId;
  int id;
  const char16_t* className;
  const char* text;  // null: not compared
  DWORD style;
  int x, y, cx, cy;
};

// Controls as the templates give them: class, text, style and place in pixels.
TEST_F(DialogTest, ControlsAreCreatedFromTheTemplates) {
  // Places are in dialog units, as the templates hold them; PxRect turns them into pixels for the
  // comparison. The go-to dialog is listed whole, the others by a choice of their controls.
  const ControlCase cases[] = {
      {GotoDialogId, IDOK, u"Button", "OK", 0x50010001, 7, 33, 50, 14},
      {GotoDialogId, IDCANCEL, u"Button", "Отмена", 0x50010000, 58, 33, 50, 14},
      {GotoDialogId, IDC_GOTO_TICKET, u"Edit", "", 0x50810080, 52, 2, 34, 14},
      {GotoDialogId, IDC_GOTO_TICKET_SPIN, u"msctls_updown32", "", 0x50000022, 82, 2, 11, 14},
      {GotoDialogId, IDC_GOTO_QUESTION_LABEL, u"Static", "Вопрос:", 0x50020000, 19, 19, 27, 8},
      {GotoDialogId, IDC_GOTO_QUESTION, u"Edit", "", 0x50810080, 52, 17, 34, 14},
      {GotoDialogId, IDC_GOTO_QUESTION_SPIN, u"msctls_updown32", "", 0x50000022, 82, 17, 11, 14},
      {GotoDialogId, IDC_GOTO_TICKET_LABEL, u"Static", "Билет:", 0x50020000, 19, 3, 30, 9},
      {SettingsDialogId, IDC_SHOW_COMMENTS_TRAINING, u"Button",
       "Показывать комментарии в режиме обучения", 0x50012003, 3, 1, 148, 17},
      {SettingsDialogId, IDCANCEL, u"Button", "Отмена", 0x50010000, 84, 144, 44, 14},
      {SettingsDialogId, IDC_RESOLUTION, u"ComboBox", "", 0x50212043, 95, 131, 45, 31},
      {SettingsDialogId, IDC_TEXT_SIZE_SPIN, u"msctls_updown32", "", 0x50000022, 116, 117, 9, 13},
      {SettingsDialogId, IDC_TEXT_SIZE, u"Edit", "", 0x50802080, 95, 117, 22, 13},
      {SettingsDialogId, IDC_EXAM_MINUTES_UNIT, u"Static", "мин.", 0x50020000, 128, 106, 14, 8},
      {SettingsDialogId, IDC_SHOW_RIGHT, u"Button", "Показывать правильный ответ", 0x50010003, 3, 168,
       151, 10},
      {CommentDialogId, IDOK, u"Button", "OK", 0x50010001, 63, 146, 27, 14},
      {CommentDialogId, IDC_MESSAGE_TEXT, u"Edit", "", 0x50A00844, 7, 7, 144, 136},
      {AboutDialogId, IDC_STATIC, u"Static", nullptr, 0x50020081, 7, 7, 126, 56},
      {AboutDialogId, IDC_MESSAGE_TEXT, u"Edit", "", 0x50800885, 7, 65, 126, 83},
  };
  // The cases are found by id and so say nothing of order. This list does: the children have to
  // stand in the order of the template's entries.
  const std::vector<int> gotoOrder = {IDOK,
                                      IDCANCEL,
                                      IDC_GOTO_TICKET,
                                      IDC_GOTO_TICKET_SPIN,
                                      IDC_GOTO_QUESTION_LABEL,
                                      IDC_GOTO_QUESTION,
                                      IDC_GOTO_QUESTION_SPIN,
                                      IDC_GOTO_TICKET_LABEL};
  for (UINT templateId : {GotoDialogId, SettingsDialogId, CommentDialogId, AboutDialogId}) {
    SCOPED_TRACE(templateId);
    // The action ends the dialog through an OK of some kind, so the result checked after the call
    // also shows that OK's id travels through the procedure to the caller.
    const INT_PTR result = OpenDialog(templateId, PlainProc, [&](HWND dialog) {
      for (const ControlCase& c : cases) {
        if (c.templateId != templateId) continue;
        SCOPED_TRACE(c.id);
        HWND control = GetDlgItem(dialog, c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->className, c.className);
        EXPECT_EQ(control->style, c.style);
        EXPECT_EQ(control->parent, dialog);
        if (c.text) {
          EXPECT_EQ(Text(dialog, c.id), c.text);
        }
        const QRect expected = PxRect(c.x, c.y, c.cx, c.cy, 1);
        const QRect placed = control->widget->geometry();
        EXPECT_EQ(placed.topLeft(), expected.topLeft());
        EXPECT_EQ(placed.width(), expected.width());
        // The u16string on one side makes this a comparison of letters; two plain char16_t
        // pointers would be compared by address. The list is the exception because its template
        // height covers the dropped-down part as well.
        if (c.className != std::u16string(u"ComboBox")) {
          EXPECT_EQ(placed.height(), expected.height());
        } else {
          EXPECT_LE(placed.height(), expected.height());  // closed: one line of the list's height
        }
      }
      if (templateId == GotoDialogId) {
        std::vector<int> ids;
        for (HWND child : dialog->children) ids.push_back(child->id);
        EXPECT_EQ(ids, gotoOrder);
      }
      if (GetDlgItem(dialog, IDOK)) {
        ClickItem(dialog, IDOK);
      } else {
        PressCaptionOk(dialog);  // About has OK only in its caption
      }
    });
    EXPECT_EQ(result, IDOK);
  }
}

// Every text of the templates fits its control at both screen scales, as it did
// with the handheld's font.
TEST_F(DialogTest, TemplateTextsFitTheirControls) {
  for (int ownerWidth : {240, 480}) {
    // The height follows the width at 3 to 4, so 240 gives 320 and 480 gives 640; the second width
    // is the one that doubles the scale.
    SizeOwner(ownerWidth, ownerWidth * 4 / 3);
    for (UINT templateId : {AboutDialogId, SettingsDialogId, CommentDialogId, GotoDialogId}) {
      SCOPED_TRACE(testing::Message() << templateId << " at " << ownerWidth);
      OpenDialog(templateId, PlainProc, [](HWND dialog) {
        for (HWND child : dialog->children) {
          QWidget* widget = child->widget;
          // The room starts as the whole contents rectangle and is then narrowed by whatever the
          // kind of control draws beside its text.
          QRect room = widget->contentsRect();
          QString text;
          int flags = Qt::TextWordWrap;
          if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
          } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            // The tick square and the gap after it come off the left of the box. Both are asked of
            // the style, since they are not constants of the template.
            const int indicator =
                box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
            room.setLeft(room.left() + indicator);
            text = box->text();
            // Without BS_MULTILINE the text cannot wrap, so it is measured on one line and a text
            // that is too long shows up as too wide.
            if (!(child->style & BS_MULTILINE)) flags = Qt::TextSingleLine;
          } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            room.adjust(4, 2, -4, -2);  // the button's own margins
            text = button->text();
            flags = Qt::TextSingleLine;
          } else {
            // Edits, lists and spins have no fixed text that would have to fit.
            continue;
          }
          // Within a pixel: places are rounded to whole pixels, and the last pixel of
          // a text's advance is the side bearing of its last glyph, not ink.
          const QRectF needed = QFontMetricsF(widget->font())
                                    .boundingRect(QRectF(0, 0, room.width(), 10000),
                                                  flags | Qt::AlignLeft | Qt::AlignTop, text);
          // The measuring rectangle has the room's width but is 10000 high, so a wrapped text that
          // needs too many lines is not cut: it comes out higher than the room and fails the
          // second check.
          EXPECT_LE(needed.width(), room.width() + 1.0) << child->id << " " << text.toStdString();
          EXPECT_LE(needed.height(), room.height() + 1.0) << child->id << " " << text.toStdString();
        }
        Leave(dialog);
      });
    }
  }
}

// The templates' "MS Shell Dlg" and "System" are the handheld's one face: every
// control and the caption are drawn from the files the platform loads, not from
// whatever installed font answers to a name.
TEST_F(DialogTest, ControlsAndCaptionAreInTheLoadedFace) {
  const QRawFont regular(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"), 10);
  const QRawFont bold(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"), 10);
  ASSERT_TRUE(regular.isValid());
  ASSERT_TRUE(bold.isValid());
  const QRawFont caption = QRawFont::fromFont(DialogFont(13, true));
  // The head table is raw data of the font file, with its own checksum and dates, so equal bytes
  // mean the same file. It does not depend on size, which is why a caption of 13 can be compared
  // with a font opened at 10.
  EXPECT_EQ(caption.fontTable("head"), bold.fontTable("head"));
  for (int s : {1, 2}) {
    SizeOwner(240 * s, 320 * s);
    for (UINT templateId : {AboutDialogId, SettingsDialogId, CommentDialogId, GotoDialogId}) {
      SCOPED_TRACE(testing::Message() << templateId << " at scale " << s);
      OpenDialog(templateId, PlainProc, [s, &regular](HWND dialog) {
        for (HWND child : dialog->children) {
          SCOPED_TRACE(child->id);
          const QFont font = child->widget->font();
          EXPECT_EQ(font.pixelSize(), 10 * s);  // 8 points
          // A font of the right family name from another file would pass a check by name; the
          // table's bytes tell them apart.
          EXPECT_EQ(QRawFont::fromFont(font).fontTable("head"), regular.fontTable("head"));
        }
        Leave(dialog);
      });
    }
  }
}

// One rectangle in dialog units and the pixels it has to become for an owner of the given width.
struct MappingCase {
  int ownerWidth;
  RECT units;
  RECT pixels;
};

TEST_F(DialogTest, DialogUnitsFollowTheScreenScale) {
  // The scale is 1 up to a width of 479 and 2 from 480 on, with nothing between: 600 still gives
  // 2. At scale 1 a dialog 158 units wide takes 240 pixels, so 7 units are 10.6, rounded to 11; at
  // scale 2 they are 21.3, rounded to 21.
  const MappingCase cases[] = {
      {240, {7, 65, 133, 148}, {11, 99, 202, 225}}, {240, {0, 0, 158, 164}, {0, 0, 240, 249}},
      {479, {0, 0, 158, 164}, {0, 0, 240, 249}},    {480, {7, 65, 133, 148}, {21, 197, 404, 450}},
      {480, {0, 0, 158, 164}, {0, 0, 480, 498}},    {600, {0, 0, 158, 164}, {0, 0, 480, 498}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.ownerWidth);
    SizeOwner(c.ownerWidth, 640);
    OpenDialog(GotoDialogId, PlainProc, [&](HWND dialog) {
      // MapDialogRect converts in place, so it gets a copy and the case keeps its units.
      RECT rect = c.units;
      EXPECT_TRUE(MapDialogRect(dialog, &rect));
      EXPECT_EQ(rect.left, c.pixels.left);
      EXPECT_EQ(rect.top, c.pixels.top);
      EXPECT_EQ(rect.right, c.pixels.right);
      EXPECT_EQ(rect.bottom, c.pixels.bottom);
      ClickItem(dialog, IDCANCEL);
    });
  }
  RECT rect{1, 1, 2, 2};
  EXPECT_FALSE(MapDialogRect(MainWindow, &rect));  // not a dialog
}

// ---- Runtime behaviour ------------------------------------------------------------

TEST_F(DialogTest, FullScreenDialogCoversTheOwnerAndReportsEverySize) {
  // The flags have to be set before the dialog opens, since the plain procedure uses them while
  // the dialog is being initialised.
  ShellFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
  OpenDialog(CommentDialogId, PlainProc, [](HWND dialog) {
    QWidget* owner = MainWindow->widget->window();
    EXPECT_EQ(dialog->widget->geometry(), owner->geometry());
    QWidget* client = dialog->widget->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    EXPECT_GT(client->y(), 0);  // below the caption strip
    // The size change of SHInitDialog reached the procedure, with the client's size.
    std::vector<Received> sizes = MessagesOf(WM_SIZE);
    // Exactly one: neither creating the dialog nor showing it may add a size message of its own.
    // WM_SIZE packs the width in the low word of its parameter and the height in the high word.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sizes[0].l)), client->width());
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(sizes[0].l)), client->height());
    // The owner changes size (the screen turns): the dialog follows and says so.
    SizeOwner(320, 240);
    // The dialog has taken the new size by the time SizeOwner returns, and the second size message
    // is already recorded.
    EXPECT_EQ(dialog->widget->geometry(), owner->geometry());
    sizes = MessagesOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sizes[1].l)), client->width());
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(sizes[1].l)), client->height());
    EXPECT_EQ(client->width(), 320);
    std::vector<WCHAR> caption(64);
    GetWindowTextW(dialog, caption.data(), 64);
    EXPECT_EQ(Utf8(caption.data()), "Комментарий");
    PressCaptionOk(dialog);
  });
  // Read after the dialog has ended: the caption's OK must have sent one command and no more.
  const std::vector<Received> commands = MessagesOf(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].w), IDOK);
}

TEST_F(DialogTest, CenteredDialogSitsOverTheOwner) {
  OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    const QRect owner = MainWindow->widget->window()->geometry();
    const QRect placed = dialog->widget->geometry();
    // One pixel of play, because a centre falls between two pixels when the sizes differ by an odd
    // number.
    EXPECT_NEAR(placed.center().x(), owner.center().x(), 1);
    EXPECT_NEAR(placed.center().y(), owner.center().y(), 1);
    QWidget* client = dialog->widget->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    // The client area alone has the template's 111 by 50 units; the caption strip comes on top of
    // that.
    EXPECT_EQ(client->width(), DialogUnitsToPixels(111, 1));
    EXPECT_EQ(client->height(), DialogUnitsToPixels(50, 1));
    EXPECT_TRUE(MessagesOf(WM_SIZE).empty());  // not resized: no size message
    // The button exists in every caption checked here but stays hidden without the flag that asks
    // for it, so it is found and then tested for being visible.
    EXPECT_FALSE(
        dialog->widget->findChild<QAbstractButton*>(QStringLiteral("captionOk"))->isVisible());
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, DialogEndsOnlyThroughEndDialog) {
  // With this off, the plain procedure takes WM_CLOSE and does nothing, which leaves EndDialog as
  // the way out.
  CloseEndsDialog = false;
  const INT_PTR result = OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    dialog->widget->close();              // the window's close request
    Key(dialog->widget, Qt::Key_Escape);  // and Escape
    QCoreApplication::processEvents();
    // The close request and Escape each reach the procedure as one WM_CLOSE; neither hides the
    // window by itself.
    EXPECT_EQ(MessagesOf(WM_CLOSE).size(), 2u);
    EXPECT_TRUE(IsOpen(dialog));
    // An arbitrary value that no button gives, so the result below can have come from this call
    // alone.
    EXPECT_TRUE(EndDialog(dialog, 7));
  });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(EndDialog(MainWindow, 1));  // not a dialog
}

TEST_F(DialogTest, ClosedDialogRepaintsTheOwner) {
  OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    // Set to zero just before the end, so paints from creating the owner and opening the dialog
    // are not counted.
    PaintsOfOwner = 0;
    ClickItem(dialog, IDOK);
  });
  // The repaint may still be waiting in the event queue when the modal call returns.
  QCoreApplication::processEvents();
  EXPECT_EQ(PaintsOfOwner, 1);
}

// A spin's range and start position, the arrow to press and how often, and the position it has to
// end at.
struct SpinCase {
  LPARAM range;
  int start;
  const char* arrow;
  int clicks;
  int expected;
};

// The range is maximum (low word), minimum (high word); up moves to the maximum.
TEST_F(DialogTest, SpinStepsWithinItsRangeAndReportsEveryClick) {
  // In 0x00280001 the maximum is 1 and the minimum 40, so up counts down: 29 becomes 28, and three
  // clicks from 2 stop at 1. The cases without clicks check that setting a position clamps it: in
  // 0x00190002, 100 becomes 25 and -5 becomes 2.
  const SpinCase cases[] = {
      {0x00280001, 29, "up", 1, 28},  {0x00280001, 29, "down", 1, 30},
      {0x00280001, 2, "up", 3, 1},    {0x00280001, 39, "down", 3, 40},
      {0x0000000A, 5, "up", 2, 7},    {0x0000000A, 5, "down", 9, 0},
      {0x00190002, 100, "up", 0, 25}, {0x00190002, -5, "up", 0, 2},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.start << " " << c.arrow);
    // The cases share one test and so one record; without this the scroll messages of earlier
    // cases would be counted too.
    Messages.clear();
    OpenDialog(GotoDialogId, PlainProc, [&](HWND dialog) {
      HWND spin = GetDlgItem(dialog, IDC_GOTO_TICKET_SPIN);
      // The range goes in before the position, because the position is clamped to the range in
      // force.
      SendMessageW(spin, UDM_SETRANGE, 0, c.range);
      SendMessageW(spin, UDM_SETPOS, 0, c.start);
      for (int i = 0; i < c.clicks; ++i) ClickArrow(dialog, IDC_GOTO_TICKET_SPIN, c.arrow);
      EXPECT_EQ(static_cast<short>(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0))), c.expected);
      const std::vector<Received> scrolls = MessagesOf(WM_VSCROLL);
      // A click at the end of the range is reported as well: three clicks up from 2 send three
      // messages though the position moves once.
      ASSERT_EQ(scrolls.size(), static_cast<std::size_t>(c.clicks));
      if (c.clicks > 0) {
        EXPECT_EQ(LOWORD(scrolls.back().w), SB_THUMBPOSITION);
        EXPECT_EQ(static_cast<short>(HIWORD(scrolls.back().w)), c.expected);
        EXPECT_EQ(reinterpret_cast<HWND>(scrolls.back().l), spin);
      }
      ClickItem(dialog, IDCANCEL);
    });
  }
}

// A buffer capacity in characters, the text that has to arrive in it, and the count returned.
struct CapacityCase {
  int capacity;
  const char* expected;
  UINT copied;
};

TEST_F(DialogTest, TextIsCopiedWithinTheCapacity) {
  // The capacity includes the closing zero and the count does not: 6 holds all of 12345, 5 leaves
  // room for 1234 and returns 4, and 1 holds just the zero.
  const CapacityCase cases[] = {{10, "12345", 5}, {6, "12345", 5}, {5, "1234", 4}, {1, "", 0}};
  OpenDialog(GotoDialogId, PlainProc, [&](HWND dialog) {
    SetDlgItemTextW(dialog, IDC_GOTO_TICKET, u"12345");
    for (const CapacityCase& c : cases) {
      SCOPED_TRACE(c.capacity);
      WCHAR buffer[16];
      // The filler makes a write beyond the capacity visible; the largest capacity, 10, still
      // leaves the checked place inside the 16.
      std::fill(std::begin(buffer), std::end(buffer), u'#');
      EXPECT_EQ(GetDlgItemTextW(dialog, IDC_GOTO_TICKET, buffer, c.capacity), c.copied);
      EXPECT_EQ(Utf8(buffer), c.expected);
      EXPECT_EQ(buffer[c.capacity], u'#');  // nothing written past the capacity
    }
    WCHAR none[4] = u"abc";
    EXPECT_EQ(GetDlgItemTextW(dialog, 4242, none, 4), 0u);  // no such control
    // The buffer held abc before, so the zero shows that a failed read empties it and leaves no
    // old text behind.
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
    ClickItem(dialog, IDCANCEL);
  });
}

// An index to select, what the select call returns, and the selection found afterwards.
struct SelectionCase {
  WPARAM index;
  LRESULT returned;
  LRESULT selected;
};

TEST_F(DialogTest, DropDownListSelection) {
  // Both -1 and an index past the end return CB_ERR and clear the selection. The last case selects
  // again, to show that the list still works after them.
  const SelectionCase cases[] = {{0, 0, 0},
                                 {1, 1, 1},
                                 {static_cast<WPARAM>(-1), CB_ERR, CB_ERR},
                                 {2, CB_ERR, CB_ERR},
                                 {1, 1, 1}};
  OpenDialog(SettingsDialogId, PlainProc, [&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0), CB_ERR);  // empty
    // The plain procedure does not fill the list, so it starts empty and each added string returns
    // its index, 0 and then 1.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(u"a")),
              0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(u"b")),
              1);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCOUNT, 0, 0), 2);
    for (const SelectionCase& c : cases) {
      SCOPED_TRACE(static_cast<long long>(c.index));
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL, c.index, 0), c.returned);
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0), c.selected);
    }
    EXPECT_EQ(Text(dialog, IDC_RESOLUTION), "b");
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, CheckBoxTicksOnClickAndKeepsItsTickWhenGreyed) {
  OpenDialog(SettingsDialogId, PlainProc, [](HWND dialog) {
    ClickItem(dialog, IDC_SHOW_COMMENTS_TRAINING);
    // The lowest bit of the state is the tick; masking leaves out the bits for focus and being
    // pressed.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SHOW_COMMENTS_TRAINING, BM_GETSTATE, 0, 0) & 1, 1);
    const std::vector<Received> commands = MessagesOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].w, MAKEWPARAM(IDC_SHOW_COMMENTS_TRAINING, BN_CLICKED));
    EXPECT_EQ(reinterpret_cast<HWND>(commands[0].l),
              GetDlgItem(dialog, IDC_SHOW_COMMENTS_TRAINING));
    EnableWindow(GetDlgItem(dialog, IDC_SHOW_COMMENTS_TRAINING), FALSE);
    ClickItem(dialog, IDC_SHOW_COMMENTS_TRAINING);  // a greyed box takes no click
    EXPECT_TRUE(Ticked(dialog, IDC_SHOW_COMMENTS_TRAINING));
    EXPECT_FALSE(Enabled(dialog, IDC_SHOW_COMMENTS_TRAINING));
    // Greying stops the user, not the program: the tick can still be changed by message.
    SendDlgItemMessageW(dialog, IDC_SHOW_COMMENTS_TRAINING, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_FALSE(Ticked(dialog, IDC_SHOW_COMMENTS_TRAINING));
    EXPECT_EQ(MessagesOf(WM_COMMAND).size(), 1u);  // setting the tick sends nothing
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(DialogTest, EnterPressesTheDefaultButton) {
  const INT_PTR result = OpenDialog(GotoDialogId, PlainProc, [](HWND dialog) {
    // The key goes to the edit, not to the button, so the dialog has to find its default button by
    // itself.
    Key(WidgetOf(dialog, IDC_GOTO_TICKET), Qt::Key_Return);
  });
  EXPECT_EQ(result, IDOK);
}

}  // namespace
