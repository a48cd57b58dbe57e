#include "content_writer.h"

#include <filesystem>
#include <fstream>

#include "picture_conversion.h"
#include "text_fitting.h"

namespace fs = std::filesystem;

namespace {

std::string Place(int t, int q) { return std::to_string(t) + "-" + std::to_string(q); }

std::string Source(const SetQuestion& sq) {
  return "Билет " + std::to_string(sq.ticket) + ", вопрос " + std::to_string(sq.number);
}

bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) error = path.string() + ": cannot be written";
  return static_cast<bool>(out);
}

// The field as one line, with a note for what did not fit.
std::string Field(const std::string& utf8, std::size_t limit, bool sentences,
                  const std::string& what, ImportReport& report) {
  FittedText fitted = FitText(utf8, limit, sentences);
  if (fitted.shortened) {
    ++report.shortenedFields;
    report.notes.push_back(what + " shortened from " + std::to_string(fitted.fullBytes) + " to " +
                           std::to_string(fitted.bytes.size()) + " bytes (the field holds " +
                           std::to_string(limit) + ")");
  }
  for (const std::string& lost : fitted.lost) report.notes.push_back(what + ": " + lost);
  return fitted.bytes + "\n";
}

// The question file: the right answer on the key's line, the others in their
// order around it.
std::string QuestionFile(const SetQuestion& sq, int key, const std::string& label,
                         ImportReport& report) {
  std::vector<int> order;
  for (int k = 1; k <= static_cast<int>(sq.answers.size()); ++k)
    if (k != sq.Right()) order.push_back(k);
  order.insert(order.begin() + (key - 1), sq.Right());
  std::string bytes = Field(sq.text, TextLimit, false, label + ": the question", report);
  for (int k : order)
    bytes += Field(sq.answers[k - 1].text, TextLimit, false,
                   label + ": answer " + std::to_string(k), report);
  return bytes;
}

}  // namespace

bool WriteContentFolder(const std::string& out, const TicketSet& set, const Placement& placement,
                        ImportReport& report, std::string& error) {
  std::error_code ec;
  fs::path texts = fs::path(out) / "Texts", pics = fs::path(out) / "Pic";
  for (const fs::path& dir : {texts, pics})
    if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) {
      error = dir.string() + ": cannot be made";
      return false;
    }
  std::string comments, map;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const Origin& o = placement.from[t][q];
      const SetQuestion& sq = set.questions[o.ticket][o.number];
      std::string label = Source(sq) + " (" + Place(t, q) + ")";
      map += Place(t, q) + " <- " + Source(sq) + "\n";
      if (!WriteFile(texts / (Place(t, q) + ".txt"), QuestionFile(sq, KeyOf(t, q), label, report),
                     error))
        return false;
      comments += Field(sq.tip, CommentLimit, true, label + ": the explanation", report);

      fs::path gif = pics / (Place(t, q) + ".gif");
      std::string problem = sq.pictureProblem;
      if (!sq.picture.empty()) {
        ConvertedPicture picture;
        PictureOutcome outcome = ConvertPicture(sq.picture, gif.string(), picture, problem);
        if (outcome == PictureOutcome::NotWritten) {
          error = problem;
          return false;
        }
        if (outcome == PictureOutcome::Written) {
          ++report.pictures;
          report.scaledPictures +=
              picture.width != picture.sourceWidth || picture.height != picture.sourceHeight;
          continue;
        }
      }
      // Without a picture now: nothing of an earlier import may stay.
      fs::remove(gif, ec);
      if (!problem.empty()) {
        ++report.missingPictures;
        report.notes.push_back(label + ": the picture \"" + sq.image + "\" " + problem +
                               ": the question has none");
      }
    }
  return WriteFile(texts / "comments.txt", comments, error) &&
         WriteFile(fs::path(out) / "import-map.txt", map, error);
}
