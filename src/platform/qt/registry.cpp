// The registry as an INI file: $XDG_CONFIG_HOME/Marvik/registry.ini (by default
// ~/.config/Marvik/registry.ini), each value under "<root>/<subkey path>/<name>"
// as an integer, in the toolkit's INI layout ("[HKEY_LOCAL_MACHINE]", then
// "Software\Marvik\nText=5", names sorted). It works without any QApplication:
// the answer cursor reads its colour during static initialisation and writes it
// back from an exit hook.
// Values written stay in memory while a handle of the key is open; they reach
// the file together, in one replace of it (a temporary file, a flush, a
// rename), at RegFlushKey or when the last handle closes, and only when the
// file's bytes change. A kill at any moment leaves the old file or the new one.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_seam.h"
#include "platform/file_stamp.h"
#include "platform/open_file.h"
#include "platform/qt/platform_qt.h"

// Constant-initialised (no constructor runs), so its address and contents are
// good during static initialisation in any order.
struct RegistryKey {
  const char* root;      // the root's name, for a root key
  const QString* path;   // an opened key: "<root>/<subkey path>"
  const QString* file;   // an opened key: the file it was opened in
};

RegistryKey RegistryRootLocalMachine{"HKEY_LOCAL_MACHINE", nullptr, nullptr};

namespace {

std::unordered_set<const RegistryKey*>& OpenKeys() {
  static auto* keys = new std::unordered_set<const RegistryKey*>;
  return *keys;
}

// Values written and not yet in their file: file -> "<key path>/<name>" -> value.
using PendingValues = std::map<QString, std::int32_t>;
std::map<QString, PendingValues>& Pending() {
  static auto* pending = new std::map<QString, PendingValues>;
  return *pending;
}

QString RegistryFile() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
  return base + "/Marvik/registry.ini";
}

QString FileOf(HKEY key) { return key && key->file ? *key->file : RegistryFile(); }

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

HKEY OpenKey(const QString& path) {
  auto* key = new RegistryKey{nullptr, new QString(path), new QString(RegistryFile())};
  OpenKeys().insert(key);
  return key;
}

// ---- The file, line by line ------------------------------------------------------
// Read and written by one parser, so what is written is what is read. Writing
// edits the lines: a value's line gets the new number, a new value goes into
// its section in sorted place, a new section at the end; lines the program
// never wrote stay as they were.

struct IniLine {
  QByteArray text;
  QByteArray section;  // of a section header: its name
  QByteArray key;      // of a "key=value" line: the key, with '/' for '\'
  QByteArray value;    // and its value, trimmed, without quotes
};

IniLine ParseIniLine(const QByteArray& text) {
  IniLine line{text, {}, {}, {}};
  const QByteArray trimmed = text.trimmed();
  if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
    line.section = trimmed.mid(1, trimmed.size() - 2);
  } else if (!trimmed.startsWith(';') && !trimmed.startsWith('#')) {
    const qsizetype equals = trimmed.indexOf('=');
    if (equals > 0) {
      line.key = trimmed.left(equals).trimmed().replace('\\', '/');
      line.value = trimmed.mid(equals + 1).trimmed();
      if (line.value.size() >= 2 && line.value.startsWith('"') && line.value.endsWith('"'))
        line.value = line.value.mid(1, line.value.size() - 2);
    }
  }
  return line;
}

std::vector<IniLine> ParseIni(const QByteArray& bytes) {
  std::vector<IniLine> lines;
  if (bytes.isEmpty()) return lines;
  QList<QByteArray> texts = bytes.split('\n');
  if (bytes.endsWith('\n')) texts.removeLast();
  for (QByteArray& t : texts) {
    if (t.endsWith('\r')) t.chop(1);
    lines.push_back(ParseIniLine(t));
  }
  return lines;
}

QByteArray IniText(const std::vector<IniLine>& lines) {
  QByteArray text;
  for (const IniLine& line : lines) text += line.text + '\n';
  return text;
}

// The store's file, read and parsed.
struct IniFile {
  QByteArray bytes;
  std::vector<IniLine> lines;
};

// The last parse of each option file with what identified the file when it was
// read: every value read at start-up comes from one read of the file. A file
// changed in the last seconds is read anew each time, since a change within the
// clock's grain may leave its times as they were.
struct KeptIni {
  FileStamp stamp;
  bool settled;
  IniFile ini;
};

std::map<QString, KeptIni>& KeptInis() {
  static auto* kept = new std::map<QString, KeptIni>;
  return *kept;
}

int& IniReads() {
  static int reads = 0;
  return reads;
}

std::function<time_t()>& IniClock() {
  static auto* now = new std::function<time_t()>;
  return *now;
}

bool Settled(const FileStamp& s) {
  return StampSettled(s, IniClock() ? IniClock()() : WallSeconds());
}

// The store's file as it stands, empty when there is none or it cannot be
// used (no regular file, or larger than any option file should be): then it is
// moved aside so that it is never silently replaced, and the store reads as
// empty. Null when such a file could not be moved and is still in its place:
// nothing is written over it either. A link another user made, or a folder
// others may change, reads as no file (and the save refuses it).
const IniFile* ReadIniFile(const QString& file) {
  static const auto* none = new IniFile;
  const QByteArray name = QFile::encodeName(file);
  auto kept = KeptInis().find(file);
  struct stat found {};
  if (kept != KeptInis().end() && ::stat(name.constData(), &found) == 0 &&
      kept->second.settled && SameStamp(kept->second.stamp, StampOf(found)))
    return &kept->second.ini;
  if (kept != KeptInis().end()) KeptInis().erase(kept);

  const int fd = OpenOwnRegularFile(name.constData(), &found);
  const bool unusable = fd >= 0 ? found.st_size > LargestOptionFile : found.st_mode != 0;
  if (unusable) {
    if (fd >= 0) ::close(fd);
    const QString keptAs = MoveAside(file);
    SetAside() = {true, keptAs.toStdU16String()};
    return keptAs.isEmpty() ? nullptr : none;
  }
  if (fd < 0) return none;
  IniFile ini;
  QFile f;
  if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ini.bytes = f.readAll();
  } else {
    ::close(fd);
  }
  ++IniReads();
  ini.lines = ParseIni(ini.bytes);
  KeptIni& k = KeptInis()[file];
  const FileStamp stamp = StampOf(found);
  k = {stamp, Settled(stamp), std::move(ini)};
  return &k.ini;
}

// "<root>/<rest>" lives in section <root> under key <rest>; a bare name in [General].
struct IniPlace {
  QByteArray section;
  QByteArray key;
};

IniPlace PlaceOf(const QString& entry) {
  const qsizetype slash = entry.indexOf(u'/');
  if (slash < 0) return {"General", entry.toUtf8()};
  return {entry.left(slash).toUtf8(), entry.mid(slash + 1).toUtf8()};
}

// Calls f(line) for each key line of the section, in file order.
template <typename F>
void ForEachKeyOf(const std::vector<IniLine>& lines, const QByteArray& section, F f) {
  bool inside = false;
  for (const IniLine& line : lines) {
    if (!line.section.isEmpty()) inside = line.section == section;
    else if (inside && !line.key.isEmpty()) f(line);
  }
}

std::optional<QByteArray> IniValue(const std::vector<IniLine>& lines, const QString& entry) {
  const IniPlace place = PlaceOf(entry);
  std::optional<QByteArray> value;
  ForEachKeyOf(lines, place.section, [&](const IniLine& line) {
    if (line.key == place.key) value = line.value;
  });
  return value;
}

// Whether any value lives under the key path ("<root>" or "<root>/<subkeys>").
bool IniHasValuesUnder(const std::vector<IniLine>& lines, const QString& path) {
  const qsizetype slash = path.indexOf(u'/');
  const QByteArray section = (slash < 0 ? path : path.left(slash)).toUtf8();
  const QByteArray prefix = slash < 0 ? QByteArray() : path.mid(slash + 1).toUtf8() + '/';
  bool found = false;
  ForEachKeyOf(lines, section, [&](const IniLine& line) {
    found = found || line.key.startsWith(prefix);
  });
  return found;
}

void SetIniValue(std::vector<IniLine>& lines, const QString& entry, std::int32_t value) {
  const IniPlace place = PlaceOf(entry);
  QByteArray written = place.key;
  const QByteArray text = written.replace('/', '\\') + '=' + QByteArray::number(value);

  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].section == place.section) header = i;
  if (header == lines.size()) {
    if (!lines.empty() && !lines.back().text.trimmed().isEmpty()) lines.push_back(ParseIniLine(""));
    lines.push_back(ParseIniLine('[' + place.section + ']'));
    lines.push_back(ParseIniLine(text));
    return;
  }
  std::size_t end = header + 1;
  while (end < lines.size() && lines[end].section.isEmpty()) ++end;
  bool found = false;
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines[i].key == place.key) {
      lines[i] = ParseIniLine(text);
      found = true;
    }
  if (found) return;
  std::size_t at = header + 1;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (!lines[i].key.isEmpty() && place.key < lines[i].key) break;
    if (!lines[i].text.trimmed().isEmpty()) at = i + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), ParseIniLine(text));
}

// Puts the values waiting for the file into it: false when it could not be
// written (they are not tried again).
bool WritePending(const QString& file) {
  const auto it = Pending().find(file);
  if (it == Pending().end()) return true;
  const PendingValues values = std::move(it->second);
  Pending().erase(it);
  if (values.empty()) return true;
  // A file that could not be used and stays in place is never written over.
  const IniFile* old = ReadIniFile(file);
  if (!old) return false;
  std::vector<IniLine> lines = old->lines;
  for (const auto& [entry, value] : values) SetIniValue(lines, entry, value);
  const QByteArray text = IniText(lines);
  if (text == old->bytes && QFileInfo::exists(file)) return true;
  KeptInis().erase(file);
  QDir().mkpath(QFileInfo(file).path());
  return ReplaceFileBytes(QFile::encodeName(file).toStdString(), text.constData(),
                          static_cast<std::size_t>(text.size()));
}

bool HasValues(const QString& file, const QString& path) {
  const auto pending = Pending().find(file);
  if (pending != Pending().end()) {
    const auto next = pending->second.lower_bound(path + u'/');
    if (next != pending->second.end() && next->first.startsWith(path + u'/')) return true;
  }
  const IniFile* ini = ReadIniFile(file);
  return ini && IniHasValuesUnder(ini->lines, path);
}

// A stored value as the 32 bits of a REG_DWORD; false when it is no integer.
bool ReadDword(const QByteArray& text, DWORD* out) {
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok);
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
  if (!HasValues(RegistryFile(), path)) return ERROR_FILE_NOT_FOUND;
  *result = OpenKey(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, void*,
                     HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const QString path = SubPath(root, subKey);
  if (path.isEmpty()) return ERROR_INVALID_HANDLE;
  if (disposition)
    *disposition = HasValues(RegistryFile(), path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = OpenKey(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  const QString path = PathOf(key);
  if (path.isEmpty()) return ERROR_INVALID_HANDLE;
  const QString file = FileOf(key);
  const QString entry = path + u'/' + QStringOfWide(name);
  DWORD value = 0;
  const auto pending = Pending().find(file);
  if (pending != Pending().end() && pending->second.count(entry)) {
    value = static_cast<DWORD>(pending->second.at(entry));
  } else {
    const IniFile* ini = ReadIniFile(file);
    const std::optional<QByteArray> stored = ini ? IniValue(ini->lines, entry) : std::nullopt;
    if (!stored || !ReadDword(*stored, &value)) return ERROR_FILE_NOT_FOUND;
  }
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
  Pending()[FileOf(key)][path + u'/' + QStringOfWide(name)] = value;
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
  if (PathOf(key).isEmpty() || key == &RegistryRootLocalMachine) return ERROR_INVALID_HANDLE;
  return WritePending(FileOf(key)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

int OptionFileReads() { return IniReads(); }

void SetOptionFileClock(std::function<time_t()> now) { IniClock() = std::move(now); }

bool OptionFileSetAside(WCHAR* keptAs, std::size_t capacity) {
  if (capacity && !WideCopy(keptAs, capacity, SetAside().keptAs.c_str())) keptAs[0] = 0;
  return SetAside().happened;
}

void ForgetOptionFileSetAside() { SetAside() = SetAsideRecord{}; }

LONG RegCloseKey(HKEY key) {
  if (key == &RegistryRootLocalMachine) return ERROR_SUCCESS;
  if (!key || !OpenKeys().erase(key)) return ERROR_INVALID_HANDLE;
  const QString file = *key->file;
  delete key->path;
  delete key->file;
  delete key;
  for (const RegistryKey* open : OpenKeys())
    if (*open->file == file) return ERROR_SUCCESS;  // its values go with that handle
  WritePending(file);
  return ERROR_SUCCESS;
}
