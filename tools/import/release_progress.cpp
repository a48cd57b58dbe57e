#include "release_progress.h"

#include <QCryptographicHash>
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "bank/key_file.h"
#include "bank/topics.h"
#include "set_files.h"
#include "study/answer_memory.h"
#include "study/study_state.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* IdsFile = "import-ids.txt";
constexpr const char* IdsHeader = "# marvik-import: each question's identity across releases";
constexpr std::size_t LargestIdsFile = 256 << 10;
constexpr std::size_t LargestQuestionFile = 16 << 10;
constexpr std::size_t LargestCommentsFile = 4 << 20;
constexpr std::size_t LargestMistakesFile = 2 * ExamLength;

// The files that hold one fixed record per question, in the done table's
// order: each moves record by record with its question.
struct PerQuestionFile {
  const char* name;
  std::size_t recordSize;
};
constexpr PerQuestionFile PerQuestionFiles[] = {
    {"result.dat", 1},                 // the done flag
    {"answers.dat", AnswerRecordSize}, // the answer memory
};
// The last exam's mistakes: (ticket, question) pairs, each moved to its place.
constexpr const char* MistakesFile = "mistakes.dat";

std::string Digest(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1)
      .toHex()
      .left(24)
      .toStdString();
}

std::string Place(int index) {
  return std::to_string((index - 1) / QuestionsPerTicket + 1) + "-" +
         std::to_string((index - 1) % QuestionsPerTicket + 1);
}

int IndexOfPlace(const std::string& place) {
  int t = 0, q = 0;
  char dash = 0, rest = 0;
  if (std::sscanf(place.c_str(), "%d%c%d%c", &t, &dash, &q, &rest) != 3 || dash != '-' || t < 1 ||
      t > TicketCount || q < 1 || q > QuestionsPerTicket)
    return 0;
  return DoneIndex(t, q);
}

// The content digest: the text, the answers in any order, the right one.
std::string ContentDigest(const std::string& text, std::vector<std::string> answers,
                          const std::string& right) {
  std::sort(answers.begin(), answers.end());
  std::string all = text + '\n';
  for (const std::string& a : answers) all += a + '\n';
  return Digest(all + '\n' + right);
}

// What the picture is, wherever the release keeps it: its bytes' digest; the
// file name of one the set names but lacks.
std::string PictureKey(const SetQuestion& q) {
  if (!q.picture.empty()) {
    QByteArray bytes;
    std::string problem;
    if (ReadSetFile(q.picture, PictureFileKind, bytes, problem) == SetFileRead::Read)
      return Digest(bytes.toStdString());
  }
  if (q.image.empty() || IsNoImage(q.image)) return "";
  return "missing:" + fs::path(q.image).filename().string();
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The release OUT holds: from its import-ids.txt, or, from a folder an older
// import or someone else wrote, the content of its question files (matched by
// content alone then).
struct Held {
  bool any = false;
  bool identities = false;  // from import-ids.txt
  IdentityTable table;
};

bool ReadIds(const OutputFolder& folder, Held& held) {
  std::string bytes;
  if (!folder.ReadHeld(IdsFile, LargestIdsFile, bytes)) return false;
  IdentityTable table;
  int filled = 0;
  for (const std::string& line : SplitLines(bytes)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string place;
    QuestionIdentity id;
    if (!(fields >> place >> id.identity >> id.content >> id.comment)) return false;
    const int index = IndexOfPlace(place);
    if (index == 0 || !table[index].identity.empty()) return false;
    table[index] = id;
    ++filled;
  }
  if (filled != QuestionCount) return false;
  held.table = table;
  held.any = held.identities = true;
  return true;
}

bool ReadQuestionFiles(const OutputFolder& folder, Held& held) {
  std::string keyBytes;
  KeyFile key;
  if (folder.ReadHeld("Texts/key.txt", LargestKeyFile, keyBytes)) key = ParseKeyFile(keyBytes);
  std::string commentBytes;
  std::vector<std::string> comments;
  if (folder.ReadHeld("Texts/comments.txt", LargestCommentsFile, commentBytes))
    comments = SplitLines(commentBytes);
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      std::string bytes;
      if (!folder.ReadHeld("Texts/" + std::to_string(t) + "-" + std::to_string(q) + ".txt",
                           LargestQuestionFile, bytes))
        return false;
      std::vector<std::string> lines = SplitLines(bytes);
      lines.resize(std::max<std::size_t>(lines.size(), 1 + AnswerSlots));
      const int index = DoneIndex(t, q);
      const int right = key.Whole() ? key.key[static_cast<std::size_t>(index - 1)]
                                    : BuiltInKeyOf(t, q);
      std::vector<std::string> answers;
      for (int k = 1; k <= AnswerSlots; ++k)
        if (!lines[static_cast<std::size_t>(k)].empty()) answers.push_back(lines[k]);
      QuestionIdentity& id = held.table[index];
      id.content = ContentDigest(lines[0], answers, lines[static_cast<std::size_t>(right)]);
      id.comment = Digest(static_cast<std::size_t>(index) <= comments.size()
                              ? comments[static_cast<std::size_t>(index - 1)]
                              : std::string());
      id.identity = id.content;
    }
  held.any = true;
  return true;
}

// The topics of a topics file by name, each as its questions' keys in order.
std::map<std::string, std::vector<std::string>> TopicKeys(const std::string& bytes,
                                                          const IdentityTable& table,
                                                          bool identities) {
  std::map<std::string, std::vector<std::string>> keys;
  const TopicList list = ParseTopics(bytes);
  if (list.damaged()) return keys;
  for (const Topic& topic : list.topics) {
    std::vector<std::string>& k = keys[topic.name];
    for (const TopicQuestion& q : topic.questions) {
      const QuestionIdentity& id = table[static_cast<std::size_t>(DoneIndex(q.ticket, q.question))];
      k.push_back(identities ? id.identity : id.content);
    }
    std::sort(k.begin(), k.end());  // the same questions in another order are the same topic
  }
  return keys;
}

std::string IdsFileBytes(const IdentityTable& now) {
  std::string bytes = std::string(IdsHeader) + "\n";
  for (int i = 1; i <= QuestionCount; ++i)
    bytes += Place(i) + " " + now[i].identity + " " + now[i].content + " " + now[i].comment + "\n";
  return bytes;
}

// Russian counts: 1 вопрос, 2 вопроса, 5 вопросов.
std::string Count(int n, const char* one, const char* few, const char* many) {
  const int tens = n % 100, units = n % 10;
  const char* word = tens >= 11 && tens <= 14 ? many : units == 1 ? one : units >= 2 && units <= 4 ? few : many;
  return std::to_string(n) + " " + word;
}

}  // namespace

QuestionIdentity IdentityOf(const SetQuestion& question, const std::string& text,
                            const std::vector<std::string>& answers, const std::string& right,
                            const std::string& comment) {
  QuestionIdentity id;
  const std::string picture = PictureKey(question);
  if (!question.id.empty()) {
    id.identity = "i" + Digest(question.id + '\n' + picture);
  } else {
    std::string all = question.text + '\n';
    for (const SetAnswer& a : question.answers) all += a.text + '\n';
    id.identity = "d" + Digest(all + '\n' + picture);
  }
  id.content = ContentDigest(text, answers, right);
  id.comment = Digest(comment);
  return id;
}

bool CarryProgress(OutputFolder& folder, const IdentityTable& now, const std::string& topics,
                   bool keep, ReleaseChanges& changes, std::string& error) {
  changes = {};
  if (!folder.Write(IdsFile, IdsFileBytes(now), error)) return false;

  bool progress = folder.HeldAnything(MistakesFile);
  for (const PerQuestionFile& f : PerQuestionFiles) progress = progress || folder.HeldAnything(f.name);
  Held held;
  if (!ReadIds(folder, held) && !progress) return true;  // a first import: nothing to compare
  if (!held.identities) ReadQuestionFiles(folder, held);
  changes.compared = true;

  // Each question of the new release to its place in the old one (0: none),
  // the same identity taken in place order when two questions share one.
  std::map<std::string, std::vector<int>> oldPlaces;
  if (held.any)
    for (int i = QuestionCount; i >= 1; --i)
      oldPlaces[held.identities ? held.table[i].identity : held.table[i].content].push_back(i);
  std::array<int, QuestionCount + 1> from{};
  for (int i = 1; i <= QuestionCount; ++i) {
    auto it = oldPlaces.find(held.identities ? now[i].identity : now[i].content);
    if (it == oldPlaces.end() || it->second.empty()) {
      ++changes.questions;
      continue;
    }
    // Of the questions that share an identity, the one asked alike first.
    std::vector<int>& places = it->second;
    auto alike = std::find_if(places.rbegin(), places.rend(),
                              [&](int p) { return held.table[p].content == now[i].content; });
    const int old = alike == places.rend() ? places.back() : *alike;
    places.erase(std::find(places.begin(), places.end(), old));
    if (held.table[old].content != now[i].content) {
      ++changes.questions;  // the same question, asked or answered otherwise: it starts open
      continue;
    }
    changes.explanations += held.table[old].comment != now[i].comment;
    from[i] = old;
    ++changes.carried;
  }

  std::string oldTopics;
  folder.ReadHeld("Texts/topics.txt", LargestTopicsFile, oldTopics);
  const auto before = TopicKeys(oldTopics, held.table, held.identities);
  const auto after = TopicKeys(topics, now, held.identities);
  for (const auto& [name, keys] : before) {
    auto it = after.find(name);
    changes.topics += it == after.end() || it->second != keys;
  }
  for (const auto& [name, keys] : after) changes.topics += before.count(name) == 0;

  if (!keep) {
    changes.startedOver = true;
    changes.carried = 0;
    folder.Drop(MistakesFile);
    for (const PerQuestionFile& f : PerQuestionFiles) folder.Drop(f.name);
    return true;
  }

  for (const PerQuestionFile& f : PerQuestionFiles) {
    std::string old;
    const std::size_t size = f.recordSize * QuestionCount;
    // A damaged file stays as it is, for the trainer to name.
    if (!folder.ReadHeld(f.name, size, old) || old.size() != size) continue;
    std::string moved(size, '\0');
    for (int i = 1; i <= QuestionCount; ++i)
      if (from[i])
        moved.replace(static_cast<std::size_t>(i - 1) * f.recordSize, f.recordSize, old,
                      static_cast<std::size_t>(from[i] - 1) * f.recordSize, f.recordSize);
    if (!folder.Write(f.name, moved, error)) return false;
  }

  std::string mistakes;
  if (folder.ReadHeld(MistakesFile, LargestMistakesFile, mistakes) && mistakes.size() % 2 == 0) {
    std::array<int, QuestionCount + 1> to{};
    for (int i = 1; i <= QuestionCount; ++i)
      if (from[i]) to[static_cast<std::size_t>(from[i])] = i;
    std::string moved;
    for (std::size_t at = 0; at < mistakes.size(); at += 2) {
      const int t = static_cast<unsigned char>(mistakes[at]);
      const int q = static_cast<unsigned char>(mistakes[at + 1]);
      if (t < 1 || t > TicketCount || q < 1 || q > QuestionsPerTicket) {
        moved = mistakes;  // not a list the trainer reads: left for it to judge
        break;
      }
      const int now_ = to[static_cast<std::size_t>(DoneIndex(t, q))];
      if (now_ == 0) continue;  // changed or gone: no mistake of the question there now
      moved += static_cast<char>((now_ - 1) / QuestionsPerTicket + 1);
      moved += static_cast<char>((now_ - 1) % QuestionsPerTicket + 1);
    }
    if (!folder.Write(MistakesFile, moved, error)) return false;
  }
  return true;
}

std::string DescribeChanges(const ReleaseChanges& c) {
  std::string line = "изменилось: " + Count(c.questions, "вопрос", "вопроса", "вопросов") + ", " +
                     Count(c.explanations, "пояснение", "пояснения", "пояснений") + ", " +
                     Count(c.topics, "тема", "темы", "тем") + "; ";
  if (c.startedOver) return line + "прогресс начат заново";
  return line + "перенесено " + Count(c.carried, "отметка", "отметки", "отметок");
}
