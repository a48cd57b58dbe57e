// The device's fonts. The handheld's system font is Tahoma Bold at 8 points on a
// 96-dpi screen: 13-pixel cells and about 6.3 pixels a character of Russian
// text, twice that on a 480 x 640 device. Debian's fonts-wine ships faces with
// Tahoma's metrics; they are loaded from their files and asked for with their
// foundry, so no other installed face (another "Tahoma" among them) can stand in.
#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

// Regular (the text font, weight 400) and bold (the system font).
constexpr const char* FaceFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                     "/usr/share/wine/fonts/tahomabd.ttf"};
const QString FaceFoundry = QStringLiteral("Wine");
constexpr char16_t FaceName[] = u"Tahoma";
// Tahoma: winAscent 2049 + winDescent 423 of 2048 units to the em, as the
// device measures a cell.
constexpr double AscentPerEm = 2049.0 / 2048.0;
constexpr double CellPerEm = (2049.0 + 423.0) / 2048.0;
constexpr int SystemCell = 13;
// No font is taller than this: a height from a damaged setting draws a big
// font, not one whose glyphs take gigabytes.
constexpr int LargestCell = 1024;

bool regularFaceLoaded = false;
int boldFaceId = -1;

// The family as Qt is asked for it: "Tahoma [Wine]". The bold face (the system
// font: the soft-key bar and the title screen) is loaded at once; the regular one
// when a font first asks for it (EnsureRegularFace).
const QString& FaceFamily() {
  static const QString family = [] {
    EnsureApplication();
    QString name = QString::fromUtf16(FaceName);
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
  return (c >= 0x20 && c < 0x7F) || (c >= 0x0410 && c <= 0x044F) || c == 0x0401 ||
         c == 0x0451 || c == u'\r' || c == u'\n';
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
  EnsureApplication();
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

int DeviceScreenScale() {
  const MainWindowWidget* main = MainWidgetOf(CurrentMainWindow());
  return main ? main->ScreenScale() : 1;
}

LOGFONTW SystemLogFont() { return SystemLogFontAt(DeviceScreenScale()); }

LOGFONTW SystemLogFontAt(int scale) {
  LOGFONTW f{};
  f.lfHeight = SystemCell * scale;
  f.lfWeight = 700;
  f.lfCharSet = 0;
  std::copy(std::begin(FaceName), std::end(FaceName), f.lfFaceName);
  return f;
}

int CellHeightOfLogFont(const LOGFONTW& font) {
  const std::int64_t h = font.lfHeight;
  if (h > 0) return static_cast<int>(std::min<std::int64_t>(h, LargestCell));
  if (h < 0) {
    const double cell = std::ceil(static_cast<double>(-h) * CellPerEm);
    return static_cast<int>(std::min<double>(cell, LargestCell));
  }
  return SystemLogFont().lfHeight;
}

int AscentOfLogFont(const LOGFONTW& font) {
  const int cell = CellHeightOfLogFont(font);
  return static_cast<int>(std::lround(cell * AscentPerEm / CellPerEm));
}

// The device has the one face: every font is drawn in it, whatever face name
// the description carries.
QFont FontOfLogFont(const LOGFONTW& font) {
  const int cell = CellHeightOfLogFont(font);
  const int pixels = static_cast<int>(std::lround(cell / CellPerEm));
  const int weight = font.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(font.lfWeight, 100, 900);
  QFont f = DeviceFace(pixels, weight);
  f.setItalic(font.lfItalic != 0);
  f.setUnderline(font.lfUnderline != 0);
  f.setStrikeOut(font.lfStrikeOut != 0);
  return f;
}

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

QFont SystemFontAt(int scale) { return FontOfLogFont(SystemLogFontAt(scale)); }
