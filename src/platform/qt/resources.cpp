// The program's resources from the tables of res/: strings, the icon,
// accelerators and dialog templates; and the accelerator translation of the
// main loop.
#include <QApplication>
#include <algorithm>
#include <deque>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"
#include "res/resources.h"

// Lookups go by numeric id through the compiled-in tables, and an id that isn't there gives null
// or zero. Icons and bitmaps are built as new objects on each call, while the accelerator table
// and the dialog records are made on first need and kept for the whole run, so their handles stay
// good. A dialog is reached in two steps: finding it yields a record, and loading that record
// yields its bytes.
struct ModuleObject {
  int unused;
};

struct AcceleratorTable {
  std::vector<AcceleratorResource> entries;
};

struct ResourceInfo {
  UINT id;
  UINT type;
  const std::vector<BYTE>* bytes;
};

namespace {

ModuleObject ProgramModule{0};

QImage IconImage() {
  QImage image(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The mask keeps the palette index within 0 to 15: a pixel byte of 0x13 picks entry 3.
      const COLORREF c = AppIconPalette[AppIconPixels[y * 16 + x] & 0x0F];
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  return image;
}

}  // namespace

HINSTANCE GetProgramInstance() {
  EnsureApplication();
  return &ProgramModule;
}

int LoadStringW(HINSTANCE, UINT id, WCHAR* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  for (std::size_t i = 0; i < StringTableSize; ++i) {
    if (StringTable[i].id != id || !StringTable[i].text) continue;
    const std::u16string_view text = StringTable[i].text;
    // One place is kept for the terminator, so a seven-character text in a buffer of 5 is cut to 4
    // characters and 4 is returned.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
  }
  return 0;
}

HICON LoadIconW(HINSTANCE, UINT id) {
  if (id != AppIconId) return nullptr;
  EnsureApplication();
  return IconFromImage(IconImage());
}

HBITMAP LoadBitmapW(HINSTANCE, UINT id) {
  // The program's only picture resource is its icon.
  if (id != AppIconId) return nullptr;
  return BitmapFromImage(IconImage());
}

BOOL DestroyIcon(HICON icon) {
  // The live check must come first, as the kind is read through the handle.
  if (!IsLiveObject(icon) || icon->kind != GdiObject::Kind::Icon) return FALSE;
  return DeleteObject(icon);
}

HACCEL LoadAcceleratorsW(HINSTANCE, UINT id) {
  if (id != AcceleratorTableId || AcceleratorTableResourceSize == 0) return nullptr;
  static AcceleratorTable* table = [] {
    auto* t = new AcceleratorTable;
    t->entries.assign(AcceleratorTableResource,
                      AcceleratorTableResource + AcceleratorTableResourceSize);
    return t;
  }();
  return table;
}

bool TranslateMainWindowAccelerator(HWND window, int virtualKey, bool control, bool shift,
                                    bool alt) {
  HACCEL table = ActiveAccelerators();
  // Only the main loop translates: nothing while a box, dialog or menu is open.
  if (!table || AnyModalOpen() || !window) return false;
  for (const AcceleratorResource& a : table->entries) {
    if (!(a.flags & FVIRTKEY) || a.key != virtualKey) continue;
    // Modifiers must match exactly: an entry with FCONTROL alone does not fire while Shift is also
    // down.
    if (((a.flags & FCONTROL) != 0) != control || ((a.flags & FSHIFT) != 0) != shift ||
        ((a.flags & FALT) != 0) != alt)
      continue;
    // A 1 in the high word marks the command as coming from an accelerator: command 5 is sent as
    // 0x10005.
    SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(a.command) | (1u << 16), 0);
    return true;
  }
  return false;
}

HRSRC FindResourceW(HINSTANCE, UINT id, UINT type) {
  if (type != RT_DIALOG) return nullptr;
  // A deque, since appending leaves earlier elements where they are; handles already given out
  // point at them.
  static std::deque<ResourceInfo>* found = new std::deque<ResourceInfo>;
  for (const ResourceInfo& r : *found)
    if (r.id == id && r.type == type) return &r;
  for (const DialogResource& d : DialogTemplates()) {
    if (d.id != id || !d.bytes || d.bytes->empty()) continue;
    found->push_back(ResourceInfo{id, type, d.bytes});
    return &found->back();
  }
  return nullptr;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
  if (!resource || !resource->bytes || resource->bytes->empty()) return nullptr;
  // Points into the template's own bytes, not a copy, so the caller must not free it.
  return resource->bytes->data();
}
