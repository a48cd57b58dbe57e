// The one walk over the standard binary dialog-template layout.
#include "platform/dialog_template.h"

namespace {

// Reads little-endian words byte by byte, so the data needs no alignment in memory. It knows no
// end: counts and terminators in the template decide how far it goes.
class TemplateCursor {
 public:
  TemplateCursor(const BYTE* base, std::size_t at) : base_(base), pos_(at) {}

  std::size_t Position() const { return pos_; }
  WORD Word() {
    const WORD w = static_cast<WORD>(base_[pos_] | (base_[pos_ + 1] << 8));
    pos_ += 2;
    return w;
  }
  DWORD Dword() {
    // Read in a statement of its own because both calls move the cursor, and within one expression
    // their order would not be fixed.
    const DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  // x, y, cx, cy: signed dialog units.
  void Place(short* x, short* y, short* cx, short* cy) {
    *x = Short();
    *y = Short();
    *cx = Short();
    *cy = Short();
  }
  // Rounds the offset from the template's start up to a multiple of 4: 18 becomes 20, 20 stays.
  void AlignDword() { pos_ = (pos_ + 3) & ~static_cast<std::size_t>(3); }

  // A first word of 0xFFFF means that a number follows; 0 is an empty text; anything else is the
  // first character of a text that runs to its zero word, which is consumed too.
  TemplateField Field() {
    TemplateField field;
    const WORD first = Word();
    if (first == 0xFFFF) {
      field.isNumber = true;
      field.number = Word();
      return field;
    }
    for (WORD c = first; c != 0; c = Word()) field.text.push_back(static_cast<char16_t>(c));
    return field;
  }

  // Creation data: its first word is its length in bytes counted from that word;
  // 0 stands for the 2 bytes of the word alone.
  void CreationData(DialogTemplateItem* item) {
    const std::size_t start = pos_;
    const WORD length = Word();
    if (length > 2) {
      // Points into the template itself, which must outlive the item. A length of 6 gives 4 bytes
      // of data and moves the cursor 6 past the start.
      item->creationData = base_ + pos_;
      item->creationSize = static_cast<WORD>(length - 2);
    }
    pos_ = start + (length == 0 ? 2 : length);
  }

 private:
  const BYTE* base_;
  std::size_t pos_;
};

}  // namespace

bool ReadDialogTemplateHeader(const void* data, DialogTemplateHeader* header) {
  if (!data || !header) return false;
  TemplateCursor in(static_cast<const BYTE*>(data), 0);
  DialogTemplateHeader read;
  read.style = in.Dword();
  if (read.style == ExtendedTemplateMark) return false;
  read.exStyle = in.Dword();
  read.count = in.Word();
  in.Place(&read.x, &read.y, &read.cx, &read.cy);
  read.menu = in.Field();
  read.windowClass = in.Field();
  read.caption = in.Field().text;
  // Size and face are in the data only with this style; reading them without it would eat into the
  // first item.
  if (read.style & DS_SETFONT) {
    read.pointSize = in.Word();
    read.face = in.Field().text;
  }
  read.next = in.Position();
  *header = std::move(read);
  return true;
}

DialogTemplateItem ReadDialogTemplateItem(const void* data, std::size_t at) {
  TemplateCursor in(static_cast<const BYTE*>(data), at);
  // Aligned here and not after the item before, so next may hold an unaligned offset.
  in.AlignDword();
  DialogTemplateItem item;
  item.style = in.Dword();
  item.exStyle = in.Dword();
  in.Place(&item.x, &item.y, &item.cx, &item.cy);
  item.id = in.Word();
  item.windowClass = in.Field();
  item.title = in.Field();
  in.CreationData(&item);
  item.next = in.Position();
  return item;
}

bool ReadDialogTemplate(const void* data, DialogTemplate* out) {
  DialogTemplate read;
  if (!out || !ReadDialogTemplateHeader(data, &read.header)) return false;
  // Items vary in length, so each one's place is known only from the end of the one before.
  std::size_t at = read.header.next;
  for (WORD i = 0; i < read.header.count; ++i) {
    read.items.push_back(ReadDialogTemplateItem(data, at));
    at = read.items.back().next;
  }
  *out = std::move(read);
  return true;
}
