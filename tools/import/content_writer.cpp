#include "content_writer.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "picture_conversion.h"
#include "picture_queue.h"
#include "text_fitting.h"

namespace {

std::string Place(int t, int q) { return std::to_string(t) + "-" + std::to_string(q); }

std::string Source(const SetQuestion& sq) {
  return "Билет " + std::to_string(sq.ticket) + ", вопрос " + std::to_string(sq.number);
}

// A question's text as one line, whole: the fields hold every text of today's
// sets, and a cut answer would give itself away. One longer than its field is
// written as it is and listed, so the checker and the trainer name it.
std::string Field(const std::string& utf8, std::size_t limit, const std::string& what,
                  ImportReport& report) {
  FittedText fitted = FitText(utf8, std::string::npos, false);
  if (fitted.bytes.size() > limit) {
    ++report.longFields;
    report.notes.push_back(what + " of " + std::to_string(fitted.bytes.size()) +
                           " bytes is longer than its field (" + std::to_string(limit) +
                           "): written whole, the trainer leaves it empty");
  }
  for (const std::string& lost : fitted.lost) report.notes.push_back(what + ": " + lost);
  return fitted.bytes;
}

// A topic's name, shortened to what the topics file holds.
std::string TopicName(const std::string& utf8, const std::string& what, ImportReport& report) {
  FittedText fitted = FitText(utf8, TopicNameLimit, false);
  if (fitted.shortened)
    report.notes.push_back(what + " shortened from " + std::to_string(fitted.fullBytes) + " to " +
                           std::to_string(fitted.bytes.size()) + " bytes (the file holds " +
                           std::to_string(TopicNameLimit) + ")");
  for (const std::string& lost : fitted.lost) report.notes.push_back(what + ": " + lost);
  return fitted.bytes;
}

// The question's lines as written: the answers in the set's order, or with
// the right one on the built-in key's line and the others in their order around it.
struct WrittenQuestion {
  std::string text;
  std::vector<std::string> answers;  // in the set's order
  std::string bytes;                 // the question file
};

WrittenQuestion QuestionFile(const SetQuestion& sq, int keyLine, const std::string& label,
                             ImportReport& report) {
  WrittenQuestion written;
  written.text = Field(sq.text, TextLimit, label + ": the question", report);
  for (std::size_t k = 0; k < sq.answers.size(); ++k)
    written.answers.push_back(Field(sq.answers[k].text, TextLimit,
                                    label + ": answer " + std::to_string(k + 1), report));
  std::vector<int> order;
  for (int k = 1; k <= static_cast<int>(sq.answers.size()); ++k)
    if (keyLine == 0 || k != sq.Right()) order.push_back(k);
  if (keyLine != 0) order.insert(order.begin() + (keyLine - 1), sq.Right());
  written.bytes = written.text + "\n";
  for (int k : order) written.bytes += written.answers[static_cast<std::size_t>(k - 1)] + "\n";
  return written;
}

// What became of one picture file, for every question that names it.
struct PictureDone {
  bool written = false;
  std::string gif, large;  // where it was written first, relative to OUT
  bool scaled = false;
  std::string problem;
  bool refused = false;  // too large to read or decode
};

// Which conversion each question's picture is, in the order the questions are
// written: one per file (told by device and inode), one per question whose
// file cannot be told.
struct PicturePlan {
  std::vector<std::string> sources;
  int of[TicketCount + 1][QuestionsPerTicket + 1] = {};  // -1: none to convert
  bool first[TicketCount + 1][QuestionsPerTicket + 1] = {};
  bool known[TicketCount + 1][QuestionsPerTicket + 1] = {};
  std::pair<dev_t, ino_t> file[TicketCount + 1][QuestionsPerTicket + 1] = {};
};

void PlanPictures(const TicketSet& set, const Placement& placement, PicturePlan& plan) {
  std::map<std::pair<dev_t, ino_t>, int> conversions;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const Origin& o = placement.from[t][q];
      const SetQuestion& sq = set.questions[o.ticket][o.number];
      plan.of[t][q] = -1;
      if (sq.picture.empty()) continue;
      struct stat st {};
      plan.known[t][q] = ::stat(sq.picture.c_str(), &st) == 0;
      plan.file[t][q] = {st.st_dev, st.st_ino};
      const int next = static_cast<int>(plan.sources.size());
      if (plan.known[t][q]) {
        auto [it, inserted] = conversions.try_emplace(plan.file[t][q], next);
        plan.of[t][q] = it->second;
        plan.first[t][q] = inserted;
        if (!inserted) continue;
      } else {
        plan.of[t][q] = next;
        plan.first[t][q] = true;
      }
      plan.sources.push_back(sq.picture);
    }
  }
}

// "картинки: 312 из 540" on standard error while the pictures are converted,
// when it is a terminal; nothing in a log.
class PictureProgress {
 public:
  explicit PictureProgress(std::size_t total)
      : total_(total), shown_(total > 0 && ::isatty(STDERR_FILENO)) {}
  ~PictureProgress() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void Done(std::size_t done) {
    if (shown_) std::fprintf(stderr, "\rкартинки: %zu из %zu", done, total_);
  }

 private:
  std::size_t total_;
  bool shown_;
};

}  // namespace

bool WriteContentFolder(OutputFolder& folder, const TicketSet& set, const Placement& placement,
                        KeyChoice key, ImportReport& report, std::string& error) {
  const bool ownKey = key == KeyChoice::OwnKey;
  std::string comments, map, keyFile;
  std::pair<int, int> placeOf[TicketCount + 1][QuestionsPerTicket + 1];
  auto plan = std::make_unique<PicturePlan>();
  PlanPictures(set, placement, *plan);
  // Each worker holds some 4 MiB while it converts one of today's pictures:
  // more than six would take the import past 50 MiB for little gain.
  PictureQueue queue(plan->sources, std::min(UsableCores(), 6));
  PictureProgress progress(queue.size());
  std::size_t converted = 0;
  std::map<std::pair<dev_t, ino_t>, PictureDone> decoded;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const Origin& o = placement.from[t][q];
      const SetQuestion& sq = set.questions[o.ticket][o.number];
      placeOf[o.ticket][o.number] = {t, q};
      std::string label = Source(sq) + " (" + Place(t, q) + ")";
      map += Place(t, q) + " <- " + Source(sq) + "\n";
      const std::string file = "Texts/" + Place(t, q) + ".txt";
      const WrittenQuestion written =
          QuestionFile(sq, ownKey ? 0 : BuiltInKeyOf(t, q), label, report);
      if (!folder.Write(file, written.bytes, error)) return false;
      keyFile += static_cast<char>('0' + sq.Right());
      const std::string comment = Field(sq.tip, CommentLimit, label + ": the explanation", report);
      comments += comment + "\n";
      report.identities[static_cast<std::size_t>(DoneIndex(t, q))] = IdentityOf(
          sq, written.text, written.answers,
          written.answers[static_cast<std::size_t>(sq.Right() - 1)], comment);

      if (sq.picture.empty() && sq.pictureProblem.empty()) continue;  // none named
      ++report.picturesFound;
      std::string problem = sq.pictureProblem;
      bool refused = false;
      if (!sq.picture.empty()) {
        // One decoding per file, whichever names lead to it.
        PictureDone fresh;
        PictureDone* done = &fresh;
        const bool first = plan->first[t][q];
        if (plan->known[t][q]) done = &decoded[plan->file[t][q]];
        const std::string gif = "Pic/" + Place(t, q) + ".gif";
        const std::string large = "Pic/" + Place(t, q) + ".x4.png";
        if (first) {
          PictureQueue::Done result = queue.Take(static_cast<std::size_t>(plan->of[t][q]));
          progress.Done(++converted);
          const ConvertedPicture& picture = result.picture;
          done->problem = result.problem;
          const PictureOutcome outcome = result.outcome;
          done->refused = outcome == PictureOutcome::Refused;
          report.decodedPictures += picture.decoded;
          if (outcome == PictureOutcome::Written) {
            if (!folder.Write(gif, picture.gif, error) ||
                !folder.Write(large, picture.large, error))
              return false;
            *done = PictureDone{
                true, gif, large,
                picture.width != picture.sourceWidth || picture.height != picture.sourceHeight, ""};
          }
        } else if (done->written) {
          if (!folder.Copy(done->gif, gif, error) || !folder.Copy(done->large, large, error))
            return false;
        }
        if (done->written) {
          ++report.pictures;
          report.scaledPictures += done->scaled;
          continue;
        }
        problem = done->problem;
        refused = done->refused;
      }
      if (refused) {
        ++report.refusedPictures;
      } else {
        ++report.missingPictures;
        report.missingPlaces.push_back(Place(t, q));
      }
      report.notes.push_back(label + ": the picture \"" + sq.image + "\" " + problem +
                             ": the question has none");
      // The trainer says so in the picture band.
      if (!folder.Write("Pic/" + Place(t, q) + ".missing", sq.image + "\n" + problem + "\n", error))
        return false;
    }
    keyFile += '\n';
  }

  std::string topics;
  for (const SetTopic& topic : set.topics) {
    std::string line =
        TopicName(topic.name, "the topic \"" + topic.name + "\"", report);
    if (line.empty() || topic.questions.empty()) continue;
    line += '\t';
    for (std::size_t i = 0; i < topic.questions.size(); ++i) {
      const auto [t, q] = placeOf[topic.questions[i].first][topic.questions[i].second];
      line += (i ? " " : "") + Place(t, q);
    }
    topics += line + "\n";
    ++report.topics;
  }

  report.topicsFile = topics;
  return folder.Write("Texts/comments.txt", comments, error) &&
         (!ownKey || folder.Write("Texts/key.txt", keyFile, error)) &&
         (topics.empty() || folder.Write("Texts/topics.txt", topics, error)) &&
         folder.Write("import-map.txt", map, error);
}
