// The registry as an INI file: $XDG_CONFIG_HOME/Marvik/registry.ini (by default
// ~/.config/Marvik/registry.ini), each value under "<root>/<subkey path>/<name>"
// as an integer. It works without any QApplication: the answer cursor reads its
// colour during static initialisation and writes it back from an exit hook.
// Every write goes to the file at once, through a temporary file and a rename,
// so a killed program never leaves it half written.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/open_file.h"
#include "platform/qt/platform_qt.h"

// Constant-initialised (no constructor runs), so its address and contents are
// good during static initialisation in any order.
struct RegistryKey {
  const char* root;      // the root's name, for a root key
  const QString* path;   // an opened key: "<root>/<subkey path>"
};

RegistryKey RegistryRootLocalMachine{"HKEY_LOCAL_MACHINE", nullptr};

namespace {

std::unordered_set<const RegistryKey*>& OpenKeys() {
  static auto* keys = new std::unordered_set<const RegistryKey*>;
  return *keys;
}

QString RegistryFile() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
  return base + "/Marvik/registry.ini";
}

// What became of the last option file that could not be used in this run.
struct SetAsideRecord {
  bool happened = false;
  std::u16string keptAs;
};

SetAsideRecord& SetAside() {
  static auto* record = new SetAsideRecord;
  return *record;
}

// Moves file aside under the first free ".bad" name; that name, or "" when
// nothing could be moved.
QString MoveAside(const QString& file) {
  const QByteArray from = QFile::encodeName(file);
  for (int n = 1; n <= 99; ++n) {
    const QString name = n == 1 ? file + ".bad" : file + "." + QString::number(n) + ".bad";
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                    RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) break;
  }
  return QString();
}

// The option file when it can be read as the store; empty when it cannot be
// used (no regular file, or larger than any option file should be): then it is
// moved aside so that it is never silently replaced, and the store reads as
// empty. If it cannot be moved, nothing is written over it either.
QString UsableRegistryFile() {
  const QString file = RegistryFile();
  const QByteArray name = QFile::encodeName(file);
  struct stat found {};
  const int fd = OpenRegularFile(name.constData(), &found);
  if (fd >= 0) ::close(fd);
  const bool unusable =
      fd >= 0 ? found.st_size > LargestOptionFile : found.st_mode != 0;
  if (!unusable) return file;
  const QString keptAs = MoveAside(file);
  SetAside() = {true, keptAs.toStdU16String()};
  return keptAs.isEmpty() ? QString() : file;
}

// The key's path, or empty for a handle that is not a key.
QString PathOf(HKEY key) {
  if (key == &RegistryRootLocalMachine) return QString::fromLatin1(key->root);
  if (key && OpenKeys().count(key) && key->path) return *key->path;
  return QString();
}

QString SubPath(HKEY root, const WCHAR* subKey) {
  QString path = PathOf(root);
  if (path.isEmpty()) return path;
  QString sub = QStringOfWide(subKey);
  sub.replace(u'\\', u'/');
  while (sub.startsWith(u'/')) sub.remove(0, 1);
  while (sub.endsWith(u'/')) sub.chop(1);
  if (!sub.isEmpty()) path += u'/' + sub;
  return path;
}

bool HasValues(const QString& path) {
  const QString file = UsableRegistryFile();
  if (file.isEmpty()) return false;
  QSettings store(file, QSettings::IniFormat);
  store.beginGroup(path);
  return !store.allKeys().isEmpty();
}

HKEY OpenKey(const QString& path) {
  auto* key = new RegistryKey{nullptr, new QString(path)};
  OpenKeys().insert(key);
  return key;
}

// A stored value as the 32 bits of a REG_DWORD; false when it is no integer.
bool ReadDword(const QVariant& value, DWORD* out) {
  bool ok = false;
  const qlonglong n = value.toString().trimmed().toLongLong(&ok);
  if (!ok || n < -2147483648LL || n > 4294967295LL) return false;
  *out = static_cast<DWORD>(static_cast<std::uint64_t>(n) & 0xFFFFFFFFu);
  return true;
}

}  // namespace

LONG RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const QString path = SubPath(root, subKey);
  if (path.isEmpty()) return ERROR_INVALID_HANDLE;
  // A key exists once a value has been written under it.
  if (!HasValues(path)) return ERROR_FILE_NOT_FOUND;
  *result = OpenKey(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, void*,
                     HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const QString path = SubPath(root, subKey);
  if (path.isEmpty()) return ERROR_INVALID_HANDLE;
  if (disposition) *disposition = HasValues(path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = OpenKey(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  const QString path = PathOf(key);
  if (path.isEmpty()) return ERROR_INVALID_HANDLE;
  const QString file = UsableRegistryFile();
  if (file.isEmpty()) return ERROR_FILE_NOT_FOUND;
  QSettings store(file, QSettings::IniFormat);
  const QString entry = path + u'/' + QStringOfWide(name);
  DWORD value = 0;
  if (!store.contains(entry) || !ReadDword(store.value(entry), &value)) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_DWORD;
  if (!data) {
    if (size) *size = sizeof value;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (*size < sizeof value) {
    *size = sizeof value;
    return ERROR_MORE_DATA;
  }
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  std::memcpy(data, bytes, sizeof bytes);
  *size = sizeof value;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  const QString path = PathOf(key);
  if (path.isEmpty() || key == &RegistryRootLocalMachine) return ERROR_INVALID_HANDLE;
  if (type != REG_DWORD || !data || size < 4 || !name) return ERROR_INVALID_PARAMETER;
  const std::int32_t value = static_cast<std::int32_t>(
      static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
      (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24));
  const QString file = UsableRegistryFile();
  if (file.isEmpty()) return ERROR_ACCESS_DENIED;
  QSettings store(file, QSettings::IniFormat);
  const QString entry = path + u'/' + QStringOfWide(name);
  // The file holds this value, written just so, already: nothing to write. The
  // shutdown stores every option and most are as they were, and each write is
  // a whole new file flushed to disk.
  if (store.contains(entry) && store.value(entry).toString() == QString::number(value))
    return ERROR_SUCCESS;
  store.setValue(entry, value);
  store.sync();
  return store.status() == QSettings::NoError ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

bool OptionFileSetAside(WCHAR* keptAs, std::size_t capacity) {
  if (capacity && !WideCopy(keptAs, capacity, SetAside().keptAs.c_str())) keptAs[0] = 0;
  return SetAside().happened;
}

LONG RegCloseKey(HKEY key) {
  if (key == &RegistryRootLocalMachine) return ERROR_SUCCESS;
  if (!key || !OpenKeys().erase(key)) return ERROR_INVALID_HANDLE;
  delete key->path;
  delete key;
  return ERROR_SUCCESS;
}
