#include "content_check.h"

#include <gif_lib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/shell.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/headless/headless_device.h"

namespace fs = std::filesystem;

namespace {

constexpr int QuestionFileLines = 1 + AnswerSlots;  // the question, then five answers
constexpr int CommentLines = TicketCount * QuestionsPerTicket;
// Only this part of a picture reaches the screen (the stretch copy's source).
constexpr int DrawnWidth = 520, DrawnHeight = 200;
// The picture band above the question box on the small screen.
constexpr int BandWidth = 240, BandHeight = 92;
// Pictures beyond this are not decoded: they are reported as too large anyway.
constexpr long long DecodeLimit = 4096LL * 4096LL;

// What a file's bytes say about one line.
struct RawLine {
  std::size_t length = 0;  // text bytes, without LF or CR LF
  bool terminated = false;
  bool crlf = false;
  std::size_t loneCr = std::string::npos;     // column of a CR not before LF
  std::size_t nul = std::string::npos;        // column of the first NUL byte
  std::size_t undefined = std::string::npos;  // column of the first 0x98
};

std::vector<RawLine> ScanLines(const std::string& bytes) {
  std::vector<RawLine> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    RawLine line;
    line.terminated = end != std::string::npos;
    if (!line.terminated) end = bytes.size();
    std::size_t textEnd = end;
    if (line.terminated && textEnd > start && bytes[textEnd - 1] == '\r') {
      line.crlf = true;
      --textEnd;
    }
    line.length = textEnd - start;
    for (std::size_t i = start; i < textEnd; ++i) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      std::size_t column = i - start + 1;
      if (byte == '\r' && line.loneCr == std::string::npos) line.loneCr = column;
      if (byte == 0 && line.nul == std::string::npos) line.nul = column;
      if (IsUndefinedCp1251(byte) && line.undefined == std::string::npos)
        line.undefined = column;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool ReadBytes(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  bytes = ss.str();
  return !in.bad();
}

std::string Utf8Of(const WCHAR* wide) {
  char buffer[4 * MAX_PATH + 4];
  return WideToUtf8(wide, buffer, sizeof buffer) < 0 ? std::string() : std::string(buffer);
}

// The program's path of a numbered content file, or "" when it cannot be built.
std::string NumberedPath(const char* tailFormat, int ticket, int question) {
  char tail[64];
  std::snprintf(tail, sizeof tail, tailFormat, ticket, question);
  WCHAR path[MAX_PATH];
  return ContentPath(path, tail) ? Utf8Of(path) : std::string();
}

std::string FixedPath(const char* tail) {
  WCHAR path[MAX_PATH];
  return ContentPath(path, tail) ? Utf8Of(path) : std::string();
}

// The tail without its leading backslash, with '/' as the reader sees it.
std::string Relative(const char* tailFormat, int ticket, int question) {
  char tail[64];
  std::snprintf(tail, sizeof tail, tailFormat, ticket, question);
  std::string s = tail + 1;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

class Checker {
 public:
  explicit Checker(ContentReport& report) : report_(report) {}

  void Error(const std::string& file, int line, ProblemKind kind, const std::string& what) {
    report_.problems.push_back({file, line, Severity::Error, kind, what});
  }
  void Note(const std::string& file, int line, ProblemKind kind, const std::string& what) {
    report_.problems.push_back({file, line, Severity::Note, kind, what});
  }

  // Line-end and byte facts of the lines the program reads (1..lastRead).
  void CheckRawLines(const std::string& file, const std::vector<RawLine>& lines, int lastRead) {
    int crlf = 0, lf = 0;
    int firstCrlf = 0, firstLf = 0;
    for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
      const RawLine& line = lines[n - 1];
      if (line.terminated) {
        if (line.crlf) {
          ++crlf;
          if (!firstCrlf) firstCrlf = n;
        } else {
          ++lf;
          if (!firstLf) firstLf = n;
        }
      }
      if (n > lastRead) continue;
      if (!line.terminated)
        Error(file, n, ProblemKind::LastLineWithoutEnd,
              "last line has no line end: the program drops its last character");
      if (line.loneCr != std::string::npos)
        Error(file, n, ProblemKind::LoneCarriageReturn,
              "carriage return without a line feed at column " + std::to_string(line.loneCr) +
                  ": it is not a line end and stays in the text");
      if (line.nul != std::string::npos)
        Error(file, n, ProblemKind::NulByte,
              "NUL byte at column " + std::to_string(line.nul) + ": the text ends there");
      if (line.undefined != std::string::npos)
        Error(file, n, ProblemKind::UndefinedByte,
              "byte 0x98 at column " + std::to_string(line.undefined) +
                  " is not a CP1251 character: it shows as a replacement mark");
    }
    if (crlf && lf) {
      int first = firstCrlf < firstLf ? firstLf : firstCrlf;
      Note(file, first, ProblemKind::MixedLineEnds,
           "mixed line ends (" + std::to_string(crlf) + " CR LF, " + std::to_string(lf) +
               " LF): both read the same, as the program reads in text mode");
    } else if (crlf) {
      Note(file, 0, ProblemKind::WindowsLineEnds,
           "Windows line ends (CR LF): read the same, as the program reads in text mode");
    }
  }

  void CheckQuestion(int ticket, int question) {
    std::string file = Relative(QuestionFileTail, ticket, question);
    std::string path = NumberedPath(QuestionFileTail, ticket, question);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      Error(file, 0, ProblemKind::MissingFile,
            "missing: the program ends when it is to show this question");
      return;
    }
    if (fs::is_directory(path, ec)) {
      Error(file, 0, ProblemKind::NotAFile, "is a folder, not a question file");
      return;
    }
    ++report_.questionFiles;
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
      Error(file, 0, ProblemKind::MissingFile, "cannot be read");
      return;
    }
    std::vector<RawLine> raw = ScanLines(bytes);

    // What the program stores, read with its own line reader and field copy.
    WCHAR wide[MAX_PATH];
    char tail[64];
    std::snprintf(tail, sizeof tail, QuestionFileTail, ticket, question);
    ContentPath(wide, tail);
    std::FILE* stream = _wfopen(wide, u"r");
    if (!stream) {
      Error(file, 0, ProblemKind::MissingFile, "cannot be opened");
      return;
    }
    char fields[QuestionFileLines][TextFieldSize];
    bool tooLong[QuestionFileLines] = {};
    for (int k = 0; k < QuestionFileLines; ++k) {
      try {
        ReadContentField(stream, fields[k], TextFieldSize);
      } catch (const FieldCopyFault&) {
        tooLong[k] = true;
      }
    }
    std::fclose(stream);

    for (int k = 0; k < QuestionFileLines; ++k)
      if (tooLong[k]) {
        std::size_t length = k < static_cast<int>(raw.size()) ? raw[k].length : 0;
        Error(file, k + 1, ProblemKind::LineTooLong,
              std::string(k == 0 ? "question" : "answer " + std::to_string(k)) + " of " +
                  std::to_string(length) + " bytes is too long: the field holds " +
                  std::to_string(TextFieldSize - 1) + " and is left empty");
      }
    CheckRawLines(file, raw, QuestionFileLines);

    for (int n = QuestionFileLines + 1; n <= static_cast<int>(raw.size()); ++n)
      if (raw[n - 1].length > 0) {
        Note(file, n, ProblemKind::LinesNotRead,
             "not read: a question has at most five answers, lines 2 to 6");
        break;
      }

    if (!tooLong[0] && fields[0][0] == 0)
      Error(file, 1, ProblemKind::EmptyQuestion, "the question text is empty");

    const auto has = [&](int slot) { return fields[slot][0] != 0; };
    int answers = 0, last = 0;
    for (int slot = 1; slot <= AnswerSlots; ++slot)
      if (has(slot)) {
        ++answers;
        last = slot;
      }
    if (answers < 2)
      Error(file, 0, ProblemKind::FewerThanTwoAnswers,
            "has " + std::to_string(answers) + (answers == 1 ? " answer" : " answers") +
                ": a question needs at least two");
    for (int slot = 1; slot < last; ++slot)
      if (!has(slot) && !tooLong[slot]) {
        Error(file, slot + 1, ProblemKind::AnswerAfterEmptySlot,
              "answer " + std::to_string(slot) +
                  " is empty but answers follow it: shuffling stops counting at an empty "
                  "slot after the second");
        break;
      }

    int key = KeyOf(ticket, question);
    // Shuffling counts slots 1 and 2, then 3 to 5 up to the first empty one.
    int counted = 2;
    while (counted < AnswerSlots && has(counted + 1)) ++counted;
    int keyLine = key + 1 <= static_cast<int>(raw.size()) ? key + 1 : 0;
    if (!has(key) && !tooLong[key]) {
      if (key > last)
        Error(file, keyLine, ProblemKind::RightAnswerMissing,
              "the right answer is answer " + std::to_string(key) + ", but the file has " +
                  (last ? "answers only up to " + std::to_string(last) : "no answers") +
                  ": no tap is ever right");
      else
        Error(file, keyLine, ProblemKind::RightAnswerMissing,
              "the right answer, answer " + std::to_string(key) +
                  ", is an empty line: no tap is ever right");
    } else if (has(key) && key > counted) {
      Error(file, keyLine, ProblemKind::RightAnswerBehindGap,
            "the right answer, answer " + std::to_string(key) +
                ", stands behind an empty slot: with shuffled answers it is never accepted");
    }
  }

  void CheckComments() {
    std::string file = Relative(CommentsFileTail, 0, 0);
    std::string path = FixedPath(CommentsFileTail);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      Error(file, 0, ProblemKind::MissingFile,
            "missing: every comment is empty and the program reports it at start-up");
      return;
    }
    if (fs::is_directory(path, ec)) {
      Error(file, 0, ProblemKind::NotAFile, "is a folder, not the comments file");
      return;
    }
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
      Error(file, 0, ProblemKind::MissingFile, "cannot be read");
      return;
    }
    std::vector<RawLine> raw = ScanLines(bytes);
    report_.commentLines = static_cast<int>(raw.size());
    if (raw.size() != CommentLines) {
      int count = static_cast<int>(raw.size());
      std::string effect =
          count < CommentLines
              ? "the last " + std::to_string(CommentLines - count) + " questions get no comment"
              : "the lines after line 800 are not read";
      Error(file, count > CommentLines ? CommentLines + 1 : 0, ProblemKind::CommentLineCount,
            "has " + std::to_string(count) + " lines, not 800 (line n is the comment of "
            "question n, ticket by ticket): " + effect);
    }

    WCHAR wide[MAX_PATH];
    ContentPath(wide, CommentsFileTail);
    std::FILE* stream = _wfopen(wide, u"r");
    if (!stream) {
      Error(file, 0, ProblemKind::MissingFile, "cannot be opened");
      return;
    }
    char comment[CommentFieldSize];
    for (int n = 1; n <= CommentLines; ++n) {
      try {
        ReadContentField(stream, comment, CommentFieldSize);
      } catch (const FieldCopyFault&) {
        std::size_t length = n <= static_cast<int>(raw.size()) ? raw[n - 1].length : 0;
        Error(file, n, ProblemKind::LineTooLong,
              "comment of " + std::to_string(length) + " bytes is too long: the field holds " +
                  std::to_string(CommentFieldSize - 1) + " and is left empty");
      }
    }
    std::fclose(stream);
    CheckRawLines(file, raw, CommentLines);
  }

  void CheckPicture(int ticket, int question) {
    std::string file = Relative(PictureFileTail, ticket, question);
    std::string path = NumberedPath(PictureFileTail, ticket, question);
    std::error_code ec;
    if (!fs::exists(path, ec)) return;  // a question without a picture
    ++report_.pictures;
    if (fs::is_directory(path, ec)) {
      Error(file, 0, ProblemKind::PictureUndecodable,
            "is a folder: the program reports it on every paint of the question");
      return;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
      Error(file, 0, ProblemKind::PictureUndecodable,
            std::string("cannot be decoded (") + GifErrorString(error) +
                "): the program reports it on every paint of the question");
      return;
    }
    long long width = gif->SWidth, height = gif->SHeight;
    bool decoded = true;
    std::string why;
    if (width * height <= DecodeLimit) {
      if (DGifSlurp(gif) != GIF_OK) {
        decoded = false;
        why = GifErrorString(gif->Error);
      } else if (gif->ImageCount < 1) {
        decoded = false;
        why = "no image in the file";
      }
    }
    DGifCloseFile(gif, &error);
    if (!decoded) {
      Error(file, 0, ProblemKind::PictureUndecodable,
            "cannot be decoded (" + why +
                "): the program reports it on every paint of the question");
      return;
    }
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > DrawnWidth || height > DrawnHeight)
      Error(file, 0, ProblemKind::PictureTooLarge,
            "is " + size + ": only its top-left 520 x 200 pixels are drawn");
    else if (width > BandWidth || height > BandHeight)
      Note(file, 0, ProblemKind::PictureOverBand,
           "is " + size + ", larger than the picture band of the 240 x 320 screen (240 x 92): "
           "the boxes cover part of it");
  }

  // Files in a content folder that no question names.
  void CheckStrays(const fs::path& folder, const std::string& name,
                   const std::set<std::string>& expected) {
    std::error_code ec;
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::string leaf = entry.path().filename().string();
      if (!expected.count(leaf)) found.insert(leaf);
    }
    for (const auto& leaf : found)
      Note(name + "/" + leaf, 0, ProblemKind::StrayFile, "not read by the program");
  }

 private:
  ContentReport& report_;
};

std::string FileLeaf(const char* tailFormat, int ticket, int question) {
  std::string s = Relative(tailFormat, ticket, question);
  return s.substr(s.find('/') + 1);
}

}  // namespace

int ContentReport::Errors() const {
  int n = 0;
  for (const auto& p : problems) n += p.severity == Severity::Error;
  return n;
}

int ContentReport::Notes() const {
  return static_cast<int>(problems.size()) - Errors();
}

ContentReport CheckContent(const std::string& dir) {
  ContentReport report;
  Checker check(report);
  std::error_code ec;
  std::string folder = fs::absolute(dir, ec).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!SetHeadlessProgramDir(folder) || NumberedPath(QuestionFileTail, 40, 20).empty()) {
    check.Error(".", 0, ProblemKind::FolderPathTooLong,
                "the folder's full path is too long for the program (at most " +
                    std::to_string(ProgramDirSize - 1) + " characters)");
    return report;
  }

  fs::path texts = fs::path(NumberedPath(QuestionFileTail, 1, 1)).parent_path();
  fs::path pics = fs::path(NumberedPath(PictureFileTail, 1, 1)).parent_path();
  std::string textsName = texts.filename().string(), picsName = pics.filename().string();

  if (!fs::is_directory(texts, ec)) {
    check.Error(textsName, 0, ProblemKind::MissingFolder,
                "missing: the program has no questions (it ends at the first) and no comments");
  } else {
    std::set<std::string> expected = {FileLeaf(CommentsFileTail, 0, 0)};
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) {
        check.CheckQuestion(t, q);
        expected.insert(FileLeaf(QuestionFileTail, t, q));
      }
    check.CheckComments();
    check.CheckStrays(texts, textsName, expected);
  }

  if (!fs::is_directory(pics, ec)) {
    check.Note(picsName, 0, ProblemKind::MissingFolder,
               "missing: every question is shown without a picture");
  } else {
    std::set<std::string> expected;
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) {
        check.CheckPicture(t, q);
        expected.insert(FileLeaf(PictureFileTail, t, q));
      }
    check.CheckStrays(pics, picsName, expected);
  }
  return report;
}

std::string FormatProblem(const std::string& dir, const ContentProblem& problem) {
  std::string where = dir;
  if (problem.file != ".") where += "/" + problem.file;
  if (problem.line > 0) where += ":" + std::to_string(problem.line);
  return where + (problem.severity == Severity::Error ? ": error: " : ": note: ") + problem.what;
}

std::string FormatSummary(const ContentReport& report) {
  return std::to_string(report.questionFiles) + " question files, " +
         std::to_string(report.commentLines) + " comment lines, " +
         std::to_string(report.pictures) + " pictures: " + std::to_string(report.Errors()) +
         (report.Errors() == 1 ? " error, " : " errors, ") + std::to_string(report.Notes()) +
         (report.Notes() == 1 ? " note" : " notes");
}
