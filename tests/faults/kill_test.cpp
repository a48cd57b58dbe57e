// The program killed while it saves: result.dat, answers.dat and the option
// file are each always one whole version of what was written, never a partial file or a mix
// of two versions' values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "save_versions.h"
#include "settings/settings.h"
#include "support/content_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string RegistryFile() {
  return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Marvik/registry.ini";
}

struct Driver {
  pid_t pid = -1;
  int out = -1;  // the driver's standard output: one line per finished round
};

Driver StartDriver(const std::string& dir, const char* rounds) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  Driver d;
  d.pid = fork();
  if (d.pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(MARVIK_SAVE_DRIVER, MARVIK_SAVE_DRIVER, dir.c_str(), rounds, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  d.out = pipeFds[0];
  return d;
}

int Finish(Driver& d) {
  int status = 0;
  waitpid(d.pid, &status, 0);
  close(d.out);
  return status;
}

// The version result.dat holds: 0 when there is none; -1 when it is not whole.
int ResultVersion(const ContentFolder& folder) {
  if (!folder.Exists("result.dat")) return 0;
  std::string bytes = folder.Read("result.dat");
  if (bytes.size() != 800) return -1;
  int v = 0;
  for (int i = 1; i <= 20; ++i) v |= (bytes[i - 1] & 1) << (i - 1);
  for (int i = 1; i <= 800; ++i)
    if (static_cast<std::uint8_t>(bytes[i - 1]) != SavedFlag(v, i)) return -1;
  return v;
}

// The version answers.dat holds: 0 when there is none; -1 when it is not whole.
int AnswersVersion(const ContentFolder& folder) {
  if (!folder.Exists("answers.dat")) return 0;
  const std::string bytes = folder.Read("answers.dat");
  if (bytes.size() != 800u * AnswerRecordSize) return -1;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const int v = b[0] | b[1] << 8;
  for (int i = 1; i <= 800; ++i) {
    std::uint8_t expected[AnswerRecordSize];
    WriteAnswerRecord(SavedAnswer(v, i), expected);
    if (std::memcmp(expected, b + (i - 1) * AnswerRecordSize, AnswerRecordSize) != 0) return -1;
  }
  return v;
}

std::int32_t Stored(const char16_t* name) { return ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, name); }

std::string RegistryText() {
  std::string text;
  for (int i = 0; i < SavedValueCount; ++i) text += std::to_string(Stored(SettingRows[i].name)) + " ";
  return text + std::to_string(Stored(u"nColorCursor"));
}

// The version the option file holds, every option and the cursor colour
// of one round: 0 when there is no file yet; -1 when it is not one whole version.
int RegistryVersion() {
  if (!fs::exists(RegistryFile())) return 0;
  const int v = VersionOfFirstValue(Stored(SettingRows[0].name));
  if (v < 1) return -1;
  for (int i = 0; i < SavedValueCount; ++i)
    if (Stored(SettingRows[i].name) != SavedValue(v, i)) return -1;
  if (Stored(u"nColorCursor") != SavedValue(v, SavedValueCount)) return -1;
  return v;
}

TEST(KilledWhileSaving, EveryFileIsOneWholeVersion) {
  ContentFolder folder;
  std::mt19937 random(20061);
  int lastVersion = 0;
  int killsInsideASave = 0;
  // At least Kills kills, and more (up to MostKills) until one lands inside a
  // save: on a loaded machine the driver may start slowly enough that the
  // first kills all come before its first save.
  constexpr int Kills = 14;
  constexpr int MostKills = 60;
  for (int k = 0; k < Kills || (killsInsideASave == 0 && k < MostKills); ++k) {
    Driver d = StartDriver(folder.path(), "0");
    // A random moment of its first rounds: a round takes some 100 ms to 500 ms,
    // most of it in the flushes of the saves.
    usleep(std::uniform_int_distribution<useconds_t>(0, 1000000)(random));
    kill(d.pid, SIGKILL);
    int status = Finish(d);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the driver ended by itself: " << status;

    int result = ResultVersion(folder);
    int registry = RegistryVersion();
    int answers = AnswersVersion(folder);
    ASSERT_GE(result, 0) << "result.dat is not one whole version, kill " << k;
    ASSERT_GE(answers, 0) << "answers.dat is not one whole version, kill " << k;
    ASSERT_GE(registry, 0) << "the option file is not one whole version, kill " << k << "\n"
                           << RegistryText();
    // result.dat is written before the options of the same round.
    EXPECT_TRUE(result == registry || result == registry + 1)
        << "result.dat " << result << ", options " << registry << ", kill " << k;
    // answers.dat between the two.
    EXPECT_TRUE((result == answers || result == answers + 1) &&
                (answers == registry || answers == registry + 1))
        << "result.dat " << result << ", answers.dat " << answers << ", options " << registry;
    EXPECT_GE(registry, lastVersion) << "a later run lost saved progress";
    lastVersion = registry;
    killsInsideASave += result != registry;
  }
  // The kills landed inside saves too, not only between them.
  EXPECT_GT(killsInsideASave, 0);

  // A run after all the kills starts from what is there and saves whole again.
  Driver d = StartDriver(folder.path(), "1");
  int status = Finish(d);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const int registry = RegistryVersion();
  EXPECT_EQ(ResultVersion(folder), registry);
  EXPECT_EQ(AnswersVersion(folder), registry);
  EXPECT_GT(registry, lastVersion);
}

}  // namespace
