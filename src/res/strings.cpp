// String table: the window title and class, and the labels of the menu bar
// (from the command table).
#include <array>

#include "res/commands.h"
#include "res/resources.h"

namespace {

// Each comparison adds 1 or 0. The test has to stay the same as the one in BuildStringTable, which
// fills the slots counted here.
constexpr std::size_t BarButtonCount() {
  std::size_t n = 0;
  for (const CommandRow& row : CommandTable) n += row.place == Menu::Bar;
  return n;
}

constexpr auto BuildStringTable() {
  std::array<StringResource, 2 + BarButtonCount()> strings{};
  strings[0] = {WindowTitleId, u"Marvik"};
  strings[1] = {WindowClassId, u"Marvik"};
  // Slots 0 and 1 hold the title and class, so labels start at 2, in command-table order.
  std::size_t n = 2;
  for (const CommandRow& row : CommandTable)
    if (row.place == Menu::Bar) strings[n++] = {row.labelId, row.label};
  return strings;
}

constexpr auto Strings = BuildStringTable();

constexpr std::size_t SpokenCount() {
  std::size_t n = 0;
  // Rows with a null spoken name are left out, so this can be less than BarButtonCount.
  for (const CommandRow& row : CommandTable) n += row.place == Menu::Bar && row.spoken;
  return n;
}

constexpr auto BuildSpokenLabels() {
  std::array<StringResource, SpokenCount()> spoken{};
  std::size_t n = 0;
  // Keyed by the same labelId as the string table, which ties a spoken name to its label.
  for (const CommandRow& row : CommandTable)
    if (row.place == Menu::Bar && row.spoken) spoken[n++] = {row.labelId, row.spoken};
  return spoken;
}

constexpr auto Spoken = BuildSpokenLabels();

}  // namespace

const StringResource* const StringTable = Strings.data();
const std::size_t StringTableSize = Strings.size();
const StringResource* const SpokenBarLabels = Spoken.data();
const std::size_t SpokenBarLabelsSize = Spoken.size();
