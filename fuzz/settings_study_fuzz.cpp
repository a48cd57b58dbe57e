// Registry values through LoadSettings, then training steps, taps, an exam
// with its clock, and SaveSettings: every option value, in range or not.
#include <cstring>
#include <vector>

#include "bank/comments.h"
#include "bank/question_bank.h"
#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"
#include "settings/settings.h"
#include "study/answer_evaluation.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_draw.h"
#include "study/exam_rules.h"
#include "study/navigation.h"
#include "study/screen_records.h"
#include "study/study_state.h"

namespace {

// Each value: a length byte (bit 7 set: no value; else 0..7 bytes), then its bytes.
void SetValueFromInput(FuzzInput& in, const char16_t* name) {
  std::uint8_t head = in.Byte();
  if (head & 0x80) return;
  std::vector<BYTE> bytes(head & 7);
  for (auto& b : bytes) b = in.Byte();
  SetRegistryBytes(name, bytes);
}

void CheckState() {
  FUZZ_CHECK(StudyState.Mode == Idle || StudyState.Mode == Training || StudyState.Mode == Exam);
  FUZZ_CHECK(StudyState.CurrentTicket <= TicketCount);
  FUZZ_CHECK(StudyState.CurrentQuestion <= QuestionsPerTicket);
  if (StudyState.Mode == Training) {
    FUZZ_CHECK(StudyState.CurrentTicket >= 1 && StudyState.CurrentQuestion >= 1);
    FUZZ_CHECK(RightSlot >= 1 && RightSlot <= AnswerSlots);
  }
  if (StudyState.Mode == Exam) {
    FUZZ_CHECK(StudyState.ExamIndex >= 1 && StudyState.ExamIndex <= ExamSheetLength());
    FUZZ_CHECK(StudyState.CurrentTicket >= 1 && StudyState.CurrentQuestion >= 1);
  }
  for (int i = 0; i <= QuestionCount; ++i) FUZZ_CHECK(DoneTable[i] <= 1);
  FUZZ_CHECK(DoneTable[0] == 0);
  FUZZ_CHECK(TheAnswerCursor.selected <= AnswerSlots);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool comments = (FuzzFolder(), LoadComments(), true);
  (void)comments;
  FuzzFolder();
  ResetHeadlessDevice();
  StudyState = {};
  std::memset(ExamSheet, 0, sizeof ExamSheet);
  std::memset(DoneTable, 0, sizeof DoneTable);
  Settings = {};
  RightSlot = 0;
  TheAnswerCursor.selected = 0;

  FuzzInput in(data, size);
  // Every option of the table, then the cursor colour.
  for (const SettingRow& row : SettingRows) SetValueFromInput(in, row.name);
  SetValueFromInput(in, u"nColorCursor");
  // A done table to start from: 100 flags at a time.
  std::uint8_t done = in.Byte();
  for (int i = 1; i <= QuestionCount; ++i) DoneTable[i] = (done >> ((i - 1) / 100)) & 1;

  LoadSettings();
  FUZZ_CHECK(Settings.nText != 0);
  FUZZ_CHECK(Settings.DisplayScale.x == (Settings.nVGA == 1 ? 2 : 1));
  FUZZ_CHECK(Settings.DisplayScale.x == Settings.DisplayScale.y);
  StudyState.DataReady = 1;

  // The answer boxes as a paint of the small screen lays them out.
  for (int k = 0; k <= AnswerSlots; ++k) AnswerBoxes[k] = RECT{2, 96 + 36 * k, 238, 130 + 36 * k};

  for (int step = 0; step < 48 && !in.Empty(); ++step) {
    std::uint8_t op = in.Byte();
    switch (op % 8) {
      case 0: StartTraining(); break;
      case 1: GoNext(op & 8 ? 1 : 0); break;
      case 2: GoPrevious(); break;
      case 3: {
        std::uint16_t x = in.Byte(), y = static_cast<std::uint16_t>(in.Byte() * 2);
        HandleAnswerTap(x, y);
        break;
      }
      case 4: StartExam(); break;
      case 5: AdvanceClock(1000u * in.Byte()); break;
      case 6: FinishStudy(); break;
      case 7: ResetStudy(); break;
    }
    CheckState();
  }
  SaveSettings();
  FUZZ_CHECK(StudyState.Mode == Idle);
  for (const SettingRow& row : SettingRows) FUZZ_CHECK(Headless().registry.count(row.name) == 1);
  return 0;
}
