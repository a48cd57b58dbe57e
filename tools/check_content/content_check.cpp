#include "content_check.h"

#include <gif_lib.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "bank/sign_list.h"
#include "bank/topics.h"
#include "platform/device_seam.h"
#include "platform/headless/headless_device.h"
#include "platform/open_file.h"
#include "screen_fit.h"
#include "settings/settings.h"
#include "study/screen_geometry.h"

namespace fs = std::filesystem;

namespace {

constexpr int QuestionFileLines = 1 + AnswerSlots;  // the question, then five answers
constexpr int CommentLines = TicketCount * QuestionsPerTicket;
// Only this part of a picture reaches the screen (the stretch copy's source).
constexpr int DrawnWidth = 520, DrawnHeight = 200;
// The picture band above the question box on the small screen.
constexpr int BandWidth = PictureBandWidth, BandHeight = PictureBandHeight;
// Files are read in pieces of this size: memory stays the same for any file.
constexpr std::size_t ChunkSize = 64 * 1024;

// What a file's bytes say about one line.
struct RawLine {
  std::size_t length = 0;  // text bytes, without LF or CR LF
  bool terminated = false;
  bool crlf = false;
  std::size_t loneCr = std::string::npos;     // column of a CR not before LF
  std::size_t nul = std::string::npos;        // column of the first NUL byte
  std::size_t undefined = std::string::npos;  // column of the first 0x98
};

// Line facts of a whole file, read once from the front in fixed pieces: the
// lines the program reads in full, counts for the rest.
struct FileLines {
  std::vector<RawLine> lines;  // lines 1..lastRead (fewer when the file is shorter)
  long long count = 0;         // all lines, a last one without line end included
  long long crlf = 0, lf = 0;  // line ends of each kind
  long long firstCrlf = 0, firstLf = 0;
  long long firstTextAfter = 0;  // first line after lastRead with text, or 0
};

class LineScanner {
 public:
  LineScanner(FileLines& out, std::size_t lastRead) : out_(out), lastRead_(lastRead) {}

  void Feed(const char* p, std::size_t n) {
    while (n > 0) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
      const std::size_t text = lf ? static_cast<std::size_t>(lf - p) : n;
      Append(p, text);
      if (!lf) return;
      EndLine(true);
      p += text + 1;
      n -= text + 1;
    }
  }

  void Finish() {
    if (line_.length > 0) EndLine(false);
  }

 private:
  bool Tracked() const { return static_cast<std::size_t>(out_.count) < lastRead_; }

  // Column (1-based) of the first byte c in p[0..n), after what the line holds.
  std::size_t Find(const char* p, std::size_t n, int c) const {
    const void* at = std::memchr(p, c, n);
    return at ? line_.length + static_cast<std::size_t>(static_cast<const char*>(at) - p) + 1
              : std::string::npos;
  }

  void Append(const char* p, std::size_t n) {
    if (n == 0) return;
    if (Tracked()) {
      // A CR is a line end only right before the LF.
      if (line_.loneCr == std::string::npos) {
        if (pendingCr_) line_.loneCr = line_.length;
        else line_.loneCr = Find(p, n - 1, '\r');
      }
      if (line_.nul == std::string::npos) line_.nul = Find(p, n, 0);
      if (line_.undefined == std::string::npos)
        line_.undefined = Find(p, n, UndefinedCp1251Byte);
    }
    pendingCr_ = p[n - 1] == '\r';
    line_.length += n;
  }

  void EndLine(bool terminated) {
    const long long number = ++out_.count;
    line_.terminated = terminated;
    if (terminated && pendingCr_) {
      line_.crlf = true;
      --line_.length;
    } else if (pendingCr_ && line_.loneCr == std::string::npos) {
      line_.loneCr = line_.length;  // the last byte of a file without a last line end
    }
    if (terminated) {
      long long& first = line_.crlf ? out_.firstCrlf : out_.firstLf;
      ++(line_.crlf ? out_.crlf : out_.lf);
      if (!first) first = number;
    }
    if (static_cast<std::size_t>(number) <= lastRead_)
      out_.lines.push_back(line_);
    else if (line_.length > 0 && !out_.firstTextAfter)
      out_.firstTextAfter = number;
    line_ = RawLine{};
    pendingCr_ = false;
  }

  FileLines& out_;
  std::size_t lastRead_;
  RawLine line_;
  bool pendingCr_ = false;
};

// Scans an open file to its end; false when a read fails.
bool ScanFile(int fd, std::size_t lastRead, FileLines& out) {
  LineScanner scanner(out, lastRead);
  std::vector<char> chunk(ChunkSize);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    scanner.Feed(chunk.data(), static_cast<std::size_t>(n));
  }
  scanner.Finish();
  return true;
}

// giflib's words for an error; it has none for some codes.
std::string GifWhy(int error) {
  const char* why = GifErrorString(error);
  return why ? why : "not a complete GIF";
}

int LineNumber(long long n) {
  return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                             : static_cast<int>(n);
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
  void CheckRawLines(const std::string& file, const FileLines& scan, int lastRead) {
    for (int n = 1; n <= static_cast<int>(scan.lines.size()) && n <= lastRead; ++n) {
      const RawLine& line = scan.lines[n - 1];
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
    if (scan.crlf && scan.lf) {
      long long first = std::max(scan.firstCrlf, scan.firstLf);
      Note(file, LineNumber(first), ProblemKind::MixedLineEnds,
           "mixed line ends (" + std::to_string(scan.crlf) + " CR LF, " +
               std::to_string(scan.lf) +
               " LF): both read the same, as the program reads in text mode");
    } else if (scan.crlf) {
      Note(file, 0, ProblemKind::WindowsLineEnds,
           "Windows line ends (CR LF): read the same, as the program reads in text mode");
    }
  }

  // Opens a content file as the program does; when it cannot, says why and
  // what the program then does (nothing for a missing file when quiet).
  int Open(const std::string& file, const std::string& path, const std::string& effect,
           bool missingIsFine = false) {
    struct stat found {};
    const int fd = OpenRegularFile(path.c_str(), &found);
    if (fd >= 0) return fd;
    const int error = errno;
    if (found.st_mode == 0 && error == ENOENT) {
      if (!missingIsFine) Error(file, 0, ProblemKind::MissingFile, "missing: " + effect);
    } else if (found.st_mode != 0) {
      const char* what = S_ISDIR(found.st_mode)    ? "a folder"
                         : S_ISFIFO(found.st_mode) ? "a FIFO"
                         : S_ISCHR(found.st_mode) || S_ISBLK(found.st_mode) ? "a device"
                                                                            : "no regular file";
      Error(file, 0, ProblemKind::NotAFile,
            std::string("is ") + what + ", not a file: the program cannot open it; " + effect);
    } else {
      Error(file, 0, ProblemKind::MissingFile,
            std::string("cannot be opened (") + std::strerror(error) + "): " + effect);
    }
    return -1;
  }

  // Scans an open file and closes it; false (reported) when a read fails.
  bool Scan(const std::string& file, int fd, std::size_t lastRead, FileLines& scan) {
    const bool ok = ScanFile(fd, lastRead, scan);
    ::close(fd);
    if (!ok) Error(file, 0, ProblemKind::MissingFile, "cannot be read");
    return ok;
  }

  // As the trainer tells it: a picture, or the import's mark of one the set
  // names but lacks, which the band then says.
  static bool PictureBandShown(int ticket, int question) {
    std::error_code ec;
    return fs::is_regular_file(NumberedPath(PictureFileTail, ticket, question), ec) ||
           fs::is_regular_file(NumberedPath(MissingPictureFileTail, ticket, question), ec);
  }

  // The screens on which the trainer lays the question out again so that no
  // answer is hidden below the bar: at the text size it starts with and at the
  // one this user stored, at both screen sizes.
  void CheckScreenFit(const std::string& file,
                      const char (&fields)[QuestionFileLines][TextFieldSize], bool picture) {
    if (fields[0][0] == 0) return;
    std::vector<int> sizes = {DefaultTextSize};
    if (storedTextSize_ != DefaultTextSize) sizes.push_back(storedTextSize_);
    for (const ScreenFitVerdict& v : ScreensThatNeedAFit(fields, picture, sizes)) {
      if (v.fits)
        Note(file, 0, ProblemKind::ScreenLaidOutAgain, DescribeFit(v));
      else
        Error(file, 0, ProblemKind::ScreenNeverFits, DescribeFit(v));
    }
  }

  static std::string CutOff() {
    return "; the program reads nothing after a line of more than " +
           std::to_string(LongestSkippedLine) + " bytes";
  }

  void CheckQuestion(int ticket, int question) {
    std::string file = Relative(QuestionFileTail, ticket, question);
    std::string path = NumberedPath(QuestionFileTail, ticket, question);
    const int fd = Open(file, path, "the program ends when it is to show this question");
    if (fd < 0) return;
    ++report_.questionFiles;
    FileLines raw;
    if (!Scan(file, fd, QuestionFileLines, raw)) return;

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
    char fields[QuestionFileLines][TextFieldSize] = {};
    bool tooLong[QuestionFileLines] = {};
    int linesRead = QuestionFileLines;  // after a broken line, none
    for (int k = 0; k < linesRead; ++k) {
      try {
        ReadContentField(stream, fields[k], TextFieldSize);
      } catch (const ContentFileBroken&) {
        tooLong[k] = true;
        linesRead = k + 1;
      } catch (const FieldCopyFault&) {
        tooLong[k] = true;
      }
    }
    std::fclose(stream);

    for (int k = 0; k < QuestionFileLines; ++k)
      if (tooLong[k]) {
        std::size_t length = k < static_cast<int>(raw.lines.size()) ? raw.lines[k].length : 0;
        Error(file, k + 1, ProblemKind::LineTooLong,
              std::string(k == 0 ? "question" : "answer " + std::to_string(k)) + " of " +
                  std::to_string(length) + " bytes is too long: the field holds " +
                  std::to_string(TextFieldSize - 1) + " and is left empty" +
                  (k + 1 == linesRead && linesRead < QuestionFileLines ? CutOff() : ""));
      }
    CheckRawLines(file, raw, linesRead);

    if (linesRead == QuestionFileLines && raw.firstTextAfter)
      Note(file, LineNumber(raw.firstTextAfter), ProblemKind::LinesNotRead,
           "not read: a question has at most five answers, lines 2 to 6");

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
    CheckScreenFit(file, fields, PictureBandShown(ticket, question));
    for (int slot = 1; slot < last; ++slot)
      if (!has(slot) && !tooLong[slot]) {
        Error(file, slot + 1, ProblemKind::AnswerAfterEmptySlot,
              "answer " + std::to_string(slot) +
                  " is empty but answers follow it: shuffling stops counting at an empty "
                  "slot after the second");
        break;
      }

    if (!keyUsable_) return;  // the trainer does not start with a damaged key
    const int key = key_ ? (*key_)[static_cast<std::size_t>((ticket - 1) * QuestionsPerTicket +
                                                            (question - 1))]
                         : BuiltInKeyOf(ticket, question);
    const std::string keyName = key_ ? " by " + Relative(KeyFileTail, 0, 0) : "";
    // Shuffling counts slots 1 and 2, then 3 to 5 up to the first empty one.
    int counted = 2;
    while (counted < AnswerSlots && has(counted + 1)) ++counted;
    int keyLine = key + 1 <= static_cast<int>(raw.lines.size()) ? key + 1 : 0;
    if (!has(key) && !tooLong[key]) {
      if (key > last)
        Error(file, keyLine, ProblemKind::RightAnswerMissing,
              "the right answer" + keyName + " is answer " + std::to_string(key) +
                  ", but the file has " +
                  (last ? "answers only up to " + std::to_string(last) : "no answers") +
                  ": no tap is ever right");
      else
        Error(file, keyLine, ProblemKind::RightAnswerMissing,
              "the right answer" + keyName + ", answer " + std::to_string(key) +
                  ", is an empty line: no tap is ever right");
    } else if (has(key) && key > counted) {
      Error(file, keyLine, ProblemKind::RightAnswerBehindGap,
            "the right answer" + keyName + ", answer " + std::to_string(key) +
                ", stands behind an empty slot: with shuffled answers it is never accepted");
    }
  }

  // Texts/key.txt, read by the program's own reader: when whole, the right
  // answers of the question checks come from it.
  void CheckKeyFile() {
    const std::string file = Relative(KeyFileTail, 0, 0);
    const KeyFile read = ReadKeyFile(FixedPath(KeyFileTail).c_str());
    if (read.Whole()) {
      ownKey_ = read.key;
      key_ = &ownKey_;
    } else if (read.present) {
      keyUsable_ = false;
      Error(file, read.problem.line,
            read.problem.kind == KeyFileProblemKind::NotAFile ? ProblemKind::NotAFile
                                                              : ProblemKind::KeyFileDamaged,
            DescribeKeyFileProblem(read.problem));
    }
  }

  // Texts/topics.txt, read by the program's own reader.
  // Signs/signs.txt as the trainer reads it, and the pictures of its entries:
  // PNG files (the trainer shows no other there).
  void CheckSigns(const fs::path& folder, const std::string& name) {
    const std::string file = name + "/signs.txt";
    const SignList list = LoadContentSigns();
    if (list.damaged())
      Error(file, list.damagedLine,
            list.trouble == SmallFileState::NotAFile ? ProblemKind::NotAFile
                                                     : ProblemKind::SignsFileDamaged,
            list.why + ": the trainer lists no sign or marking");
    std::set<std::string> expected = {"signs.txt"};
    for (std::size_t k = 1; k <= list.entries.size(); ++k)
      for (const char* suffix : {".png", ".x2.png"}) {
        const std::string leaf = std::to_string(k) + suffix;
        expected.insert(leaf);
        std::error_code ec;
        const fs::path path = folder / leaf;
        if (!fs::exists(fs::symlink_status(path, ec)) && !fs::exists(path, ec)) continue;
        const int fd = OpenRegularFile(path.c_str());
        char head[8] = {};
        const bool png = fd >= 0 && ::read(fd, head, sizeof head) == sizeof head &&
                         std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
        if (fd >= 0) ::close(fd);
        if (fd < 0)
          Error(name + "/" + leaf, 0, ProblemKind::NotAFile,
                "is not a regular file: the entry is shown without its picture");
        else if (!png)
          Error(name + "/" + leaf, 0, ProblemKind::PictureUndecodable,
                "is not a PNG picture: the entry is shown without it");
      }
    CheckStrays(folder, name, expected);
  }

  void CheckTopics() {
    const std::string file = Relative(TopicsFileTail, 0, 0);
    const TopicList topics = LoadTopics(FixedPath(TopicsFileTail).c_str());
    for (const TopicProblem& p : topics.errors)
      Error(file, p.line,
            p.kind == TopicProblemKind::NotAFile ? ProblemKind::NotAFile
                                                 : ProblemKind::TopicsFileDamaged,
            DescribeTopicProblem(p) + (p.line > 0 ? ": the trainer uses none of the topics" : ""));
    for (const TopicProblem& p : topics.skipped)
      Error(file, p.line, ProblemKind::TopicUnknownQuestion,
            DescribeTopicProblem(p) + ": the trainer leaves it out of the topic");
  }

  void CheckComments() {
    std::string file = Relative(CommentsFileTail, 0, 0);
    std::string path = FixedPath(CommentsFileTail);
    const int fd =
        Open(file, path, "every comment is empty and the program reports it at start-up");
    if (fd < 0) return;
    FileLines raw;
    if (!Scan(file, fd, CommentLines, raw)) return;
    report_.commentLines = raw.count;
    if (raw.count != CommentLines) {
      std::string effect =
          raw.count < CommentLines
              ? "the last " + std::to_string(CommentLines - raw.count) +
                    " questions get no comment"
              : "the lines after line 800 are not read";
      Error(file, raw.count > CommentLines ? CommentLines + 1 : 0, ProblemKind::CommentLineCount,
            "has " + std::to_string(raw.count) + " lines, not 800 (line n is the comment of "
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
    int linesRead = CommentLines;  // after a broken line, none
    for (int n = 1; n <= linesRead; ++n) {
      bool broken = false;
      try {
        ReadContentField(stream, comment, CommentFieldSize);
        continue;
      } catch (const ContentFileBroken&) {
        broken = true;
        linesRead = n;
      } catch (const FieldCopyFault&) {
      }
      std::size_t length = n <= static_cast<int>(raw.lines.size()) ? raw.lines[n - 1].length : 0;
      Error(file, n, ProblemKind::LineTooLong,
            "comment of " + std::to_string(length) + " bytes is too long: the field holds " +
                std::to_string(CommentFieldSize - 1) + " and is left empty" +
                (broken ? CutOff() + ", so the later comments are empty too" : ""));
    }
    std::fclose(stream);
    CheckRawLines(file, raw, linesRead);
  }

  void CheckPicture(int ticket, int question) {
    std::string file = Relative(PictureFileTail, ticket, question);
    std::string path = NumberedPath(PictureFileTail, ticket, question);
    const int fd = Open(file, path, "the question is shown without a picture", true);
    if (fd < 0) return;
    ++report_.pictures;
    const std::string effect = "the program reports it on every paint of the question";
    int error = 0;
    GifFileType* gif = DGifOpenFileHandle(fd, &error);  // closes fd from now on
    if (!gif) {
      Error(file, 0, ProblemKind::PictureUndecodable,
            "cannot be decoded (" + GifWhy(error) + "): " + effect);
      return;
    }
    // Judged by the header before any pixel is decoded, as the program does;
    // a side of the logical screen given as 0 is the first image's reach on
    // it (its offset and size), as the toolkit takes it.
    const auto tooLarge = [&](long long width, long long height) {
      if (width <= LargestPictureSide && height <= LargestPictureSide) return false;
      Error(file, 0, ProblemKind::PictureUndecodable,
            "is " + SizeText(width, height) + ", larger than the program decodes (at most " +
                std::to_string(LargestPictureSide) + " x " + std::to_string(LargestPictureSide) +
                "): " + effect);
      return true;
    };
    long long width = gif->SWidth, height = gif->SHeight;
    std::string why;
    bool reported = tooLarge(width, height);
    if (!reported) why = FindFirstImage(gif);
    if (!reported && why.empty()) {
      if (width == 0) width = static_cast<long long>(gif->Image.Left) + gif->Image.Width;
      if (height == 0) height = static_cast<long long>(gif->Image.Top) + gif->Image.Height;
      reported = tooLarge(width, height);
      if (!reported) why = width == 0 || height == 0 ? "a picture of no pixels" : DecodeImageRows(gif);
    }
    DGifCloseFile(gif, &error);
    if (reported) return;
    if (!why.empty()) {
      Error(file, 0, ProblemKind::PictureUndecodable,
            "cannot be decoded (" + why + "): " + effect);
      return;
    }
    const std::string size = SizeText(width, height);
    if (width > DrawnWidth || height > DrawnHeight)
      Error(file, 0, ProblemKind::PictureTooLarge,
            "is " + size + ": only its top-left 520 x 200 pixels are drawn");
    else if (width > BandWidth || height > BandHeight)
      Note(file, 0, ProblemKind::PictureOverBand,
           "is " + size + ", larger than the picture band of the 240 x 320 screen (240 x 92): "
           "the boxes cover part of it");
  }

  static std::string SizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height);
  }

  // Reads up to the descriptor of the first image, the one the program shows,
  // decoding no pixel; "" when it is there, else why not.
  static std::string FindFirstImage(GifFileType* gif) {
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) != GIF_OK) return GifWhy(gif->Error);
      if (type == TERMINATE_RECORD_TYPE) return "no image in the file";
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return GifWhy(gif->Error);
        while (block)
          if (DGifGetExtensionNext(gif, &block) != GIF_OK) return GifWhy(gif->Error);
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (DGifGetImageDesc(gif) != GIF_OK) return GifWhy(gif->Error);
      return "";
    }
  }

  // Decodes the image whose descriptor was just read, a row at a time; "" when
  // it decodes, else why not.
  static std::string DecodeImageRows(GifFileType* gif) {
    const int w = gif->Image.Width, h = gif->Image.Height;
    std::vector<GifPixelType> row(static_cast<std::size_t>(std::max(w, 1)));
    for (int y = 0; y < h; ++y)
      if (DGifGetLine(gif, row.data(), w) != GIF_OK) return GifWhy(gif->Error);
    return "";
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
  const int storedTextSize_ = JudgedTextSize();
  KeyTable ownKey_{};
  const KeyTable* key_ = nullptr;  // Texts/key.txt when whole, else the built-in key
  bool keyUsable_ = true;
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
    std::set<std::string> expected = {FileLeaf(CommentsFileTail, 0, 0),
                                      FileLeaf(KeyFileTail, 0, 0), FileLeaf(TopicsFileTail, 0, 0)};
    check.CheckKeyFile();
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) {
        check.CheckQuestion(t, q);
        expected.insert(FileLeaf(QuestionFileTail, t, q));
      }
    check.CheckComments();
    check.CheckTopics();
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
        // The larger copy marvik-import writes beside it, for a screen drawn
        // at a factor above 1.
        expected.insert(std::to_string(t) + "-" + std::to_string(q) + ".x4.png");
        expected.insert(FileLeaf(MissingPictureFileTail, t, q));
      }
    check.CheckStrays(pics, picsName, expected);
  }

  const fs::path signs = fs::path(FixedPath(SignsFileTail)).parent_path();
  if (fs::is_directory(signs, ec)) check.CheckSigns(signs, signs.filename().string());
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
