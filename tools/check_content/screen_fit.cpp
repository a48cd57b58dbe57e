// The trainer's measure of a box's text without its window: the same faces,
// sizes and word wrap as its platform draws with (platform/qt/fonts.cpp and
// gdi_text.cpp; the UI tests hold the two to the same verdicts).
#include "screen_fit.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "settings/settings.h"
#include "study/screen_geometry.h"

namespace {

constexpr const char* FaceFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                     "/usr/share/wine/fonts/tahomabd.ttf"};
constexpr double CellPerEm = (2049.0 + 423.0) / 2048.0;
constexpr int SystemCell = 13;
constexpr int LargestCell = 1024;

// A toolkit for the fonts alone, on no screen.
void EnsureToolkit() {
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The toolkit's own remarks (a missing runtime folder) are not the checker's.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static int argc = 1;
  static char name[] = "marvik-check-content";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

const QString& FaceFamily() {
  static const QString family = [] {
    EnsureToolkit();
    QString name = QStringLiteral("Tahoma");
    for (const char* file : FaceFiles) {
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (!families.isEmpty()) name = families.first();
    }
    return name + QStringLiteral(" [Wine]");
  }();
  return family;
}

// The face of a cell height in pixels and a weight, as the platform makes it.
QFont FaceOfCell(int cell, int weight) {
  QFont f(FaceFamily());
  f.setPixelSize(std::clamp(static_cast<int>(std::lround(cell / CellPerEm)), 1, LargestCell));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setHintingPreference(QFont::PreferVerticalHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QString WithoutPrefixMarks(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

QStringList HardLines(const QString& text) {
  QStringList lines;
  QString current;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines << current;
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.isEmpty() || lines.isEmpty()) lines << current;
  return lines;
}

int LineWidth(qreal pieces) { return static_cast<int>(std::floor(pieces + 0.5)); }

struct Word {
  QString blanks, text;
  qreal blanksWidth = 0, textWidth = 0;
};

// The longest start of text that fits width (at least one character).
qsizetype FittingPrefix(const QString& text, const QFontMetrics& metrics, int width) {
  qsizetype fit = 0;
  for (qsizetype n = 1; n <= text.size(); ++n) {
    if (n < text.size() && text[n - 1].isHighSurrogate()) continue;
    if (metrics.horizontalAdvance(text.left(n)) > width) break;
    fit = n;
  }
  if (fit == 0) fit = text.size() > 1 && text[0].isHighSurrogate() ? 2 : 1;
  return std::min(fit, text.size());
}

// The lines one hard line wraps onto: as many words as fit each line, the
// blanks at a break dropped, a word wider than the line broken.
int WrappedLines(const QString& line, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  const QFontMetricsF widths(font);
  std::vector<Word> words;
  for (qsizetype i = 0, n = line.size(); i < n;) {
    const qsizetype blanksFrom = i;
    while (i < n && line[i] == u' ') ++i;
    const qsizetype textFrom = i;
    while (i < n && line[i] != u' ') ++i;
    if (i == textFrom) break;
    Word w{line.mid(blanksFrom, textFrom - blanksFrom), line.mid(textFrom, i - textFrom)};
    w.blanksWidth = w.blanks.isEmpty() ? 0 : widths.horizontalAdvance(w.blanks);
    w.textWidth = widths.horizontalAdvance(w.text);
    words.push_back(std::move(w));
  }
  int lines = 0;
  QString current;
  qreal currentWidth = 0;
  const qsizetype n = static_cast<qsizetype>(words.size());
  qsizetype i = 0;
  while (i < n) {
    const bool withBlanks = !current.isEmpty() || lines == 0;
    qsizetype j = i;
    for (; j < n; ++j) {
      const Word& word = words[static_cast<std::size_t>(j)];
      const bool blanks = j != i || withBlanks;
      const qreal w = currentWidth + word.textWidth + (blanks ? word.blanksWidth : 0);
      if (LineWidth(w) > width) break;
      if (blanks) current += word.blanks;
      current += word.text;
      currentWidth = w;
    }
    if (j > i) {
      i = j;
      if (i >= n) break;
    }
    if (!current.isEmpty()) {
      ++lines;
      current.clear();
      currentWidth = 0;
      continue;
    }
    const Word& word = words[static_cast<std::size_t>(i)];
    QString rest = withBlanks ? word.blanks + word.text : word.text;
    while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
      const qsizetype fit = FittingPrefix(rest, metrics, width);
      if (fit >= rest.size()) break;
      ++lines;
      rest = rest.mid(fit);
    }
    current = rest;
    currentWidth = widths.horizontalAdvance(current);
    ++i;
  }
  if (!current.isEmpty() || words.empty() || lines == 0) ++lines;
  return lines;
}

// The height DrawTextW's calc-rect gives a box's text: its lines in the
// layout font's cells.
int BoxTextHeight(const char* cp1251, int scale, bool inTextFont, int textSize) {
  WCHAR wide[TextFieldSize];
  Cp1251ToWide(cp1251, wide, TextFieldSize);
  const QString text = WithoutPrefixMarks(QString::fromUtf16(wide));
  const long long asked = inTextFont ? static_cast<long long>(textSize) * scale
                                     : static_cast<long long>(SystemCell) * scale;
  const int cell = static_cast<int>(std::clamp<long long>(asked, 1, LargestCell));
  const QFont font = FaceOfCell(cell, inTextFont ? 400 : 700);
  const int width = (BoxTextRight - BoxTextLeft) * scale;
  long long lines = 0;
  for (const QString& hard : HardLines(text)) lines += WrappedLines(hard, font, width);
  return static_cast<int>(std::min<long long>(lines * cell, 1 << 30));
}

}  // namespace

std::vector<ScreenFitVerdict> ScreensThatNeedAFit(
    const char (&texts)[1 + AnswerSlots][TextFieldSize], bool picture,
    const std::vector<int>& sizes) {
  std::vector<ScreenFitVerdict> verdicts;
  for (int scale : {1, 2}) {
    for (int size : sizes) {
      // A fresh screen: no earlier question's boxes.
      const RECT none[ScreenBoxCount] = {};
      const BoxFit fit = FitAnswerBoxes(
          size, picture, scale, (ScreenHeight - SoftKeyBarHeight) * scale, none,
          [&](bool inTextFont, int textSize, int(&heights)[ScreenBoxCount]) {
            for (int k = 0; k < ScreenBoxCount; ++k)
              heights[k] =
                  texts[k][0] ? BoxTextHeight(texts[k], scale, inTextFont, textSize) : NoBoxText;
          });
      if (fit.inTextFont) verdicts.push_back({scale, size, true, fit.textSize, fit.fits});
    }
  }
  return verdicts;
}

int StoredTextSize() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string folder = config && *config ? std::string(config)
                             : home            ? std::string(home) + "/.config"
                                               : std::string();
  if (folder.empty()) return DefaultTextSize;
  std::ifstream in(folder + "/Marvik/registry.ini");
  const std::string key = "Software\\Marvik\\nText=";
  std::string line;
  bool inRoot = false;
  // Only the first few kilobytes: the option file is a few lines long.
  for (int n = 0; n < 200 && std::getline(in, line); ++n) {
    if (!line.empty() && line[0] == '[') inRoot = line.rfind("[HKEY_LOCAL_MACHINE]", 0) == 0;
    if (inRoot && line.rfind(key, 0) == 0) {
      const long v = std::strtol(line.c_str() + key.size(), nullptr, 10);
      return v == 0 ? DefaultTextSize
                    : static_cast<int>(std::clamp<long>(v, -(1L << 30), 1L << 30));
    }
  }
  return DefaultTextSize;
}

namespace {
int judgedTextSize = DefaultTextSize;
}  // namespace

void JudgeTextSize(int size) { judgedTextSize = size; }
int JudgedTextSize() { return judgedTextSize; }

std::string DescribeFit(const ScreenFitVerdict& v) {
  std::string what = std::string("at ") + (v.scale == 2 ? "480 x 640" : "240 x 320") +
                     ": does not fit at size " + std::to_string(v.textSize) + ": ";
  if (!v.fits) return what + "a box lies below the bar even at size " + std::to_string(v.drawnAt);
  if (v.drawnAt == v.textSize) return what + "measured in the text font";
  return what + "drawn at " + std::to_string(v.drawnAt);
}
