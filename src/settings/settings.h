// The user's options: registry values kept in memory.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/win.h"

struct ScaleFactors {
  std::int32_t x, y;
};

struct SettingsRecord {
  std::int32_t nSerialB;
  std::int32_t nBeg;
  std::int32_t ShowCommL;
  std::int32_t ShowCommE;
  std::int32_t time_max;
  std::int32_t nBiletBeg;
  std::int32_t nVGA;
  std::int32_t nText;
  std::int32_t nToBilet;
  std::int32_t nToVopr;
  std::int32_t nGoToNext;
  std::int32_t nGTNIfRight;
  std::int32_t nShuffle;
  std::int32_t nExamRules;
  std::int32_t nWindow;
  std::int32_t nShowRight;
  std::int32_t nSpeech;
  ScaleFactors DisplayScale;  // (2, 2) when nVGA is 1, else (1, 1)
};
extern SettingsRecord Settings;

// The text size a never stored (or stored 0) nText loads as: 12 is legible at
// both screen sizes, where 5 left the questions unreadable.
inline constexpr std::int32_t DefaultTextSize = 12;

// The range the dialogs give an option; what the registry holds may lie outside.
struct SettingRange {
  std::int32_t least, most;
  constexpr std::int32_t Clamp(std::int32_t v) const {
    return v < least ? least : v > most ? most : v;
  }
};

// How an option shows in the settings dialog: a check box, a number in an
// edit that takes typed digits and is set by its spin control, or a drop-down list whose selected
// index is the value. None: the option has no control there.
enum class ControlKind { None, CheckBox, Number, List };

struct SettingControl {
  ControlKind kind;
  int id;                          // the check box, the number's edit or the list
  int spin;                        // a number's spin control
  const char16_t* const* choices;  // a list's entries in index order, then nullptr
};

// The entries of the screen-size list.
inline constexpr const char16_t* ScreenSizeChoices[] = {u"240x320", u"480x640", nullptr};

// One stored option: its registry value, its field, what it means, its range,
// what a stored 0 becomes (0: stays 0), its control in the settings dialog,
// whether a stored value outside the range becomes the replacement too (else
// it is used as stored), and what a first start gives it: the value when the
// option file or the value is missing (none: the replacement, as a stored 0).
//
// A new option is its field in SettingsRecord, its row at the end of
// SettingRows, its line in the settings template when it has a control, and
// its use. An option that a first start should have on gives firstStart
// (written with designators, so the columns it skips keep their defaults):
//   {.name = u"nNew", .field = &SettingsRecord::nNew, .meaning = "...",
//    .range = {0, 1}, .replacement = 0,
//    .control = {ControlKind::CheckBox, 1007, 0, nullptr}, .firstStart = 1},
// Stored 0 then still means off, so the learner's choice survives a restart.
struct SettingRow {
  const WCHAR* name;
  std::int32_t SettingsRecord::*field;
  const char* meaning;
  SettingRange range;
  std::int32_t replacement;
  SettingControl control = {ControlKind::None, 0, 0, nullptr};
  bool inRangeOnly = false;
  std::optional<std::int32_t> firstStart = std::nullopt;
};

// What a first start gives the option.
constexpr std::int32_t FirstStartOf(const SettingRow& row) {
  return row.firstStart.value_or(row.replacement);
}
// What loading gives the option from what the registry holds (none: the file
// or the value is missing).
constexpr std::int32_t LoadedValue(const SettingRow& row, std::optional<std::int32_t> stored) {
  if (!stored) return FirstStartOf(row);
  const std::int32_t v = *stored;
  const bool outside = row.inRangeOnly && row.range.Clamp(v) != v;
  return v == 0 || outside ? row.replacement : v;
}

// nWindow: the factor (1 to LargestWindowZoom) in the low bits, and
// WindowMaximized; 0 or anything else out of range reads as factor 1.
inline constexpr std::int32_t WindowMaximized = 0x100;
inline constexpr std::int32_t LargestWindowZoom = 16;

// The options in load and save order. The cursor colour nColorCursor shares
// the key but is read and written by the answer cursor itself.
// clang-format off
inline constexpr SettingRow SettingRows[] = {
    {u"nSerialB", &SettingsRecord::nSerialB, "training in order (1) or at random (0)", {0, 1}, 0,
     {ControlKind::CheckBox, 1021, 0, nullptr}},
    {u"nBeg", &SettingsRecord::nBeg, "in-order training starts at nBiletBeg (1) or ticket 1",
     {0, 1}, 0, {ControlKind::CheckBox, 1019, 0, nullptr}},
    {u"ShowCommL", &SettingsRecord::ShowCommL, "comment after a wrong answer in training",
     {0, 1}, 0, {ControlKind::CheckBox, 1018, 0, nullptr}},
    {u"ShowCommE", &SettingsRecord::ShowCommE, "comment after a wrong answer in the exam",
     {0, 1}, 0, {ControlKind::CheckBox, 1020, 0, nullptr}},
    // Stays 0 when loaded; the next exam draw makes it the least.
    {u"time_max", &SettingsRecord::time_max, "length of the exam in minutes", {2, 25}, 0,
     {ControlKind::Number, 204, 1014, nullptr}},
    {u"nBiletBeg", &SettingsRecord::nBiletBeg, "first ticket of in-order training", {1, 40}, 0,
     {ControlKind::Number, 1004, 1017, nullptr}},
    // The settings dialog stores -1 when its list has no selection.
    {u"nVGA", &SettingsRecord::nVGA, "screen 240x320 (0) or 480x640 (1); sets DisplayScale",
     {0, 1}, 0, {ControlKind::List, 1000, 0, ScreenSizeChoices}},
    {u"nText", &SettingsRecord::nText, "font size of question and answer texts", {5, 30},
     DefaultTextSize, {ControlKind::Number, 205, 1024, nullptr}},
    // Set by the go-to dialog.
    {u"nToBilet", &SettingsRecord::nToBilet, "ticket the go-to dialog offers", {1, 40}, 0},
    {u"nToVopr", &SettingsRecord::nToVopr, "question the go-to dialog offers", {1, 20}, 0},
    {u"nGoToNext", &SettingsRecord::nGoToNext, "after an answer in training, go on", {0, 1}, 0,
     {ControlKind::CheckBox, 1002, 0, nullptr}},
    {u"nGTNIfRight", &SettingsRecord::nGTNIfRight, "with nGoToNext, only after a right answer",
     {0, 1}, 0, {ControlKind::CheckBox, 1003, 0, nullptr}},
    {u"nShuffle", &SettingsRecord::nShuffle, "shuffle the answers of a training question",
     {0, 1}, 0, {ControlKind::CheckBox, 1005, 0, nullptr}},
    // Today's exam from a first start; a stored 0, or anything but 1, is the handheld's.
    {.name = u"nExamRules", .field = &SettingsRecord::nExamRules,
     .meaning = "the exam by today's rules (1)", .range = {0, 1}, .replacement = 0,
     .control = {ControlKind::CheckBox, 1006, 0, nullptr}, .inRangeOnly = true, .firstStart = 1},
    // Kept by the main window at start-up and shutdown (WindowOption below).
    {u"nWindow", &SettingsRecord::nWindow,
     "main window: the factor its screen was drawn at, plus 256 when maximised",
     {1, WindowMaximized + LargestWindowZoom}, 0},
    {.name = u"nShowRight", .field = &SettingsRecord::nShowRight,
     .meaning = "after a wrong answer in training, the right box shown green beside it",
     .range = {0, 1}, .replacement = 0, .control = {ControlKind::CheckBox, 1009, 0, nullptr},
     .firstStart = 1},
    // Missing or anything but 1: silent, also at a first start.
    {.name = u"nSpeech", .field = &SettingsRecord::nSpeech,
     .meaning = "read each new question, its answers and each verdict aloud (1)",
     .range = {0, 1}, .replacement = 0, .control = {ControlKind::CheckBox, 1007, 0, nullptr},
     .inRangeOnly = true, .firstStart = 0},
};
// clang-format on
inline constexpr std::size_t SettingCount = sizeof SettingRows / sizeof SettingRows[0];

// The row of a stored option's field.
constexpr const SettingRow& SettingRowOf(std::int32_t SettingsRecord::*field) {
  for (const SettingRow& row : SettingRows)
    if (row.field == field) return row;
  throw "not a stored option";
}
constexpr SettingRange RangeOf(std::int32_t SettingsRecord::*field) {
  return SettingRowOf(field).range;
}
// The id of an option's control in the settings dialog (a number's edit).
constexpr int ControlOf(std::int32_t SettingsRecord::*field) {
  return SettingRowOf(field).control.id;
}
constexpr int SpinControlOf(std::int32_t SettingsRecord::*field) {
  return SettingRowOf(field).control.spin;
}

// The record as a first start leaves it: every option at its first-start value.
constexpr SettingsRecord FirstStartSettings() {
  SettingsRecord record{};
  for (const SettingRow& row : SettingRows) record.*row.field = FirstStartOf(row);
  const std::int32_t s = record.nVGA == 1 ? 2 : 1;
  record.DisplayScale = {s, s};
  return record;
}

extern const WCHAR* const SettingsKey;  // "Software\Marvik"

// A stored value (its first four bytes), or none when the key or the value is
// missing.
std::optional<std::int32_t> ReadStoredSetting(HKEY root, const WCHAR* subKey, const WCHAR* name);
// The same with a missing value read as 0.
std::int32_t ReadSetting(HKEY root, const WCHAR* subKey, const WCHAR* name);
// Reads one option into its field.
void LoadSetting(const SettingRow& row);
int WriteSetting(HKEY root, const WCHAR* subKey, const WCHAR* name, std::int32_t value);
void LoadSettings();
// Stores the done table, then the values in table order.
void SaveSettings();
// Around the shutdown's writes: the values written between the two reach the
// option file together, in one replace of it, when it ends; a file that could
// not be written shows "Не удалось сохранить настройки.".
void BeginSettingsSave();
void EndSettingsSave();

// Layout factor s of the painter: 2 when nVGA is 1, else 1.
inline int ScaleFactor() { return Settings.nVGA == 1 ? 2 : 1; }
