// answers.dat: every question's answers and recall state, sixteen bytes each.
#include "study/answer_memory.h"

#include <cmath>
#include <string>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "bank/small_file.h"
#include "platform/device_seam.h"
#include "platform/win.h"

// Holds one record for each question in AnswerMemory, turns the records into recall chances and
// moves them to and from a file of fixed length. LoadAnswerMemory fills the memory through
// ReadAnswerRecord. RememberAnswer then replaces one record at a time with what AfterAnswer
// returns and sets changed, without which SaveAnswerMemory writes nothing. Loading starts by
// wiping the memory, so answers counted but not yet saved are lost by a second load.
AnswerMemoryRecord AnswerMemory = {};

namespace {

constexpr int LargestFile = QuestionCount * AnswerRecordSize;
constexpr std::uint32_t SecondsPerDay = 86400;
// The largest difficulty ReadAnswerRecord accepts, 10, becomes 10000 and fits the two bytes it has
// in the file.
constexpr double DifficultyUnit = 1000;
constexpr double StabilityUnit = 10000;
// 100-ns units from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t UnixEpochIn100ns = 116444736000000000ull;

std::uint32_t Get32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* b) {
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
void Put32(std::uint32_t v, std::uint8_t* b) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint32_t v, std::uint8_t* b) {
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}

bool PathOfFile(char* utf8, std::size_t size) {
  WCHAR path[MAX_PATH];
  return ProgressFilePath(path, AnswersFileTail) && WideToUtf8(path, utf8, size) >= 0;
}

// Without a path the box still appears, only with no file named in it.
void NameDamagedFile() {
  WCHAR path[MAX_PATH];
  if (!ProgressFilePath(path, AnswersFileTail)) path[0] = 0;
  std::u16string text = u"Файл ответов испорчен, память ответов начнётся заново:\n";
  text += path;
  MessageBoxW(MainWindow, text.c_str(), u"Ошибка", MB_ICONINFORMATION);
}

}  // namespace

// Days are UTC midnights crossed, not spans of 24 hours: answers at 86399 and 86400 are one second
// apart and give 1, answers at 86400 and 172799 give 0.
AnswerRecord AfterAnswer(const AnswerRecord& record, bool right, std::uint32_t moment) {
  AnswerRecord next = record;
  // The same day (or a clock set back) is the short-term rule's day 0.
  const int days = record.answered == 0 || moment < record.lastMoment
                       ? 0
                       : static_cast<int>(moment / SecondsPerDay - record.lastMoment / SecondsPerDay);
  next.state = NextRecallState(record.answered == 0 ? FsrsState{} : record.state, days, right);
  // A full count is halved, keeping the share of right answers.
  if (next.answered == UINT16_MAX) {
    // 65535 answered and 40001 right become 32767 and 20000 before the new answer is added. Both
    // round down, so right stays within answered; without the halving the count would wrap to 0,
    // which means never answered.
    next.answered = static_cast<std::uint16_t>(next.answered / 2);
    next.right = static_cast<std::uint16_t>(next.right / 2);
  }
  ++next.answered;
  if (right) ++next.right;
  next.lastMoment = moment;
  next.lastRight = right ? 1 : 0;
  return next;
}

// Elapsed time is in fractions of a day here, so 43200 seconds give 0.5, unlike the whole days of
// AfterAnswer. The moments become doubles before the subtraction because an earlier moment would
// wrap around in unsigned arithmetic.
double RecallAt(const AnswerRecord& record, std::uint32_t moment) {
  if (record.answered == 0) return NeverAnsweredRecall;
  const double elapsed =
      (static_cast<double>(moment) - static_cast<double>(record.lastMoment)) / SecondsPerDay;
  return PredictedRecall(record.state, elapsed);
}

void WriteAnswerRecord(const AnswerRecord& r, std::uint8_t* b) {
  Put16(r.answered, b);
  Put16(r.right, b + 2);
  Put32(r.lastMoment, b + 4);
  b[8] = r.lastRight;
  b[9] = 0;
  // Rounded, not cut: difficulty 5.1236 is stored as 5124 and reads back as 5.124, so a record can
  // differ slightly after a save and a load.
  Put16(static_cast<std::uint32_t>(std::lround(r.state.difficulty * DifficultyUnit)), b + 10);
  Put32(static_cast<std::uint32_t>(std::llround(r.state.stability * StabilityUnit)), b + 12);
}

// Writes to out only when the record passes the checks; otherwise out keeps what it held.
bool ReadAnswerRecord(const std::uint8_t* b, AnswerRecord* out) {
  AnswerRecord r{};
  r.answered = Get16(b);
  r.right = Get16(b + 2);
  r.lastMoment = Get32(b + 4);
  r.lastRight = b[8];
  const std::uint16_t difficulty = Get16(b + 10);
  const std::uint32_t stability = Get32(b + 12);
  // FsrsState takes stability first, while the file has difficulty first.
  r.state = {stability / StabilityUnit, difficulty / DifficultyUnit};
  bool whole;
  if (r.answered == 0) {
    whole = r.right == 0 && r.lastMoment == 0 && r.lastRight == 0 && b[9] == 0 &&
            difficulty == 0 && stability == 0;
    // The default state, from which AfterAnswer also starts a first answer, rather than numbers
    // scaled from the file.
    r.state = {};
  } else {
    // The last result agrees with the counts: all right, or all wrong, cannot
    // end otherwise.
    whole = r.right <= r.answered && r.lastRight <= 1 && b[9] == 0 &&
            !(r.right == r.answered && r.lastRight == 0) && !(r.right == 0 && r.lastRight == 1) &&
            difficulty >= DifficultyUnit && difficulty <= 10 * DifficultyUnit &&
            stability >= std::lround(LeastStability * StabilityUnit) &&
            stability <= std::llround(MostStability * StabilityUnit);
  }
  if (whole) *out = r;
  return whole;
}

// Gives 0 when the time cannot be converted or lies before 1970. Such an answer is still a valid
// record, since answered and not the moment tells whether a question was ever answered.
std::uint32_t AnswerMomentNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  FILETIME ft{};
  if (!SystemTimeToFileTime(&now, &ft)) return 0;
  const std::uint64_t units =
      static_cast<std::uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  if (units < UnixEpochIn100ns) return 0;
  const std::uint64_t seconds = (units - UnixEpochIn100ns) / 10000000u;
  return seconds > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(seconds);
}

// The table counts from 0 and the entries from 1: ticket 2 question 1 is read from entries[21] and
// goes to table[1][0].
RecallTable RecallTableAt(std::uint32_t moment) {
  RecallTable table{};
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      table[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(q - 1)] =
          RecallAt(AnswerMemory.entries[DoneIndex(t, q)], moment);
  return table;
}

int CountNeverAnswered() {
  int n = 0;
  for (int i = 1; i <= QuestionCount; ++i) n += AnswerMemory.entries[i].answered == 0;
  return n;
}

// After LoadAnswerMemory the counted ticket is 0, which matches no real question, so a fresh
// memory has no counted showing.
bool AnsweredThisShowing(int ticket, int question) {
  return AnswerMemory.countedLoad == QuestionLoads && AnswerMemory.countedTicket == ticket &&
         AnswerMemory.countedQuestion == question;
}

void RememberAnswer(int ticket, int question, bool right) {
  // DoneIndex checks nothing: question 21 of ticket 1 would land on the record of ticket 2
  // question 1.
  if (ticket < 1 || ticket > TicketCount || question < 1 || question > QuestionsPerTicket) return;
  if (AnsweredThisShowing(ticket, question)) return;
  AnswerMemory.countedLoad = QuestionLoads;
  AnswerMemory.countedTicket = ticket;
  AnswerMemory.countedQuestion = question;
  AnswerRecord& record = AnswerMemory.entries[DoneIndex(ticket, question)];
  record = AfterAnswer(record, right, AnswerMomentNow());
  AnswerMemory.changed = true;
}

void LoadAnswerMemory() {
  AnswerMemory = {};
  char utf8[4 * MAX_PATH + 4];
  if (!PathOfFile(utf8, sizeof utf8)) return;
  const SmallFile file = ReadOwnSmallFile(utf8, LargestFile);
  if (file.state == SmallFileState::Absent) return;
  // Only the exact length is accepted, as a record's place in the file is all that ties it to its
  // question.
  bool whole = file.state == SmallFileState::Read && file.bytes.size() == LargestFile;
  // Filled apart from AnswerMemory, so one bad record leaves the memory empty instead of half
  // loaded.
  AnswerMemoryRecord read{};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  for (int i = 1; whole && i <= QuestionCount; ++i)
    whole = ReadAnswerRecord(bytes + (i - 1) * AnswerRecordSize, &read.entries[i]);
  if (whole) {
    AnswerMemory = read;
    return;
  }
  // Since changed is still false, the damaged file stays on disk until an answer is counted and
  // saved.
  AnswerMemory.damaged = true;
  NameDamagedFile();
}

void SaveAnswerMemory() {
  if (!AnswerMemory.changed) return;
  std::uint8_t bytes[LargestFile];
  for (int i = 1; i <= QuestionCount; ++i)
    WriteAnswerRecord(AnswerMemory.entries[i], bytes + (i - 1) * AnswerRecordSize);
  if (SaveProgressFile(AnswersFileTail, bytes, sizeof bytes)) {
    AnswerMemory.changed = false;
    AnswerMemory.damaged = false;
    return;
  }
  // With changed still set, the next call tries the save again.
  ReportProgressFileFailure(AnswersFileTail);
}
