// Moving through the questions: training in order or at random, the exam sheet.
#include "study/navigation.h"

#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/exam_clock.h"
#include "study/exam_rules.h"
#include "study/mistake_practice.h"
#include "study/study_state.h"
#include "study/topic_training.h"

namespace {
constexpr int LastTicket = 40;
constexpr int LastQuestion = 20;

// A position outside the table is never open, so a walk from there moves on
// into the table instead of reading past it.
bool IsOpen(std::uint16_t t, std::uint16_t q) {
  if (t < 1 || t > LastTicket || q < 1 || q > LastQuestion) return false;
  return DoneTable[DoneIndex(t, q)] == 0;
}

void StepSequential(int direction) {
  std::uint16_t t = StudyState.CurrentTicket;
  std::uint16_t q = StudyState.CurrentQuestion;
  // The first move is always made; it comes back here only when this is the one open question.
  do {
    if (direction == Backward) {
      if (q == 1) {
        q = LastQuestion;
        t = t == 1 ? LastTicket : static_cast<std::uint16_t>(t - 1);
      } else {
        q = static_cast<std::uint16_t>(q - 1);
      }
    } else {
      if (q == LastQuestion) {
        q = 1;
        t = t == LastTicket ? 1 : static_cast<std::uint16_t>(t + 1);
      } else {
        q = static_cast<std::uint16_t>(q + 1);
      }
    }
  } while (!IsOpen(t, q));
  StudyState.CurrentTicket = t;
  StudyState.CurrentQuestion = q;
}

// Tens group (b mod 10) div 3 weighs tickets 31..40 a third of the others.
void StepRandom() {
  std::uint16_t t, q;
  do {
    int a = crt::rand();
    int b = crt::rand();
    int c = crt::rand();
    int d = crt::rand();
    t = static_cast<std::uint16_t>(a % 10 + 10 * ((b % 10) / 3) + 1);
    q = static_cast<std::uint16_t>(c % 10 + 1 + (d >= 16384 ? 10 : 0));
  } while (!IsOpen(t, q));
  StudyState.CurrentTicket = t;
  StudyState.CurrentQuestion = q;
}

void StepExam(int direction) {
  if (CheckExamEnd() != 0) {
    FinishStudy();
    return;
  }
  if (direction == Backward) {
    if (StudyState.ExamIndex > 1) --StudyState.ExamIndex;
  } else {
    if (StudyState.ExamIndex < ExamSheetLength()) ++StudyState.ExamIndex;
  }
  // Answered entries are visited too; the done table plays no part here.
  const ExamEntry& e = ExamSheet[StudyState.ExamIndex < 0 ? 0 : StudyState.ExamIndex];
  StudyState.CurrentTicket = static_cast<std::uint16_t>(e.ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(e.question);
}
}  // namespace

void AdvancePosition(int direction) {
  switch (StudyState.Mode) {
    case Training:
      if (MistakePractice.active) {
        StepPractice(direction);
        break;
      }
      if (TopicTraining.active) {
        StepTopic(direction);
        break;
      }
      // Guarantees an open question, so both walks end.
      if (CountOpenQuestions() == 0) ClearDoneTable();
      if (Settings.nSerialB != 0)
        StepSequential(direction);
      else
        StepRandom();
      break;
    case Exam:
      StepExam(direction);
      break;
    default:
      break;
  }
}

namespace {
void Step(int direction, int pause) {
  if (StudyState.DataReady == 0 || StudyState.Mode == Idle) return;
  // Leaves the box just coloured by an answer on the screen for a moment.
  if (pause != 0) Sleep(300);
  AdvancePosition(direction);
  // The step may have finished an exam: nothing to load then.
  if (StudyState.Mode == Idle) return;
  LoadQuestion();
  Repaint();
}
}  // namespace

void GoNext(int pause) { Step(Forward, pause); }

void GoPrevious() { Step(Backward, 0); }

void StartTraining() {
  EndTopicTraining();  // a new mode ends training by topic or mistake practice
  EndMistakePractice();
  StudyState.Mode = Training;
  if (Settings.nSerialB != 0) {
    StudyState.CurrentQuestion = 0;
    std::int32_t start = 1;
    if (Settings.nBeg != 0) {
      // A stored ticket outside its range starts at the nearest end; the option
      // keeps its value.
      start = RangeOf(&SettingsRecord::nBiletBeg).Clamp(Settings.nBiletBeg);
    }
    StudyState.CurrentTicket = static_cast<std::uint16_t>(start);
  }
  AdvancePosition(Forward);
  LoadQuestion();
  Repaint();
}

bool TrainAtQuestion(int ticket, int question) {
  if (StudyState.Mode == Exam || ticket < 1 || ticket > LastTicket || question < 1 ||
      question > LastQuestion)
    return false;
  EndTopicTraining();
  EndMistakePractice();
  StudyState.Mode = Training;
  StudyState.CurrentTicket = static_cast<std::uint16_t>(ticket);
  StudyState.CurrentQuestion = static_cast<std::uint16_t>(question);
  // No paint here: the one after the dialog closes shows the question.
  LoadQuestion();
  return true;
}
