// Reading one question from its file in the content folder.
#include "bank/question_loader.h"

#include <cstring>
#include <string>

#include "bank/answer_shuffle.h"
#include "bank/question_bank.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/exam_rules.h"
#include "study/screen_records.h"
#include "study/study_state.h"

namespace {

// Room for the longest comment with its line end, so a line that fits a field
// is always read in one piece.
constexpr int LineBufferSize = 2048;
static_assert(LineBufferSize >= CommentFieldSize + 2 && LineBufferSize >= TextFieldSize + 2);
char LineBuffer[LineBufferSize];
// False when the last piece read filled the buffer without reaching a line feed.
bool LastLineWhole = true;
// Bytes of the file the last piece took, line end included.
std::size_t LastPieceBytes = 0;

constexpr int TitleSize = 260;
constexpr int TailSize = 64;

bool InBank(int ticket, int question) {
  return ticket >= 1 && ticket <= TicketCount && question >= 1 && question <= QuestionsPerTicket;
}

// Builds the path of a numbered content file; false when it cannot be built.
bool NumberedContentPath(WCHAR* path, const char* tailFormat, int ticket, int question) {
  char tail[TailSize];
  int n = std::snprintf(tail, sizeof tail, tailFormat, ticket, question);
  if (n < 0 || n >= static_cast<int>(sizeof tail)) {
    path[0] = 0;
    return false;
  }
  return ContentPath(path, tail);
}

void SetTitle(int ticket, int question) {
  WCHAR title[TitleSize];
  switch (StudyState.Mode) {
    case Training:
      FormatWide(title, TitleSize, "Билет %d-%d", ticket, question);
      break;
    case Exam:
      // Today's exam keeps its clock in the title from the first question on.
      if (RulesExam.running)
        FormatRulesClockTitle(title, TitleSize);
      else
        FormatWide(title, TitleSize, "Вопрос %d", static_cast<int>(StudyState.ExamIndex));
      break;
    default:
      WideCopy(title, TitleSize, u"Marvik");
      break;
  }
  SetWindowTextW(MainWindow, title);
}

}  // namespace

void CopyField(char* dst, std::size_t size, const char* src) {
  std::size_t length = strnlen(src, size);
  if (length >= size) {
    if (size) dst[0] = 0;
    throw FieldCopyFault{};
  }
  std::memcpy(dst, src, length + 1);
}

const char* ReadContentLine(std::FILE* stream) {
  LastLineWhole = true;
  LastPieceBytes = 0;
  if (!stream || std::feof(stream)) return "";
  // The fill tells where fgets put its terminator, even after NUL bytes in the text.
  std::memset(LineBuffer, '\n', sizeof LineBuffer);
  if (!std::fgets(LineBuffer, LineBufferSize, stream)) return "";
  // The last NUL is fgets's terminator: the fill after it has none.
  const void* terminator = memrchr(LineBuffer, 0, LineBufferSize);
  std::size_t read = static_cast<std::size_t>(static_cast<const char*>(terminator) - LineBuffer);
  LastPieceBytes = read;
  LastLineWhole = read < LineBufferSize - 1 || LineBuffer[read - 1] == '\n';
  std::size_t length = std::strlen(LineBuffer);
  if (length > 0) LineBuffer[length - 1] = 0;
  return LineBuffer;
}

void ReadContentField(std::FILE* stream, char* field, std::size_t size) {
  const char* line = ReadContentLine(stream);
  if (!LastLineWhole) {
    if (size) field[0] = 0;
    // Skipped only so far: a file with a line of gigabytes costs no more.
    std::size_t length = LastPieceBytes;
    while (!LastLineWhole && length <= LongestSkippedLine) {
      ReadContentLine(stream);
      length += LastPieceBytes;
    }
    if (length > LongestSkippedLine) throw ContentFileBroken{};
    throw FieldCopyFault{};
  }
  CopyField(field, size, line);
}

bool ContentPath(WCHAR* path, const char* tail) {
  WCHAR wideTail[MAX_PATH];
  if (ContentDir[0] == 0 || Utf8ToWide(tail, wideTail, MAX_PATH) < 0 ||
      !JoinProgramPath(path, MAX_PATH, ContentDir, wideTail)) {
    path[0] = 0;
    return false;
  }
  return true;
}

namespace {

// Set for the questions whose picture the set names but does not have; only
// the mark's presence counts, its text is for people.
bool MissingFromSet[TicketCount + 1][QuestionsPerTicket + 1] = {};

bool FileOpens(const char* tailFormat, int ticket, int question) {
  WCHAR path[MAX_PATH];
  std::FILE* file =
      NumberedContentPath(path, tailFormat, ticket, question) ? _wfopen(path, u"r") : nullptr;
  if (file) std::fclose(file);
  return file != nullptr;
}

// record.picture := the picture's path when its file opens, else "EMPTY".
void FindPicture(QuestionRecord& record, int ticket, int question) {
  WCHAR path[MAX_PATH];
  std::FILE* picture =
      NumberedContentPath(path, PictureFileTail, ticket, question) ? _wfopen(path, u"r") : nullptr;
  if (picture) {
    std::fclose(picture);
    WideCopy(record.picture, MAX_PATH, path);
  } else {
    WideCopy(record.picture, MAX_PATH, u"EMPTY");
  }
  MissingFromSet[ticket][question] = !picture && FileOpens(MissingPictureFileTail, ticket, question);
}

// One text field from its line; false when the line was too long for it (the
// field is then empty). After a line beyond any bound the rest of the file is
// broken: broken is set, and the fields after it stay empty.
bool ReadTextField(std::FILE* file, char* field, bool& broken) {
  if (broken) {
    field[0] = 0;
    return true;
  }
  try {
    ReadContentField(file, field, TextFieldSize);
    return true;
  } catch (const ContentFileBroken&) {
    broken = true;
    return false;
  } catch (const FieldCopyFault&) {
    return false;
  }
}

// The question text and the five answer slots from their lines. A line too
// long for its field leaves that field empty and the others still load;
// false when that happened.
bool ReadQuestionTexts(std::FILE* file, QuestionRecord& record) {
  bool broken = false;
  bool allFit = ReadTextField(file, record.text, broken);
  for (int k = 1; k <= AnswerSlots; ++k)
    if (!ReadTextField(file, record.answers[k], broken)) allFit = false;
  return allFit;
}

// In training: RightSlot from the key, or from the shuffle when asked for.
// The exam keeps the right answers of its sheet.
void PrepareRightSlot(int ticket, int question) {
  if (StudyState.Mode != Training) return;
  if (Settings.nShuffle != 0)
    ShuffleAnswers();
  else
    RightSlot = static_cast<std::uint16_t>(KeyOf(ticket, question));
}

// The question file cannot be read: the program ends through its normal
// shutdown, which still stores the done table and the options.
void QuitForMissingQuestion() {
  MessageBoxW(MainWindow, u"Не могу загрузить файл вопроса.Аварийный выход", u"Error",
              MB_ICONINFORMATION);
  SendMessageW(MainWindow, WM_CLOSE, 0, 0);
}

void ReportLongLine(const WCHAR* path) {
  std::u16string message = u"Слишком длинная строка в файле вопроса:\n";
  message += path;
  MessageBoxW(MainWindow, message.c_str(), u"Ошибка", MB_ICONINFORMATION);
}

}  // namespace

bool QuestionFileOpens(int ticket, int question) {
  return InBank(ticket, question) && FileOpens(QuestionFileTail, ticket, question);
}

bool PictureMissingFromSet(const QuestionRecord& record) {
  return InBank(record.ticket, record.question) && MissingFromSet[record.ticket][record.question] &&
         WideCompare(record.picture, u"EMPTY") == 0;
}

bool HasPictureBand(const QuestionRecord& record) {
  return WideCompare(record.picture, u"EMPTY") != 0 || PictureMissingFromSet(record);
}

std::uint32_t QuestionLoads = 0;

void LoadQuestion() {
  const int t = StudyState.CurrentTicket;
  const int q = StudyState.CurrentQuestion;
  // The bank has no place for any other position.
  if (!InBank(t, q)) return;
  QuestionRecord& record = QuestionBank[t][q];

  SetTitle(t, q);
  FindPicture(record, t, q);

  WCHAR path[MAX_PATH];
  std::FILE* file =
      NumberedContentPath(path, QuestionFileTail, t, q) ? _wfopen(path, u"r") : nullptr;
  if (!file) {
    QuitForMissingQuestion();
    return;
  }
  const bool allFit = ReadQuestionTexts(file, record);
  std::fclose(file);

  record.ticket = t;
  record.question = q;
  PrepareRightSlot(t, q);
  TheAnswerCursor.selected = 0;
  ++QuestionLoads;

  // Reported last, so a paint during the box already sees the whole question.
  if (!allFit) ReportLongLine(path);
}
