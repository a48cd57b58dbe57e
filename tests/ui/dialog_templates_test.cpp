// The program's dialog templates in the standard binary layout, and the one
// reader of that layout that the runtime and the relayout share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "res/dialog_ids.h"
#include "res/resources.h"
#include "settings/settings.h"
#include "support/ui_dialogs.h"

namespace {

struct TemplateHeader {
  UINT id;
  DWORD style;
  DWORD exStyle;
  WORD count;
  short cx, cy;
  const char16_t* caption;
  WORD pointSize;
  const char16_t* face;
};

TEST(DialogTemplates, HeadersInTheStandardLayout) {
  const TemplateHeader cases[] = {
      {106, 0x80C00040, WS_EX_CAPTIONOKBTN | WS_EX_CLIENTEDGE, 2, 140, 142, u"Marvik", 8,
       u"System"},
      {129, 0x80C800C8, 0, 24, 158, 164, u"Настройки", 8, u"MS Shell Dlg"},
      {130, 0x80C800C8, 0, 2, 159, 167, u"Комментарий", 8, u"MS Shell Dlg"},
      {134, 0x90C00AC8, 0, 8, 111, 50, u"  К вопросу...", 8, u"MS Shell Dlg"},
      {135, 0x80C800C8, 0, 7, 158, 179, u"Прогресс", 8, u"MS Shell Dlg"},
      {136, 0x80C800C8, 0, 1, 158, 179, u"Темы", 8, u"MS Shell Dlg"},
      {137, 0x80C800C8, 0, 6, 158, 179, u"Знаки и разметка", 8, u"MS Shell Dlg"},
      {138, 0x80C800C8, 0, 3, 159, 167, u"Комментарий", 8, u"MS Shell Dlg"},
  };
  std::vector<UINT> ids;
  for (const DialogResource& r : DialogTemplates()) {
    if (r.id < TestTemplateIds) ids.push_back(r.id);  // not the tests' own
  }
  EXPECT_EQ(ids, (std::vector<UINT>{106, 129, 130, 134, 135, 136, 137, 138, 139, 140}));
  for (const TemplateHeader& expected : cases) {
    SCOPED_TRACE(expected.id);
    const std::vector<BYTE>* bytes = nullptr;
    for (const DialogResource& r : DialogTemplates()) {
      if (r.id == expected.id) bytes = r.bytes;
    }
    ASSERT_NE(bytes, nullptr);
    const BYTE* b = bytes->data();
    auto word = [b](std::size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); };
    auto dword = [&](std::size_t at) {
      return word(at) | (static_cast<DWORD>(word(at + 2)) << 16);
    };
    EXPECT_EQ(dword(0), expected.style);
    EXPECT_EQ(dword(4), expected.exStyle);
    EXPECT_EQ(word(8), expected.count);
    EXPECT_EQ(word(10), 0);  // x
    EXPECT_EQ(word(12), 0);  // y
    EXPECT_EQ(static_cast<short>(word(14)), expected.cx);
    EXPECT_EQ(static_cast<short>(word(16)), expected.cy);
    EXPECT_EQ(word(18), 0);  // no menu
    EXPECT_EQ(word(20), 0);  // the standard class
    std::size_t at = 22;
    std::u16string caption;
    for (; word(at) != 0; at += 2) caption += static_cast<char16_t>(word(at));
    at += 2;
    EXPECT_EQ(caption, expected.caption);
    EXPECT_EQ(word(at), expected.pointSize);
    std::u16string face;
    for (at += 2; word(at) != 0; at += 2) face += static_cast<char16_t>(word(at));
    EXPECT_EQ(face, expected.face);
  }
}

TEST(DialogTemplates, ItemsStartOnFourByteBoundaries) {
  // Template 130: header 18 + menu 2 + class 2 + "Комментарий" 24 + size 2 + face 26
  // = 74 bytes, so OK starts at 76; it takes 18 + class 4 + "OK" 6 + data 2 = 30,
  // ending at 106, so the edit starts at 108.
  const std::vector<BYTE>* bytes = nullptr;
  for (const DialogResource& r : DialogTemplates()) {
    if (r.id == CommentDialogId) bytes = r.bytes;
  }
  ASSERT_NE(bytes, nullptr);
  const BYTE* b = bytes->data();
  auto dword = [b](std::size_t at) {
    return static_cast<DWORD>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                              (static_cast<DWORD>(b[at + 3]) << 24));
  };
  EXPECT_EQ(dword(76), 0x50010001u);   // OK: visible child, tab stop, default push button
  EXPECT_EQ(b[76 + 16], IDOK);         // its id
  EXPECT_EQ(dword(108), 0x50A00844u);  // the text edit: border, scroll bar, multi-line, read-only
  EXPECT_EQ(b[108 + 16], IDC_MESSAGE_TEXT);
  EXPECT_EQ(bytes->size(), 108u + 18 + 4 + 2 + 2);  // class, empty title, no data
}

// The one reader of the layout, as both the runtime and relayout see it: every
// kind of variable field, creation data, and where each entry ends.
TEST(DialogTemplates, ReaderYieldsEveryFieldOfEveryEntry) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const std::vector<BYTE> bytes = BuildTemplate(
      u"Odd", {
                  {IDC_STATIC, DLGCLASS_STATIC, nullptr, u"abc", 0, child, 1, 2, 30, 10, {}},
                  {6, 0, u"msctls_updown32", nullptr, AppIconId, child | SS_ICON, -4, 5, 6, 7,
                   {1, 2, 3}},
                  {7, DLGCLASS_EDIT, nullptr, u"", 0, child | WS_BORDER, 8, 9, 10, 11, {}},
              });
  DialogTemplate read;
  ASSERT_TRUE(ReadDialogTemplate(bytes.data(), &read));
  EXPECT_EQ(read.header.style, WS_POPUP | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ(read.header.count, 3);
  EXPECT_EQ(read.header.cx, 120);
  EXPECT_EQ(read.header.cy, 80);
  EXPECT_EQ(read.header.caption, u"Odd");
  EXPECT_EQ(read.header.pointSize, 8);
  EXPECT_EQ(read.header.face, u"MS Shell Dlg");
  ASSERT_EQ(read.items.size(), 3u);

  const DialogTemplateItem& text = read.items[0];
  EXPECT_EQ(text.id, IDC_STATIC);
  EXPECT_TRUE(text.windowClass.isNumber);
  EXPECT_EQ(text.windowClass.number, DLGCLASS_STATIC);
  EXPECT_FALSE(text.title.isNumber);
  EXPECT_EQ(text.title.text, u"abc");
  EXPECT_EQ(text.creationSize, 0);
  const RECT rect = text.Rect();
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 31);
  EXPECT_EQ(rect.bottom, 12);

  const DialogTemplateItem& spin = read.items[1];
  EXPECT_EQ(spin.style, child | SS_ICON);
  EXPECT_EQ(spin.x, -4);  // signed units
  EXPECT_FALSE(spin.windowClass.isNumber);
  EXPECT_EQ(spin.windowClass.text, u"msctls_updown32");
  EXPECT_TRUE(spin.title.isNumber);
  EXPECT_EQ(spin.title.number, AppIconId);
  ASSERT_EQ(spin.creationSize, 3);
  EXPECT_EQ(std::vector<BYTE>(spin.creationData, spin.creationData + 3),
            (std::vector<BYTE>{1, 2, 3}));

  const DialogTemplateItem& edit = read.items[2];
  EXPECT_EQ(edit.id, 7);
  EXPECT_FALSE(edit.title.isNumber);
  EXPECT_EQ(edit.title.text, u"");
  EXPECT_EQ(edit.next, bytes.size());  // the last entry ends the template

  // Walking entry by entry gives the same entries.
  DialogTemplateHeader header;
  ASSERT_TRUE(ReadDialogTemplateHeader(bytes.data(), &header));
  std::size_t at = header.next;
  for (const DialogTemplateItem& expected : read.items) {
    const DialogTemplateItem item = ReadDialogTemplateItem(bytes.data(), at);
    EXPECT_EQ(item.id, expected.id);
    EXPECT_EQ(item.next, expected.next);
    at = item.next;
  }

  std::vector<BYTE> extended = bytes;
  extended[0] = 0x01;  // DLGTEMPLATEEX: version 1, signature 0xFFFF
  extended[1] = 0x00;
  extended[2] = 0xFF;
  extended[3] = 0xFF;
  EXPECT_FALSE(ReadDialogTemplate(extended.data(), &read));
  EXPECT_FALSE(ReadDialogTemplate(nullptr, &read));
}

// Every option the table gives a control has it in the settings template, of
// its kind: a check box, a digits-only edit with its spin beside it, or a list.
TEST(DialogTemplates, EveryOptionControlIsInTheSettingsTemplateOfItsKind) {
  const std::vector<BYTE>* bytes = nullptr;
  for (const DialogResource& r : DialogTemplates())
    if (r.id == SettingsDialogId) bytes = r.bytes;
  ASSERT_NE(bytes, nullptr);
  DialogTemplate read;
  ASSERT_TRUE(ReadDialogTemplate(bytes->data(), &read));
  auto item = [&](int id) -> const DialogTemplateItem* {
    const DialogTemplateItem* found = nullptr;
    for (const DialogTemplateItem& i : read.items)
      if (i.id == id) {
        EXPECT_EQ(found, nullptr) << "id " << id << " twice";
        found = &i;
      }
    return found;
  };
  int controls = 0;
  for (const SettingRow& row : SettingRows) {
    SCOPED_TRACE(Utf8(row.name));
    if (row.control.kind == ControlKind::None) continue;
    ++controls;
    const DialogTemplateItem* control = item(row.control.id);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->windowClass.isNumber);
    switch (row.control.kind) {
      case ControlKind::CheckBox:
        EXPECT_EQ(control->windowClass.number, DLGCLASS_BUTTON);
        EXPECT_EQ(control->style & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
        break;
      case ControlKind::Number: {
        EXPECT_EQ(control->windowClass.number, DLGCLASS_EDIT);
        EXPECT_EQ(control->style & ES_READONLY, 0u);  // typed, or set by its spin
        EXPECT_NE(control->style & ES_NUMBER, 0u);    // digits only
        const DialogTemplateItem* spin = item(row.control.spin);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->windowClass.text, u"msctls_updown32");
        break;
      }
      case ControlKind::List:
        EXPECT_EQ(control->windowClass.number, DLGCLASS_COMBOBOX);
        ASSERT_NE(row.control.choices, nullptr);
        EXPECT_NE(row.control.choices[0], nullptr);
        break;
      case ControlKind::None:
        break;
    }
  }
  EXPECT_GT(controls, 0);
}

}  // namespace
