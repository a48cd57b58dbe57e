/*
 * Builds a synthetic ticket set in memory and writes it to a content folder in several JSON
 * layouts, for tests to feed to code that reads such sets. The constructor fills a table of
 * questions, tests then change entries, and the const writers turn the table's current state into
 * files, so changes must come before the write. Per-ticket, flat and topic files share one
 * question object, while the sectioned layout builds its own. Signs and markings take a separate
 * path that also writes an SVG for each entry naming an image. Pictures for questions are drawn
 * separately, by a free function that takes a full path.
 */
#include "tools/ticket_set_fixture.h"

#include <QImage>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "bank/question_bank.h"

namespace fs = std::filesystem;

// Tickets and questions count from 1, so the table is indexed by the real numbers and index 0
// stays unfilled. Each text carries its ticket and question number, which keeps the default
// questions distinct.
TicketSetFixture::TicketSetFixture() {
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      FixtureQuestion& q = questions_[n][m];
      std::string id = std::to_string(n) + "." + std::to_string(m);
      q.text = "Вопрос " + id + ": как поступить водителю?";
      int count = KeyOf(n, m) > 4 ? 5 : 4;
      for (int k = 1; k <= count; ++k)
        q.answers.push_back("Ответ " + std::to_string(k) + " на вопрос " + id);
      // The right answer is 1-based and varies with the place, always within 1..count: with four
      // answers, question 1.1 gets 2 % 4 + 1 = 3, and question 1.3 gets 4 % 4 + 1 = 1.
      q.right = (n + m) % count + 1;
      q.tip = "Пояснение к вопросу " + id + ".";
    }
}

std::string TicketFile(int ticket, const std::string& category) {
  return "questions/" + category + "/tickets/Билет " + std::to_string(ticket) + ".json";
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One question as the per-ticket files carry it; ticket 0 for a topic file's copy.
QJsonObject TicketObject(const FixtureQuestion& q, int n, int, const std::string& category,
                         bool inTopicFile) {
  QJsonArray answers;
  // The vector counts from 0 but the right answer from 1, hence the + 1 in the comparison.
  for (std::size_t k = 0; k < q.answers.size(); ++k)
    answers.append(QJsonObject{{"answer_text", Q(q.answers[k])},
                               {"is_correct", static_cast<int>(k) + 1 == q.right}});
  QJsonArray topics;
  for (const std::string& t : q.topics) topics.append(Q(t));
  // The default id hashes the question text and its answers, so the ticket and topic copies of one
  // question get the same id. Changing the tip, image or right answer leaves it as it was.
  std::string digest = q.text;
  for (const std::string& a : q.answers) digest += "\n" + a;
  const QString id = q.id.empty() ? QString::fromLatin1(QCryptographicHash::hash(
                                                            QByteArray::fromStdString(digest),
                                                            QCryptographicHash::Md5)
                                                            .toHex())
                                  : Q(q.id);
  // The fields real sets carry beside the ones read.
  QJsonObject object{
      {"title", Q("Билет " + std::to_string(n))},
      {"ticket_number", inTopicFile ? QJsonValue() : QJsonValue(Q("Билет " + std::to_string(n)))},
      {"ticket_category", Q(category)},
      {"image", Q(q.image)},
      {"question", Q(q.text)},
      {"answers", answers},
      {"correct_answer", Q("Правильный ответ: " + std::to_string(q.right))},
      {"answer_tip", Q(q.tip)},
      {"topic", topics},
  };
  // An empty id means the computed hash, "-" leaves the field out altogether, and other values are
  // written as given.
  if (q.id != "-") object.insert("id", id);
  return object;
}

}  // namespace

void TicketSetFixture::WriteTo(const ContentFolder& root, const std::string& category) const {
  for (int n = 1; n <= TicketCount; ++n) {
    QJsonArray ticket;
    // The object has no field for the question number, so a question's place in the array is what
    // carries it.
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      ticket.append(TicketObject(questions_[n][m], n, m, category, false));
    root.Write(TicketFile(n, category), QJsonDocument(ticket).toJson().toStdString());
  }
}

void TicketSetFixture::WriteSectionsTo(const ContentFolder& root, const std::string& file) const {
  QJsonArray sections;
  for (int n = 1; n <= TicketCount; ++n) {
    QJsonArray tickets;
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      const FixtureQuestion& q = questions_[n][m];
      QJsonArray answers;
      // Here the number is part of the answer string, as in "2. " before the second answer, and
      // the right answer is a decimal string instead of a flag on each answer.
      for (std::size_t k = 0; k < q.answers.size(); ++k)
        answers.append(Q(std::to_string(k + 1) + ". " + q.answers[k]));
      tickets.append(QJsonObject{{"title", Q(q.text)},
                                 {"answers", answers},
                                 {"correct", QString::number(q.right)},
                                 {"hint", Q(q.tip)},
                                 {"image", Q(q.image)}});
    }
    sections.append(
        QJsonObject{{"section", Q("Билет " + std::to_string(n))}, {"tickets", tickets}});
  }
  root.Write(file, QJsonDocument(sections).toJson().toStdString());
}

void TicketSetFixture::WriteFlatTo(const ContentFolder& root, const std::string& file) const {
  QJsonArray all;
  // Tickets out of order: the place comes from ticket_number, not the position.
  for (int n = TicketCount; n >= 1; --n)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      all.append(TicketObject(questions_[n][m], n, m, "A_B", false));
  root.Write(file, QJsonDocument(all).toJson().toStdString());
}

// A question is copied into the file of each topic it lists; one without topics appears in none.
// Topic names become file names.
void TicketSetFixture::WriteTopicsTo(const ContentFolder& root, const std::string& category) const {
  std::vector<std::pair<std::string, QJsonArray>> topics;
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      for (const std::string& name : questions_[n][m].topics) {
        auto it = std::find_if(topics.begin(), topics.end(),
                               [&](const auto& t) { return t.first == name; });
        // Inserting may reallocate the vector, so the iterator it returns replaces the old one
        // before use.
        if (it == topics.end()) it = topics.insert(topics.end(), {name, QJsonArray{}});
        it->second.append(TicketObject(questions_[n][m], n, m, category, true));
      }
  for (const auto& [name, list] : topics)
    root.Write("questions/" + category + "/topics/" + name + ".json",
               QJsonDocument(list).toJson().toStdString());
}

void DrawPicture(const std::string& path, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  // Red grows to the right and green downwards: at width 600, x = 300 gives 255 * 300 / 600 = 127.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, 128));
  // The top left quarter is painted over in solid red, so the picture has sharp edges as well as a
  // gradient and is not symmetric.
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(220, 20, 30));
  // Saving an image does not create directories, so they are made first.
  fs::create_directories(fs::path(path).parent_path());
  // Saving fails when Qt has no writer for the format, for instance without a WebP plugin;
  // throwing stops the test there.
  if (!image.save(QString::fromStdString(path), format))
    throw std::runtime_error("cannot save the drawn picture " + path);
}

// The text goes into the markup as it stands, so it must hold no < or &.
std::string SignSvg(const std::string& text) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
         "viewBox=\"0 0 100 100\"><circle cx=\"50\" cy=\"50\" r=\"45\" fill=\"white\" "
         "stroke=\"#d01010\" stroke-width=\"10\"/><text x=\"50\" y=\"60\" "
         "font-size=\"28\" text-anchor=\"middle\">" +
         text + "</text></svg>\n";
}

namespace {

void WriteSignFile(const ContentFolder& root, const std::string& file,
                   const std::vector<FixtureSignGroup>& groups) {
  QJsonObject all;
  for (const FixtureSignGroup& g : groups) {
    QJsonObject group;
    for (const FixtureSign& sign : g.signs) {
      // Signs are keyed by number within their group, so a repeated number there replaces the
      // earlier entry.
      group.insert(Q(sign.number), QJsonObject{{"number", Q(sign.number)},
                                               {"title", Q(sign.name)},
                                               {"description", Q(sign.description)},
                                               {"image", Q(sign.image)}});
      // A sign without an image stays in the JSON but gets no SVG.
      if (sign.image.empty()) continue;
      std::string path = sign.image;
      // The JSON keeps the leading "./", while the file is written without it:
      // "./images/signs/1.1.svg" goes to "images/signs/1.1.svg".
      if (path.rfind("./", 0) == 0) path = path.substr(2);
      root.Write(path, SignSvg(sign.number));
    }
    all.insert(Q(g.name), group);
  }
  root.Write(file, QJsonDocument(all).toJson().toStdString());
}

}  // namespace

void TicketSetFixture::WriteReferenceTo(const ContentFolder& root) const {
  WriteSignFile(root, "signs/signs.json", signs);
  WriteSignFile(root, "markup/markup.json", markings);
  QJsonArray penalties{QJsonObject{{"article_part", "12.16 ч.1"},
                                   {"text", "Несоблюдение требований знаков"},
                                   {"penalty", "Предупреждение или штраф"}}};
  root.Write("penalties/penalties.json", QJsonDocument(penalties).toJson().toStdString());
}

// Numbers 1.22 and 5.19.1 share one name, so a name alone does not identify a sign.
std::vector<FixtureSignGroup> TodaysSigns() {
  auto sign = [](const std::string& number, const std::string& name) {
    return FixtureSign{number, name, "Знак " + number + " «" + name + "»: что он требует.",
                       "./images/signs/" + number + ".svg"};
  };
  return {
      {"Предупреждающие знаки",
       {sign("1.1", "Железнодорожный переезд со шлагбаумом"), sign("1.22", "Пешеходный переход")}},
      {"Запрещающие знаки",
       {sign("3.20", "Обгон запрещен"), sign("3.22", "Обгон грузовым автомобилям запрещен"),
        sign("3.24", "Ограничение максимальной скорости")}},
      {"Знаки особых предписаний", {sign("5.19.1", "Пешеходный переход")}},
  };
}

// Number 1.1 is also a sign's number; the separate image folder keeps the two SVG files apart.
std::vector<FixtureSignGroup> TodaysMarkings() {
  auto marking = [](const std::string& number, const std::string& name) {
    return FixtureSign{number, name, "Разметка " + number + ": " + name + ".",
                       "./images/markup/" + number + ".svg"};
  };
  return {
      {"Горизонтальная разметка",
       {marking("1.1", "Сплошная линия"), marking("1.14.1", "Пешеходный переход")}},
      {"Вертикальная разметка", {marking("2.1.1", "Элементы дорожных сооружений")}},
  };
}
