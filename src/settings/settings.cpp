// The options as registry numbers under HKEY_LOCAL_MACHINE\Software\Marvik.
#include "settings/settings.h"

#include "study/done_table.h"

SettingsRecord Settings = {0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, {1, 1}};

const WCHAR* const SettingsKey = u"Software\\Marvik";

namespace {
// One row per stored option, in load and save order. A loaded 0 (or a missing
// value) becomes the replacement; 0 there means none.
struct SettingRow {
  const WCHAR* name;
  std::int32_t SettingsRecord::*field;
  std::int32_t replacement;
};

constexpr SettingRow SettingRows[] = {
    {u"nSerialB", &SettingsRecord::nSerialB, 0},
    {u"nBeg", &SettingsRecord::nBeg, 0},
    {u"ShowCommL", &SettingsRecord::ShowCommL, 0},
    {u"ShowCommE", &SettingsRecord::ShowCommE, 0},
    {u"time_max", &SettingsRecord::time_max, 0},
    {u"nBiletBeg", &SettingsRecord::nBiletBeg, 0},
    {u"nVGA", &SettingsRecord::nVGA, 0},
    {u"nText", &SettingsRecord::nText, 5},
    {u"nToBilet", &SettingsRecord::nToBilet, 0},
    {u"nToVopr", &SettingsRecord::nToVopr, 0},
    {u"nGoToNext", &SettingsRecord::nGoToNext, 0},
    {u"nGTNIfRight", &SettingsRecord::nGTNIfRight, 0},
    {u"nShuffle", &SettingsRecord::nShuffle, 0},
};
}  // namespace

std::int32_t ReadSetting(HKEY root, const WCHAR* subKey, const WCHAR* name) {
  // Zeroed, so a missing value, or one of another kind the query leaves alone, reads 0.
  BYTE buffer[10] = {};
  DWORD size = sizeof buffer;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegQueryValueExW(key, name, nullptr, nullptr, buffer, &size);
  RegCloseKey(key);
  std::uint32_t v =
      static_cast<std::uint32_t>(buffer[0]) | (static_cast<std::uint32_t>(buffer[1]) << 8) |
      (static_cast<std::uint32_t>(buffer[2]) << 16) | (static_cast<std::uint32_t>(buffer[3]) << 24);
  return static_cast<std::int32_t>(v);
}

int WriteSetting(HKEY root, const WCHAR* subKey, const WCHAR* name, std::int32_t value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 0;
  const auto v = static_cast<std::uint32_t>(value);
  const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                         static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  LONG rc = RegSetValueExW(key, name, 0, REG_DWORD, bytes, sizeof bytes);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

void LoadSettings() {
  for (const SettingRow& row : SettingRows) {
    std::int32_t v = ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, row.name);
    Settings.*row.field = v == 0 ? row.replacement : v;
  }
  // Only 1 means the large screen; nVGA itself keeps whatever was stored.
  const std::int32_t s = Settings.nVGA == 1 ? 2 : 1;
  Settings.DisplayScale = {s, s};
}

void SaveSettings() {
  SaveDoneTable();
  // A failed write is not reported and does not stop the others.
  for (const SettingRow& row : SettingRows)
    WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, row.name, Settings.*row.field);
}
