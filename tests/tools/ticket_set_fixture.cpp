#include "tools/ticket_set_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "bank/question_bank.h"

namespace fs = std::filesystem;

TicketSetFixture::TicketSetFixture() {
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      FixtureQuestion& q = questions_[n][m];
      std::string id = std::to_string(n) + "." + std::to_string(m);
      q.text = "Вопрос " + id + ": как поступить водителю?";
      int count = KeyOf(n, m) > 4 ? 5 : 4;
      for (int k = 1; k <= count; ++k)
        q.answers.push_back("Ответ " + std::to_string(k) + " на вопрос " + id);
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
QJsonObject TicketObject(const FixtureQuestion& q, int n, int m, const std::string& category,
                         bool inTopicFile) {
  QJsonArray answers;
  for (std::size_t k = 0; k < q.answers.size(); ++k)
    answers.append(QJsonObject{{"answer_text", Q(q.answers[k])},
                               {"is_correct", static_cast<int>(k) + 1 == q.right}});
  QJsonArray topics;
  for (const std::string& t : q.topics) topics.append(Q(t));
  // The fields real sets carry beside the ones read.
  return QJsonObject{
      {"title", Q("Билет " + std::to_string(n))},
      {"ticket_number", inTopicFile ? QJsonValue() : QJsonValue(Q("Билет " + std::to_string(n)))},
      {"ticket_category", Q(category)},
      {"image", Q(q.image)},
      {"question", Q(q.text)},
      {"answers", answers},
      {"correct_answer", Q("Правильный ответ: " + std::to_string(q.right))},
      {"answer_tip", Q(q.tip)},
      {"topic", topics},
      {"id", QString::number(n * 100 + m)},
  };
}

}  // namespace

void TicketSetFixture::WriteTo(const ContentFolder& root, const std::string& category) const {
  for (int n = 1; n <= TicketCount; ++n) {
    QJsonArray ticket;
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

void TicketSetFixture::WriteTopicsTo(const ContentFolder& root, const std::string& category) const {
  std::vector<std::pair<std::string, QJsonArray>> topics;
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      for (const std::string& name : questions_[n][m].topics) {
        auto it = std::find_if(topics.begin(), topics.end(),
                               [&](const auto& t) { return t.first == name; });
        if (it == topics.end()) it = topics.insert(topics.end(), {name, QJsonArray{}});
        it->second.append(TicketObject(questions_[n][m], n, m, category, true));
      }
  for (const auto& [name, list] : topics)
    root.Write("questions/" + category + "/topics/" + name + ".json",
               QJsonDocument(list).toJson().toStdString());
}

void DrawPicture(const std::string& path, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, 128));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(220, 20, 30));
  fs::create_directories(fs::path(path).parent_path());
  if (!image.save(QString::fromStdString(path), format))
    throw std::runtime_error("cannot save the drawn picture " + path);
}
