// A run of the core on the real option store: what was loaded and what training
// changed comes back in result.dat and the registry file, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/navigation.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace {

std::string RegistryFile() {
  return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Marvik/registry.ini";
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The box of slot k laid out as the painter would, for the tap.
void LayOutBox(int k) { AnswerBoxes[k] = {2, 20 * k, 238, 20 * k + 18}; }

// A first run in a process where earlier tests may have studied and answered.
class CoreRoundTrip : public ::testing::Test {};

}  // namespace

TEST_F(CoreRoundTrip, ResultFileAndRegistryFileComeBackByteForByte) {
  ContentFolder folder;
  for (int q = 1; q <= 3; ++q) folder.WriteQuestion(1, q, {"Q", "A", "B", "C", "D", ""});

  // A first run stores a set of options the way the program writes them.
  std::remove(RegistryFile().c_str());
  LoadSettings();
  Settings.nSerialB = 1;
  Settings.ShowCommE = 1;
  Settings.time_max = 7;
  Settings.nText = 12;
  Settings.nBiletBeg = 1;
  std::string progress(800, '\0');
  progress[5] = 1;  // ticket 1, question 6
  progress[799] = 1;
  folder.Write("result.dat", progress);
  LoadDoneTable();
  SaveSettings();
  const std::string registry = ReadBytes(RegistryFile());
  ASSERT_FALSE(registry.empty());
  ASSERT_EQ(folder.Read("result.dat"), progress);

  // The next run loads them, trains, and saves.
  Settings = SettingsRecord{};
  std::fill(std::begin(DoneTable), std::end(DoneTable), 0);
  LoadSettings();
  EXPECT_EQ(Settings.nText, 12);
  EXPECT_EQ(Settings.time_max, 7);
  LoadDoneTable();
  StudyState.DataReady = 1;

  StartTraining();  // sequential from ticket 1: question 1
  ASSERT_EQ(StudyState.CurrentQuestion, 1);
  LayOutBox(RightSlot);
  HandleAnswerTap(120, static_cast<std::uint16_t>(AnswerBoxes[RightSlot].top + 9));  // right
  GoNext(0);
  ASSERT_EQ(StudyState.CurrentQuestion, 2);
  const int wrong = RightSlot == 1 ? 2 : 1;
  LayOutBox(wrong);
  HandleAnswerTap(120, static_cast<std::uint16_t>(AnswerBoxes[wrong].top + 9));  // wrong
  FinishStudy();
  SaveSettings();

  progress[0] = 1;  // answered right: done; question 2 answered wrong stays open
  EXPECT_EQ(folder.Read("result.dat"), progress);
  EXPECT_EQ(ReadBytes(RegistryFile()), registry);
}
