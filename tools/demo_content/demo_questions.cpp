/*
 * Composes a demonstration question for every ticket and slot and writes the whole content folder.
 * ComposeDemoQuestion takes its choices from Draw, a fixed mix of the question's index and a salt,
 * so composing a question twice gives the same result; EncodeCommentsFile relies on this when it
 * composes them all again for their comments. WriteDemoContent writes each text file and picture
 * in turn, then the comments file, and stops at the first failure, leaving what it has written so
 * far.
 */
#include "demo_questions.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "bank/question_bank.h"
#include "demo_topics.h"
#include "platform/cp1251.h"

namespace fs = std::filesystem;

namespace {

// The program keeps a question or answer in TextFieldSize bytes and a comment
// in CommentFieldSize, each with its terminator.
constexpr std::size_t MaxLineBytes = TextFieldSize - 1;
constexpr std::size_t MaxCommentBytes = CommentFieldSize - 1;

// A fixed mixing function, so the content is the same on every build.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Salts stay below 8, so index * 8 + salt is a different number for each question and choice:
// index 0 with salt 1 mixes 1, index 1 with salt 1 mixes 9. A new choice needs a salt of its own.
std::uint32_t Draw(int index, int salt) {
  return Mix(static_cast<std::uint32_t>(index) * 8u + static_cast<std::uint32_t>(salt));
}

// Lead-ins that make some questions long enough to wrap over several lines.
const char* const Situations[] = {
    "",
    "",
    "",
    "Вы управляете легковым автомобилем и ведёте его по дороге общего пользования. ",
    "Представьте, что вы едете по незнакомому городу в плотном потоке и хотите "
    "действовать строго по правилам. ",
};

// Measures in CP1251 because a Cyrillic letter takes two bytes in UTF-8 and one there. Text that
// cannot be encoded counts as SIZE_MAX, too long for any field.
std::size_t Cp1251Size(const std::string& utf8) {
  std::string bytes;
  return EncodeCp1251(utf8, bytes) ? bytes.size() : SIZE_MAX;
}

bool EncodeLines(const std::vector<std::string>& lines, std::size_t limit, std::string& bytes) {
  for (const auto& line : lines) {
    std::string encoded;
    if (!EncodeCp1251(line, encoded) || encoded.size() > limit) return false;
    bytes += encoded + "\n";
  }
  return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test lets a failed flush count as a failure too; a file that did not open
  // also gives false.
  out.close();
  return static_cast<bool>(out);
}

std::string FileName(int ticket, int question, const char* extension) {
  return std::to_string(ticket) + "-" + std::to_string(question) + extension;
}

}  // namespace

DemoQuestion ComposeDemoQuestion(int ticket, int question) {
  int index = (ticket - 1) * QuestionsPerTicket + (question - 1);
  bool pictured = Draw(index, 1) % 3 == 0;
  const auto& topics = pictured ? PictureTopics() : TextTopics();
  const DemoTopic& topic = topics[Draw(index, 2) % topics.size()];

  DemoQuestion q;
  q.picture = topic.picture;
  q.variant = topic.variant;

  std::string lead = "Демонстрационный вопрос " + std::to_string(question) + " билета " +
                     std::to_string(ticket) + ": ";
  std::string situation =
      pictured ? "" : Situations[Draw(index, 3) % (sizeof Situations / sizeof *Situations)];
  std::string text = lead + situation + topic.question;
  if (Cp1251Size(text) > MaxLineBytes) text = lead + topic.question;
  q.lines.push_back(text);

  // Two to five answers, as many as the key needs at least.
  std::uint32_t r = Draw(index, 4) % 20;
  // r runs from 0 to 19: 4 values give two answers, 9 give three, 5 give four and 2 give five. A
  // key of 4 with r = 2 then raises the count from 2 to 4, so that the right answer has its line.
  int count = r < 4 ? 2 : r < 13 ? 3 : r < 18 ? 4 : 5;
  int key = KeyOf(ticket, question);
  if (count < key) count = key;
  // Wrong answers are taken in turn from a drawn start, so none repeats while there are enough for
  // the slots. With four of them, start 3, key 2 and count 3, the answers are wrongs[3], right,
  // wrongs[0].
  std::size_t wrong = Draw(index, 5) % topic.wrongs.size();
  for (int slot = 1; slot <= count; ++slot) {
    if (slot == key) {
      q.lines.push_back(topic.right);
    } else {
      q.lines.push_back(topic.wrongs[wrong]);
      wrong = (wrong + 1) % topic.wrongs.size();
    }
  }

  q.comment = "Демонстрационный комментарий к вопросу " + std::to_string(question) +
              " билета " + std::to_string(ticket) + ". " + topic.comment;
  std::string withAnswer = q.comment + " Правильный ответ: «" + topic.right + "».";
  if (Draw(index, 6) % 2 == 0 && Cp1251Size(withAnswer) <= MaxCommentBytes)
    q.comment = withAnswer;
  return q;
}

bool EncodeQuestionFile(const DemoQuestion& q, std::string& bytes) {
  return EncodeLines(q.lines, MaxLineBytes, bytes);
}

bool EncodeCommentsFile(std::string& bytes) {
  std::vector<std::string> comments;
  // Comments go ticket by ticket, so question q of ticket t stands on line (t - 1) *
  // QuestionsPerTicket + q.
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) comments.push_back(ComposeDemoQuestion(t, q).comment);
  return EncodeLines(comments, MaxCommentBytes, bytes);
}

int WriteDemoContent(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::path root(dir);
  fs::create_directories(root / "Texts", ec);
  fs::create_directories(root / "Pic", ec);
  if (!fs::is_directory(root / "Texts") || !fs::is_directory(root / "Pic")) {
    error = "cannot create " + (root / "Texts").string() + " and " + (root / "Pic").string();
    return -1;
  }
  int pictures = 0;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      DemoQuestion dq = ComposeDemoQuestion(t, q);
      std::string bytes;
      fs::path text = root / "Texts" / FileName(t, q, ".txt");
      if (!EncodeQuestionFile(dq, bytes)) {
        error = text.string() + ": a line is not CP1251 or too long";
        return -1;
      }
      if (!WriteFile(text, bytes)) {
        error = "cannot write " + text.string();
        return -1;
      }
      fs::path pic = root / "Pic" / FileName(t, q, ".gif");
      if (dq.picture == PictureKind::None) {
        // This overload reports through ec instead of throwing, and a picture that was not there
        // is no error.
        fs::remove(pic, ec);
        continue;
      }
      Canvas canvas = DrawDemoPicture(dq.picture, dq.variant);
      if (canvas.width() > MaxPictureWidth || canvas.height() > MaxPictureHeight ||
          !canvas.WriteGif(pic.string())) {
        error = "cannot write " + pic.string();
        return -1;
      }
      ++pictures;
    }
  }
  std::string comments;
  fs::path commentsPath = root / "Texts" / "comments.txt";
  if (!EncodeCommentsFile(comments)) {
    error = commentsPath.string() + ": a comment is not CP1251 or too long";
    return -1;
  }
  if (!WriteFile(commentsPath, comments)) {
    error = "cannot write " + commentsPath.string();
    return -1;
  }
  return pictures;
}
