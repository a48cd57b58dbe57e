// Dialog templates 106 (About), 129 (settings), 130 (comment) and 134 (go to
// question), written out in the standard binary dialog-template layout from
// tables, so the relayout routine and the dialog runtime read them as the
// handheld read its compiled resource script.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "res/resources.h"

namespace {

// A control's class: a predefined class number, or a class name.
struct ItemClass {
  WORD number;
  const char16_t* name;
};
constexpr ItemClass Button{DLGCLASS_BUTTON, nullptr};
constexpr ItemClass Edit{DLGCLASS_EDIT, nullptr};
constexpr ItemClass Static{DLGCLASS_STATIC, nullptr};
constexpr ItemClass ComboBox{DLGCLASS_COMBOBOX, nullptr};
constexpr ItemClass UpDown{0, u"msctls_updown32"};

struct ItemSpec {
  WORD id;
  ItemClass cls;
  const char16_t* text;
  DWORD style;
  short x, y, cx, cy;
};

struct DialogSpec {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  const char16_t* caption;
  WORD pointSize;
  const char16_t* face;
};

class TemplateWriter {
 public:
  void Word(WORD w) {
    bytes_.push_back(static_cast<BYTE>(w & 0xFF));
    bytes_.push_back(static_cast<BYTE>(w >> 8));
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
  }
  void Text(const char16_t* s) {  // zero-terminated UTF-16, or the empty field
    if (s) {
      for (; *s; ++s) Word(static_cast<WORD>(*s));
    }
    Word(0);
  }
  void AlignDword() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  std::vector<BYTE> Take() { return std::move(bytes_); }

 private:
  std::vector<BYTE> bytes_;
};

std::vector<BYTE> BuildTemplate(const DialogSpec& dialog, std::initializer_list<ItemSpec> items) {
  TemplateWriter out;
  out.Dword(dialog.style);
  out.Dword(dialog.exStyle);
  out.Word(static_cast<WORD>(items.size()));
  out.Word(static_cast<WORD>(dialog.x));
  out.Word(static_cast<WORD>(dialog.y));
  out.Word(static_cast<WORD>(dialog.cx));
  out.Word(static_cast<WORD>(dialog.cy));
  out.Word(0);  // no menu
  out.Word(0);  // the standard dialog class
  out.Text(dialog.caption);
  if (dialog.style & DS_SETFONT) {
    out.Word(dialog.pointSize);
    out.Text(dialog.face);
  }
  for (const ItemSpec& item : items) {
    out.AlignDword();
    out.Dword(item.style);
    out.Dword(0);  // no extended style
    out.Word(static_cast<WORD>(item.x));
    out.Word(static_cast<WORD>(item.y));
    out.Word(static_cast<WORD>(item.cx));
    out.Word(static_cast<WORD>(item.cy));
    out.Word(item.id);
    if (item.cls.name) {
      out.Text(item.cls.name);
    } else {
      out.Word(0xFFFF);
      out.Word(item.cls.number);
    }
    out.Text(item.text);
    out.Word(0);  // no creation data
  }
  return out.Take();
}

constexpr UINT AboutDialogTemplateId = 106;
constexpr UINT SettingsDialogTemplateId = 129;
constexpr UINT CommentDialogTemplateId = 130;
constexpr UINT GotoDialogTemplateId = 134;

constexpr DWORD ChildVisible = WS_CHILD | WS_VISIBLE;
constexpr WORD NoId = 0xFFFF;

// The version note of the About dialog; the credits note is set by the dialog.
constexpr const char16_t* AboutVersionNote =
    u"Marvik, 2006\r\n"
    u"версия 2.8\r\n"
    u"Новое: перемешивание ответов и часы экзамена в заголовке.\r\n"
    u"Все изменения - в README.\r\n"
    u"Учите правила, а не билеты!";

std::vector<BYTE> AboutTemplate() {
  return BuildTemplate(
      {WS_POPUP | WS_CAPTION | DS_SETFONT, WS_EX_CAPTIONOKBTN | WS_EX_CLIENTEDGE, 0, 0, 140, 142,
       u"Marvik", 8, u"System"},
      {
          {NoId, Static, AboutVersionNote, ChildVisible | WS_GROUP | SS_CENTER | SS_NOPREFIX, 7, 7,
           126, 56},
          {204, Edit, nullptr,
           ChildVisible | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_CENTER | ES_AUTOHSCROLL, 7,
           65, 126, 83},
      });
}

std::vector<BYTE> SettingsTemplate() {
  return BuildTemplate(
      {0x80C800C8, 0, 0, 0, 158, 164, u"Настройки", 8, u"MS Shell Dlg"},
      {
          {1, Button, u"OK", 0x50010001, 36, 147, 42, 14},
          {2, Button, u"Cancel", 0x50010000, 84, 147, 44, 14},
          {204, Edit, nullptr, 0x50800880, 95, 103, 22, 13},
          {1012, Static, u"Длительность экзамена", 0x50020000, 7, 106, 88, 9},
          {1013, Static, u"мин.", 0x50020000, 128, 106, 14, 8},
          {1014, UpDown, nullptr, 0x50000022, 116, 103, 9, 13},
          {1018, Button, u"Показывать комментарии в режиме обучения", 0x50012003, 3, 1, 148, 17},
          {1019, Button, u"Начиная с", 0x50010003, 11, 30, 51, 11},
          {1004, Edit, nullptr, 0x50810880, 65, 28, 29, 13},
          {1016, Static, u"билета", 0x50020000, 103, 32, 27, 8},
          {1017, UpDown, nullptr, 0x50000022, 91, 28, 10, 13},
          {1020, Button, u"Показывать комментарии в режиме экзамена", 0x50012003, 3, 42, 148, 16},
          {1021, Button, u"Последовательное обучение", 0x50012003, 3, 17, 123, 11},
          {1000, ComboBox, nullptr, 0x50212043, 95, 131, 45, 31},
          {1015, Static, u"Разрешение экрана", 0x50020000, 7, 133, 64, 9},
          {205, Edit, nullptr, 0x50800880, 95, 117, 22, 13},
          {1022, Static, u"Размер шрифта текстов", 0x50020000, 7, 120, 79, 9},
          {1024, UpDown, nullptr, 0x50000022, 116, 117, 9, 13},
          {1002, Button, u"Переходить на следующий вопрос при получении ответа (реж. обучения)",
           0x50012003, 3, 59, 149, 15},
          {1003, Button, u"Только при правильном ответе", 0x50010003, 13, 76, 136, 10},
          {1005, Button, u"Перемешивать ответы (реж. обучения)", 0x50010003, 3, 89, 151, 10},
      });
}

std::vector<BYTE> CommentTemplate() {
  return BuildTemplate(
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0, 0, 0, 159, 167,
       u"Комментарий", 8, u"MS Shell Dlg"},
      {
          {IDOK, Button, u"OK", ChildVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, 63, 146, 27, 14},
          {204, Edit, nullptr,
           ChildVisible | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 7,
           7, 144, 136},
      });
}

std::vector<BYTE> GotoTemplate() {
  return BuildTemplate({0x90C00AC8, 0, 0, 0, 111, 50, u"  К вопросу...", 8, u"MS Shell Dlg"},
                       {
                           {1, Button, u"OK", 0x50010001, 7, 33, 50, 14},
                           {2, Button, u"Cancel", 0x50010000, 58, 33, 50, 14},
                           {204, Edit, nullptr, 0x50810080, 52, 2, 34, 14},
                           {1014, UpDown, nullptr, 0x50000022, 82, 2, 11, 14},
                           {32770, Static, u"Вопрос:", 0x50020000, 19, 19, 27, 8},
                           {1004, Edit, nullptr, 0x50810080, 52, 17, 34, 14},
                           {1017, UpDown, nullptr, 0x50000022, 82, 17, 11, 14},
                           {1001, Static, u"Билет:", 0x50020000, 19, 3, 30, 9},
                       });
}

}  // namespace

const std::vector<DialogResource>& DialogTemplates() {
  // Built on first use, so a lookup during start-up never sees them unbuilt.
  static const std::vector<BYTE> about = AboutTemplate();
  static const std::vector<BYTE> settings = SettingsTemplate();
  static const std::vector<BYTE> comment = CommentTemplate();
  static const std::vector<BYTE> gotoQuestion = GotoTemplate();
  // Not const: a test may add a template of its own to the table.
  static std::vector<DialogResource> templates = {
      {AboutDialogTemplateId, &about},
      {SettingsDialogTemplateId, &settings},
      {CommentDialogTemplateId, &comment},
      {GotoDialogTemplateId, &gotoQuestion},
  };
  return templates;
}
