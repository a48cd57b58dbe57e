// The options as registry numbers under HKEY_LOCAL_MACHINE\Software\Marvik.
#include "settings/settings.h"

#include <string>

#include "platform/device_seam.h"
#include "study/done_table.h"

// As LoadSettings leaves an empty registry.
SettingsRecord Settings = FirstStartSettings();

const WCHAR* const SettingsKey = u"Software\\Marvik";

std::optional<std::int32_t> ReadStoredSetting(HKEY root, const WCHAR* subKey, const WCHAR* name) {
  // Zeroed, so a value of another kind the query leaves alone reads 0.
  BYTE buffer[10] = {};
  DWORD size = sizeof buffer;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  const LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, buffer, &size);
  RegCloseKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  std::uint32_t v =
      static_cast<std::uint32_t>(buffer[0]) | (static_cast<std::uint32_t>(buffer[1]) << 8) |
      (static_cast<std::uint32_t>(buffer[2]) << 16) | (static_cast<std::uint32_t>(buffer[3]) << 24);
  return static_cast<std::int32_t>(v);
}

std::int32_t ReadSetting(HKEY root, const WCHAR* subKey, const WCHAR* name) {
  return ReadStoredSetting(root, subKey, name).value_or(0);
}

void LoadSetting(const SettingRow& row) {
  Settings.*row.field =
      LoadedValue(row, ReadStoredSetting(HKEY_LOCAL_MACHINE, SettingsKey, row.name));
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
  for (const SettingRow& row : SettingRows) LoadSetting(row);
  // Only 1 means the large screen; nVGA itself keeps whatever was stored.
  const std::int32_t s = Settings.nVGA == 1 ? 2 : 1;
  Settings.DisplayScale = {s, s};

  // The store read as empty because its file was unusable: say so once, and
  // where the old file is kept.
  WCHAR keptAs[4 * MAX_PATH];
  if (OptionFileSetAside(keptAs, sizeof keptAs / sizeof keptAs[0])) {
    std::u16string text = u"Файл настроек испорчен, настройки сброшены.";
    text += keptAs[0] ? u"\nПрежний файл сохранён как:\n" + std::u16string(keptAs)
                      : u"\nЕго не удалось отложить, он не будет перезаписан.";
    MessageBoxW(MainWindow, text.c_str(), u"Ошибка", MB_ICONINFORMATION);
  }
}

void SaveSettings() {
  SaveDoneTable();
  // A failed write does not stop the others.
  for (const SettingRow& row : SettingRows)
    WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, row.name, Settings.*row.field);
}

namespace {
HKEY SaveKey = nullptr;  // held from BeginSettingsSave to EndSettingsSave
}  // namespace

void BeginSettingsSave() {
  // While a handle of the key is open the store keeps what is written; the
  // flush at the end puts it all into the option file at once.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, SettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &SaveKey,
                      nullptr) != ERROR_SUCCESS)
    SaveKey = nullptr;
}

void EndSettingsSave() {
  const bool stored = SaveKey && RegFlushKey(SaveKey) == ERROR_SUCCESS;
  if (SaveKey) RegCloseKey(SaveKey);
  SaveKey = nullptr;
  if (!stored)
    MessageBoxW(MainWindow, u"Не удалось сохранить настройки.", u"Ошибка", MB_ICONINFORMATION);
}
