// Today's exam: one whole ticket in four blocks of five; a single error in a
// block brings an extra block of the same positions from another ticket and
// five more minutes; a second error in a block, a third in all, an error in an
// extra block or the time running out fails it.
#include "study/exam_rules.h"

#include <cstdio>
#include <vector>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/cp1251.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "settings/settings.h"
#include "study/exam_clock.h"

RulesExamRecord RulesExam = {};

namespace {

constexpr int ReportLineSize = 64;

constexpr auto PassedLine = Cp1251Literal("Экзамен сдан\r\n");
constexpr auto FailedLine = Cp1251Literal("Экзамен не сдан\r\n");
constexpr auto TwoInBlockLine = Cp1251Literal("Две ошибки в блоке вопросов %d-%d\r\n");
constexpr auto ThirdErrorLine = Cp1251Literal("Три ошибки в разных блоках\r\n");
constexpr auto ErrorInExtraLine = Cp1251Literal("Ошибка в дополнительном блоке\r\n");
constexpr auto TimeOverLine = Cp1251Literal("Время вышло, вопросов без ответа: %d\r\n");
constexpr auto EndedLine = Cp1251Literal("Экзамен прерван, вопросов без ответа: %d\r\n");
constexpr auto Separator = Cp1251Literal("-------------\r\n");
constexpr auto WrongLine = Cp1251Literal("Вопрос %d-%d, правильный ответ %d\r\n");
constexpr auto SummaryLine = Cp1251Literal("Правильных ответов %d из %d\r\n");

// The question files of ticket t at positions first..last all open.
bool QuestionsThere(int ticket, int first, int last) {
  for (int q = first; q <= last; ++q)
    if (!QuestionFileOpens(ticket, q)) return false;
  return true;
}

// A random ticket of candidates with the questions first..last, or 0; each
// ticket found without them is dropped and another drawn.
int DrawTicket(std::vector<int> candidates, int first, int last) {
  while (!candidates.empty()) {
    const std::size_t i = Random() % candidates.size();
    const int ticket = candidates[i];
    if (QuestionsThere(ticket, first, last)) return ticket;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return 0;
}

void PutEntry(int index, int ticket, int question) {
  ExamSheet[index] = ExamEntry{ticket, question, 0, KeyOf(ticket, question), 0};
}

// The five questions of the block's positions from another ticket, after the
// questions already on the sheet; from the exam's own ticket only when no
// other has them.
void AddExtraBlock(int block) {
  const int first = block * ExamBlockSize + 1;
  const int last = first + ExamBlockSize - 1;
  std::vector<int> others;
  for (int t = 1; t <= TicketCount; ++t)
    if (t != RulesExam.ticket) others.push_back(t);
  int ticket = DrawTicket(others, first, last);
  if (ticket == 0) ticket = RulesExam.ticket;
  for (int q = first; q <= last; ++q) PutEntry(++RulesExam.length, ticket, q);
  ++RulesExam.extraBlocks;
}

int Unanswered() {
  int n = 0;
  for (int i = 1; i <= RulesExam.length; ++i) n += ExamSheet[i].answered == 0;
  return n;
}

bool AnsweredWrong(const ExamEntry& e) { return e.answered != 0 && e.chosen != e.right; }

}  // namespace

int ExamSheetLength() { return RulesExam.running ? RulesExam.length : ExamLength; }

std::int32_t ExamMinutes() {
  if (!RulesExam.running) return Settings.time_max;
  return RulesExamMinutes + ExtraBlockMinutes * RulesExam.extraBlocks;
}

bool BuildRulesExamSheet() {
  std::vector<int> tickets;
  for (int t = 1; t <= TicketCount; ++t) tickets.push_back(t);
  const int ticket = DrawTicket(tickets, 1, QuestionsPerTicket);
  if (ticket == 0) {
    MessageBoxW(MainWindow, u"Ни в одном билете нет всех 20 вопросов: экзамен не начат.", u"Ошибка",
                MB_ICONINFORMATION);
    return false;
  }
  RulesExam = RulesExamRecord{};
  RulesExam.running = 1;
  RulesExam.ticket = ticket;
  for (int q = 1; q <= QuestionsPerTicket; ++q) PutEntry(++RulesExam.length, ticket, q);
  for (int i = RulesExam.length + 1; i <= LongestExamLength; ++i) ExamSheet[i] = ExamEntry{};

  StudyState.CurrentTicket = static_cast<std::uint16_t>(ticket);
  StudyState.CurrentQuestion = 1;
  StudyState.ExamIndex = 0;
  StudyState.SheetBuilt = 1;
  return true;
}

void CountRulesError(int index) {
  if (!RulesExam.running || RulesExam.failure != RulesVerdict::Open) return;
  ++RulesExam.errors;
  if (index > ExamLength) {
    RulesExam.failure = RulesVerdict::ErrorInExtra;
    return;
  }
  const int block = (index - 1) / ExamBlockSize;
  if (++RulesExam.blockErrors[block] > 1) {
    RulesExam.failedBlock = block;
    RulesExam.failure = RulesVerdict::TwoInBlock;
    return;
  }
  if (RulesExam.errors > MostExtraBlocks) {
    RulesExam.failure = RulesVerdict::ThirdError;
    return;
  }
  AddExtraBlock(block);
}

RulesVerdict JudgeRulesExam() {
  if (RulesExam.failure != RulesVerdict::Open) return RulesExam.failure;
  if (Unanswered() == 0) return RulesVerdict::Passed;
  const bool timeOver = static_cast<std::int64_t>(StudyState.ElapsedSeconds) >
                        60LL * static_cast<std::int64_t>(ExamMinutes());
  return timeOver ? RulesVerdict::TimeOver : RulesVerdict::Ended;
}

void ShowRulesExamReport() {
  const RulesVerdict verdict = JudgeRulesExam();
  char line[ReportLineSize];
  ExamReportText[0] = 0;
  AppendExamReport(verdict == RulesVerdict::Passed ? PassedLine.data() : FailedLine.data());
  switch (verdict) {
    case RulesVerdict::TwoInBlock: {
      const int first = RulesExam.failedBlock * ExamBlockSize + 1;
      std::snprintf(line, sizeof line, TwoInBlockLine.data(), first, first + ExamBlockSize - 1);
      AppendExamReport(line);
      break;
    }
    case RulesVerdict::ThirdError:
      AppendExamReport(ThirdErrorLine.data());
      break;
    case RulesVerdict::ErrorInExtra:
      AppendExamReport(ErrorInExtraLine.data());
      break;
    case RulesVerdict::TimeOver:
    case RulesVerdict::Ended:
      std::snprintf(line, sizeof line,
                    verdict == RulesVerdict::TimeOver ? TimeOverLine.data() : EndedLine.data(),
                    Unanswered());
      AppendExamReport(line);
      break;
    case RulesVerdict::Open:
    case RulesVerdict::Passed:
      break;
  }
  AppendExamReport(Separator.data());
  int right = 0;
  bool anyWrong = false;
  for (int i = 1; i <= RulesExam.length; ++i) {
    const ExamEntry& e = ExamSheet[i];
    if (e.answered != 0 && e.chosen == e.right) ++right;
    if (!AnsweredWrong(e)) continue;
    std::snprintf(line, sizeof line, WrongLine.data(), e.ticket, e.question, e.right);
    AppendExamReport(line);
    anyWrong = true;
  }
  if (anyWrong) AppendExamReport(Separator.data());
  std::snprintf(line, sizeof line, SummaryLine.data(), right, RulesExam.length);
  AppendExamReport(line);
  ShowComment(ExamReportText);
}
