// Today's exam: one whole ticket in four blocks of five; a single error in a
// block brings an extra block of the same positions from another ticket and
// five more minutes; a second error in a block, a third in all, an error in an
// extra block or the time running out fails it.
#include "study/exam_rules.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/cp1251.h"
#include "platform/device_seam.h"
#include "platform/win.h"
#include "settings/settings.h"
#include "study/exam_clock.h"

// Builds, runs and judges an exam of one whole ticket, all on two shared records: ExamSheet holds
// the entries and RulesExam the state of the run. BuildRulesExamSheet must come first, since it
// fills both and sets running. Each wrong answer then goes through CountRulesError, which either
// lengthens the sheet by an extra block, and with it the time limit, or stores the failure.
// JudgeRulesExam derives the verdict from that failure, the unanswered entries and the clock, and
// the report functions turn it into lines, so they need the sheet still in place.
RulesExamRecord RulesExam = {};

namespace {

// These are printf formats as well as texts: the number and order of their placeholders must match
// the snprintf calls below. WrongLine takes the entry number, the question's start, the chosen
// answer and the right one.
constexpr auto TicketLine = Cp1251Literal("Билет %d");
constexpr auto PassedLine = Cp1251Literal("Экзамен сдан");
constexpr auto FailedLine = Cp1251Literal("Экзамен не сдан");
constexpr auto TwoInBlockLine = Cp1251Literal("Две ошибки в блоке вопросов %d-%d");
constexpr auto ThirdErrorLine = Cp1251Literal("Три ошибки в разных блоках");
constexpr auto ErrorInExtraLine = Cp1251Literal("Ошибка в дополнительном блоке");
constexpr auto TimeOverLine = Cp1251Literal("Время вышло, вопросов без ответа: %d");
constexpr auto EndedLine = Cp1251Literal("Экзамен прерван, вопросов без ответа: %d");
constexpr auto Separator = Cp1251Literal("-------------");
constexpr auto WrongLine = Cp1251Literal("%d. %s : выбран %d, правильный %d");
constexpr auto SummaryLine = Cp1251Literal("Правильных ответов %d из %d");
constexpr auto UnreadQuestion = Cp1251Literal("Вопрос %d-%d");
// A wrong answer's line names its question by this many characters of its
// text at most, cut at a word: two lines of the report's list with its answers.
constexpr std::size_t QuestionStartSize = 40;

// Keeps the result of the last look, so that AnyTicketWhole opens no files. It goes stale when
// question files change, until LookForWholeTickets runs or a random draw finds nothing.
bool WholeTicketSeen = false;

// The question files of ticket t at positions first..last all open.
bool QuestionsThere(int ticket, int first, int last) {
  for (int q = first; q <= last; ++q)
    if (!QuestionFileOpens(ticket, q)) return false;
  return true;
}

// A random ticket of candidates with the questions first..last, or 0; each
// ticket found without them is dropped and another drawn.
int DrawTicket(std::vector<int> candidates, int first, int last) {
  // The list is a copy, so erasing from it leaves the caller's alone. Each failed draw shortens it
  // by one, which ends the loop after at most as many draws as there were candidates.
  while (!candidates.empty()) {
    const std::size_t i = Random() % candidates.size();
    const int ticket = candidates[i];
    if (QuestionsThere(ticket, first, last)) return ticket;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return 0;
}

// The right answer is copied from the key now, and both the chosen answer and the answered mark
// start at 0. Judging and reporting later need only the sheet.
void PutEntry(int index, int ticket, int question) {
  ExamSheet[index] = ExamEntry{ticket, question, 0, KeyOf(ticket, question), 0};
}

// The five questions of the block's positions from another ticket, after the
// questions already on the sheet; from the exam's own ticket only when no
// other has them.
void AddExtraBlock(int block) {
  // Block 1 gives positions 6..10. They become entries 21..25 as the first extra block, or 26..30
  // as the second.
  const int first = block * ExamBlockSize + 1;
  const int last = first + ExamBlockSize - 1;
  std::vector<int> others;
  // The ticket of an earlier extra block stays among the candidates. No question repeats through
  // that, because a second error in the same block fails the exam, so two extra blocks cover
  // different positions.
  for (int t = 1; t <= TicketCount; ++t)
    if (t != RulesExam.ticket) others.push_back(t);
  int ticket = DrawTicket(others, first, last);
  if (ticket == 0) ticket = RulesExam.ticket;
  for (int q = first; q <= last; ++q) PutEntry(++RulesExam.length, ticket, q);
  // ExamMinutes multiplies this count, so raising it is also what grants the five more minutes.
  ++RulesExam.extraBlocks;
}

// True for the failures a wrong answer causes. Time running out and an early finish are left out
// because the questions still open then count as asked.
bool FailedAtOnce() {
  return RulesExam.failure != RulesVerdict::Open && RulesExam.failure != RulesVerdict::TimeOver &&
         RulesExam.failure != RulesVerdict::Ended;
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

bool BuildRulesExamSheet(int chosen) {
  std::vector<int> tickets;
  for (int t = 1; t <= TicketCount; ++t) tickets.push_back(t);
  // Both refusals come before RulesExam is reset, so a failed start leaves the earlier record and
  // sheet as they were.
  if (chosen != 0 && !TicketWhole(chosen)) {
    WCHAR text[80];
    FormatWide(text, 80, "В билете %d нет всех 20 вопросов: экзамен не начат.", chosen);
    MessageBoxW(MainWindow, text, u"Ошибка", MB_ICONINFORMATION);
    return false;
  }
  const int ticket = chosen != 0 ? chosen : DrawTicket(tickets, 1, QuestionsPerTicket);
  if (ticket == 0) {
    WholeTicketSeen = false;
    MessageBoxW(MainWindow, u"Ни в одном билете нет всех 20 вопросов: экзамен не начат.", u"Ошибка",
                MB_ICONINFORMATION);
    return false;
  }
  RulesExam = RulesExamRecord{};
  RulesExam.running = 1;
  RulesExam.ticket = ticket;
  for (int q = 1; q <= QuestionsPerTicket; ++q) PutEntry(++RulesExam.length, ticket, q);
  // Clears the places for extra blocks, so that no entry of a previous, longer exam remains behind
  // the twenty.
  for (int i = RulesExam.length + 1; i <= LongestExamLength; ++i) ExamSheet[i] = ExamEntry{};

  StudyState.CurrentTicket = static_cast<std::uint16_t>(ticket);
  StudyState.CurrentQuestion = 1;
  // Index 0 stands before the first entry: a forward step of the exam raises it to 1.
  StudyState.ExamIndex = 0;
  StudyState.SheetBuilt = 1;
  return true;
}

bool CountRulesError(int index) {
  // Once the exam has failed, further wrong answers change nothing: the first failure stays the
  // verdict and no block is added.
  if (!RulesExam.running || RulesExam.failure != RulesVerdict::Open) return false;
  ++RulesExam.errors;
  // Entries above 20 belong to extra blocks, where a single error fails. This test must precede
  // the block arithmetic: entry 21 would give block 4, beyond the last index of blockErrors.
  if (index > ExamLength) {
    RulesExam.failure = RulesVerdict::ErrorInExtra;
    return false;
  }
  // Entries count from 1 and blocks from 0: entry 5 gives (5 - 1) / 5 = 0, entry 6 gives 1.
  const int block = (index - 1) / ExamBlockSize;
  if (++RulesExam.blockErrors[block] > 1) {
    RulesExam.failedBlock = block;
    RulesExam.failure = RulesVerdict::TwoInBlock;
    return false;
  }
  // Errors in blocks 0 and 2 each bring an extra block; a third in block 3 makes errors 3, above
  // the 2 allowed, and fails. This also keeps the sheet within LongestExamLength.
  if (RulesExam.errors > MostExtraBlocks) {
    RulesExam.failure = RulesVerdict::ThirdError;
    return false;
  }
  AddExtraBlock(block);
  return true;
}

void AnnounceExtraBlock() {
  MessageBoxW(MainWindow, u"Дополнительный блок: 5 вопросов, +5 минут", u"Экзамен",
              MB_ICONINFORMATION);
}

void FormatRulesClockTitle(WCHAR* title, int size) {
  // Held at 0, so a late tick shows 00:00 and not a negative time. With no extra block and 61
  // seconds gone, 1200 - 61 = 1139 shows as 18:59.
  const std::int64_t left = std::max<std::int64_t>(
      0, 60LL * ExamMinutes() - static_cast<std::int64_t>(StudyState.ElapsedSeconds));
  FormatWide(title, size, "%.2d:%.2d (%d из %d)", static_cast<int>(left / 60),
             static_cast<int>(left % 60), static_cast<int>(StudyState.ExamIndex),
             RulesExam.length);
}

bool TicketWhole(int ticket) {
  return ticket >= 1 && ticket <= TicketCount && QuestionsThere(ticket, 1, QuestionsPerTicket);
}

bool AnyTicketWhole() { return WholeTicketSeen; }

void LookForWholeTickets() {
  WholeTicketSeen = false;
  // Stops at the first whole ticket, since one is enough for the answer and each ticket may cost
  // twenty file openings.
  for (int t = 1; t <= TicketCount && !WholeTicketSeen; ++t) WholeTicketSeen = TicketWhole(t);
}

StripCell StripCellOf(int index) {
  if (index < 1 || index > RulesExam.length) return StripCell::Open;
  const ExamEntry& e = ExamSheet[index];
  if (e.answered == 0) return StripCell::Open;
  return e.chosen == e.right ? StripCell::Right : StripCell::Wrong;
}

// With 25 entries, 8 of them answered, an exam failed by an error asked 8 questions; one ended by
// the user asked 25.
int RulesExamAsked() {
  if (!FailedAtOnce()) return RulesExam.length;
  return RulesExam.length - Unanswered();
}

RulesVerdict JudgeRulesExam() {
  // The order matters: a stored failure outranks a fully answered sheet, as when the last answer
  // is the failing one. A full sheet in turn passes without a look at the clock.
  if (RulesExam.failure != RulesVerdict::Open) return RulesExam.failure;
  if (Unanswered() == 0) return RulesVerdict::Passed;
  // The limit itself is still in time: with no extra block, 1200 seconds give Ended and 1201 give
  // TimeOver.
  const bool timeOver = static_cast<std::int64_t>(StudyState.ElapsedSeconds) >
                        60LL * static_cast<std::int64_t>(ExamMinutes());
  return timeOver ? RulesVerdict::TimeOver : RulesVerdict::Ended;
}

RulesReportRecord RulesReport = {};

namespace {

void AddReportLine(const char* text, int entry = 0) {
  // Lines past the array's end are dropped, and snprintf cuts a text too long for its row.
  if (RulesReport.count >= RulesReportLineCount) return;
  std::snprintf(RulesReport.lines[RulesReport.count], RulesReportLineSize, "%s", text);
  RulesReport.entries[RulesReport.count++] = entry;
}

// The question's text up to QuestionStartSize characters, cut after a whole
// word and closed by "...", on one line.
std::string QuestionStart(const ExamEntry& e) {
  const char* text = QuestionBank[e.ticket][e.question].text;
  std::string start;
  for (const char* c = text; *c; ++c) {
    const bool blank = *c == ' ' || *c == '\r' || *c == '\n' || *c == '\t';
    // Skips leading blanks and all but the first of a run, so line breaks and tabs become single
    // spaces.
    if (blank && (start.empty() || start.back() == ' ')) continue;
    start += blank ? ' ' : *c;
  }
  while (!start.empty() && start.back() == ' ') start.pop_back();
  if (start.empty()) {
    char unread[32];
    std::snprintf(unread, sizeof unread, UnreadQuestion.data(), e.ticket, e.question);
    return unread;
  }
  if (start.size() <= QuestionStartSize) return start;
  // The search starts at index 40 itself, so a word that ends exactly at the fortieth character is
  // kept whole. A text without a usable space is cut at 40 characters.
  std::size_t cut = start.rfind(' ', QuestionStartSize);
  if (cut == std::string::npos || cut == 0) cut = QuestionStartSize;
  return start.substr(0, cut) + "...";
}

}  // namespace

void BuildRulesExamReport() {
  const RulesVerdict verdict = JudgeRulesExam();
  char line[RulesReportLineSize];
  RulesReport = RulesReportRecord{};
  std::snprintf(line, sizeof line, TicketLine.data(), RulesExam.ticket);
  AddReportLine(line);
  AddReportLine(verdict == RulesVerdict::Passed ? PassedLine.data() : FailedLine.data());
  switch (verdict) {
    case RulesVerdict::TwoInBlock: {
      const int first = RulesExam.failedBlock * ExamBlockSize + 1;
      std::snprintf(line, sizeof line, TwoInBlockLine.data(), first, first + ExamBlockSize - 1);
      AddReportLine(line);
      break;
    }
    case RulesVerdict::ThirdError:
      AddReportLine(ThirdErrorLine.data());
      break;
    case RulesVerdict::ErrorInExtra:
      AddReportLine(ErrorInExtraLine.data());
      break;
    case RulesVerdict::TimeOver:
    case RulesVerdict::Ended:
      std::snprintf(line, sizeof line,
                    verdict == RulesVerdict::TimeOver ? TimeOverLine.data() : EndedLine.data(),
                    Unanswered());
      AddReportLine(line);
      break;
    case RulesVerdict::Open:
    case RulesVerdict::Passed:
      break;
  }
  AddReportLine(Separator.data());
  int right = 0;
  bool anyWrong = false;
  for (int i = 1; i <= RulesExam.length; ++i) {
    const ExamEntry& e = ExamSheet[i];
    if (e.answered != 0 && e.chosen == e.right) ++right;
    if (!AnsweredWrong(e)) continue;
    std::snprintf(line, sizeof line, WrongLine.data(), i, QuestionStart(e).c_str(), e.chosen,
                  e.right);
    // The entry number travels with the line, so that choosing it in the dialog leads back to the
    // question.
    AddReportLine(line, i);
    anyWrong = true;
  }
  if (anyWrong) AddReportLine(Separator.data());
  std::snprintf(line, sizeof line, SummaryLine.data(), right, RulesExamAsked());
  AddReportLine(line);
}

int ShowRulesExamReport() {
  BuildRulesExamReport();
  const char* lines[RulesReportLineCount];
  for (int i = 0; i < RulesReport.count; ++i) lines[i] = RulesReport.lines[i];
  const int entry = ShowExamResult(lines, RulesReport.entries, RulesReport.count);
  // The dialog's answer is checked against the sheet again, so the caller gets either the index of
  // a wrongly answered entry or 0.
  return entry >= 1 && entry <= RulesExam.length && AnsweredWrong(ExamSheet[entry]) ? entry : 0;
}
