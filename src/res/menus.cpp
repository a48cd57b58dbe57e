// Menu bar 102, its two pop-up menus and accelerator table 2, built from the
// command table in the shell's formats.
#include <array>

#include "res/commands.h"
#include "res/resources.h"

namespace {

constexpr WORD TextButton = TBSTYLE_AUTOSIZE;
constexpr WORD DropDownButton = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
// Must equal the number of words in the inner list of BuildMenuBar, since the array size is worked
// out from it.
constexpr std::size_t WordsPerButton = 7;

// Sizes the arrays below, so it has to count exactly the rows their builders write. A bool adds as
// 0 or 1: a row with separatorBefore counts 2 when separators are wanted, otherwise 1.
constexpr std::size_t CountIn(Menu menu, bool withSeparators) {
  std::size_t n = 0;
  for (const CommandRow& row : CommandTable)
    if (row.place == menu) n += 1 + (withSeparators && row.separatorBefore);
  return n;
}

constexpr WORD PopupIndex(Menu menu) { return static_cast<WORD>(static_cast<int>(menu) - 1); }

constexpr auto BuildMenuBar() {
  // Two header words, then seven a button: 3 buttons would give 2 + 7 * 3 = 23 words.
  std::array<WORD, 2 + WordsPerButton * CountIn(Menu::Bar, false)> words{};
  std::size_t n = 0;
  words[n++] = MenuBarId;
  words[n++] = static_cast<WORD>(CountIn(Menu::Bar, false));
  for (const CommandRow& row : CommandTable) {
    if (row.place != Menu::Bar) continue;
    // Menu::Bar in opens stands for a plain button that opens nothing.
    const bool popup = row.opens != Menu::Bar;
    // image, command, state, style, string, 0, pop-up
    for (WORD w : {WORD{I_IMAGENONE}, static_cast<WORD>(row.id), WORD{TBSTATE_ENABLED},
                   popup ? DropDownButton : TextButton, static_cast<WORD>(row.labelId), WORD{0},
                   popup ? PopupIndex(row.opens) : WORD{NOMENU}})
      words[n++] = w;
  }
  return words;
}

// Id 0 is a separator.
template <Menu menu>
constexpr auto BuildPopupItems() {
  std::array<MenuItemResource, CountIn(menu, true)> items{};
  std::size_t n = 0;
  for (const CommandRow& row : CommandTable) {
    if (row.place != menu) continue;
    // The separator takes its own slot ahead of the row's item, which is why CountIn is called
    // with true here.
    if (row.separatorBefore) items[n++] = {0, nullptr};
    items[n++] = {row.id, row.label};
  }
  return items;
}

// A pop-up's title is the label of the bar button that opens it.
constexpr const char16_t* PopupLabel(Menu menu) {
  for (const CommandRow& row : CommandTable)
    if (row.opens == menu) return row.label;
  throw "no button opens this pop-up";
}

constexpr auto MenuBarWords = BuildMenuBar();
constexpr auto ActionsItems = BuildPopupItems<Menu::Actions>();
constexpr auto OptionsItems = BuildPopupItems<Menu::Options>();

}  // namespace

const WORD* const MenuBarResource = MenuBarWords.data();
const std::size_t MenuBarResourceSize = MenuBarWords.size();

// The order matters: a bar button refers to its pop-up by PopupIndex, the Menu value less 1, so
// the pop-up of value 1 has to stand first.
const PopupResource MenuResource[] = {
    {PopupLabel(Menu::Actions), ActionsItems.data(), ActionsItems.size()},
    {PopupLabel(Menu::Options), OptionsItems.data(), OptionsItems.size()},
};
const std::size_t MenuResourceSize = sizeof(MenuResource) / sizeof(MenuResource[0]);

// With FVIRTKEY the key is a virtual-key code, which for letters is the capital; a small 'a' would
// name another key.
const AcceleratorResource AcceleratorTableResource[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'A', CmdAbout},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', CmdExit},
};
const std::size_t AcceleratorTableResourceSize =
    sizeof(AcceleratorTableResource) / sizeof(AcceleratorTableResource[0]);
