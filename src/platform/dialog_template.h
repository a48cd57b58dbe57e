// Reading a dialog template in the standard binary layout (DLGTEMPLATE, then
// DLGITEMTEMPLATE entries aligned to 4 bytes, every field little-endian). One
// reader for the dialog runtime, which creates the controls, and the relayout
// routine, which puts them back. Plain C++: no window system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win.h"

// A variable field: 0xFFFF and a number (4 bytes), 0 for an empty field (2 bytes),
// or a zero-terminated UTF-16 string with its terminator.
struct TemplateField {
  bool isNumber = false;
  WORD number = 0;      // when isNumber
  std::u16string text;  // otherwise; empty for an empty field
};

// The fixed part of a template, its menu, class and caption, and its font.
struct DialogTemplateHeader {
  DWORD style = 0;
  DWORD exStyle = 0;
  WORD count = 0;  // control entries that follow
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateField menu;
  TemplateField windowClass;
  std::u16string caption;
  WORD pointSize = 0;  // with DS_SETFONT only
  std::u16string face;
  // Offset from the template's start where the first entry's alignment starts.
  std::size_t next = 0;
};

// One control entry: fixed part, class and title fields, creation data.
struct DialogTemplateItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  WORD id = 0;
  TemplateField windowClass;           // a number is a predefined class (DLGCLASS_BUTTON ...)
  TemplateField title;                 // a number is an image resource id (icon or bitmap static)
  const BYTE* creationData = nullptr;  // the bytes after the length word
  WORD creationSize = 0;
  std::size_t next = 0;  // offset where the next entry's alignment starts

  RECT Rect() const { return RECT{x, y, x + cx, y + cy}; }
};

// A whole template: header and entries in template order.
struct DialogTemplate {
  DialogTemplateHeader header;
  std::vector<DialogTemplateItem> items;
};

// The extended layout (DLGTEMPLATEEX) begins with this version and signature.
constexpr DWORD ExtendedTemplateMark = 0xFFFF0001;

// Reads the header; false for null or an extended template.
bool ReadDialogTemplateHeader(const void* data, DialogTemplateHeader* header);
// Reads the entry that starts at the first multiple of 4 bytes from `at`
// (the previous entry's, or the header's, `next`).
DialogTemplateItem ReadDialogTemplateItem(const void* data, std::size_t at);
// Reads the header and every entry; false as ReadDialogTemplateHeader.
bool ReadDialogTemplate(const void* data, DialogTemplate* out);
