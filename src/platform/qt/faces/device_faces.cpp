// The device's fonts. The handheld's system font is Tahoma Bold at 8 points on a
// 96-dpi screen: 13-pixel cells and about 6.3 pixels a character of Russian
// text, twice that on a 480 x 640 device. Debian's fonts-wine ships faces with
// Tahoma's metrics; they are loaded from their files and asked for with their
// foundry, so no other installed face (another "Tahoma" among them) can stand in.
#include "platform/qt/faces/device_faces.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRawFont>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Regular (the text font, weight 400) and bold (the system font).
constexpr const char* FaceFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                     "/usr/share/wine/fonts/tahomabd.ttf"};
const QString FaceFoundry = QStringLiteral("Wine");

bool regularFaceLoaded = false;
int boldFaceId = -1;

// The family as Qt is asked for it: "Tahoma [Wine]". The bold face (the system
// font: the soft-key bar and the title screen) is loaded at once; the regular one
// when a font first asks for it (EnsureRegularFace).
const QString& FaceFamily() {
  static const QString family = [] {
    EnsureFaceToolkit();
    QString name = QStringLiteral("Tahoma");
    boldFaceId = QFontDatabase::addApplicationFont(QString::fromLatin1(FaceFiles[1]));
    QStringList families = QFontDatabase::applicationFontFamilies(boldFaceId);
    if (families.isEmpty()) {
      // No bold face: the family is named as the regular face names it.
      regularFaceLoaded = true;
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(FaceFiles[0]));
      families = QFontDatabase::applicationFontFamilies(id);
    }
    if (!families.isEmpty()) name = families.first();
    return name + QStringLiteral(" [") + FaceFoundry + QStringLiteral("]");
  }();
  return family;
}

// Loads the regular face, registered before the bold one as both always were
// (the toolkit picks the first of two faces as near to a weight): the bold face
// is taken out and loaded again after it.
void EnsureRegularFace() {
  FaceFamily();
  if (regularFaceLoaded) return;
  regularFaceLoaded = true;
  if (boldFaceId >= 0) QFontDatabase::removeApplicationFont(boldFaceId);
  QFontDatabase::addApplicationFont(QString::fromLatin1(FaceFiles[0]));
  boldFaceId = QFontDatabase::addApplicationFont(QString::fromLatin1(FaceFiles[1]));
}

// The toolkit's own face, for whatever is not drawn in the device's, also
// loaded by its files.
constexpr const char* ToolkitFaceFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

bool toolkitFacesLoaded = false;

// Letters every text of the content has, and the line ends (never drawn):
// whether the device's faces have them needs no look.
bool PlainLetter(char16_t c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451 ||
         c == u'\r' || c == u'\n';
}

// Whether both device faces (regular and bold) have c, from their files.
bool InBothDeviceFaces(char32_t c) {
  static std::unordered_map<char32_t, bool>* known = nullptr;
  static QRawFont* faces = nullptr;
  if (!faces) {
    faces = new QRawFont[2];
    for (int i = 0; i < 2; ++i) faces[i] = QRawFont(QString::fromLatin1(FaceFiles[i]), 12);
    known = new std::unordered_map<char32_t, bool>;
  }
  auto it = known->find(c);
  if (it != known->end()) return it->second;
  const bool both = faces[0].supportsCharacter(c) && faces[1].supportsCharacter(c);
  return known->emplace(c, both).first->second;
}

}  // namespace

// Every face the program draws in is loaded by its file, so fontconfig need not
// read the system's configuration and the caches of every installed font before
// the first frame. The configuration stays current for the whole run. The
// toolkit's faces follow when something first needs them (EnsureToolkitFaces):
// finding out which letters they have is the costliest part of loading a face.
void UseOnlyTheDeviceFonts() {
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  FcConfigSetCurrent(config);
}

void EnsureToolkitFaces() {
  if (toolkitFacesLoaded) return;
  toolkitFacesLoaded = true;
  EnsureFaceToolkit();
  EnsureRegularFace();  // the device's faces first, as they always were
  for (const char* file : ToolkitFaceFiles)
    QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

void EnsureFacesFor(const QString& text) {
  if (toolkitFacesLoaded) return;
  const qsizetype n = text.size();
  const char16_t* c = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < n; ++i) {
    if (PlainLetter(c[i])) continue;
    char32_t code = c[i];
    if (QChar::isHighSurrogate(c[i]) && i + 1 < n && QChar::isLowSurrogate(c[i + 1])) {
      code = QChar::surrogateToUcs4(c[i], c[i + 1]);
      ++i;
    }
    if (!InBothDeviceFaces(code)) {
      EnsureToolkitFaces();
      return;
    }
  }
}

bool ToolkitFacesLoaded() { return toolkitFacesLoaded; }

QFont DeviceFace(int pixels, int weight) {
  // Only a weight under bold can be nearer the regular face than the bold one.
  if (weight < 700) EnsureRegularFace();
  QFont f(FaceFamily());
  f.setPixelSize(std::clamp(pixels, 1, LargestCell));
  f.setWeight(static_cast<QFont::Weight>(weight));
  // The same rendering whatever the desktop's font settings are. Hinted only
  // vertically: crisp lines, and advances that grow in proportion, so the
  // doubled screen's text is twice as wide.
  f.setHintingPreference(QFont::PreferVerticalHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// ---- Widths ---------------------------------------------------------------------------

FontKey::FontKey(const QFont& f)
    : family(f.family()),
      pixelSize(f.pixelSize()),
      pointSize(f.pointSize()),
      weight(f.weight()),
      hinting(f.hintingPreference()),
      strategy(f.styleStrategy()),
      italic(f.italic()),
      underline(f.underline()),
      strikeOut(f.strikeOut()) {}

namespace {

// No cache grows without end: a long session with much content starts over.
constexpr std::size_t LargestPieceCount = 20000;
constexpr std::size_t LargestFontCount = 16;

// Pieces looked up by their characters where they stand in the line, without a
// copy; a copy is kept only for a piece measured for the first time.
struct PieceHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view v) const {
    return std::hash<std::u16string_view>{}(v);
  }
};
struct PieceEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
};

QString RawString(std::u16string_view text) {
  return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                              static_cast<qsizetype>(text.size()));
}

// Widths of the pieces of lines (words, runs of blanks) in one font, kept
// across calls. The shaper gives widths in whole 64ths of a pixel, so their
// sum, rounded as the toolkit rounds a line's width, is the width of the line.
class DeviceTextMetrics final : public TextMetrics {
 public:
  explicit DeviceTextMetrics(const QFont& font) : pieces_(font), whole_(font) {}
  double PieceWidth(std::u16string_view piece) override {
    if (piece.empty()) return 0;
    auto it = known_.find(piece);
    if (it == known_.end()) {
      if (known_.size() >= LargestPieceCount) known_.clear();
      it = known_.emplace(std::u16string(piece), pieces_.horizontalAdvance(RawString(piece))).first;
    }
    return it->second;
  }
  int Width(std::u16string_view text) override { return whole_.horizontalAdvance(RawString(text)); }

 private:
  QFontMetricsF pieces_;
  QFontMetrics whole_;
  std::unordered_map<std::u16string, qreal, PieceHash, PieceEqual> known_;
};

}  // namespace

TextMetrics& DeviceMetricsOf(const QFont& font) {
  static auto* fonts = new std::vector<std::pair<FontKey, std::unique_ptr<DeviceTextMetrics>>>;
  const FontKey key(font);
  for (auto& [known, metrics] : *fonts)
    if (known == key) return *metrics;
  if (fonts->size() >= LargestFontCount) fonts->clear();
  fonts->emplace_back(key, std::make_unique<DeviceTextMetrics>(font));
  return *fonts->back().second;
}

TextMetrics& DeviceFaceMetrics::Of(const TextFace& face, std::u16string_view text) {
  EnsureFacesFor(RawString(text));
  return DeviceMetricsOf(DeviceFace(face.pixels, face.weight));
}
