/*
 * Turns a question set on disk, in one of three layouts, into a TicketSet of 40 tickets with 20
 * questions each. SourceOf works out the folder and the single JSON file, if there is one; ReadSet
 * then picks a layout by its name or by the first recogniser that says yes, and runs that layout's
 * reader. A reader fills set.questions first and resolves pictures only once the whole set has
 * been read without error; topics, where a layout has them, come last. The parsed single file sits
 * in a static cache shared by recognisers and readers. Entries in errors fail the read, while
 * set.notes only tells what was left out.
 */
#include "set_layouts.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>

#include "json_bounds.h"
#include "set_files.h"

namespace fs = std::filesystem;

namespace {

// Bounds how many topic files are listed, sorted and parsed for one set.
constexpr int MostTopicFiles = 500;
// The texts of a whole set, questions, answers and explanations: today's come
// to some 2 MiB. Bounded so that the set held in memory, with the file being
// read beside it, keeps the tool under 100 MiB.
constexpr std::size_t MostSetText = 16 << 20;

// Tickets and questions count from 1, so index 0 is not visited. Only texts, explanations and
// answers are summed; picture names and topics are not.
std::size_t TextBytes(const TicketSet& set) {
  std::size_t bytes = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      const SetQuestion& sq = set.questions[t][q];
      bytes += sq.text.size() + sq.tip.size();
      for (const SetAnswer& a : sq.answers) bytes += a.text.size();
    }
  return bytes;
}

// False, with the error, once the texts read so far pass the bound.
bool TextWithinBound(const TicketSet& set, const std::string& where,
                     std::vector<std::string>& errors) {
  // A total of exactly 16777216 bytes still passes.
  if (TextBytes(set) <= MostSetText) return true;
  errors.push_back(where + ": the set's texts come to more than " +
                   std::to_string(MostSetText >> 20) + " MiB (today's are some 2 MiB)");
  return false;
}

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// The JSON file at path, read and parsed within the bounds of its kind.
// Missing is told apart so that a reader can name what the set lacks.
SetFileRead ReadJson(const std::string& path, const SetFileKind& kind, QJsonDocument& doc,
                     std::string& problem) {
  QByteArray bytes;
  SetFileRead read = ReadSetFile(path, kind, bytes, problem);
  // Missing and Refused go out as they came, with the problem ReadSetFile gave.
  if (read != SetFileRead::Read) return read;
  // An empty string from the parser means that doc holds the document.
  problem = ParseBoundedJson(bytes, SetJsonBounds, doc);
  return problem.empty() ? SetFileRead::Read : SetFileRead::Refused;
}

// The single file of a source, parsed once for the readers that look at it.
struct SingleFile {
  std::string path;
  QJsonDocument doc;
  std::string problem;  // why it cannot be read; "" when doc holds it
};

// A failure is kept like a success, so an unreadable file is not tried again by the next reader.
// The reference is to the one static entry: asking for another path replaces what it shows.
const SingleFile& SingleFileOf(const SetSource& source) {
  static SingleFile cached;
  // The second half matters on a first call with an empty source.file: the empty path already
  // equals cached.path, and without it the "no file" problem would never be set.
  if (cached.path != source.file || (cached.doc.isNull() && cached.problem.empty())) {
    cached = SingleFile{source.file, {}, {}};
    if (source.file.empty())
      cached.problem = "no file";
    else if (ReadJson(source.file, WholeSetFileKind, cached.doc, cached.problem) !=
                 SetFileRead::Read &&
             cached.problem.empty())
      cached.problem = "cannot be read";
  }
  return cached;
}

// The first element of the single file when it is an array of objects.
QJsonObject FirstObject(const SetSource& source) {
  // Each failure gives an empty object, as does a first element that is no object. A recogniser
  // then looks up its key, gets an undefined value and answers no, without a case of its own for
  // errors.
  const SingleFile& file = SingleFileOf(source);
  if (!file.problem.empty() || !file.doc.isArray() || file.doc.array().isEmpty()) return {};
  return file.doc.array().first().toObject();
}

// True means the caller must stop; the reason is then already in errors.
bool RefusedSingleFile(const SetSource& source, std::vector<std::string>& errors) {
  const SingleFile& file = SingleFileOf(source);
  // Asked before the cached problem, which for an empty path is "no file" and would be printed
  // with no name in front; the root is named instead.
  if (source.file.empty()) {
    errors.push_back(source.root + ": holds no questions.json");
    return true;
  }
  if (!file.problem.empty()) {
    errors.push_back(source.file + ": " + file.problem);
    return true;
  }
  return false;
}

// The number in a text such as "Билет 7"; 0 when there is none.
int NumberIn(const QJsonValue& value) {
  // toInt gives 0 for a number that is not whole, so 7.5 counts as no number.
  if (value.isDouble()) return value.toInt();
  if (!value.isString()) return 0;
  const std::string s = Utf8(value.toString());
  // Searching bytes works on UTF-8: the bytes of a Cyrillic letter are all above 127 and cannot be
  // taken for a digit.
  const std::size_t digit = s.find_first_of("0123456789");
  if (digit == std::string::npos) return 0;
  // At most four digits are taken, so n stays within 9999 and cannot overflow: "Билет 12" gives
  // 12, "Билет 12345" gives 1234. Callers check the range themselves.
  int n = 0;
  for (std::size_t i = digit;
       i < s.size() && i < digit + 4 && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    n = n * 10 + (s[i] - '0');
  return n;
}

// ---- questions/<category>/tickets/Билет <n>.json, with topics/<тема>.json

std::string TicketsFolder(const SetSource& source) {
  return (fs::path(source.folder) / "questions" / source.category / "tickets").string();
}

bool TicketsRecognise(const SetSource& source) {
  // The overload with an error code makes a folder that cannot be examined a plain no instead of
  // an exception.
  std::error_code ec;
  return fs::is_directory(TicketsFolder(source), ec);
}

bool ReadTicket(const std::string& shown, int ticket, TicketSet& set,
                std::vector<std::string>& errors) {
  QJsonDocument doc;
  std::string problem;
  switch (ReadJson(shown, TicketFileKind, doc, problem)) {
    case SetFileRead::Read:
      break;
    case SetFileRead::Missing:
      errors.push_back(shown + ": missing (a set has tickets 1 to 40)");
      return false;
    case SetFileRead::Refused:
      errors.push_back(shown + ": " + problem);
      return false;
  }
  if (!doc.isArray()) {
    errors.push_back(shown + ": is not a JSON array of 20 questions");
    return false;
  }
  QJsonArray list = doc.array();
  // Checked before the loop, which reads list[0] to list[19] without looking at the size again.
  if (list.size() != QuestionsPerTicket) {
    errors.push_back(shown + ": holds " + std::to_string(list.size()) + " questions, not 20");
    return false;
  }
  // Gathered instead of returning at the first fault, so one run names each wrong question of the
  // ticket.
  bool ok = true;
  for (int m = 1; m <= QuestionsPerTicket; ++m) {
    SetQuestion& q = set.questions[ticket][m];
    // The place comes from the file and the position in its array: element 0 is question 1.
    q.ticket = ticket;
    q.number = m;
    std::string wrong = ReadTicketQuestion(list[m - 1], q);
    if (!wrong.empty()) {
      errors.push_back(shown + ": question " + std::to_string(m) + " " + wrong);
      ok = false;
    }
  }
  return ok;
}

// What tells one question from another in a topic file, whose copies of the
// questions carry no ticket.
std::string Identity(const SetQuestion& q) {
  // The separator keeps neighbouring fields apart: text "ab" with image "c" must not equal text
  // "a" with image "bc". The sign after each answer tells apart two questions that differ only in
  // which answer is right. The order of the answers counts too.
  std::string id = q.text + '\x1f' + q.image;
  for (const SetAnswer& a : q.answers) id += '\x1f' + a.text + (a.correct ? "+" : "-");
  return id;
}

// The topic files: one topic each, named by the file, its questions found in
// the tickets. A file that cannot be used is left out with a note.
void ReadTopicFiles(const fs::path& folder, TicketSet& set) {
  // A multimap, since the same question may stand in several tickets. Equal keys keep their order
  // of insertion, so places come out by ticket, then by number.
  std::multimap<std::string, std::pair<int, int>> places;
  for (int t = 1; t <= TicketCount; ++t)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      places.emplace(Identity(set.questions[t][m]), std::pair(t, m));

  std::error_code ec;
  std::vector<fs::path> files;
  // If the folder cannot be opened, the error code leaves the iterator at its end and the list of
  // files empty.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json" && files.size() < MostTopicFiles)
      files.push_back(entry.path());
  // In the order the tickets name the topics, then by name.
  const std::vector<SetTopic> named = TopicsOfQuestions(set);
  // A topic the tickets do not name gets the rank after the last one. With three named topics
  // these have ranks 0 to 2 and all others 3, where the name in the pair decides.
  auto rank = [&](const fs::path& p) {
    const std::string name = p.stem().string();
    for (std::size_t i = 0; i < named.size(); ++i)
      if (named[i].name == name) return std::pair(i, name);
    return std::pair(named.size(), name);
  };
  std::sort(files.begin(), files.end(),
            [&](const fs::path& a, const fs::path& b) { return rank(a) < rank(b); });

  for (const fs::path& file : files) {
    const std::string shown = file.string();
    QJsonDocument doc;
    std::string problem;
    if (ReadJson(shown, TicketFileKind, doc, problem) != SetFileRead::Read) {
      set.notes.push_back(shown + ": " + problem + "; the topic is left out");
      continue;
    }
    if (!doc.isArray()) {
      set.notes.push_back(shown + ": is not a JSON array of questions; the topic is left out");
      continue;
    }
    SetTopic topic{file.stem().string(), {}};
    const QJsonArray list = doc.array();
    for (qsizetype k = 0; k < list.size(); ++k) {
      SetQuestion q;
      // q may be half filled when wrong is set; the loop below tests wrong first, so such a
      // question is never matched.
      const std::string wrong = ReadTicketQuestion(list[k], q);
      auto [from, to] = places.equal_range(Identity(q));
      bool found = false;
      for (auto it = from; wrong.empty() && it != to && !found; ++it)
        if (std::find(topic.questions.begin(), topic.questions.end(), it->second) ==
            topic.questions.end()) {
          // Takes the first place this topic does not hold yet. If a question stands at (3, 5) and
          // (17, 2), its first copy in the file gets (3, 5), the second (17, 2), and a third gets
          // the note below. Places are not used up across files, so two topics may share a
          // question.
          topic.questions.push_back(it->second);
          found = true;
        }
      if (!found)
        set.notes.push_back(shown + ": question " + std::to_string(k + 1) +
                            (wrong.empty() ? " is in no ticket" : " " + wrong) +
                            "; the topic goes on without it");
    }
    // A topic with no question placed is not added; its notes remain.
    if (!topic.questions.empty()) set.topics.push_back(std::move(topic));
  }
}

bool TicketsRead(const SetSource& source, TicketSet& set, std::vector<std::string>& errors) {
  std::error_code ec;
  const std::string tickets = TicketsFolder(source);
  if (!fs::is_directory(tickets, ec)) {
    // Only for the message: the categories that do exist show the user whether the name or the
    // whole path is wrong.
    std::vector<std::string> categories;
    for (const auto& entry : fs::directory_iterator(fs::path(source.folder) / "questions", ec))
      if (entry.is_directory(ec)) categories.push_back(entry.path().filename().string());
    std::sort(categories.begin(), categories.end());
    std::string found;
    for (const std::string& c : categories) found += (found.empty() ? "" : ", ") + c;
    errors.push_back(tickets + ": no such folder" +
                     (found.empty() ? std::string(" (not a ticket set)")
                                    : " (categories in the set: " + found + ")"));
    return false;
  }
  bool ok = true;
  for (int t = 1; t <= TicketCount; ++t) {
    const std::string file = (fs::path(source.folder) / TicketFileName(source.category, t)).string();
    // ReadTicket must stand before "&& ok". The other way round, the first bad ticket would keep
    // the rest from being read and their errors from being told.
    ok = ReadTicket(file, t, set, errors) && ok;
    // Checked after each file, so the texts held pass the bound by one file's worth at most before
    // reading stops.
    if (!TextWithinBound(set, file, errors)) return false;
  }
  if (!ok) return false;
  ResolvePictures(source.folder, set);
  const fs::path topics = fs::path(source.folder) / "questions" / source.category / "topics";
  // When the folder exists, its files decide the topics, and the topics named in the tickets serve
  // only to order them. Without it the tickets' own topics are used.
  if (fs::is_directory(topics, ec))
    ReadTopicFiles(topics, set);
  else
    set.topics = TopicsOfQuestions(set);
  return true;
}

// ---- questions.json of 2018-2022: [{section, tickets: [{title, answers, correct, hint, image}]}]

bool SectionsRecognise(const SetSource& source) {
  return FirstObject(source).value(QLatin1String("tickets")).isArray();
}

// "2. Текст" as "Текст".
std::string WithoutNumber(const std::string& answer) {
  // Strips one or two digits followed by "." or ")": "12) Да" becomes "Да", while "100. Да" and
  // "50 км/ч" stay whole. An answer without such a number is returned untouched, leading blanks
  // included.
  std::size_t i = answer.find_first_not_of(" \t");
  if (i == std::string::npos) return answer;
  std::size_t j = i;
  while (j < answer.size() && std::isdigit(static_cast<unsigned char>(answer[j]))) ++j;
  if (j == i || j - i > 2 || j >= answer.size() || (answer[j] != '.' && answer[j] != ')'))
    return answer;
  // With nothing after the number, substr starts at the end and gives "", so "2." is tested by the
  // caller as an empty answer, not as a number.
  return answer.substr(answer.find_first_not_of(" \t", j + 1) == std::string::npos
                           ? answer.size()
                           : answer.find_first_not_of(" \t", j + 1));
}

// Returns "" when q is filled, otherwise the end of a sentence that the caller begins with
// "question N".
std::string SectionQuestion(const QJsonValue& value, SetQuestion& q) {
  if (!value.isObject()) return "is not a JSON object";
  const QJsonObject object = value.toObject();
  const QJsonValue title = object.value(QLatin1String("title"));
  if (!title.isString() || !HasText(Utf8(title.toString()))) return "has no \"title\" text";
  q.text = Utf8(title.toString());
  const QJsonValue answers = object.value(QLatin1String("answers"));
  if (!answers.isArray()) return "has no \"answers\" array";
  const QJsonArray list = answers.toArray();
  if (list.size() < 2 || list.size() > AnswerSlots)
    return "has " + std::to_string(list.size()) + " answers, not 2 to 5";
  // The number may be given as such or inside a text, as NumberIn reads both; 0, for none found,
  // fails the range test below.
  const int right = NumberIn(object.value(QLatin1String("correct")));
  if (right < 1 || right > list.size())
    return "has no \"correct\" answer number from 1 to " + std::to_string(list.size());
  // The answers are appended, so what q held before has to go first.
  q.answers.clear();
  for (qsizetype k = 0; k < list.size(); ++k) {
    if (!list[k].isString() || !HasText(WithoutNumber(Utf8(list[k].toString()))))
      return "answer " + std::to_string(k + 1) + " is no text";
    // right counts from 1 and k from 0: with right 2 the element at k = 1 is marked correct.
    q.answers.push_back({WithoutNumber(Utf8(list[k].toString())), k + 1 == right});
  }
  // Both keys may be absent or null; toString then gives an empty string, and q.tip or q.image
  // ends up empty.
  const QJsonValue hint = object.value(QLatin1String("hint"));
  const QJsonValue image = object.value(QLatin1String("image"));
  if (!hint.isUndefined() && !hint.isNull() && !hint.isString())
    return "has a \"hint\" that is not text";
  if (!image.isUndefined() && !image.isNull() && !image.isString())
    return "has an \"image\" that is not text";
  q.tip = Utf8(hint.toString());
  q.image = Utf8(image.toString());
  return "";
}

bool SectionsRead(const SetSource& source, TicketSet& set, std::vector<std::string>& errors) {
  if (RefusedSingleFile(source, errors)) return false;
  const std::string& shown = source.file;
  // A reference into the cache, good for this whole function because no other source is asked for
  // meanwhile.
  const QJsonDocument& doc = SingleFileOf(source).doc;
  if (!doc.isArray() || doc.array().size() != TicketCount) {
    errors.push_back(shown + ": is not a JSON array of 40 tickets");
    return false;
  }
  const QJsonArray sections = doc.array();
  bool ok = true;
  // The position in the outer array is the ticket number; the section's own name is not looked at.
  for (int t = 1; t <= TicketCount; ++t) {
    const std::string ticket = shown + ": ticket " + std::to_string(t);
    // An element that is no object turns into an empty one, so the array test below covers that
    // case as well.
    const QJsonValue tickets = sections[t - 1].toObject().value(QLatin1String("tickets"));
    if (!tickets.isArray() || tickets.toArray().size() != QuestionsPerTicket) {
      errors.push_back(ticket + " has no \"tickets\" array of 20 questions");
      ok = false;
      // Goes on to the next ticket so that one run names the faults of the whole file.
      continue;
    }
    const QJsonArray list = tickets.toArray();
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      SetQuestion& q = set.questions[t][m];
      q.ticket = t;
      q.number = m;
      const std::string wrong = SectionQuestion(list[m - 1], q);
      if (!wrong.empty()) {
        errors.push_back(ticket + ", question " + std::to_string(m) + " " + wrong);
        ok = false;
      }
    }
  }
  if (!ok) return false;
  // Topics are not filled in for this layout: SectionQuestion reads none.
  ResolvePictures(source.folder, set);
  return true;
}

// ---- one array of 800 per-ticket objects, placed by ticket_number (or title)

bool FlatRecognise(const SetSource& source) {
  return FirstObject(source).value(QLatin1String("question")).isString();
}

bool FlatRead(const SetSource& source, TicketSet& set, std::vector<std::string>& errors) {
  if (RefusedSingleFile(source, errors)) return false;
  const std::string& shown = source.file;
  const QJsonDocument& doc = SingleFileOf(source).doc;
  if (!doc.isArray()) {
    errors.push_back(shown + ": is not a JSON array of 800 questions");
    return false;
  }
  const QJsonArray list = doc.array();
  // Questions met so far per ticket, by ticket number; index 0 is unused.
  int counts[TicketCount + 1] = {};
  bool ok = true;
  for (qsizetype k = 0; k < list.size(); ++k) {
    const std::string element = shown + ": question " + std::to_string(k + 1);
    const QJsonObject object = list[k].toObject();
    int t = NumberIn(object.value(QLatin1String("ticket_number")));
    // The title is tried only when ticket_number gives 0. A number out of range, such as 41, does
    // not fall back to it and is an error.
    if (t == 0) t = NumberIn(object.value(QLatin1String("title")));
    if (t < 1 || t > TicketCount) {
      errors.push_back(element + " has no \"ticket_number\" from 1 to 40");
      ok = false;
      continue;
    }
    // The count goes on past 20 so that the message below can give the full number, while the skip
    // keeps the index within the ticket's 20 places.
    if (++counts[t] > QuestionsPerTicket) continue;  // told below
    // A question's number is its order of arrival within the ticket: the third element of ticket 7
    // becomes its question 3, wherever it stands in the array. Reordering the file therefore
    // renumbers questions.
    SetQuestion& q = set.questions[t][counts[t]];
    q.ticket = t;
    q.number = counts[t];
    const std::string wrong = ReadTicketQuestion(list[k], q);
    if (!wrong.empty()) {
      errors.push_back(element + " " + wrong);
      ok = false;
    }
  }
  // Stands in for a check of the array's length: with 799 valid elements some ticket comes out
  // short and is named. A question that was read with an error has still been counted, so it is
  // not reported here a second time.
  for (int t = 1; t <= TicketCount; ++t)
    if (counts[t] != QuestionsPerTicket) {
      errors.push_back(shown + ": Билет " + std::to_string(t) + " has " +
                       std::to_string(counts[t]) + " questions, not 20");
      ok = false;
    }
  if (!ok) return false;
  ResolvePictures(source.folder, set);
  set.topics = TopicsOfQuestions(set);
  return true;
}

}  // namespace

// The order matters: without a given format the first layout that recognises the source is used,
// so a ticket folder goes before a questions.json. The names are what ReadSet compares the format
// with.
const std::vector<SetLayout>& SetLayouts() {
  static const std::vector<SetLayout> layouts = {
      {"tickets", "questions/<category>/tickets/Билет <n>.json (and topics/<тема>.json)",
       TicketsRecognise, TicketsRead},
      {"sections", "questions.json: [{section, tickets: [{title, answers, correct, hint, image}]}]",
       SectionsRecognise, SectionsRead},
      {"flat", "one JSON array of 800 questions with ticket_number", FlatRecognise, FlatRead},
  };
  return layouts;
}

SetSource SourceOf(const std::string& root, const std::string& category) {
  SetSource source{root, category, root, ""};
  struct stat st {};
  // Whatever exists and is no folder counts as the single file; ReadSetFile later turns away a
  // FIFO or device. A root that does not exist stays a folder, and the reader reports it.
  if (::stat(root.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    source.file = root;
    source.folder = fs::path(root).parent_path().string();
    // A bare name such as "set.json" has no parent path; "." stands for the current folder, so
    // paths built from it stay relative.
    if (source.folder.empty()) source.folder = ".";
  } else if (::stat((fs::path(root) / "questions.json").c_str(), &st) == 0) {
    source.file = (fs::path(root) / "questions.json").string();
  }
  return source;
}

bool ReadSet(const SetSource& source, const std::string& format, TicketSet& set,
             std::vector<std::string>& errors) {
  const std::vector<SetLayout>& layouts = SetLayouts();
  for (const SetLayout& layout : layouts)
    if (format.empty() ? layout.recognises(source) : format == layout.name)
      return layout.read(source, set, errors) &&
             TextWithinBound(set, source.file.empty() ? source.folder : source.file, errors);
  if (!format.empty()) {
    errors.push_back("--format " + format + ": no such layout");
    return false;
  }
  // A single file no layout knows: said of the file.
  if (!source.file.empty() && !fs::is_directory(TicketsFolder(source))) {
    // The cache still holds the parse made for the recognisers, so the file's own problem, if it
    // had one, can be told.
    const SingleFile& file = SingleFileOf(source);
    errors.push_back(
        source.file + ": " +
        (file.problem.empty() ? "is in no layout the tool reads (see --help)" : file.problem));
    return false;
  }
  // Reached when no recogniser accepted a folder. TicketsRead is run for its error, which names
  // the folder it looked for and the categories found.
  return TicketsRead(source, set, errors);
}
