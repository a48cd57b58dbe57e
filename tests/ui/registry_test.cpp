// The registry file: values under their key names, whole-file replaces, the
// option file read once while unchanged, and reads and writes at the program's
// edges.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_seam.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"
#include "support/ui_platform.h"
#include "view/answer_cursor.h"

namespace {

// ---- Registry --------------------------------------------------------------------------------------

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", saved);
  }
  QString File() const { return config.path() + "/Marvik/registry.ini"; }
  QString Contents() const {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static LONG Write(const char16_t* name, std::int32_t value) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return rc;
  }
  QTemporaryDir config;
  QByteArray saved;
};

TEST_F(RegistryTest, AKeyNeverWrittenCannotBeOpened) {
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), 0);
  EXPECT_FALSE(QFile::exists(File()));
}

TEST_F(RegistryTest, IntegersGoToTheIniFileAtOnceUnderTheirKeyNames) {
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nVGA", -1), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nColorCursor", 0x00FF0080), ERROR_SUCCESS);
  const QString ini = Contents();  // on disk without any further step
  EXPECT_TRUE(ini.contains(QStringLiteral("[HKEY_LOCAL_MACHINE]")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Software\\Marvik\\nText=7")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Software\\Marvik\\nVGA=-1")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Software\\Marvik\\nColorCursor=16711808")));
  // Written whole through a temporary file: nothing else is left in the folder.
  EXPECT_EQ(QDir(config.path() + "/Marvik").entryList(QDir::Files),
            QStringList{QStringLiteral("registry.ini")});

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  BYTE data[10] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"nVGA", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::vector<BYTE>(data, data + 5), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0}));
  RegCloseKey(key);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), 7);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nColorCursor"), 0x00FF0080);
}

ino_t FileIdentity(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(RegistryTest, AWriteReplacesTheWholeFileAndAnUnchangedValueLeavesItAlone) {
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  const ino_t first = FileIdentity(File());
  ASSERT_NE(first, 0u);
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  EXPECT_EQ(FileIdentity(File()), first);  // nothing to write
  ASSERT_EQ(Write(u"nText", 8), ERROR_SUCCESS);
  EXPECT_NE(FileIdentity(File()), first);  // a new file put in the old one's place
  EXPECT_TRUE(Contents().contains(QStringLiteral("Software\\Marvik\\nText=8")));
}

TEST_F(RegistryTest, AValueThatIsNoIntegerReadsAsMissing) {
  ASSERT_EQ(Write(u"nText", 9), ERROR_SUCCESS);
  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("Software\\Marvik\\nBeg=abc\nSoftware\\Marvik\\nSerialB=99999999999\n");
  f.close();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  BYTE data[10] = {};
  DWORD size = sizeof data;
  EXPECT_NE(RegQueryValueExW(key, u"nBeg", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExW(key, u"nSerialB", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExW(key, u"nShuffle", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nBeg"), 0);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"), 9);
}

// Moves the wall clock the option file's times are judged by (an hour on: the
// file looks long settled) for the scope.
struct OptionFileClock {
  explicit OptionFileClock(time_t ahead) { Ahead(ahead); }
  ~OptionFileClock() { SetOptionFileClock(nullptr); }
  static void Ahead(time_t ahead) {
    SetOptionFileClock([ahead] { return std::time(nullptr) + ahead; });
  }
};

const std::u16string OptionKey = u"Software\\Marvik";

std::int32_t ReadText() { return ReadSetting(HKEY_LOCAL_MACHINE, OptionKey.c_str(), u"nText"); }

// The option file with nText of two digits: the same size for each value.
void WriteOptionFile(const std::string& path, int text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=" << text << "\n";
}

// Start-up takes every value from one read of the option file while it stays
// as it was; one changed in the last seconds is read for each value.
TEST_F(RegistryTest, LoadingTheOptionsReadsTheFileOnce) {
  ASSERT_EQ(Write(u"nText", 14), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nVGA", 1), ERROR_SUCCESS);
  const SettingsRecord before = Settings;
  const int rows = static_cast<int>(std::size(SettingRows));
  const struct {
    const char* name;
    time_t ahead;
    int fewestReads, mostReads;
  } cases[] = {
      {"written just now", 0, rows, 2 * rows},
      {"written an hour ago", 3600, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OptionFileClock clock(c.ahead);
    const int reads = OptionFileReads();
    LoadSettings();
    EXPECT_GE(OptionFileReads() - reads, c.fewestReads);
    EXPECT_LE(OptionFileReads() - reads, c.mostReads);
    EXPECT_EQ(Settings.nText, 14);
    EXPECT_EQ(Settings.nVGA, 1);
  }
  Settings = before;
}

// The kept parse serves only the file it was made of: a file changed from
// outside between two reads is read anew, whatever its size and times.
TEST_F(RegistryTest, AnOptionFileChangedFromOutsideIsReadAnew) {
  const std::string marvik = config.path().toStdString() + "/Marvik";
  const std::string ini = File().toStdString();
  const time_t longAgo = std::time(nullptr) - 7200;
  std::filesystem::create_directories(marvik);
  WriteOptionFile(ini, 11);
  SetFileTimes(ini, longAgo);
  OptionFileClock clock(3600);
  EXPECT_EQ(ReadText(), 11);
  const int first = OptionFileReads();
  EXPECT_EQ(ReadText(), 11);
  EXPECT_EQ(OptionFileReads(), first);  // kept

  // A ReadSetting opens the key and queries it: two reads when nothing is kept.
  const struct {
    const char* name;
    std::function<void()> change;
    std::int32_t seen;
    int reads;  // by the two reads after the change
  } changes[] = {
      {"replaced, the same size and times",
       [&] {
         // The old file held under another name, so its inode cannot come back.
         ASSERT_EQ(::link(ini.c_str(), (marvik + "/held").c_str()), 0);
         WriteOptionFile(marvik + "/new", 22);
         SetFileTimes(marvik + "/new", longAgo);
         ASSERT_EQ(std::rename((marvik + "/new").c_str(), ini.c_str()), 0);
       },
       22, 1},
      {"rewritten in place, the same size, another time",
       [&] {
         WriteOptionFile(ini, 33);
         SetFileTimes(ini, longAgo + 60);
       },
       33, 1},
      {"removed", [&] { std::filesystem::remove(ini); }, 0, 0},
      {"written by the program", [&] { ASSERT_EQ(Write(u"nText", 44), ERROR_SUCCESS); }, 44, 1},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(ReadText(), c.seen);  // the value before the change
    c.change();
    const int reads = OptionFileReads();
    EXPECT_EQ(ReadText(), c.seen);
    EXPECT_EQ(ReadText(), c.seen);
    EXPECT_EQ(OptionFileReads() - reads, c.reads);
  }
}

// A change within the clock's grain can leave a file's size and times as they
// were: a file changed in the last seconds is never taken as read before.
TEST_F(RegistryTest, AnOptionFileChangedInTheLastSecondsIsReadEachTime) {
  ASSERT_EQ(Write(u"nText", 11), ERROR_SUCCESS);
  const std::string ini = File().toStdString();
  const std::string written = Contents().toStdString();
  EXPECT_EQ(ReadText(), 11);
  std::string changed = written;
  changed.replace(changed.find("=11"), 3, "=22");
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << changed;
  EXPECT_EQ(ReadText(), 22);
  const int reads = OptionFileReads();
  EXPECT_EQ(ReadText(), 22);
  EXPECT_EQ(OptionFileReads() - reads, 2);
}

std::u16string WideOf(const std::string& utf8) {
  std::u16string s(utf8.size() + 1, u'\0');
  s.resize(Utf8ToWide(utf8.c_str(), s.data(), s.size()));
  return s;
}

std::u16string KeptAs() {
  WCHAR name[4 * MAX_PATH];
  return OptionFileSetAside(name, sizeof name / sizeof name[0]) ? std::u16string(name) : u"-";
}

TEST_F(RegistryTest, AnOptionFileTooLargeOrNotAFileReadsEmptyAndIsKeptAside) {
  const std::string marvik = config.path().toStdString() + "/Marvik";
  const std::string ini = marvik + "/registry.ini";
  const std::string value = "[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText=7\n";
  // Padded with a key of its own to the given size.
  const auto write = [&](std::int64_t size) {
    std::filesystem::create_directories(marvik);
    std::string bytes = value + "[pad]\nx=";
    bytes += std::string(size - bytes.size() - 1, 'a') + "\n";
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  };
  const auto read = [] { return ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nText"); };

  write(LargestOptionFile);
  EXPECT_EQ(read(), 7);
  EXPECT_FALSE(std::filesystem::exists(ini + ".bad"));

  write(LargestOptionFile + 1);
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(std::filesystem::file_size(ini + ".bad"), LargestOptionFile + 1u);
  EXPECT_FALSE(std::filesystem::exists(ini));
  EXPECT_EQ(KeptAs(), WideOf(ini + ".bad"));
  // The store goes on as a new, empty file; the old one is left as it is.
  ASSERT_EQ(Write(u"nText", 8), ERROR_SUCCESS);
  EXPECT_EQ(read(), 8);
  EXPECT_EQ(std::filesystem::file_size(ini + ".bad"), LargestOptionFile + 1u);

  // A name already taken is not reused; a FIFO or a device neither blocks nor spins.
  int n = 2;
  for (const NotAFileCase& c : NotAFileCases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove_all(ini, ec);
    const auto kind = c.kind;
    if (kind == ContentFolder::NotAFile::Folder) std::filesystem::create_directory(ini);
    if (kind == ContentFolder::NotAFile::Fifo) {
      ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    }
    if (kind == ContentFolder::NotAFile::DeviceLink) std::filesystem::create_symlink("/dev/zero", ini);
    EXPECT_EQ(read(), 0);
    const std::string kept = ini + "." + std::to_string(n++) + ".bad";
    EXPECT_EQ(KeptAs(), WideOf(kept));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ini)));
  }
}

// Values written while a handle of the key is held, as at shutdown: they reach
// the file together when it is flushed, in one replace, and an unchanged store
// writes nothing.
struct HeldKey {
  HKEY key = nullptr;
  HeldKey() {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Marvik", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
  }
  ~HeldKey() { RegCloseKey(key); }
};

TEST_F(RegistryTest, ValuesWrittenWhileTheKeyIsHeldReachTheFileInOneReplace) {
  int replaces = 0;
  int flushes = 0;
  Files().rename = [&](const char* from, const char* to) {
    ++replaces;
    return std::rename(from, to);
  };
  Files().fsync = [&](int fd) {
    ++flushes;
    return ::fsync(fd);
  };
  {
    HeldKey held;
    ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
    ASSERT_EQ(Write(u"nVGA", -1), ERROR_SUCCESS);
    ASSERT_EQ(Write(u"nColorCursor", 0x00FF0080), ERROR_SUCCESS);
    EXPECT_FALSE(QFile::exists(File())) << "nothing on disk before the flush";
    EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Marvik", u"nVGA"), -1);
    ASSERT_EQ(RegFlushKey(held.key), ERROR_SUCCESS);
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(flushes, 1);
    const ino_t written = FileIdentity(File());
    // The same values again, and a flush: the file stays as it is.
    ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(held.key), ERROR_SUCCESS);
    EXPECT_EQ(FileIdentity(File()), written);
    ASSERT_EQ(Write(u"nText", 8), ERROR_SUCCESS);
  }
  // The last handle closed: what was still waiting is written.
  EXPECT_EQ(replaces, 2);
  EXPECT_EQ(flushes, 2);
  EXPECT_TRUE(Contents().contains(QStringLiteral("Software\\Marvik\\nText=8")));
  EXPECT_EQ(QDir(config.path() + "/Marvik").entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("registry.ini")});
}

// The file comes out byte for byte as the toolkit's own INI writer makes it,
// from nothing and over a file it wrote; lines the program never wrote stay.
TEST_F(RegistryTest, TheFileIsWhatTheToolkitWritesForTheSameValues) {
  const QString reference = config.path() + "/reference.ini";
  const std::vector<std::pair<const char16_t*, std::int32_t>> first = {
      {u"nSerialB", 1}, {u"nText", 12}, {u"nVGA", -1}, {u"time_max", 25}, {u"nColorCursor", 0x00FF0080}};
  const std::vector<std::pair<const char16_t*, std::int32_t>> second = {
      {u"nText", 5}, {u"ShowCommE", 1}, {u"nBeg", 0}, {u"nToVopr", 2147483647}, {u"nShuffle", -2147483647 - 1}};
  for (const auto& values : {first, second}) {
    {
      HeldKey held;
      for (const auto& [name, value] : values) ASSERT_EQ(Write(name, value), ERROR_SUCCESS);
    }
    QSettings toolkit(reference, QSettings::IniFormat);
    for (const auto& [name, value] : values)
      toolkit.setValue(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik/") + QString::fromUtf16(name), value);
    toolkit.sync();
    QFile expected(reference);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(Contents(), QString::fromUtf8(expected.readAll()));
  }

  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("; kept by hand\n[General]\nlanguage=ru\n\n[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nText = 3\n"
          "Software\\Other\\x=abc\n");
  f.close();
  ASSERT_EQ(Write(u"nText", 4), ERROR_SUCCESS);
  ASSERT_EQ(Write(u"nBeg", 1), ERROR_SUCCESS);
  EXPECT_EQ(Contents(), QStringLiteral("; kept by hand\n[General]\nlanguage=ru\n\n[HKEY_LOCAL_MACHINE]\n"
                                       "Software\\Marvik\\nBeg=1\nSoftware\\Marvik\\nText=4\n"
                                       "Software\\Other\\x=abc\n"));
}

TEST_F(RegistryTest, AFlushThatCannotWriteTheFileFailsAndSaysWhy) {
  QFile inTheWay(config.path() + "/Marvik");  // a file where the file's folder belongs
  ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
  inTheWay.close();
  HeldKey held;
  ASSERT_EQ(Write(u"nText", 7), ERROR_SUCCESS);
  EXPECT_NE(RegFlushKey(held.key), ERROR_SUCCESS);
  ASSERT_EQ(FailedSaves().size(), 1u);
  EXPECT_EQ(FailedSaves()[0], File().toStdString() + ": Not a directory");
}

// ---- Registry before the application and after it --------------------------------------------------

// In a child: the answer cursor read its colour before QApplication existed;
// the exit hook writes the new one after QApplication has gone.
int CursorColourHelper(int argc, char** argv) {
  if (argc < 2) return 90;
  if (TheAnswerCursor.color != static_cast<COLORREF>(std::stoul(argv[0]))) return 1;
  TheAnswerCursor.color = static_cast<COLORREF>(std::stoul(argv[1]));
  return 0;
}
UiHelper cursorColour("cursor-colour", CursorColourHelper);

TEST(RegistryAtTheEdges, ReadDuringStaticInitialisationWrittenByTheExitHook) {
  // The child shares this process's registry file.
  ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor", 0x00123456), 1);
  ASSERT_EQ(RunHelper(QStringList{"cursor-colour", QString::number(0x00123456),
                                  QString::number(0x00ABCDEF)}),
            0);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor"), 0x00ABCDEF);
}

}  // namespace
