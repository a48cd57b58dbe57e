// The user's options: registry values kept in memory.
#pragma once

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
  ScaleFactors DisplayScale;  // (2, 2) when nVGA is 1, else (1, 1)
};
extern SettingsRecord Settings;

extern const WCHAR* const SettingsKey;  // "Software\Marvik"

std::int32_t ReadSetting(HKEY root, const WCHAR* subKey, const WCHAR* name);
int WriteSetting(HKEY root, const WCHAR* subKey, const WCHAR* name, std::int32_t value);
void LoadSettings();
// Stores the done table, then the thirteen values in table order.
void SaveSettings();

// Layout factor s of the painter: 2 when nVGA is 1, else 1.
inline int ScaleFactor() { return Settings.nVGA == 1 ? 2 : 1; }
