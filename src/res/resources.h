// The program's resources as data: the platform builds windows, menus and
// dialogs from these tables, as the handheld built them from the resource script.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win.h"

// String table: 1 window title, 2 window class, then the menu bar's labels
// under the ids its buttons give (res/commands.h).
struct StringResource {
  UINT id;
  const char16_t* text;
};
extern const StringResource* const StringTable;
extern const std::size_t StringTableSize;
constexpr UINT WindowTitleId = 1;
constexpr UINT WindowClassId = 2;

// What a screen reader says for the menu bar labels that are signs, not words:
// string id, spoken name.
extern const StringResource* const SpokenBarLabels;
extern const std::size_t SpokenBarLabelsSize;

// Menu bar 102 in the shell's format: the menu id, the button count, then seven
// words a button: image, command, state, style, string id, 0, pop-up index.
// Built, like the menus below, from the command table (res/commands.h).
extern const WORD* const MenuBarResource;
extern const std::size_t MenuBarResourceSize;
constexpr UINT MenuBarId = 102;

// Menu 102: the pop-ups of the menu bar. An item with id 0 is a separator.
struct MenuItemResource {
  UINT id;
  const char16_t* label;
};
struct PopupResource {
  const char16_t* label;
  const MenuItemResource* items;
  std::size_t count;
};
extern const PopupResource MenuResource[];
extern const std::size_t MenuResourceSize;

// Accelerator table 2.
struct AcceleratorResource {
  BYTE flags;
  WORD key;  // virtual key ('A', 'Q')
  WORD command;
};
extern const AcceleratorResource AcceleratorTableResource[];
extern const std::size_t AcceleratorTableResourceSize;
constexpr UINT AcceleratorTableId = 2;

// Icon 101: 16 x 16 pixels, 16 colours (palette index a pixel, row by row).
constexpr UINT AppIconId = 101;
extern const BYTE AppIconPixels[16 * 16];
extern const COLORREF AppIconPalette[16];

// The high-resolution marker: the program draws for high-resolution screens itself.
extern const WORD HiResAware;

// Dialog templates in the standard binary dialog-template layout (DLGTEMPLATE,
// then DLGITEMTEMPLATE entries aligned to 4 bytes), keyed by resource id.
struct DialogResource {
  UINT id;
  const std::vector<BYTE>* bytes;
};
// All dialog templates of the program (106, 129, 130, 134, 135, 136).
const std::vector<DialogResource>& DialogTemplates();
