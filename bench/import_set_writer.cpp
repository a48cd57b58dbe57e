// Writes a ticket set shaped like today's open set for the import and step
// benchmarks: 40 ticket files of 20 questions in the per-ticket layout and 548
// distinct WebP pictures under .jpg names behind the sets' extra leading
// folder. Two kinds:
//   synthetic     pictures of 600 x 225 of flat colours and light noise, short
//                 texts (the set the first figures were measured on);
//   --photos      what today's set is made of: pictures of 604 x 225 with the
//                 colour spread of photographs (sky gradients, textured ground,
//                 cars, signs, sharp edges, camera noise), questions of up to
//                 some 400 bytes, explanations of up to some 900, 26 topics
//                 named by every question, with their topic files; and the
//                 reference: 310 signs in 8 groups and 47 markings with their
//                 SVG pictures (signs/signs.json, markup/markup.json) and the
//                 penalties.
//   marvik-import-set-writer FOLDER [PICTURES] [--photos]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Builds the folder tree of a ticket set from seeded random generators, so one build gives the
// same pictures and texts each time for the same arguments. main makes the folders and takes one
// of two paths: the plain one draws pictures and texts in turn from a single generator, the photo
// one seeds every picture from its own number and spreads the work over threads. In both, the
// pictures are written before the question files that name them, and a failed write ends the
// program with 1. Questions receive picture numbers in rising order, and the exit code is 0 only
// if all were handed out.
constexpr int Tickets = 40, Questions = 20, TodaysPictures = 548;

// Joins count random words with single spaces and none at the end, so callers can add their own
// mark. Each word moves the shared generator on: another number of words here changes every text
// made after it.
QString Words(QRandomGenerator& random, int count) {
  static const char* const words[] = {
      "водитель",  "перекрёсток", "транспортного", "средства", "разрешается",
      "движение",  "полосе",      "знак",          "пешеход",  "обгон",
      "остановка", "стоянка",     "дороги",        "в",        "на"};
  QString s;
  // The 15 is the length of the list above written out, so a change to the list needs the number
  // changed with it.
  for (int i = 0; i < count; ++i)
    s += QString::fromUtf8(words[random.bounded(15)]) + (i + 1 < count ? " " : "");
  return s;
}

// A road scene of sorts: a sky and road gradient, a sign, noise that a camera gives.
QImage Scene(QRandomGenerator& random, int n) {
  constexpr int PictureWidth = 600, PictureHeight = 225;
  QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
  // The radius runs from 20 to 49 with the picture number. The disc may reach over the top edge,
  // as 40 - 49 is below 0, which does no harm because pixels are tested one by one.
  const int cx = 100 + random.bounded(400), cy = 40 + random.bounded(100), r = 20 + n % 30;
  for (int y = 0; y < PictureHeight; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < PictureWidth; ++x) {
      // Drawn for every pixel, though the sky rows (y below 100) do not use it, so each picture
      // takes the same 135,000 noise draws from the generator that the later pictures and texts go
      // on with.
      const int noise = static_cast<int>(random.bounded(16));
      int red = y < 100 ? 120 + y / 2 : 90 + noise, green = y < 100 ? 160 + y / 3 : 90 + noise,
          blue = y < 100 ? 230 : 95 + noise;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) red = 220, green = 30, blue = 40;
      line[x] = qRgb(red, green, blue);
    }
  }
  return image;
}

// ---- Photographs ------------------------------------------------------------------
constexpr int PhotoWidth = 604, PhotoHeight = 225;

// Channels are floats on the 0 to 255 scale and may pass either end while light, noise and glint
// are added; Photo rounds and clamps them once, when it stores the pixel.
struct Colour {
  float r, g, b;
};

// Smooth noise in [-1, 1]: a lattice of random values, bilinear between them.
class ValueNoise {
 public:
  // Draws the whole lattice at once, so At needs no generator and can be const. Another cell size
  // takes another number of draws and so shifts all that follow in Photo.
  ValueNoise(QRandomGenerator& random, int cell) : cell_(cell) {
    // Two points more than the whole cells on each axis, because At also reads the neighbour to
    // the right and below. With a cell of 48 there are 604 / 48 + 2 = 14 columns, and the last
    // pixel, x = 603, reads columns 12 and 13.
    columns_ = PhotoWidth / cell + 2;
    rows_ = PhotoHeight / cell + 2;
    values_.resize(static_cast<std::size_t>(columns_) * rows_);
    for (float& v : values_) v = static_cast<float>(random.generateDouble() * 2 - 1);
  }
  // Finds the lattice cell of the pixel and blends its four corners, along x on the upper and
  // lower side, then along y. x and y must lie inside the photograph, since the index is not
  // checked.
  float At(int x, int y) const {
    const float fx = static_cast<float>(x) / cell_, fy = static_cast<float>(y) / cell_;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = fx - ix, ty = fy - iy;
    // The fractions are eased so that their slope is 0 at both ends and no creases show along the
    // lattice lines: 0.25 of the way counts as 0.15625.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto v = [&](int cx, int cy) { return values_[static_cast<std::size_t>(cy) * columns_ + cx]; };
    const float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
    const float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
  }

 private:
  int cell_, columns_ = 0, rows_ = 0;
  std::vector<float> values_;
};

Colour RandomColour(QRandomGenerator& random) {
  return {static_cast<float>(random.bounded(256)), static_cast<float>(random.bounded(256)),
          static_cast<float>(random.bounded(256))};
}

// t = 0 gives a and t = 1 gives b. t is not limited here, so callers keep it in that range, as the
// min and max around the cloud and haze amounts do.
Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A street photograph of sorts: sky and clouds above a horizon, grass and a
// road in perspective with its markings, cars, a sign, a tree, each lit from
// one side, then the grain of a camera. Every picture its own, from its number.
QImage Photo(int n) {
  // The seed depends on n alone: 17 for picture 0, 7936 for picture 1. This lets WritePhotos hand
  // the numbers to threads in any order and still get the same pictures. The order of the draws
  // below is part of the result too.
  QRandomGenerator random(static_cast<quint32>(7919 * n + 17));
  const ValueNoise coarse(random, 48), middle(random, 12), fine(random, 3);
  const int horizon = 60 + random.bounded(50);
  const Colour skyTop{static_cast<float>(40 + random.bounded(60)),
                      static_cast<float>(90 + random.bounded(60)),
                      static_cast<float>(170 + random.bounded(80))};
  const Colour skyLow{static_cast<float>(170 + random.bounded(60)),
                      static_cast<float>(180 + random.bounded(50)),
                      static_cast<float>(200 + random.bounded(50))};
  const Colour grass{static_cast<float>(50 + random.bounded(60)),
                     static_cast<float>(90 + random.bounded(60)),
                     static_cast<float>(30 + random.bounded(40))};
  const Colour asphalt{static_cast<float>(70 + random.bounded(40)),
                       static_cast<float>(70 + random.bounded(40)),
                       static_cast<float>(75 + random.bounded(40))};
  const float vanishing = static_cast<float>(150 + random.bounded(300));
  const float roadHalf = static_cast<float>(180 + random.bounded(180));

  struct Box {
    int left, top, right, bottom;
    Colour colour;
  };
  std::vector<Box> cars;
  for (int k = 0, count = 1 + random.bounded(4); k < count; ++k) {
    const int w = 50 + random.bounded(120), h = w * (35 + random.bounded(20)) / 100;
    // The lower edge lies at least 30 rows under the horizon and at most at 229, past the last
    // row, 224, so a near car can be cut by the frame. With w at least 50 and h at least 17, the
    // later divisions by a car's size never meet 0.
    const int bottom = horizon + 30 + random.bounded(PhotoHeight - horizon - 25);
    const int left = random.bounded(PhotoWidth - w);
    cars.push_back({left, bottom - h, left + w, bottom, RandomColour(random)});
  }
  const int signX = random.bounded(PhotoWidth), signY = 15 + random.bounded(horizon),
            signR = 12 + random.bounded(22);
  const int treeX = random.bounded(PhotoWidth), treeY = horizon - random.bounded(30),
            treeR = 25 + random.bounded(40);
  const float light = static_cast<float>(random.generateDouble() * 0.6 - 0.3);

  QImage image(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
  for (int y = 0; y < PhotoHeight; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < PhotoWidth; ++x) {
      const float c = coarse.At(x, y), m = middle.At(x, y), f = fine.At(x, y);
      // The layers go from back to front, each replacing or tinting the colour so far: sky or
      // ground, tree, cars in the order drawn, sign, and last the grain. Moving a block changes
      // what hides what.
      Colour p;
      if (y < horizon) {
        p = Mix(skyTop, skyLow, static_cast<float>(y) / horizon);
        // Negative noise is cut to 0 and leaves clear sky. The strongest cloud, 0.8 + 0.4 = 1.2,
        // would overshoot the mix and is held at 1 in the next line.
        const float cloud = std::max(0.0f, c * 0.8f + m * 0.4f);
        p = Mix(p, Colour{245, 245, 248}, std::min(1.0f, cloud * 1.2f));
      } else {
        const float depth = static_cast<float>(y - horizon) / (PhotoHeight - horizon);
        const float half = 4 + roadHalf * depth;
        const float centre = vanishing + (PhotoWidth / 2.0f - vanishing) * depth;
        // The place across the road as a share of its half width: -1 and 1 are the edges, 0 the
        // middle. The markings are set in these shares, so they narrow towards the horizon by
        // themselves; the 4 in half keeps the divisor above 0 there.
        const float across = (x - centre) / half;
        if (std::fabs(across) < 1) {
          p = asphalt;
          const float shade = 18 * m + 10 * f;
          p = {p.r + shade, p.g + shade, p.b + shade};
          // The centre line in dashes and the edge lines, sharp as painted.
          const bool dash = std::fabs(across) < 0.025f && static_cast<int>(depth * 40) % 2 == 0;
          const bool edge = std::fabs(std::fabs(across) - 0.94f) < 0.02f;
          // The dashes are the even ones of 40 bands of depth: 0.51 falls in band 20 and is
          // painted, 0.53 in band 21 and is not.
          if (dash || edge) p = Mix(p, Colour{235, 235, 225}, 0.9f);
        } else {
          p = Mix(grass, Colour{grass.r * 0.6f, grass.g * 0.75f, grass.b * 0.5f}, 0.5f + 0.5f * c);
          const float blade = 30 * f + 15 * m;
          p = {p.r + blade * 0.6f, p.g + blade, p.b + blade * 0.4f};
        }
        p = Mix(p, skyLow, std::max(0.0f, 0.35f - depth));  // haze at the horizon
      }
      const float dx = static_cast<float>(x - treeX), dy = static_cast<float>(y - treeY);
      // An ellipse wider than it is high, as dy counts 1.6-fold. The noise moves its limit between
      // 0.5 and 1.1 of the squared radius, which makes the outline ragged.
      if (dx * dx + dy * dy * 1.6f < treeR * treeR * (0.8f + 0.3f * m)) {
        const float leaf = 40 * f + 25 * m;
        p = {20 + leaf * 0.5f, 70 + leaf, 25 + leaf * 0.3f};
      }
      for (const Box& car : cars) {
        if (x < car.left || x >= car.right || y < car.top || y >= car.bottom) continue;
        const float u = static_cast<float>(x - car.left) / (car.right - car.left);
        const float v = static_cast<float>(y - car.top) / (car.bottom - car.top);
        if (v < 0.45f && (u < 0.2f || u > 0.8f)) continue;  // the roof is narrower
        p = car.colour;
        // With light at 0.3 the upper left corner gets 0.7 of the colour and the upper right
        // nearly 1.3, and going down takes off up to 0.35 more. A bright channel can pass 255
        // here; the clamp at the end catches it.
        const float lit = 1 + light * (u - 0.5f) * 2 - 0.35f * v;
        p = {p.r * lit, p.g * lit, p.b * lit};
        if (v < 0.42f && v > 0.08f && u > 0.25f && u < 0.75f)  // the windows
          p = Mix(Colour{40, 50, 60}, skyLow, 0.3f + 0.3f * (1 - v));
        if (v > 0.8f && (std::fabs(u - 0.2f) < 0.08f || std::fabs(u - 0.8f) < 0.08f))
          p = {25, 25, 25};  // the wheels
        const float glint = 20 * f;
        p = {p.r + glint, p.g + glint, p.b + glint};
      }
      const float sx = static_cast<float>(x - signX), sy = static_cast<float>(y - signY);
      const float sd = sx * sx + sy * sy;
      if (sd < signR * signR) {
        // The limits are shares of the squared radius, which spares a root: 0.62 starts the red
        // ring at about 0.79 of the radius.
        p = sd > signR * signR * 0.62f ? Colour{200, 25, 35} : Colour{240, 240, 236};
        if (sd < signR * signR * 0.3f && std::fabs(sx) < signR * 0.45f && std::fabs(sy) < 3)
          p = {20, 20, 20};
      }
      // The grain of a camera, each channel its own.
      const float grain = 5;
      // Clamping must come last: qRgb keeps the low eight bits, so a plain 260 would turn into 4.
      const auto channel = [&](float v) {
        const float noisy = v + grain * static_cast<float>(random.generateDouble() * 2 - 1);
        return std::clamp(static_cast<int>(std::lround(noisy)), 0, 255);
      };
      line[x] = qRgb(channel(p.r), channel(p.g), channel(p.b));
    }
  }
  return image;
}

// ---- Texts shaped like today's ---------------------------------------------------------
const char* const TodaysWords[] = {
    "водитель", "транспортного", "средства", "перекрёстке", "разрешается", "движение",
    "полосе", "знака", "пешеходов", "обгон", "остановка", "стоянка", "дороги", "в", "на",
    "с", "по", "при", "и", "не", "должен", "уступить", "дорогу", "механических",
    "приближающимся", "справа", "сигнал", "светофора", "регулировщика", "населённого",
    "пункта", "скорость", "километров", "час", "разметки", "прицепом", "маневрирования",
    "нерегулируемом", "главной", "второстепенной", "трамвая", "велосипедиста", "обочине",
    "тротуаре", "аварийной", "сигнализации", "железнодорожному", "переезду", "колонны"};
constexpr int TodaysWordCount = static_cast<int>(std::size(TodaysWords));

// Each name goes into the questions and is a file name too, in WritePhotoSet, so it must be unique
// and hold no slash.
const char* const TopicNames[] = {
    "Общие положения", "Дорожные знаки", "Дорожная разметка", "Сигналы светофора",
    "Сигналы регулировщика", "Начало движения, маневрирование",
    "Расположение транспортных средств на проезжей части", "Скорость движения",
    "Обгон, опережение, встречный разъезд", "Остановка и стоянка", "Проезд перекрёстков",
    "Пешеходные переходы", "Железнодорожные переезды", "Движение по автомагистралям",
    "Движение в жилых зонах", "Приоритет маршрутных транспортных средств",
    "Пользование внешними световыми приборами", "Буксировка механических транспортных средств",
    "Перевозка людей", "Перевозка грузов", "Неисправности", "Безопасность движения",
    "Оказание первой помощи", "Ответственность водителя", "Учебная езда",
    "Дополнительные требования к движению велосипедистов"};
constexpr int TopicCount = static_cast<int>(std::size(TopicNames));

// Words up to about bytes of UTF-8, ending in the mark given.
QString Text(QRandomGenerator& random, int bytes, const char* end) {
  QByteArray s;
  // s is UTF-8, so size() counts bytes, two for a Cyrillic letter. The loop ends once the length
  // is reached; the last word, the bracketed reference and the end mark may go past it.
  while (s.size() < bytes) {
    if (!s.isEmpty()) s += random.bounded(9) == 0 ? ", " : " ";
    s += TodaysWords[random.bounded(TodaysWordCount)];
  }
  if (random.bounded(5) == 0) s += " («Уступите дорогу» — 2.4)";
  return QString::fromUtf8(s) + QString::fromUtf8(end);
}

// An explanation of several sentences, about bytes of UTF-8 in all.
QString Explanation(QRandomGenerator& random, int bytes) {
  QString s;
  // Measured in UTF-8 on each turn, since a QString counts UTF-16 units, about half as many for
  // Cyrillic. Whole sentences are added, so the result can overshoot by most of one.
  while (s.toUtf8().size() < bytes) {
    if (!s.isEmpty()) s += ' ';
    QString sentence = Text(random, 60 + random.bounded(160), ".");
    sentence[0] = sentence[0].toUpper();
    s += sentence;
  }
  return s;
}

// Lengths drawn the way today's set spreads them: most short, a tail long.
int Length(QRandomGenerator& random, int shortest, int usual, int longest) {
  // One draw picks the part and the place in it. For 8, 90 and 250, u = 0.4 lies halfway up the
  // short part and gives about 49, u = 0.9 halfway up the tail, about 170.
  const double u = random.generateDouble();
  return u < 0.8 ? shortest + static_cast<int>((usual - shortest) * u / 0.8)
                 : usual + static_cast<int>((longest - usual) * (u - 0.8) / 0.2);
}

// Makes question q of ticket t with two to five answers, exactly one of them correct. right counts
// from 0 in the array and from 1 in correct_answer. The id, 307 for question 7 of ticket 3, stays
// unique while a ticket has fewer than 100 questions.
QJsonObject PhotoQuestion(QRandomGenerator& random, int t, int q, const QString& image) {
  const int count = 2 + random.bounded(4);
  const int right = random.bounded(count);
  QJsonArray answers;
  for (int k = 0; k < count; ++k)
    answers.append(QJsonObject{{"answer_text", Text(random, Length(random, 8, 90, 250), ".")},
                               {"is_correct", k == right}});
  // WritePhotoSet files the question by the same formula; the two must stay equal, or a topic's
  // file would hold questions that name another topic.
  const QString topic = QString::fromUtf8(TopicNames[(t * 7 + q * 3) % TopicCount]);
  return QJsonObject{
      {"title", QString("Билет %1").arg(t)},
      {"ticket_number", QString("Билет %1").arg(t)},
      {"ticket_category", "A, B"},
      {"image", image},
      {"question", Text(random, Length(random, 40, 180, 400), "?")},
      {"answers", answers},
      {"correct_answer", QString("Правильный ответ: %1").arg(right + 1)},
      {"answer_tip", Explanation(random, Length(random, 150, 450, 900))},
      {"topic", QJsonArray{topic}},
      {"id", QString::number(t * 100 + q)},
  };
}

// Replaces the file at path. Its folder has to exist already, since QFile makes none.
bool WriteJson(const QString& path, const QJsonArray& array) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(array).toJson()) >= 0;
}

// The pictures on every core: each one made from its number alone.
bool WritePhotos(const QString& root, int pictures) {
  // next++ hands each number to one thread, and failed makes the others stop before their next
  // picture. The threads refer to these locals, so all must be joined before the function returns.
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0 when it cannot tell; without the max no thread would start
  // and no picture be written.
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int w = 0; w < threads; ++w)
    workers.emplace_back([&] {
      for (int p = next++; p < pictures && !failed; p = next++) {
        // The format is named because the writer would otherwise go by the .jpg suffix. Picture 7
        // becomes 0007.jpg, and WritePhotoSet must build the same four digits.
        QImageWriter writer(root + QString("/images/A_B/%1.jpg").arg(p, 4, 10, QChar('0')),
                            "webp");
        writer.setQuality(80);
        if (!writer.write(Photo(p))) {
          std::fprintf(stderr, "cannot write WebP: %s\n", qPrintable(writer.errorString()));
          failed = true;
        }
      }
    });
  for (std::thread& worker : workers) worker.join();
  return !failed;
}

// The set's reference as today's carries it: 310 signs in 8 groups and 47
// markings in 2, each with its SVG picture, and the penalties.
constexpr int SignGroups = 8, Signs = 310, MarkingGroups = 2, Markings = 47;

QString SignSvg(const QString& number, int shape) {
  const QString colour = shape % 3 == 0 ? "#d01010" : shape % 3 == 1 ? "#1040c0" : "#f0c000";
  return QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\" "
                 "viewBox=\"0 0 200 200\"><circle cx=\"100\" cy=\"100\" r=\"90\" "
                 "fill=\"white\" stroke=\"%1\" stroke-width=\"18\"/><path d=\"M40 140 L100 50 "
                 "L160 140 Z\" fill=\"none\" stroke=\"black\" stroke-width=\"8\"/><text x=\"100\" "
                 "y=\"125\" font-size=\"40\" text-anchor=\"middle\">%2</text></svg>\n")
      .arg(colour, number);
}

// Writes one SVG for each entry, then a JSON object of groups that names them, so the JSON appears
// only once all pictures are written. The stored image paths are relative to root and start with
// ./, which mid(2) takes off for the real file.
bool WriteReferenceFile(const QString& root, const QString& file, const QString& images,
                        int groups, int entries, const char* groupWord) {
  QDir().mkpath(root + "/" + images);
  QJsonObject all;
  QRandomGenerator random(2028);
  for (int g = 1, written = 0; g <= groups; ++g) {
    QJsonObject group;
    // The remainder goes to the first groups, one each: 310 over 8 is 38 with 6 left, so groups 1
    // to 6 get 39 and the last two 38.
    const int inGroup = entries / groups + (g <= entries % groups ? 1 : 0);
    for (int n = 1; n <= inGroup; ++n, ++written) {
      const QString number = QString("%1.%2").arg(g).arg(n);
      const QString image = "./" + images + "/" + number + ".svg";
      QFile svg(root + "/" + image.mid(2));
      if (!svg.open(QIODevice::WriteOnly) || svg.write(SignSvg(number, written).toUtf8()) < 0)
        return false;
      group.insert(number, QJsonObject{{"number", number},
                                       {"title", Words(random, 2 + random.bounded(5))},
                                       {"description", Words(random, 10 + random.bounded(60)) + "."},
                                       {"image", image}});
    }
    all.insert(QString("%1 %2").arg(QString::fromUtf8(groupWord)).arg(g), group);
  }
  QDir().mkpath(root + "/" + QFileInfo(file).path());
  QFile out(root + "/" + file);
  return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(all).toJson()) >= 0;
}

bool WriteReference(const QString& root) {
  QJsonArray penalties;
  for (int k = 1; k <= 60; ++k)
    penalties.append(QJsonObject{{"article_part", QString("12.%1").arg(k)},
                                 {"text", "Нарушение правил"},
                                 {"penalty", "Штраф"}});
  QDir().mkpath(root + "/penalties");
  return WriteReferenceFile(root, "signs/signs.json", "images/signs", SignGroups, Signs,
                            "Группа знаков") &&
         WriteReferenceFile(root, "markup/markup.json", "images/markup", MarkingGroups, Markings,
                            "Разметка") &&
         WriteJson(root + "/penalties/penalties.json", penalties);
}

// Counts on main for the ticket and picture folders. Each question is stored twice, in its ticket
// and under its topic, and the topic files wait until all tickets are through, because a topic
// gathers questions from many of them.
int WritePhotoSet(const QString& root, int pictures) {
  if (!WritePhotos(root, pictures) || !WriteReference(root)) return 1;
  QDir().mkpath(root + "/questions/A_B/topics");
  QRandomGenerator random(2027);
  QJsonArray topics[TopicCount];
  int picture = 0;
  for (int t = 1; t <= Tickets; ++t) {
    QJsonArray ticket;
    for (int q = 1; q <= Questions; ++q) {
      // t * 20 + q runs from 21 to 820, so modulo 800 each value from 0 to 799 comes up once and
      // 548 pictures go to exactly 548 questions: tickets 1 to 26 and 40 in full, seven of ticket
      // 27 and the last of ticket 39.
      const bool withPicture = (t * Questions + q) % 800 < pictures && picture < pictures;
      const QString image =
          withPicture ? QString("./tmp/images/A_B/%1.jpg").arg(picture++, 4, 10, QChar('0'))
                      : QString("./images/no_image.jpg");
      const QJsonObject question = PhotoQuestion(random, t, q, image);
      ticket.append(question);
      QJsonObject copy = question;
      copy["ticket_number"] = QJsonValue::Null;
      topics[(t * 7 + q * 3) % TopicCount].append(copy);
    }
    if (!WriteJson(root + QString("/questions/A_B/tickets/Билет %1.json").arg(t), ticket))
      return 1;
  }
  for (int k = 0; k < TopicCount; ++k)
    if (!WriteJson(root + "/questions/A_B/topics/" + QString::fromUtf8(TopicNames[k]) + ".json",
                   topics[k]))
      return 1;
  std::printf("%d questions, %d pictures of %d x %d, %d topics, %d signs, %d markings\n",
              Tickets * Questions, picture, PhotoWidth, PhotoHeight, TopicCount, Signs, Markings);
  // With more than 800 pictures some find no question, and the result is 1 although the files were
  // written.
  return picture == pictures ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  // Taken out wherever it stands, so the arguments left can be counted alike for both kinds.
  const bool photos = args.removeAll("--photos") > 0;
  if (args.size() != 1 && args.size() != 2) {
    std::fputs("usage: marvik-import-set-writer FOLDER [PICTURES] [--photos]\n", stderr);
    return 2;
  }
  // Text that is not a number becomes 0, which gives a set without pictures.
  const int Pictures = args.size() == 2 ? args[1].toInt() : TodaysPictures;
  const QString root = args[0];
  QDir().mkpath(root + "/questions/A_B/tickets");
  QDir().mkpath(root + "/images/A_B");
  if (photos) return WritePhotoSet(root, Pictures);
  // Pictures and texts share this generator, so another PICTURES value changes the texts as well;
  // in the photo set it does not.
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
