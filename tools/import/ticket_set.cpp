/*
 * Checks the JSON of one question, and works on a whole set once its questions are read.
 * ReadTicketQuestion fills a SetQuestion and stops at the first problem, so a question it rejects
 * may be partly filled. ResolvePictures and TopicsOfQuestions then go through all tickets by their
 * 1-based places and use the image and topic names stored there. Picture paths are only located
 * and kept inside the set's folder here; the picture files are not opened.
 */
#include "ticket_set.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int MinAnswers = 2;

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// A text field that may be absent or null (read as empty) but is text when present.
bool OptionalText(const QJsonObject& object, const char* name, std::string& out) {
  // A name that is not in the object gives an undefined value, which is how absent is told from
  // null.
  QJsonValue v = object.value(QLatin1String(name));
  if (v.isUndefined() || v.isNull()) {
    out.clear();
    return true;
  }
  if (!v.isString()) return false;
  out = Utf8(v.toString());
  return true;
}

}  // namespace

// Spaces of any kind (the no-break and typographic ones too) and the invisible
// format characters (zero-width space, byte order mark, soft hyphen, word
// joiner) are no text: a field of only these would be a blank line or an
// empty-looking box in the trainer.
bool HasText(const std::string& s) {
  // The test runs over UTF-16 units. Half of a surrogate pair is neither a space nor a format
  // character, so a character outside the basic plane counts as text.
  const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return !c.isSpace() && c.category() != QChar::Other_Format;
  });
}

// The ticket and number of q are not set here, and neither are its picture fields, which
// ResolvePictures fills.
std::string ReadTicketQuestion(const QJsonValue& value, SetQuestion& q) {
  if (!value.isObject()) return "is not a JSON object";
  QJsonObject object = value.toObject();
  QJsonValue text = object.value(QLatin1String("question"));
  if (!text.isString()) return "has no \"question\" text";
  q.text = Utf8(text.toString());
  if (!HasText(q.text)) return "has an empty \"question\" text";

  QJsonValue answers = object.value(QLatin1String("answers"));
  if (!answers.isArray()) return "has no \"answers\" array";
  QJsonArray list = answers.toArray();
  if (list.size() < MinAnswers || list.size() > AnswerSlots)
    return "has " + std::to_string(list.size()) + " answers, not 2 to 5";
  // Clearing lets q be reused without keeping the answers of an earlier question.
  q.answers.clear();
  // The numbers of the answers marked correct, for the message: with the first and third marked it
  // reads "1 and 3".
  std::string marked;
  int rights = 0;
  for (qsizetype k = 0; k < list.size(); ++k) {
    std::string which = "answer " + std::to_string(k + 1);
    if (!list[k].isObject()) return which + " is not a JSON object";
    QJsonObject a = list[k].toObject();
    QJsonValue answerText = a.value(QLatin1String("answer_text"));
    QJsonValue correct = a.value(QLatin1String("is_correct"));
    if (!answerText.isString()) return which + " has no \"answer_text\" text";
    if (!correct.isBool()) return which + " has no \"is_correct\" true or false";
    SetAnswer answer{Utf8(answerText.toString()), correct.toBool()};
    if (!HasText(answer.text)) return which + " has an empty \"answer_text\"";
    if (answer.correct) {
      ++rights;
      marked += (marked.empty() ? "" : " and ") + std::to_string(k + 1);
    }
    q.answers.push_back(answer);
  }
  if (rights == 0) return "has no answer marked \"is_correct\": true";
  if (rights > 1)
    return "has " + std::to_string(rights) + " answers marked correct (" + marked +
           "), not exactly one";

  if (!OptionalText(object, "answer_tip", q.tip)) return "has an \"answer_tip\" that is not text";
  if (!OptionalText(object, "image", q.image)) return "has an \"image\" that is not text";
  // The set's own name of the question, text or a number; anything else is no id.
  const QJsonValue id = object.value(QLatin1String("id"));
  // 17 significant digits tell any two doubles apart, while a whole number such as 12 still reads
  // "12".
  q.id = id.isString()   ? Utf8(id.toString())
         : id.isDouble() ? Utf8(QString::number(id.toDouble(), 'g', 17))
                         : std::string();
  if (!HasText(q.id)) q.id.clear();
  // Topics are a help, not the question: names that are no text are passed over.
  q.topics.clear();
  const QJsonValue topics = object.value(QLatin1String("topic"));
  // A single name is treated as a list of one. A missing "topic" also becomes a list of one, whose
  // element is not a string and is skipped.
  for (const QJsonValue& topic : topics.isArray() ? topics.toArray() : QJsonArray{topics})
    if (topic.isString() && HasText(Utf8(topic.toString())))
      q.topics.push_back(Utf8(topic.toString()));
  return "";
}

namespace {

// Repeated prefixes go too: "././a.jpg" becomes "a.jpg".
std::string NormalisedImage(const std::string& image) {
  std::string s = image;
  while (s.rfind("./", 0) == 0) s.erase(0, 2);
  return s;
}

}  // namespace

// 0 means that no answer is marked; a question accepted by ReadTicketQuestion has exactly one.
int SetQuestion::Right() const {
  for (std::size_t k = 0; k < answers.size(); ++k)
    if (answers[k].correct) return static_cast<int>(k) + 1;
  return 0;
}

std::string TicketFileName(const std::string& category, int ticket) {
  return "questions/" + category + "/tickets/Билет " + std::to_string(ticket) + ".json";
}

// Only the last part of the path is compared, so "./tmp/images/no_image.jpg" is the placeholder as
// well.
bool IsNoImage(const std::string& image) {
  return image.empty() || fs::path(NormalisedImage(image)).filename() == "no_image.jpg";
}

std::string ResolvePicture(const std::string& root, const std::string& image,
                           std::string& problem) {
  problem.clear();
  std::string path = NormalisedImage(image);
  if (path.empty() || path[0] == '/') {
    problem = "is not a path inside the set's folder";
    return "";
  }
  std::vector<std::string> parts;
  std::stringstream ss(path);
  for (std::string part; std::getline(ss, part, '/');) {
    // Refused wherever it stands, even in a path such as "a/../b.jpg" that would end up inside the
    // folder.
    if (part == "..") {
      problem = "leads out of the set's folder (\"..\")";
      return "";
    }
    // Empty parts and "." are dropped: "a//./b.jpg" leaves "a" and "b.jpg".
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  if (parts.empty()) {
    problem = "names no file";
    return "";
  }
  // The path as given, then from its "images" folder on (an extra folder in front).
  std::vector<fs::path> candidates;
  auto join = [&](std::size_t from) {
    fs::path p;
    for (std::size_t i = from; i < parts.size(); ++i) p /= parts[i];
    return p;
  };
  candidates.push_back(join(0));
  // Starts at 1 because the whole path is already a candidate, and stops before the last part,
  // which is the file name. "./tmp/images/7.jpg" gives "tmp/images/7.jpg", then "images/7.jpg".
  for (std::size_t i = 1; i + 1 < parts.size(); ++i)
    if (parts[i] == "images") {
      candidates.push_back(join(i));
      break;
    }

  std::error_code ec;
  // The root is resolved as well, since it may itself be reached through a link and would then not
  // match the resolved picture path.
  fs::path base = fs::canonical(root, ec);
  if (ec) {
    problem = "cannot be looked up: the set's folder cannot be resolved";
    return "";
  }
  for (const fs::path& candidate : candidates) {
    fs::path full = fs::path(root) / candidate;
    // A candidate that does not exist only passes the turn to the next one, whereas one leading
    // out of the folder ends the search below.
    if (!fs::exists(full, ec)) continue;
    fs::path real = fs::canonical(full, ec);
    if (ec) continue;
    // Links are followed only while they stay inside the set.
    auto [end, rest] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    // The picture is inside when all parts of base lead its path and something follows them; with
    // nothing left it is the folder itself. Comparing whole parts keeps "/set2" from passing as
    // inside "/set".
    if (end != base.end() || rest == real.end()) {
      problem = "is a link leading out of the set's folder";
      return "";
    }
    return real.string();  // what stands there is judged when it is read
  }
  problem = "is missing";
  return "";
}

void ResolvePictures(const std::string& root, TicketSet& set) {
  for (int t = 1; t <= TicketCount; ++t)
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      SetQuestion& q = set.questions[t][m];
      // Both results are cleared first, so a second run leaves nothing of the first, and a
      // question without an image has neither a picture nor a problem.
      q.picture.clear();
      q.pictureProblem.clear();
      if (!IsNoImage(q.image)) {
        std::string problem;
        q.picture = ResolvePicture(root, q.image, problem);
        if (q.picture.empty()) q.pictureProblem = problem;
      }
    }
}

std::vector<SetTopic> TopicsOfQuestions(const TicketSet& set) {
  std::vector<SetTopic> topics;
  for (int t = 1; t <= TicketCount; ++t)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      for (const std::string& name : set.questions[t][m].topics) {
        // A linear search in a vector keeps the topics in the order they first appear, which a
        // sorted map would lose.
        auto it = std::find_if(topics.begin(), topics.end(),
                               [&](const SetTopic& topic) { return topic.name == name; });
        // insert returns the place of the new topic; the old iterator is not valid once the vector
        // has grown.
        if (it == topics.end()) it = topics.insert(topics.end(), SetTopic{name, {}});
        // A question that names a topic twice is listed once. Looking at the last pair is enough,
        // because the questions are visited in order.
        if (it->questions.empty() || it->questions.back() != std::pair(t, m))
          it->questions.emplace_back(t, m);
      }
  return topics;
}
