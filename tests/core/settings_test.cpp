// The option store: registry values under HKEY_LOCAL_MACHINE\Software\Marvik.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/file_seam.h"
#include "platform/headless/headless_device.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/process_reset.h"

namespace {

// The stored options in the order they are read and written, written out by
// hand: the independent check of the option table's order.
struct Option {
  // The value's name in the store. The comparisons turn it into UTF-8 so that a failure prints
  // readable text.
  const char16_t* name;
  // A pointer to the member, so one loop can set or check any option through Settings.*field
  // without naming it.
  std::int32_t SettingsRecord::*field;
};
// The order matters as well as the contents: the table test and the save test compare position by
// position. A new option has to be added here at the same place as in SettingRows. The cursor
// colour is stored too but is left out, since SaveSettings does not write it.
const std::vector<Option> StoredOptions = {
    {u"nSerialB", &SettingsRecord::nSerialB},   {u"nBeg", &SettingsRecord::nBeg},
    {u"ShowCommL", &SettingsRecord::ShowCommL}, {u"ShowCommE", &SettingsRecord::ShowCommE},
    {u"time_max", &SettingsRecord::time_max},   {u"nBiletBeg", &SettingsRecord::nBiletBeg},
    {u"nVGA", &SettingsRecord::nVGA},           {u"nText", &SettingsRecord::nText},
    {u"nToBilet", &SettingsRecord::nToBilet},   {u"nToVopr", &SettingsRecord::nToVopr},
    {u"nGoToNext", &SettingsRecord::nGoToNext}, {u"nGTNIfRight", &SettingsRecord::nGTNIfRight},
    {u"nShuffle", &SettingsRecord::nShuffle},   {u"nExamRules", &SettingsRecord::nExamRules},
    {u"nWindow", &SettingsRecord::nWindow},     {u"nShowRight", &SettingsRecord::nShowRight},
    {u"nSpeech", &SettingsRecord::nSpeech},
};

// What a first start gives each option, written out by hand: the text size 12,
// the right answer shown, today's exam, every other option 0.
std::int32_t FirstStartValue(const Option& o) {
  // The member pointer identifies the option, so these three exceptions do not depend on the
  // spelling or position of an entry.
  if (o.field == &SettingsRecord::nText) return 12;
  if (o.field == &SettingsRecord::nShowRight) return 1;
  if (o.field == &SettingsRecord::nExamRules) return 1;
  return 0;
}

// Decodes the raw bytes by hand, lowest byte first, so that the saving tests do not lean on
// ReadSetting: FE FF FF FF becomes -2. A name that was never stored makes at() throw, which fails
// the test instead of passing as 0.
std::int32_t Stored(const std::u16string& name) {
  const std::vector<BYTE>& b = Headless().registry.at(name);
  EXPECT_EQ(b.size(), 4u) << Utf8(name);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (b[1] << 8) | (b[2] << 16) |
                                   (static_cast<std::uint32_t>(b[3]) << 24));
}

// A settings record that no load would give, so a field left alone shows.
void Scramble() {
  for (const Option& o : StoredOptions) Settings.*o.field = -12345;
  // DisplayScale has no stored value of its own. Loading works it out from nVGA, so it is spoiled
  // here too, to show that the load sets it again.
  Settings.DisplayScale = {-7, -7};
}

class SettingsTest : public ::testing::Test {
 protected:
};

TEST_F(SettingsTest, TheTableHoldsTheStoredOptionsInTheirOrder) {
  // An assertion, because the loop indexes both lists up to SettingCount and must not run past the
  // shorter one.
  ASSERT_EQ(SettingCount, StoredOptions.size());
  for (std::size_t i = 0; i < SettingCount; ++i) {
    EXPECT_EQ(Utf8(SettingRows[i].name), Utf8(StoredOptions[i].name)) << i;
    // Name and field are checked apart: a row with the right name but another option's field would
    // load and save the wrong number under that name.
    EXPECT_TRUE(SettingRows[i].field == StoredOptions[i].field) << Utf8(StoredOptions[i].name);
  }
}

// ---- Loading ---------------------------------------------------------------------------

TEST_F(SettingsTest, LoadWithNoKeyGivesTheDefaults) {
  // Without this a field that the load skips could still hold a fitting value from the start, and
  // the test would pass.
  Scramble();
  LoadSettings();
  for (const Option& o : StoredOptions)
    EXPECT_EQ(Settings.*o.field, FirstStartValue(o)) << Utf8(o.name);
  EXPECT_EQ(Settings.DisplayScale.x, 1);
  EXPECT_EQ(Settings.DisplayScale.y, 1);
  EXPECT_EQ(ScaleFactor(), 1);
  // A load only reads. The first-start values stay in memory until a save, and a store with
  // nothing in it is no reason for a message.
  EXPECT_TRUE(Headless().registryWrites.empty());
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(SettingsTest, LoadReportsOnceAnOptionFileThatWasSetAside) {
  struct Case {
    bool setAside;
    // Where the damaged file was moved to. Empty together with setAside true means that it could
    // not be moved, and then the message has to say something else.
    std::u16string keptAs;
    std::u16string text;  // of the one box, or none
  };
  const Case cases[] = {
      {false, u"", u""},
      {true, u"/home/u/.config/Marvik/registry.ini.bad",
       u"Файл настроек испорчен, настройки сброшены.\nПрежний файл сохранён как:\n"
       u"/home/u/.config/Marvik/registry.ini.bad"},
      {true, u"",
       u"Файл настроек испорчен, настройки сброшены.\nЕго не удалось отложить, он не будет "
       u"перезаписан."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.keptAs));
    // All cases run inside one test, so each starts from reset records. Otherwise the box of the
    // second case would be counted again in the third.
    ResetProcessRecords();
    Headless().optionFileSetAside = c.setAside;
    Headless().optionFileKeptAs = c.keptAs;
    LoadSettings();
    EXPECT_EQ(Settings.nText, 12);  // as with nothing stored
    if (c.text.empty()) {
      EXPECT_TRUE(Device().messageBoxes.empty());
    } else {
      ASSERT_EQ(Device().messageBoxes.size(), 1u);
      EXPECT_EQ(Device().messageBoxes[0].text, c.text);
      EXPECT_EQ(Device().messageBoxes[0].caption, u"Ошибка");
    }
  }
}

TEST_F(SettingsTest, LoadReadsEachValueIntoItsOwnField) {
  // A value no other option holds; nExamRules and nSpeech keep only 0 or 1
  // (the scrambled field they would leave is never 1).
  auto value = [](std::size_t i) {
    // Entry i gets 101 + i, so nSerialB holds 101 and nVGA, at index 6, holds 107. A load that
    // mixed up two such fields would show. The two options tested here would turn a number like
    // 114 into 0, hence the 1.
    if (StoredOptions[i].field == &SettingsRecord::nExamRules ||
        StoredOptions[i].field == &SettingsRecord::nSpeech)
      return std::int32_t{1};
    return static_cast<std::int32_t>(101 + i);
  };
  for (std::size_t i = 0; i < StoredOptions.size(); ++i)
    SetRegistryValue(StoredOptions[i].name, value(i));
  // A value in the same key that belongs to no entry of the list. None of the options may pick it
  // up.
  SetRegistryValue(u"nColorCursor", 0x123456);
  Scramble();
  LoadSettings();
  for (std::size_t i = 0; i < StoredOptions.size(); ++i)
    EXPECT_EQ(Settings.*StoredOptions[i].field, value(i)) << Utf8(StoredOptions[i].name);
}

struct LoadCase {
  const char* name;
  // The name of the one value put in the store. The other options stay missing in that case.
  const char16_t* value;
  std::int32_t stored;
  std::int32_t SettingsRecord::*field;
  std::int32_t loaded;
  // The factor expected on both axes and from ScaleFactor: 2 when nVGA is exactly 1, otherwise 1.
  std::int32_t scale;
};

class SettingsLoadTest : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

// With a single value stored, the scale expected in the cases that are not about nVGA is the one a
// missing nVGA gives.
TEST_P(SettingsLoadTest, StoredNumbersAreUsedAsTheyAreButForTheReplacements) {
  const LoadCase& c = GetParam();
  SetRegistryValue(c.value, c.stored);
  Scramble();
  LoadSettings();
  EXPECT_EQ(Settings.*c.field, c.loaded);
  EXPECT_EQ(Settings.DisplayScale.x, c.scale);
  EXPECT_EQ(Settings.DisplayScale.y, c.scale);
  EXPECT_EQ(ScaleFactor(), c.scale);
}

// Three options change what was stored: nText turns 0 into 12, while nExamRules and nSpeech turn
// anything but 0 and 1 into 0. The rest pass through even when out of range, such as ticket 77 or
// a time of -3, so code that uses these fields cannot count on the load to limit them. The same
// holds for a text size of 3.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"VgaOneDoubles", u"nVGA", 1, &SettingsRecord::nVGA, 1, 2},
        LoadCase{"VgaTwoKeepsTwoAtSingleScale", u"nVGA", 2, &SettingsRecord::nVGA, 2, 1},
        LoadCase{"VgaMinusOne", u"nVGA", -1, &SettingsRecord::nVGA, -1, 1},
        LoadCase{"VgaZero", u"nVGA", 0, &SettingsRecord::nVGA, 0, 1},
        LoadCase{"TextZeroBecomesTwelve", u"nText", 0, &SettingsRecord::nText, 12, 1},
        LoadCase{"TextSmallestOfTheDialogKept", u"nText", 5, &SettingsRecord::nText, 5, 1},
        LoadCase{"TextLargestOfTheDialogKept", u"nText", 30, &SettingsRecord::nText, 30, 1},
        LoadCase{"TextKept", u"nText", 17, &SettingsRecord::nText, 17, 1},
        LoadCase{"TextOutOfRangeKept", u"nText", 3, &SettingsRecord::nText, 3, 1},
        LoadCase{"StartTicketZeroStaysZero", u"nBiletBeg", 0, &SettingsRecord::nBiletBeg, 0, 1},
        LoadCase{"StartTicketOutOfRangeKept", u"nBiletBeg", 77, &SettingsRecord::nBiletBeg, 77, 1},
        LoadCase{"GoToTicketZeroStaysZero", u"nToBilet", 0, &SettingsRecord::nToBilet, 0, 1},
        LoadCase{"GoToQuestionZeroStaysZero", u"nToVopr", 0, &SettingsRecord::nToVopr, 0, 1},
        LoadCase{"TimeZeroStaysZero", u"time_max", 0, &SettingsRecord::time_max, 0, 1},
        LoadCase{"TimeNegativeKept", u"time_max", -3, &SettingsRecord::time_max, -3, 1},
        LoadCase{"ExamRulesOneKept", u"nExamRules", 1, &SettingsRecord::nExamRules, 1, 1},
        LoadCase{"ExamRulesTwoReadsZero", u"nExamRules", 2, &SettingsRecord::nExamRules, 0, 1},
        LoadCase{"ExamRulesNegativeReadsZero", u"nExamRules", -1, &SettingsRecord::nExamRules, 0,
                 1},
        LoadCase{"ExamRulesLargestReadsZero", u"nExamRules", 2147483647,
                 &SettingsRecord::nExamRules, 0, 1},
        LoadCase{"SpeechOneKept", u"nSpeech", 1, &SettingsRecord::nSpeech, 1, 1},
        LoadCase{"SpeechTwoReadsSilent", u"nSpeech", 2, &SettingsRecord::nSpeech, 0, 1},
        LoadCase{"SpeechNegativeReadsSilent", u"nSpeech", -1, &SettingsRecord::nSpeech, 0, 1}),
    CaseName());

struct ReadCase {
  const char* name;
  // The value exactly as the store holds it, which may be shorter or longer than the four bytes a
  // save writes.
  std::vector<BYTE> bytes;
  std::int32_t value;
};

class SettingsReadTest : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, FirstFourBytesOfTheZeroedBuffer) {
  // Put straight into the registry map, since a number could give only a four-byte value.
  Headless().registry[u"nToBilet"] = GetParam().bytes;
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToBilet"), GetParam().value);
}

// Short values are filled up with zeros: 07 01 reads as 0x107. Longer ones count by their first
// four bytes as long as they fit the buffer, so the 9s are ignored and ten bytes still give 2.
// Twelve bytes do not fit, and the result is 0, not the 3 they begin with.
INSTANTIATE_TEST_SUITE_P(
    Stored, SettingsReadTest,
    ::testing::Values(ReadCase{"Dword", {0x34, 0x12, 0, 0}, 0x1234},
                      ReadCase{"Negative", {0xFE, 0xFF, 0xFF, 0xFF}, -2},
                      ReadCase{"TwoBytes", {0x07, 0x01}, 0x107},
                      ReadCase{"EightBytes", {1, 0, 0, 0, 9, 9, 9, 9}, 1},
                      ReadCase{"TenBytes", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
                      ReadCase{"TooLongForTheBuffer", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
                      ReadCase{"Empty", {}, 0}),
    CaseName());

TEST_F(SettingsTest, ReadOfAMissingValueOrKeyIsZero) {
  SetRegistryValue(u"nBeg", 4);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBeg"), 4);
  // A missing value, another key and a store that cannot be reached all read as 0, just like a
  // stored 0. The result of ReadSetting alone therefore cannot tell a caller whether anything was
  // stored.
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nShuffle"), 0);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\Other", u"nBeg"), 0);
  Headless().registryUnavailable = true;
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nBeg"), 0);
}

TEST_F(SettingsTest, WriteStoresFourLittleEndianBytes) {
  // The result is 1 for a value written and 0 for a failure, as the unavailable store shows below.
  EXPECT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToVopr", -2), 1);
  EXPECT_EQ(Headless().registry.at(u"nToVopr"), (std::vector<BYTE>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToBilet", 0x01020304), 1);
  EXPECT_EQ(Headless().registry.at(u"nToBilet"), (std::vector<BYTE>{4, 3, 2, 1}));
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToVopr"), -2);

  Headless().registryUnavailable = true;
  EXPECT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nToVopr", 9), 0);
  // Still the two writes from before: the failed one leaves no record.
  EXPECT_EQ(Headless().registryWrites.size(), 2u);
}

// ---- Saving --------------------------------------------------------------------------------

TEST_F(SettingsTest, SaveWritesResultFileFirstThenEveryOptionInTableOrder) {
  ContentFolder content;
  // The rename puts the new result.dat in place: its moment in the event log.
  Files().rename = [](const char* from, const char* to) {
    // Only the name after the last slash goes into the log, because the folder in front of it is
    // not fixed. The real rename still follows, so the file can be read back at the end.
    std::string target = to;
    Headless().events.push_back("file " + target.substr(target.rfind('/') + 1));
    return std::rename(from, to);
  };
  // Gives -7, -4, -1 and so on up to 41, a different number for each option. nExamRules gets 32,
  // which a load would turn into 0: the save writes fields as they are and leaves the limits to
  // loading.
  for (std::size_t i = 0; i < StoredOptions.size(); ++i)
    Settings.*StoredOptions[i].field = static_cast<std::int32_t>(i * 3 - 7);
  DoneTable[DoneIndex(2, 2)] = 1;

  SaveSettings();

  std::vector<std::string> expected = {"file result.dat"};
  for (const Option& o : StoredOptions) expected.push_back("write " + Utf8(o.name));
  // The whole log is compared, so an extra write, a second rename or a message box would fail here
  // as well as a wrong order.
  EXPECT_EQ(Headless().events, expected);
  ASSERT_EQ(Headless().registryWrites.size(), StoredOptions.size());
  for (std::size_t i = 0; i < StoredOptions.size(); ++i) {
    EXPECT_EQ(Utf8(Headless().registryWrites[i].name), Utf8(StoredOptions[i].name));
    EXPECT_EQ(Headless().registryWrites[i].value, static_cast<std::int32_t>(i * 3 - 7));
    EXPECT_EQ(Stored(StoredOptions[i].name), static_cast<std::int32_t>(i * 3 - 7));
  }
  EXPECT_EQ(Headless().registry.count(u"nColorCursor"), 0u);  // the cursor writes its own
  EXPECT_EQ(content.Read("result.dat").size(), 800u);
  // DoneIndex counts from 1 and the file from 0, hence the minus one.
  EXPECT_EQ(content.Read("result.dat")[DoneIndex(2, 2) - 1], '\x01');
}

TEST_F(SettingsTest, SaveAfterLoadingNothingStoresTheDefaults) {
  ContentFolder content;
  LoadSettings();
  SaveSettings();
  // The exact size shows that the save adds no value beyond the listed options.
  ASSERT_EQ(Headless().registry.size(), StoredOptions.size());
  for (const Option& o : StoredOptions)
    EXPECT_EQ(Stored(o.name), FirstStartValue(o)) << Utf8(o.name);
}

TEST_F(SettingsTest, UnavailableRegistryReadsZeroAndSaveGoesOnWithoutIt) {
  ContentFolder content;
  // These values are in the store before it becomes unreachable, and each differs from its
  // first-start value. If the load still got through to them, nText would be 20 instead of 12.
  SetRegistryValue(u"nSerialB", 1);
  SetRegistryValue(u"nText", 20);
  SetRegistryValue(u"nVGA", 1);
  Headless().registryUnavailable = true;
  Scramble();

  LoadSettings();
  for (const Option& o : StoredOptions)
    EXPECT_EQ(Settings.*o.field, FirstStartValue(o)) << Utf8(o.name);
  EXPECT_EQ(Settings.DisplayScale.x, 1);

  Settings.nToBilet = 9;
  DoneTable[DoneIndex(1, 1)] = 1;
  SaveSettings();
  EXPECT_TRUE(Headless().registryWrites.empty());
  // Stored looks into the registry map directly, so it works even while the store counts as
  // unavailable.
  EXPECT_EQ(Stored(u"nSerialB"), 1);  // old contents stay
  EXPECT_EQ(Stored(u"nText"), 20);
  // SaveSettings by itself is silent about a store it cannot write. The message about the settings
  // comes from the shutdown sequence tested below.
  EXPECT_TRUE(Device().messageBoxes.empty());
  EXPECT_EQ(content.Read("result.dat")[0], '\x01');  // the done table is still stored
}

// ---- The shutdown: every option in one write of the store -------------------------------

struct ShutdownCase {
  const char* name;
  bool resultFails;        // result.dat cannot be written
  // The store cannot be reached at all, so neither values nor a flush are logged. With flushFails
  // the values are taken and the flush is tried, and only then does it fail.
  bool registryUnavailable;
  bool flushFails;         // the store cannot write its file
};

class SettingsShutdownTest : public SettingsTest,
                             public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(SettingsShutdownTest, ValuesThenTheCursorColourThenOneFlushAndEachFailureTold) {
  const ShutdownCase& c = GetParam();
  ContentFolder content;
  // A directory that already has the file's name makes the save of the results fail on the real
  // file system, with no need to replace a file function.
  if (c.resultFails) std::filesystem::create_directory(content.Join("result.dat"));
  Headless().registryUnavailable = c.registryUnavailable;
  Headless().registryFlushFails = c.flushFails;

  // The begin and end calls enclose all writes, so that the options and the colour share one
  // flush. The colour has its own call because SaveSettings leaves it out. A write placed after
  // EndSettingsSave would fall outside that flush.
  BeginSettingsSave();
  SaveSettings();
  WriteCursorColor();
  EndSettingsSave();

  // result.dat first (its box at once), then the values, the colour last, then
  // the one flush and its box.
  std::vector<std::string> boxes;
  std::vector<std::string> events;
  if (c.resultFails) boxes.push_back("Не удалось сохранить результаты.");
  if (c.resultFails) events.push_back("message " + boxes.back());
  // An unreachable store must leave no trace in the log, yet the message below is still due.
  if (!c.registryUnavailable) {
    for (const Option& o : StoredOptions) events.push_back("write " + Utf8(o.name));
    events.push_back("write nColorCursor");
    events.push_back("flush");
  }
  // Both causes lead to the same single box. It is pushed just before its event is built, so
  // boxes.back() is this text and not the one about the results.
  if (c.registryUnavailable || c.flushFails) boxes.push_back("Не удалось сохранить настройки.");
  if (c.registryUnavailable || c.flushFails) events.push_back("message " + boxes.back());
  EXPECT_EQ(Headless().events, events);
  ASSERT_EQ(Device().messageBoxes.size(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(Utf8(Device().messageBoxes[i].text), boxes[i]);
    EXPECT_EQ(Utf8(Device().messageBoxes[i].caption), "Ошибка");
    EXPECT_EQ(Device().messageBoxes[i].type, MB_ICONINFORMATION);
  }
}

// From no box to two: when both files fail, the trouble with result.dat does not stop the options
// from being tried, and each failure is told separately.
INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsShutdownTest,
    ::testing::Values(ShutdownCase{"AllWritten", false, false, false},
                      ShutdownCase{"OptionFileCannotBeWritten", false, false, true},
                      ShutdownCase{"NoRegistry", false, true, false},
                      ShutdownCase{"NeitherFile", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A run: load, train, save -----------------------------------------------------------------

// Answer box k 30 pixels high from y = 100 + 40 (k - 1).
RECT AnswerBox(int k) { return {10, 100 + 40 * (k - 1), 230, 130 + 40 * (k - 1)}; }

// Taps the middle of the box, well away from its edges. Box 1 covers x 10 to 230 and y 100 to 130,
// so the tap lands at (120, 115); for box 3 it is (120, 195).
void Tap(int box) {
  RECT r = AnswerBox(box);
  HandleAnswerTap(static_cast<std::uint16_t>((r.left + r.right) / 2),
                  static_cast<std::uint16_t>((r.top + r.bottom) / 2));
}

TEST_F(SettingsTest, RoundTripStoresWhatWasLoadedAndWhatTrainingChanged) {
  ContentFolder content;
  // Question files are written for ticket 3 alone, the ticket that nBiletBeg below selects.
  for (int q = 1; q <= 20; ++q)
    content.WriteQuestion(3, q, {"Question", "A1", "A2", "A3", "A4", "A5"});
  std::string file(800, '\0');
  file[DoneIndex(3, 3) - 1] = '\x01';   // done before and skipped
  file[DoneIndex(20, 7) - 1] = '\x01';  // untouched
  content.Write("result.dat", file);

  // Each value is one that loading keeps, so any difference after the save comes from the run.
  // nGoToNext 1 with nGTNIfRight 0 moves on after wrong answers too, and nShuffle 0 lets the test
  // tap the box that KeyOf names.
  const std::vector<std::pair<std::u16string, std::int32_t>> stored = {
      {u"nSerialB", 1}, {u"nBeg", 1},      {u"ShowCommL", 0}, {u"ShowCommE", 1},
      {u"time_max", 7}, {u"nBiletBeg", 3}, {u"nVGA", 1},      {u"nText", 12},
      {u"nToBilet", 4}, {u"nToVopr", 6},   {u"nGoToNext", 1}, {u"nGTNIfRight", 0},
      {u"nShuffle", 0}, {u"nExamRules", 1}, {u"nWindow", 0x102}, {u"nShowRight", 1},
      {u"nSpeech", 1}};
  for (const auto& [name, value] : stored) SetRegistryValue(name, value);

  LoadSettings();
  // Must come before training starts: the run can pass over 3-3 only if the done table already
  // holds it.
  LoadDoneTable();
  StudyState.DataReady = 1;
  for (int k = 1; k <= 5; ++k) AnswerBoxes[k] = AnswerBox(k);

  StartTraining();
  ASSERT_EQ(StudyState.CurrentTicket, 3);
  ASSERT_EQ(StudyState.CurrentQuestion, 1);
  Tap(KeyOf(3, 1));  // right: 3-1 done, on to 3-2
  ASSERT_EQ(StudyState.CurrentQuestion, 2);
  // Always another box from 1 to 5: key 2 gives box 3, and key 5 wraps round to box 1.
  Tap(KeyOf(3, 2) % 5 + 1);  // wrong: 3-2 stays open, on past the done 3-3
  ASSERT_EQ(StudyState.CurrentQuestion, 4);
  Tap(KeyOf(3, 4));  // right: 3-4 done
  ASSERT_EQ(StudyState.CurrentQuestion, 5);
  // One pause of 300 for each of the three answers, the wrong one included.
  EXPECT_EQ(Device().sleeps, (std::vector<DWORD>{300, 300, 300}));
  Settings.nToBilet = 11;  // as the go-to command leaves it

  SaveSettings();

  // Starts from the old file, so the marks of 3-3 and 20-7 have to survive and 3-2, answered
  // wrongly, has to stay zero. Only two bytes may differ.
  std::string expected = file;
  expected[DoneIndex(3, 1) - 1] = '\x01';
  expected[DoneIndex(3, 4) - 1] = '\x01';
  EXPECT_EQ(content.Read("result.dat"), expected);
  // The values put in by SetRegistryValue are not counted as writes, so this is the number made by
  // the save alone.
  ASSERT_EQ(Headless().registryWrites.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // The go-to ticket was changed after the load, so 11 must replace the stored 4. The other
    // options come back as they went in.
    std::int32_t want = stored[i].first == u"nToBilet" ? 11 : stored[i].second;
    EXPECT_EQ(Utf8(Headless().registryWrites[i].name), Utf8(stored[i].first));
    EXPECT_EQ(Stored(stored[i].first), want) << Utf8(stored[i].first);
  }
  EXPECT_EQ(Headless().registry.size(), stored.size());
  // The save also leaves the study in the idle mode, although training was under way when it was
  // called.
  EXPECT_EQ(StudyState.Mode, Idle);
  EXPECT_TRUE(Device().messageBoxes.empty());
}

}  // namespace
