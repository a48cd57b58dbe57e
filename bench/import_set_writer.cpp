// Writes a ticket set shaped like today's open set for the import benchmark:
// 40 ticket files of 20 questions in the per-ticket layout, texts of the
// lengths real questions have, and 548 distinct WebP pictures of 600 x 225
// under .jpg names behind the sets' extra leading folder.
//   marvik-import-set-writer FOLDER [PICTURES]   (PICTURES 548 unless given)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Tickets = 40, Questions = 20, TodaysPictures = 548;
constexpr int PictureWidth = 600, PictureHeight = 225;

QString Words(QRandomGenerator& random, int count) {
  static const char* const words[] = {
      "водитель",  "перекрёсток", "транспортного", "средства", "разрешается",
      "движение",  "полосе",      "знак",          "пешеход",  "обгон",
      "остановка", "стоянка",     "дороги",        "в",        "на"};
  QString s;
  for (int i = 0; i < count; ++i)
    s += QString::fromUtf8(words[random.bounded(15)]) + (i + 1 < count ? " " : "");
  return s;
}

// A road scene of sorts: a sky and road gradient, a sign, noise that a camera gives.
QImage Scene(QRandomGenerator& random, int n) {
  QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
  const int cx = 100 + random.bounded(400), cy = 40 + random.bounded(100), r = 20 + n % 30;
  for (int y = 0; y < PictureHeight; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < PictureWidth; ++x) {
      const int noise = static_cast<int>(random.bounded(16));
      int red = y < 100 ? 120 + y / 2 : 90 + noise, green = y < 100 ? 160 + y / 3 : 90 + noise,
          blue = y < 100 ? 230 : 95 + noise;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) red = 220, green = 30, blue = 40;
      line[x] = qRgb(red, green, blue);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fputs("usage: marvik-import-set-writer FOLDER [PICTURES]\n", stderr);
    return 2;
  }
  const int Pictures = argc == 3 ? std::atoi(argv[2]) : TodaysPictures;
  const QString root = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(root + "/questions/A_B/tickets");
  QDir().mkpath(root + "/images/A_B");
  QRandomGenerator random(2026);
  for (int p = 0; p < Pictures; ++p) {
    QImageWriter writer(root + QString("/images/A_B/%1.jpg").arg(p, 4, 10, QChar('0')), "webp");
    writer.setQuality(75);
    if (!writer.write(Scene(random, p))) {
      std::fprintf(stderr, "cannot write WebP: %s\n", qPrintable(writer.errorString()));
      return 1;
    }
  }
  int picture = 0;
  for (int t = 1; t <= Tickets; ++t) {
    QJsonArray ticket;
    for (int q = 1; q <= Questions; ++q) {
      const int count = 2 + random.bounded(4);
      const int right = random.bounded(count);
      QJsonArray answers;
      for (int k = 0; k < count; ++k)
        answers.append(QJsonObject{{"answer_text", Words(random, 4 + random.bounded(12))},
                                   {"is_correct", k == right}});
      // 548 of 800 questions have a picture, as today's A_B set.
      const bool withPicture = (t * Questions + q) % 800 < Pictures && picture < Pictures;
      const QString image =
          withPicture ? QString("./tmp/images/A_B/%1.jpg").arg(picture++, 4, 10, QChar('0'))
                      : QString("./images/no_image.jpg");
      ticket.append(QJsonObject{
          {"title", QString("Билет %1").arg(t)},
          {"ticket_number", QString("Билет %1").arg(t)},
          {"ticket_category", "A, B"},
          {"image", image},
          {"question", Words(random, 8 + random.bounded(20)) + "?"},
          {"answers", answers},
          {"correct_answer", QString("Правильный ответ: %1").arg(right + 1)},
          {"answer_tip", Words(random, 30 + random.bounded(60)) + "."},
          {"topic", QJsonArray{QString("Тема %1").arg(q % 26 + 1)}},
          {"id", QString::number(t * 100 + q)},
      });
    }
    QFile file(root + QString("/questions/A_B/tickets/Билет %1.json").arg(t));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(ticket).toJson()) < 0)
      return 1;
  }
  std::printf("%d questions, %d pictures\n", Tickets * Questions, picture);
  return picture == Pictures ? 0 : 1;
}
