// What loading gives an option for each state of the option file: the rows a
// described option and a new option that starts on are held to, on the
// headless store and on the real option file alike.
#pragma once

#include <cstdint>

#include "settings/settings.h"

// A stand-in for an option of the desktop edition that a first start has on,
// written as the option table's header says a new one is.
inline constexpr SettingRow StartsOnRow = {.name = u"nStartsOn",
                                           .field = &SettingsRecord::nExamRules,
                                           .meaning = "a new option, on at a first start",
                                           .range = {0, 1},
                                           .replacement = 0,
                                           .inRangeOnly = true,
                                           .firstStart = 1};

enum class OptionFile {
  Missing,       // no option file at all
  ValueMissing,  // a file with another option's value only
  Holds,         // a file holding the option's value
};

struct FirstStartCase {
  const char* name;
  const SettingRow* row;
  OptionFile file;
  std::int32_t stored;  // with Holds
  std::int32_t loaded;
};

inline const SettingRow& TextRow = SettingRowOf(&SettingsRecord::nText);
inline const SettingRow& SpeechRow = SettingRowOf(&SettingsRecord::nSpeech);

inline const FirstStartCase FirstStartCases[] = {
    // A described option: missing and 0 alike give the replacement.
    {"TextNoFile", &TextRow, OptionFile::Missing, 0, 12},
    {"TextNoValue", &TextRow, OptionFile::ValueMissing, 0, 12},
    {"TextStoredZero", &TextRow, OptionFile::Holds, 0, 12},
    {"TextStoredInRange", &TextRow, OptionFile::Holds, 17, 17},
    {"TextOutOfRangeKept", &TextRow, OptionFile::Holds, 3, 3},
    // A new option: on at a first start, a stored 0 stays off.
    {"StartsOnNoFile", &StartsOnRow, OptionFile::Missing, 0, 1},
    {"StartsOnNoValue", &StartsOnRow, OptionFile::ValueMissing, 0, 1},
    {"StartsOnStoredZero", &StartsOnRow, OptionFile::Holds, 0, 0},
    {"StartsOnStoredInRange", &StartsOnRow, OptionFile::Holds, 1, 1},
    {"StartsOnOutOfRangeIsTheReplacement", &StartsOnRow, OptionFile::Holds, 2, 0},
    // The voice: silent at a first start, on only when stored 1.
    {"SpeechNoFile", &SpeechRow, OptionFile::Missing, 0, 0},
    {"SpeechNoValue", &SpeechRow, OptionFile::ValueMissing, 0, 0},
    {"SpeechStoredOne", &SpeechRow, OptionFile::Holds, 1, 1},
    {"SpeechOutOfRangeIsSilent", &SpeechRow, OptionFile::Holds, 2, 0},
};
