/*
 * Turns the set's sign and marking files into the lines of Signs/signs.txt and two PNG sizes of
 * each usable picture. A source file is read and parsed within bounds, flattened into RawEntry
 * values whatever its shape, sorted by number, then checked and written entry by entry. The
 * counter k runs on across both source files and gives each accepted entry its line and its
 * picture name, so the two match by position alone. Trouble with an entry or a source file becomes
 * a note and the work goes on, while a failed write ends it. The list is written last, after the
 * pictures.
 */
#include "set_references.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "bank/sign_list.h"
#include "json_bounds.h"
#include "set_files.h"
#include "text_fitting.h"
#include "ticket_set.h"

namespace {

// A sign file holds a few hundred entries of a few values each.
constexpr JsonBounds ReferenceJsonBounds{10000, 100000};

struct Reference {
  const char* file;  // relative to the set's folder
  SignKind kind;
  const char* word;  // the kind as Signs/signs.txt writes it (UTF-8)
};
// The order of the rows is the order in signs.txt: signs take the first numbers and markings
// continue after them.
constexpr Reference References[] = {
    {"signs/signs.json", SignKind::Sign, "знак"},
    {"markup/markup.json", SignKind::Marking, "разметка"},
};

// One entry as found, before any check. The group is kept beside the object because the entry
// itself need not name it.
struct RawEntry {
  std::string group;
  QJsonObject object;
  QString key;  // the name it stands under in its group, when the group is an object
};

// The names are tried in the order given, and blank text counts as absent, so a later name can
// still supply the value.
QString FirstText(const QJsonObject& o, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString() && !v.toString().trimmed().isEmpty()) return v.toString().trimmed();
    // A JSON number is accepted too: 1.2 gives "1.2". An unquoted 1.10 is the same number as 1.1
    // and gives "1.1", so such a number has to be text in the file.
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 12);
  }
  return {};
}

// Values that are not objects are passed over without a note. Entries of an array get no key, so
// they must carry their own number.
void EntriesOfGroup(const std::string& group, const QJsonValue& value, std::vector<RawEntry>& out) {
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      if (it.value().isObject()) out.push_back({group, it.value().toObject(), it.key()});
  } else if (value.isArray()) {
    for (const QJsonValue& v : value.toArray())
      if (v.isObject()) out.push_back({group, v.toObject(), {}});
  }
}

// The entries in the set's order, whichever of the shapes the file has.
std::vector<RawEntry> EntriesOf(const QJsonDocument& doc) {
  std::vector<RawEntry> entries;
  if (doc.isObject()) {
    const QJsonObject groups = doc.object();
    for (auto it = groups.begin(); it != groups.end(); ++it)
      EntriesOfGroup(it.key().toUtf8().toStdString(), it.value(), entries);
    return entries;
  }
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    QJsonValue list;
    // The loop does not stop at a match: when several of these names are present, the last one in
    // this list wins.
    for (const char* name : {"signs", "items", "list", "markup", "entries"})
      if (o.contains(QLatin1String(name))) list = o.value(QLatin1String(name));
    // With a list inside, "name" and "title" belong to the group. Without one the object is itself
    // an entry and they are its own, so the last branch looks for the group under fewer names.
    const std::string group = FirstText(o, {"group", "name", "title", "section"}).toStdString();
    if (list.isArray() || list.isObject())
      EntriesOfGroup(group, list, entries);
    else
      entries.push_back({FirstText(o, {"group", "section", "category"}).toStdString(), o, {}});
  }
  return entries;
}

// "1.2" before "1.10": the numbers' parts compared as numbers.
bool NumberBefore(const std::string& a, const std::string& b) {
  // Both numbers are walked part by part: in "1.2" and "1.10" the first parts tie at 1, then 2 <
  // 10 decides.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t ea = std::min(a.find('.', i), a.size()), eb = std::min(b.find('.', j), b.size());
    // Sorting comes before the check of the numbers, so other text can arrive here; a part that
    // does not start with a number counts as 0.
    const long long x = std::atoll(a.substr(i, ea - i).c_str()), y = std::atoll(b.substr(j, eb - j).c_str());
    if (x != y) return x < y;
    i = ea + 1;
    j = eb + 1;
  }
  // One number has run out, and the one with less left goes first: "1.2" against "1.2.1" leaves 0
  // and 1 characters. After a last part the index stands one past the end, and without std::min
  // the unsigned subtraction would wrap.
  return a.size() - std::min(i, a.size()) < b.size() - std::min(j, b.size());
}

// A JSON object keeps no order of its names: the entries by number, each group
// where its first number puts it.
void InNumberOrder(std::vector<RawEntry>& entries) {
  // The same choice of number as in WriteReferences: the entry's own field, else the name it
  // stands under. The two must agree, or entries are sorted by one number and written with
  // another.
  auto number = [](const RawEntry& e) {
    std::string n = FirstText(e.object, {"number", "num", "code", "id"}).toStdString();
    return n.empty() ? e.key.trimmed().toStdString() : n;
  };
  std::map<std::string, std::string> first;  // group -> its lowest number
  for (const RawEntry& e : entries) {
    auto [it, inserted] = first.try_emplace(e.group, number(e));
    if (!inserted && NumberBefore(number(e), it->second)) it->second = number(e);
  }
  // Stable, so entries with the same number stay in the order they were gathered.
  std::stable_sort(entries.begin(), entries.end(), [&](const RawEntry& a, const RawEntry& b) {
    if (a.group != b.group) {
      const std::string &fa = first[a.group], &fb = first[b.group];
      // Groups whose lowest numbers are the same text are ordered by name, which keeps their
      // entries from mixing.
      if (fa != fb) return NumberBefore(fa, fb);
      return a.group < b.group;
    }
    return NumberBefore(number(a), number(b));
  });
}

// The result is CP1251. FitText also turns tabs and line breaks into spaces, and the tab-separated
// lines of signs.txt rely on that.
std::string Text(const QString& utf8, std::size_t limit, const std::string& what,
                 ReferenceReport& report) {
  const FittedText fitted = FitText(utf8.toUtf8().toStdString(), limit, true);
  if (fitted.shortened)
    report.notes.push_back(what + " shortened from " + std::to_string(fitted.fullBytes) + " to " +
                           std::to_string(fitted.bytes.size()) + " bytes");
  return fitted.bytes;
}

// The picture on white, fitting size x size with its proportions, centred.
QImage Rendered(const QByteArray& bytes, int size) {
  // The format has no alpha channel and a new QImage is uninitialised, so the white fill is what
  // shows through transparent parts.
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QSizeF natural;
  QSvgRenderer svg(bytes);
  QImage raster;
  if (svg.isValid()) {
    natural = svg.defaultSize();
    // An SVG without a usable default size takes its proportions from its view box.
    if (natural.isEmpty()) natural = svg.viewBoxF().size();
  } else if (raster.loadFromData(bytes)) {
    natural = raster.size();
  } else {
    return {};
  }
  if (natural.isEmpty()) natural = QSizeF(size, size);
  // For size 64, a picture of 200 x 100 is fitted to 64 x 32 and drawn 16 pixels from the top.
  const QSizeF fitted = natural.scaled(size, size, Qt::KeepAspectRatio);
  const QRectF target((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(),
                      fitted.height());
  if (svg.isValid())
    svg.render(&painter, target);
  else
    painter.drawImage(target, raster);
  painter.end();
  return image;
}

std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace

bool WriteReferences(OutputFolder& out, const std::string& folder, ReferenceReport& report,
                     std::string& error) {
  std::string lines;
  int k = 0;
  for (const Reference& ref : References) {
    const std::string path = folder + "/" + ref.file;
    QByteArray bytes;
    std::string problem;
    const SetFileRead read = ReadSetFile(path, TicketFileKind, bytes, problem);
    // A set need not have either file, so a missing one is not noted.
    if (read == SetFileRead::Missing) continue;
    QJsonDocument doc;
    // A refused read has already put its reason in problem, and the short circuit keeps the parser
    // from overwriting it.
    if (read == SetFileRead::Refused ||
        !(problem = ParseBoundedJson(bytes, ReferenceJsonBounds, doc)).empty()) {
      report.notes.push_back(path + " " + problem + ": left out");
      continue;
    }
    std::vector<RawEntry> entries = EntriesOf(doc);
    InNumberOrder(entries);
    for (const RawEntry& raw : entries) {
      std::string number = FirstText(raw.object, {"number", "num", "code", "id"}).toStdString();
      if (number.empty()) number = raw.key.trimmed().toStdString();
      const std::string what = std::string(ref.word) + " " + number + " of " + ref.file;
      if (!IsSignNumber(number)) {
        report.notes.push_back(std::string(ref.file) + ": an entry numbered \"" + number +
                               "\" (not digits separated by dots) is left out");
        continue;
      }
      const std::string name = Text(FirstText(raw.object, {"title", "name"}), LongestSignName,
                                    what + ": the name", report);
      if (name.empty()) {
        report.notes.push_back(what + " has no name: left out");
        continue;
      }
      std::string group = Text(QString::fromStdString(raw.group), LongestSignName,
                               what + ": the group", report);
      // An entry without a group goes under the word for its kind, so this field is not left
      // blank.
      if (group.empty()) group = Text(QString::fromUtf8(ref.word), LongestSignName, what, report);
      const std::string description =
          Text(FirstText(raw.object, {"description", "text", "desc"}), LongestSignText,
               what + ": the description", report);
      // Counted only once the entry can no longer be left out, so k equals its line number in
      // signs.txt.
      ++k;
      lines += Text(QString::fromUtf8(ref.word), 20, what, report) + "\t" + group + "\t" + number +
               "\t" + name + "\t" + description + "\n";
      (ref.kind == SignKind::Sign ? report.signs : report.markings) += 1;

      const QString image = FirstText(raw.object, {"image", "img", "picture", "svg"});
      // The line is already added: from here on a problem costs the entry its picture, not its
      // place.
      if (image.isEmpty()) continue;
      std::string where;
      const std::string file = ResolvePicture(folder, image.toStdString(), where);
      QByteArray picture;
      if (file.empty() ||
          ReadSetFile(file, PictureFileKind, picture, where) != SetFileRead::Read) {
        report.notes.push_back(what + ": the picture \"" + image.toStdString() + "\" " +
                               (where.empty() ? "cannot be read" : where) + ": it has none");
        continue;
      }
      // Each size is rendered from the source bytes, so the large one is not an enlarged small
      // one. Both must succeed before either is written.
      const QImage small = Rendered(picture, SignPictureSize);
      const QImage large = Rendered(picture, LargeSignPictureSize);
      if (small.isNull() || large.isNull()) {
        report.notes.push_back(what + ": the picture \"" + image.toStdString() +
                               "\" cannot be decoded: it has none");
        continue;
      }
      const std::string stem = "Signs/" + std::to_string(k);
      if (!out.MakeFolder("Signs", error) || !out.Write(stem + ".png", Png(small), error) ||
          !out.Write(stem + ".x2.png", Png(large), error))
        return false;
      ++report.pictures;
    }
  }
  if (k == 0) return true;
  // The folder is asked for again because no entry may have had a picture.
  return out.MakeFolder("Signs", error) && out.Write("Signs/signs.txt", lines, error);
}
