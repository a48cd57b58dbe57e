// Every option value, in range or not, on the real painter: a question file,
// then commands, keys and taps of the main window (settings and go-to dialogs
// included, closed with OK), each followed by a paint.
#include <cstdlib>
#include <string>

#include "app/commands.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "fuzz_content_folder.h"
#include "platform/device_control.h"
#include "platform/device_seam.h"
#include "qt_screen.h"
#include "settings/settings.h"
#include "study/exam_clock.h"
#include "study/study_state.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace {

// Mostly values in or near the dialogs' ranges, sometimes any number.
std::int32_t OptionValue(FuzzInput& in) {
  std::uint8_t kind = in.Byte();
  switch (kind % 4) {
    case 0: return static_cast<std::int32_t>(in.Word());
    case 1: return static_cast<std::int8_t>(in.Byte());
    default: return kind / 4 % 45 - 2;
  }
}

void CheckState() {
  FUZZ_CHECK(StudyState.CurrentTicket <= TicketCount);
  FUZZ_CHECK(StudyState.CurrentQuestion <= QuestionsPerTicket);
  FUZZ_CHECK(TheAnswerCursor.selected <= AnswerSlots);
  for (const RECT& box : AnswerBoxes) FUZZ_CHECK(box.left <= box.right && box.top <= box.bottom);
}

const UINT Commands[] = {CmdTraining, CmdExam, CmdFinish, CmdPrevious, CmdNext,
                         CmdGoto,     CmdSettings, CmdBack, CmdForward};
const UINT Keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureFuzzScreen();
  ClearFuzzRecords();
  FuzzInput in(data, size);
  for (const SettingRow& row : SettingRows) Settings.*row.field = OptionValue(in);
  // With MARVIK_FUZZ_SMALL_TEXT set, text sizes stay within +-100 (still out of
  // the dialog's 5..30), so a run can go on past the known fault of huge sizes.
  static const bool smallText = std::getenv("MARVIK_FUZZ_SMALL_TEXT") != nullptr;
  if (smallText) Settings.nText %= 101;
  ApplyFuzzSettings();

  // One question of ticket 1 gets the input's own text; the others stay demo.
  int q = in.Byte() % QuestionsPerTicket + 1;
  std::size_t textSize = in.Byte() * 4u;
  std::size_t available = in.RestSize();
  if (textSize > available) textSize = available;
  std::string original = ReadFuzzFile("Texts/1-" + std::to_string(q) + ".txt");
  WriteFuzzFile("Texts/1-" + std::to_string(q) + ".txt", in.Rest(), textSize);
  for (std::size_t i = 0; i < textSize; ++i) in.Byte();

  StudyState.Mode = Training;
  StudyState.CurrentTicket = 1;
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(q);
  LoadQuestion();
  Repaint();
  CheckState();

  for (int step = 0; step < 24 && !in.Empty(); ++step) {
    std::uint8_t op = in.Byte();
    switch (op % 5) {
      case 0:
        SendMessageW(MainWindow, WM_COMMAND, Commands[(op / 5) % std::size(Commands)], 0);
        break;
      case 1: HandleKeyUp(Keys[(op / 5) % std::size(Keys)]); break;
      case 2: {
        int s = ScaleFactor();
        WORD x = static_cast<WORD>(in.Byte() * s), y = static_cast<WORD>(in.Byte() * 5 * s / 4);
        HandleStylusUp(MAKELPARAM(x, y));
        break;
      }
      case 3: AdvanceClock(1000u * in.Byte()); break;
      case 4: Repaint(); break;
    }
    CheckState();
  }
  FinishStudy();
  Repaint();
  WriteFuzzFile("Texts/1-" + std::to_string(q) + ".txt",
                reinterpret_cast<const std::uint8_t*>(original.data()), original.size());
  return 0;
}
