// The contents the save driver writes, version by version, so a test can tell
// which version a file holds after the driver was killed.
#pragma once

#include <cstdint>

#include "settings/settings.h"
#include "study/answer_memory.h"

// The options of the table, in their order; then the cursor colour.
constexpr int SavedValueCount = static_cast<int>(SettingCount);

// Value i of version v (v >= 1); never 0, so nText is stored as written. The
// cursor colour of version v is value SavedValueCount.
inline std::int32_t SavedValue(int v, int i) { return v * 16 + i + 1; }
// The version whose first value this is, or 0.
inline int VersionOfFirstValue(std::int32_t value) {
  return value > 0 && (value - 1) % 16 == 0 ? (value - 1) / 16 : 0;
}

// Flag i (1..800) of version v: the version's number in flags 1..20, then a
// pattern of the version.
inline std::uint8_t SavedFlag(int v, int i) {
  if (i <= 20) return static_cast<std::uint8_t>((v >> (i - 1)) & 1);
  std::uint32_t h = static_cast<std::uint32_t>(v) * 2654435761u + static_cast<std::uint32_t>(i) * 40503u;
  return static_cast<std::uint8_t>((h >> 13) & 1);
}

// Answer record i (1..800) of version v: answered v times, never right, its
// moment and stability telling the record from its neighbours.
inline AnswerRecord SavedAnswer(int v, int i) {
  return AnswerRecord{static_cast<std::uint16_t>(v), 0, static_cast<std::uint32_t>(v * 1000 + i), 0,
                      FsrsState{1.0 + i, 5.0}};
}
