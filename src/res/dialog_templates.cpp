// The dialog templates (About, settings, comment, go to question, progress),
// written out in the standard binary dialog-template layout from tables, so the
// relayout routine and the dialog runtime read them as the handheld read its
// compiled resource script.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "res/dialog_ids.h"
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
constexpr ItemClass ListBox{DLGCLASS_LISTBOX, nullptr};
constexpr ItemClass UpDown{0, u"msctls_updown32"};
constexpr ItemClass ProgressGrid{0, ProgressGridClass};
constexpr ItemClass HistoryChart{0, HistoryChartClass};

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

constexpr DWORD ChildVisible = WS_CHILD | WS_VISIBLE;
// The styles the templates share, by the kind of control.
constexpr DWORD Label = ChildVisible | WS_GROUP | SS_LEFT;
constexpr DWORD PushButton = ChildVisible | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD DefaultButton = ChildVisible | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD CheckBox = ChildVisible | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD WrappedCheckBox = CheckBox | BS_MULTILINE;
constexpr DWORD NumberEdit = ChildVisible | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD Spin = ChildVisible | UDS_SETBUDDYINT | UDS_ARROWKEYS;
constexpr DWORD ModalDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;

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
          {IDC_STATIC, Static, AboutVersionNote, ChildVisible | WS_GROUP | SS_CENTER | SS_NOPREFIX,
           7, 7, 126, 56},
          {IDC_MESSAGE_TEXT, Edit, nullptr,
           ChildVisible | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_CENTER | ES_AUTOHSCROLL, 7,
           65, 126, 83},
      });
}

std::vector<BYTE> SettingsTemplate() {
  // Typed (digits only) or set by its spin; clamped into its range on OK.
  constexpr DWORD ShownNumber = NumberEdit | ES_NUMBER;
  return BuildTemplate(
      {ModalDialog, 0, 0, 0, 158, 164, u"Настройки", 8, u"MS Shell Dlg"},
      {
          // A little higher than on the handheld, to make room for the rows below.
          {IDOK, Button, u"OK", DefaultButton, 36, 144, 42, 14},
          {IDCANCEL, Button, u"Отмена", PushButton, 84, 144, 44, 14},
          {IDC_EXAM_MINUTES, Edit, nullptr, ShownNumber, 95, 103, 22, 13},
          {IDC_EXAM_MINUTES_LABEL, Static, u"Длительность экзамена", Label, 7, 106, 88, 9},
          {IDC_EXAM_MINUTES_UNIT, Static, u"мин.", Label, 128, 106, 14, 8},
          {IDC_EXAM_MINUTES_SPIN, UpDown, nullptr, Spin, 116, 103, 9, 13},
          {IDC_SHOW_COMMENTS_TRAINING, Button, u"Показывать комментарии в режиме обучения",
           WrappedCheckBox, 3, 1, 148, 17},
          {IDC_START_TICKET_BOX, Button, u"Начиная с", CheckBox, 11, 30, 51, 11},
          {IDC_START_TICKET, Edit, nullptr, ShownNumber | WS_TABSTOP, 65, 28, 29, 13},
          {IDC_START_TICKET_UNIT, Static, u"билета", Label, 103, 32, 27, 8},
          {IDC_START_TICKET_SPIN, UpDown, nullptr, Spin, 91, 28, 10, 13},
          {IDC_SHOW_COMMENTS_EXAM, Button, u"Показывать комментарии в режиме экзамена",
           WrappedCheckBox, 3, 42, 148, 16},
          {IDC_SEQUENTIAL, Button, u"Последовательное обучение", WrappedCheckBox, 3, 17, 123, 11},
          {IDC_RESOLUTION, ComboBox, nullptr,
           ChildVisible | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL |
               CBS_UPPERCASE,
           95, 131, 45, 31},
          {IDC_RESOLUTION_LABEL, Static, u"Разрешение экрана", Label, 7, 133, 64, 9},
          {IDC_TEXT_SIZE, Edit, nullptr, ShownNumber, 95, 117, 22, 13},
          {IDC_TEXT_SIZE_LABEL, Static, u"Размер шрифта текстов", Label, 7, 120, 79, 9},
          {IDC_TEXT_SIZE_SPIN, UpDown, nullptr, Spin, 116, 117, 9, 13},
          {IDC_GO_TO_NEXT, Button,
           u"Переходить на следующий вопрос при получении ответа (реж. обучения)", WrappedCheckBox,
           3, 59, 149, 15},
          {IDC_ONLY_IF_RIGHT, Button, u"Только при правильном ответе", CheckBox, 13, 76, 136, 10},
          {IDC_SHUFFLE, Button, u"Перемешивать ответы (реж. обучения)", CheckBox, 3, 89, 151, 10},
          // In the room under OK and Cancel that the full-screen dialog has, above its bar.
          {ControlOf(&SettingsRecord::nExamRules), Button, u"Экзамен по правилам ГИБДД", CheckBox,
           3, 158, 103, 10},
          {ControlOf(&SettingsRecord::nSpeech), Button, u"Озвучка", CheckBox, 109, 158, 46, 10},
          {IDC_SHOW_RIGHT, Button, u"Показывать правильный ответ", CheckBox, 3, 168, 151, 10},
      });
}

std::vector<BYTE> CommentTemplate() {
  return BuildTemplate(
      {ModalDialog, 0, 0, 0, 159, 167, u"Комментарий", 8, u"MS Shell Dlg"},
      {
          {IDOK, Button, u"OK", DefaultButton, 63, 146, 27, 14},
          {IDC_MESSAGE_TEXT, Edit, nullptr,
           ChildVisible | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 7,
           7, 144, 136},
      });
}

// The comment dialog of a comment that names signs or markings the folder has:
// the same, and "Знаки" beside OK, which lists them.
std::vector<BYTE> CommentWithSignsTemplate() {
  return BuildTemplate(
      {ModalDialog, 0, 0, 0, 159, 167, u"Комментарий", 8, u"MS Shell Dlg"},
      {
          {IDOK, Button, u"OK", DefaultButton, 63, 146, 27, 14},
          {IDC_MESSAGE_TEXT, Edit, nullptr,
           ChildVisible | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 7,
           7, 144, 136},
          {IDC_COMMENT_SIGNS, Button, u"Знаки", PushButton, 104, 146, 40, 14},
      });
}

std::vector<BYTE> GotoTemplate() {
  constexpr DWORD TypedNumber = NumberEdit | WS_TABSTOP;
  return BuildTemplate({WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFOREGROUND |
                            DS_CENTER | DS_SHELLFONT,
                        0, 0, 0, 111, 50, u"  К вопросу...", 8, u"MS Shell Dlg"},
                       {
                           {IDOK, Button, u"OK", DefaultButton, 7, 33, 50, 14},
                           {IDCANCEL, Button, u"Отмена", PushButton, 58, 33, 50, 14},
                           {IDC_GOTO_TICKET, Edit, nullptr, TypedNumber, 52, 2, 34, 14},
                           {IDC_GOTO_TICKET_SPIN, UpDown, nullptr, Spin, 82, 2, 11, 14},
                           {IDC_GOTO_QUESTION_LABEL, Static, u"Вопрос:", Label, 19, 19, 27, 8},
                           {IDC_GOTO_QUESTION, Edit, nullptr, TypedNumber, 52, 17, 34, 14},
                           {IDC_GOTO_QUESTION_SPIN, UpDown, nullptr, Spin, 82, 17, 11, 14},
                           {IDC_GOTO_TICKET_LABEL, Static, u"Билет:", Label, 19, 3, 30, 9},
                       });
}

// Full screen at both sizes: the client area under the caption strip is 158 x 179
// units. The grid takes 20 columns of 11 pixels and 40 rows of 5 (twice that on
// the doubled screen) with its outline.
std::vector<BYTE> ProgressTemplate() {
  return BuildTemplate(
      {ModalDialog, 0, 0, 0, 158, 179, u"Прогресс", 8, u"MS Shell Dlg"},
      {
          {IDC_PROGRESS_GRID, ProgressGrid, nullptr, ChildVisible | WS_TABSTOP, 6, 2, 146, 115},
          {IDC_PROGRESS_LEARNED, Static, nullptr, Label, 6, 118, 146, 9},
          // The chance of passing today's exam: two lines.
          {IDC_PROGRESS_PASS, Static, nullptr, Label, 6, 127, 146, 18},
          // Three lines beside the chart of the last exams; twenty mistakes scroll.
          {IDC_PROGRESS_MISTAKES, Edit, nullptr,
           ChildVisible | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 6, 145, 72,
           20},
          {IDC_PROGRESS_HISTORY, HistoryChart, nullptr, ChildVisible, 80, 145, 72, 20},
          {IDC_START_OVER, Button, u"Начать заново", PushButton, 6, 166, 71, 12},
          {IDC_REPEAT_MISTAKES, Button, u"Повторить ошибки", PushButton, 81, 166, 71, 12},
      });
}

// Full screen as the progress dialog: the list of topics fills it.
std::vector<BYTE> TopicsTemplate() {
  return BuildTemplate({ModalDialog, 0, 0, 0, 158, 179, u"Темы", 8, u"MS Shell Dlg"},
                       {
                           {IDC_TOPIC_LIST, ListBox, nullptr,
                            ChildVisible | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 2, 2, 154, 175},
                       });
}

// Full screen as the topics dialog: a number to find, the list by group, and
// the marked entry's picture beside its description.
std::vector<BYTE> SignsTemplate() {
  return BuildTemplate(
      {ModalDialog, 0, 0, 0, 158, 179, u"Знаки и разметка", 8, u"MS Shell Dlg"},
      {
          {IDC_STATIC, Static, u"Номер:", Label, 2, 4, 26, 9},
          {IDC_SIGN_NUMBER, Edit, nullptr, NumberEdit | WS_TABSTOP, 30, 2, 50, 13},
          {IDC_SIGN_FIND, Button, u"Найти", PushButton, 84, 2, 40, 13},
          {IDC_SIGN_LIST, ListBox, nullptr, ChildVisible | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 2,
           17, 154, 84},
          {IDC_SIGN_PICTURE, Static, nullptr, ChildVisible | SS_BITMAP, 2, 104,
           44, 44},
          {IDC_SIGN_TEXT, Edit, nullptr,
           ChildVisible | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 48,
           104, 108, 73},
      });
}

// Full screen as the topics dialog: the forty tickets with their last results.
std::vector<BYTE> TicketsTemplate() {
  return BuildTemplate({ModalDialog, 0, 0, 0, 158, 179, u"Билеты", 8, u"MS Shell Dlg"},
                       {
                           {IDC_TICKET_LIST, ListBox, nullptr,
                            ChildVisible | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 2, 2, 154, 175},
                       });
}

// Full screen: the report of today's exam line by line, a long line wrapped
// whole, and under it the button that opens the marked wrong answer in training.
std::vector<BYTE> ExamResultTemplate() {
  return BuildTemplate(
      {ModalDialog, 0, 0, 0, 158, 179, u"Результат экзамена", 8, u"MS Shell Dlg"},
      {
          {IDC_RESULT_LIST, ListBox, nullptr,
           ChildVisible | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWVARIABLE, 2, 2, 154,
           160},
          {IDC_OPEN_IN_TRAINING, Button, u"Открыть в обучении", PushButton, 2, 164, 154, 13},
      });
}

// Every template of the program. A new dialog: its ids in res/dialog_ids.h, a
// function above that writes its template, and a row here.
struct TemplateEntry {
  UINT id;
  std::vector<BYTE> (*write)();
};
constexpr TemplateEntry Templates[] = {
    {AboutDialogId, AboutTemplate},
    {SettingsDialogId, SettingsTemplate},
    {CommentDialogId, CommentTemplate},
    {GotoDialogId, GotoTemplate},
    {ProgressDialogId, ProgressTemplate},
    {TopicsDialogId, TopicsTemplate},
    {SignsDialogId, SignsTemplate},
    {CommentWithSignsDialogId, CommentWithSignsTemplate},
    {TicketsDialogId, TicketsTemplate},
    {ExamResultDialogId, ExamResultTemplate},
};

}  // namespace

const std::vector<DialogResource>& DialogTemplates() {
  // Built on first use, so a lookup during start-up never sees them unbuilt;
  // built whole before the table points into them.
  static const std::vector<std::vector<BYTE>> written = [] {
    std::vector<std::vector<BYTE>> all;
    for (const TemplateEntry& entry : Templates) all.push_back(entry.write());
    return all;
  }();
  // Not const: a test may add a template of its own to the table.
  static std::vector<DialogResource> templates = [] {
    std::vector<DialogResource> table;
    for (std::size_t i = 0; i < written.size(); ++i)
      table.push_back({Templates[i].id, &written[i]});
    return table;
  }();
  return templates;
}
