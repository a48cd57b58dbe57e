#include "tools/ticket_set_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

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

void TicketSetFixture::WriteTo(const ContentFolder& root, const std::string& category) const {
  for (int n = 1; n <= TicketCount; ++n) {
    QJsonArray ticket;
    for (int m = 1; m <= QuestionsPerTicket; ++m) {
      const FixtureQuestion& q = questions_[n][m];
      QJsonArray answers;
      for (std::size_t k = 0; k < q.answers.size(); ++k)
        answers.append(QJsonObject{
            {"answer_text", QString::fromStdString(q.answers[k])},
            {"is_correct", static_cast<int>(k) + 1 == q.right}});
      // The fields real sets carry beside the ones read.
      ticket.append(QJsonObject{
          {"title", QString::fromStdString("Билет " + std::to_string(n))},
          {"ticket_number", QString::fromStdString("Билет " + std::to_string(n))},
          {"ticket_category", QString::fromStdString(category)},
          {"image", QString::fromStdString(q.image)},
          {"question", QString::fromStdString(q.text)},
          {"answers", answers},
          {"correct_answer", QString::fromStdString("Правильный ответ: " + std::to_string(q.right))},
          {"answer_tip", QString::fromStdString(q.tip)},
          {"topic", QJsonArray{"Общие положения"}},
          {"id", QString::number(n * 100 + m)},
      });
    }
    root.Write(TicketFile(n, category), QJsonDocument(ticket).toJson().toStdString());
  }
}

void DrawPicture(const std::string& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, 128));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(220, 20, 30));
  fs::create_directories(fs::path(path).parent_path());
  if (!image.save(QString::fromStdString(path)))
    throw std::runtime_error("cannot save the drawn picture " + path);
}
