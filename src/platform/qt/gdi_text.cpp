// Fonts and text drawing. One fixed font plays the device's system font, so the
// layout is the same wherever the program runs: DejaVu Sans with 16-pixel cells,
// bold. A font's line spacing is its cell height, whatever the font file's own
// metrics say, so measured heights are exact multiples of it.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

const QString DefaultFace = QStringLiteral("DejaVu Sans");
// DejaVu Sans: ascent + descent = 2384 of 2048 units to the em.
constexpr double CellPerEm = 2384.0 / 2048.0;
// No font is taller than this: a height from a damaged setting draws a big
// font, not one whose glyphs take gigabytes.
constexpr int LargestCell = 1024;

int Saturated(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

bool FaceInstalled(const QString& face) {
  static QSet<QString>* families = nullptr;
  if (!families) {
    families = new QSet<QString>;
    for (const QString& f : QFontDatabase::families()) families->insert(f.toLower());
  }
  return families->contains(face.toLower());
}

// Without DT_NOPREFIX an ampersand marks the next character ("&&" is one "&").
QString WithoutPrefixMarks(const QString& text) {
  QString out;
  out.reserve(text.size());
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

// Hard lines: CR LF, LF and CR each end one; a break at the very end adds no
// empty line after it.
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

// The longest start of text (at least one character, never half a surrogate
// pair) that fits width.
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

// Wrapped lines with their widths in the layout font.
struct WrappedLines {
  QStringList text;
  std::vector<int> width;
  void Add(const QString& line, int w) {
    text << line;
    width.push_back(w);
  }
};

// Advances of single characters in one font, remembered for one call. They
// only choose which candidate lines to measure; what fits is decided by
// measuring whole lines.
class AdvanceEstimate {
 public:
  explicit AdvanceEstimate(const QFont& font) : metrics_(font) {}
  qreal Of(const QString& s) {
    qreal sum = 0;
    for (const QChar c : s) {
      auto it = known_.constFind(c.unicode());
      if (it == known_.cend()) it = known_.insert(c.unicode(), metrics_.horizontalAdvance(c));
      sum += it.value();
    }
    return sum;
  }

 private:
  QFontMetricsF metrics_;
  QHash<char16_t, qreal> known_;
};

// Word wrap of one hard line: breaks at blanks (the blanks at a break vanish),
// a word wider than the whole width is broken where it has to be. Each line
// takes as many words as fit. A line only grows wider with each word added, so
// the longest run that fits is found by measuring the run the estimate points
// at and its neighbours: about two measures a line instead of one a word.
void WrapLine(const QString& line, const QFontMetrics& metrics, AdvanceEstimate& estimate,
              int width, WrappedLines* out) {
  struct Word {
    QString blanks, text;
    qreal blanksWidth = 0, textWidth = 0;  // estimates
  };
  std::vector<Word> words;
  QString blanks;
  QString text;
  for (const QChar c : line) {
    if (c == u' ') {
      if (!text.isEmpty()) {
        words.push_back({blanks, text});
        blanks.clear();
        text.clear();
      }
      blanks += c;
    } else {
      text += c;
    }
  }
  if (!text.isEmpty()) words.push_back({blanks, text});  // trailing blanks do not count
  for (Word& w : words) {
    w.blanksWidth = estimate.Of(w.blanks);
    w.textWidth = estimate.Of(w.text);
  }
  const qsizetype n = static_cast<qsizetype>(words.size());

  bool firstLine = true;
  auto push = [&](const QString& l, int w) {
    out->Add(l, w);
    firstLine = false;
  };

  // The longest line head + words[from..last] that fits; last is from - 1 when
  // not even words[from] fits. The first word comes with its blanks when
  // withBlanks. head, headWidth wide, fits.
  struct Run {
    qsizetype last;
    QString line;
    int width;
  };
  auto longest = [&](const QString& head, int headWidth, qsizetype from, bool withBlanks) {
    auto piece = [&](qsizetype j) {
      return (j == from && !withBlanks) ? words[j].text : words[j].blanks + words[j].text;
    };
    auto lineUpTo = [&](qsizetype last) {
      QString l = head;
      for (qsizetype j = from; j <= last; ++j) l += piece(j);
      return l;
    };
    qreal guess = head.isEmpty() ? 0 : estimate.Of(head);
    qsizetype k = from - 1;
    for (qsizetype j = from; j < n; ++j) {
      guess += words[j].textWidth + ((j == from && !withBlanks) ? 0 : words[j].blanksWidth);
      if (guess > width) break;
      k = j;
    }
    Run run{from - 1, head, headWidth};
    if (k >= from) {
      QString l = lineUpTo(k);
      int w = metrics.horizontalAdvance(l);
      if (w > width) {
        // Too long after all: shorter runs, until one fits.
        for (--k; k >= from; --k) {
          l = lineUpTo(k);
          w = metrics.horizontalAdvance(l);
          if (w <= width) return Run{k, l, w};
        }
        return run;
      }
      run = {k, l, w};
    }
    // Longer runs, while they fit.
    for (qsizetype j = run.last + 1; j < n; ++j) {
      QString l = run.line + piece(j);
      const int w = metrics.horizontalAdvance(l);
      if (w > width) break;
      run = {j, l, w};
    }
    return run;
  };

  // A word too wide for a line of its own is broken where it has to be; its
  // last piece starts the next line.
  auto breakWord = [&](QString rest) {
    while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
      const qsizetype fit = FittingPrefix(rest, metrics, width);
      if (fit >= rest.size()) break;
      const QString part = rest.left(fit);
      push(part, metrics.horizontalAdvance(part));
      rest = rest.mid(fit);
    }
    return rest;
  };

  QString current;
  int currentWidth = 0;
  qsizetype i = 0;
  while (i < n) {
    const bool lineStart = current.isEmpty();
    // Only the first line keeps the blanks in front of its first word.
    const bool withBlanks = !lineStart || firstLine;
    const Run run = longest(current, currentWidth, i, withBlanks);
    if (run.last >= i) {
      current = run.line;
      currentWidth = run.width;
      i = run.last + 1;
      if (i >= n) break;
    }
    if (!current.isEmpty()) {
      // The next word does not fit this line: it starts a new one.
      push(current, currentWidth);
      current.clear();
      currentWidth = 0;
      continue;
    }
    current = breakWord(withBlanks ? words[i].blanks + words[i].text : words[i].text);
    currentWidth = metrics.horizontalAdvance(current);
    ++i;
  }
  if (!current.isEmpty() || words.empty() || firstLine) push(current, currentWidth);
}

}  // namespace

const LOGFONTW& SystemLogFont() {
  static const LOGFONTW font = [] {
    LOGFONTW f{};
    f.lfHeight = 16;
    f.lfWeight = 700;
    f.lfCharSet = 0;
    const char16_t face[] = u"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), f.lfFaceName);
    return f;
  }();
  return font;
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

QFont FontOfLogFont(const LOGFONTW& font) {
  EnsureApplication();
  const int cell = CellHeightOfLogFont(font);
  const int pixels = std::max(1, static_cast<int>(std::lround(cell / CellPerEm)));
  std::size_t n = 0;
  while (n < 32 && font.lfFaceName[n]) ++n;
  QString face = QString::fromUtf16(font.lfFaceName, static_cast<qsizetype>(n));
  if (face.isEmpty() || !FaceInstalled(face)) face = DefaultFace;
  QFont f(face);
  f.setPixelSize(pixels);
  const int weight = font.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(font.lfWeight, 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(font.lfItalic != 0);
  f.setUnderline(font.lfUnderline != 0);
  f.setStrikeOut(font.lfStrikeOut != 0);
  // The same rendering whatever the desktop's font settings are.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

int DrawTextW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format) {
  if (!IsLiveDC(dc) || !text || !rect) return 0;
  QString s = length < 0 ? QString::fromUtf16(text)
                         : QString::fromUtf16(text, static_cast<qsizetype>(length));
  if (!(format & DT_NOPREFIX)) s = WithoutPrefixMarks(s);

  const LOGFONTW& selected = dc->font ? dc->font->font : SystemLogFont();
  // DT_INTERNAL: the layout follows the system font whatever font is selected.
  const LOGFONTW& layoutFont = (format & DT_INTERNAL) ? SystemLogFont() : selected;
  const QFont font = FontOfLogFont(layoutFont);
  const QFontMetrics metrics(font);
  const int lineHeight = CellHeightOfLogFont(layoutFont);
  const int width = Saturated(std::int64_t{rect->right} - rect->left);

  WrappedLines wrapped;
  AdvanceEstimate estimate(font);
  for (const QString& hard : HardLines(s)) {
    if (format & DT_WORDBREAK) {
      WrapLine(hard, metrics, estimate, width, &wrapped);
    } else {
      wrapped.Add(hard, metrics.horizontalAdvance(hard));
    }
  }
  const QStringList& lines = wrapped.text;
  const int height = Saturated(static_cast<std::int64_t>(lines.size()) * lineHeight);

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const int w : wrapped.width) widest = std::max(widest, w);
    rect->right = Saturated(std::int64_t{rect->left} + widest);
    rect->bottom = Saturated(std::int64_t{rect->top} + height);
    return height;
  }

  DrawTarget target = TargetOf(dc);
  if (!target) return height;
  // The part of the rectangle on the image (worked out wide: the rectangle may
  // reach far beyond it).
  const QImage& image = *target.image;
  const QRect box(QPoint(static_cast<int>(std::max<std::int64_t>(rect->left, 0)),
                         static_cast<int>(std::max<std::int64_t>(rect->top, 0))),
                  QPoint(static_cast<int>(std::min<std::int64_t>(rect->right, image.width()) - 1),
                         static_cast<int>(std::min<std::int64_t>(rect->bottom, image.height()) - 1)));
  if (box.isEmpty()) return height;
  const QFont drawFont = FontOfLogFont(selected);
  const QFontMetrics drawMetrics(drawFont);
  QPainter p(target.image);
  p.setClipRect(box);
  p.setFont(drawFont);
  p.setPen(QColor::fromRgb(RgbOf(dc->textColor)));
  const QColor background = QColor::fromRgb(RgbOf(dc->backgroundColor));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const std::int64_t top64 = std::int64_t{rect->top} + static_cast<std::int64_t>(i) * lineHeight;
    if (top64 > box.bottom()) break;
    if (top64 + lineHeight <= box.top()) continue;
    const int top = static_cast<int>(top64);
    const int lineWidth = wrapped.width[static_cast<std::size_t>(i)];
    const int left = (format & DT_CENTER)
                         ? Saturated(std::int64_t{rect->left} + (std::int64_t{width} - lineWidth) / 2)
                         : rect->left;
    // Opaque background: the text's cells are painted in the DC's background colour.
    p.fillRect(QRect(left, top, lineWidth, lineHeight), background);
    p.drawText(QPoint(left, top + drawMetrics.ascent()), lines[i]);
  }
  p.end();
  target.Show(box);
  return height;
}
