// Text drawing. A font's line spacing is its cell height, whatever the font
// file's own metrics say, so measured heights are exact multiples of it (the
// fonts themselves: fonts.cpp).
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

int Saturated(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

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

namespace {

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

// One word of a hard line with the blanks in front of it; the widths are
// estimates.
struct Word {
  QString blanks, text;
  qreal blanksWidth = 0, textWidth = 0;
};

// What the wrap of one hard line works with.
struct LineWrap {
  const std::vector<Word>& words;
  const QFontMetrics& metrics;
  AdvanceEstimate& estimate;
  int width;
  WrappedLines* out;
};

// A line made of a head and words[from..last], with its measured width.
struct Run {
  qsizetype last;
  QString line;
  int width;
};

// The words of line, each with the blanks before it; blanks after the last
// word do not count.
std::vector<Word> SplitWords(const QString& line, AdvanceEstimate& estimate) {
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
  if (!text.isEmpty()) words.push_back({blanks, text});
  for (Word& w : words) {
    w.blanksWidth = estimate.Of(w.blanks);
    w.textWidth = estimate.Of(w.text);
  }
  return words;
}

// words[j] as a run starting at from writes it: the run's first word goes
// without its blanks unless withBlanks.
QString Piece(const LineWrap& wrap, qsizetype j, qsizetype from, bool withBlanks) {
  const Word& word = wrap.words[static_cast<std::size_t>(j)];
  return (j == from && !withBlanks) ? word.text : word.blanks + word.text;
}

// head followed by the pieces of words[from..last].
QString RunLine(const LineWrap& wrap, const QString& head, qsizetype from, qsizetype last,
                bool withBlanks) {
  QString line = head;
  for (qsizetype j = from; j <= last; ++j) line += Piece(wrap, j, from, withBlanks);
  return line;
}

// The last word of the longest run that fits by the estimate; from - 1 when
// not even words[from] does.
qsizetype EstimatedLast(const LineWrap& wrap, const QString& head, qsizetype from,
                        bool withBlanks) {
  const qsizetype n = static_cast<qsizetype>(wrap.words.size());
  qreal guess = head.isEmpty() ? 0 : wrap.estimate.Of(head);
  qsizetype last = from - 1;
  for (qsizetype j = from; j < n; ++j) {
    const Word& word = wrap.words[static_cast<std::size_t>(j)];
    guess += word.textWidth + ((j == from && !withBlanks) ? 0 : word.blanksWidth);
    if (guess > wrap.width) break;
    last = j;
  }
  return last;
}

// The longest line head + words[from..last] that fits; last is from - 1 when
// not even words[from] fits. head, headWidth wide, fits. A line only grows
// wider with each word added, so measuring the run the estimate points at and
// its neighbours finds it: about two measures a line instead of one a word.
Run LongestRun(const LineWrap& wrap, const QString& head, int headWidth, qsizetype from,
               bool withBlanks) {
  const qsizetype n = static_cast<qsizetype>(wrap.words.size());
  qsizetype k = EstimatedLast(wrap, head, from, withBlanks);
  Run run{from - 1, head, headWidth};
  if (k >= from) {
    QString l = RunLine(wrap, head, from, k, withBlanks);
    int w = wrap.metrics.horizontalAdvance(l);
    if (w > wrap.width) {
      // Too long after all: shorter runs, until one fits.
      for (--k; k >= from; --k) {
        l = RunLine(wrap, head, from, k, withBlanks);
        w = wrap.metrics.horizontalAdvance(l);
        if (w <= wrap.width) return Run{k, l, w};
      }
      return run;
    }
    run = {k, l, w};
  }
  // Longer runs, while they fit.
  for (qsizetype j = run.last + 1; j < n; ++j) {
    QString l = run.line + Piece(wrap, j, from, withBlanks);
    const int w = wrap.metrics.horizontalAdvance(l);
    if (w > wrap.width) break;
    run = {j, l, w};
  }
  return run;
}

// A word too wide for a line of its own: adds the pieces that fill whole
// lines and returns the last piece, which starts the next line.
QString BreakWord(const LineWrap& wrap, QString rest) {
  while (wrap.metrics.horizontalAdvance(rest) > wrap.width && rest.size() > 1) {
    const qsizetype fit = FittingPrefix(rest, wrap.metrics, wrap.width);
    if (fit >= rest.size()) break;
    const QString part = rest.left(fit);
    wrap.out->Add(part, wrap.metrics.horizontalAdvance(part));
    rest = rest.mid(fit);
  }
  return rest;
}

// Word wrap of one hard line: breaks at blanks (the blanks at a break vanish),
// a word wider than the whole width is broken where it has to be. Each line
// takes as many words as fit.
void WrapLine(const QString& line, const QFontMetrics& metrics, AdvanceEstimate& estimate,
              int width, WrappedLines* out) {
  const std::vector<Word> words = SplitWords(line, estimate);
  const LineWrap wrap{words, metrics, estimate, width, out};
  const qsizetype n = static_cast<qsizetype>(words.size());
  const qsizetype linesBefore = out->text.size();

  QString current;
  int currentWidth = 0;
  qsizetype i = 0;
  while (i < n) {
    // Only the first line keeps the blanks in front of its first word.
    const bool firstLine = out->text.size() == linesBefore;
    const bool withBlanks = !current.isEmpty() || firstLine;
    const Run run = LongestRun(wrap, current, currentWidth, i, withBlanks);
    if (run.last >= i) {
      current = run.line;
      currentWidth = run.width;
      i = run.last + 1;
      if (i >= n) break;
    }
    if (!current.isEmpty()) {
      // The next word does not fit this line: it starts a new one.
      out->Add(current, currentWidth);
      current.clear();
      currentWidth = 0;
      continue;
    }
    const Word& word = words[static_cast<std::size_t>(i)];
    current = BreakWord(wrap, withBlanks ? word.blanks + word.text : word.text);
    currentWidth = metrics.horizontalAdvance(current);
    ++i;
  }
  if (!current.isEmpty() || words.empty() || out->text.size() == linesBefore)
    out->Add(current, currentWidth);
}

}  // namespace

int DrawTextW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format) {
  if (!IsLiveDC(dc) || !text || !rect) return 0;
  QString s = length < 0 ? QString::fromUtf16(text)
                         : QString::fromUtf16(text, static_cast<qsizetype>(length));
  if (!(format & DT_NOPREFIX)) s = WithoutPrefixMarks(s);

  const LOGFONTW selected = LogFontOf(dc->font);
  // DT_INTERNAL: the layout follows the system font whatever font is selected.
  const LOGFONTW layoutFont = (format & DT_INTERNAL) ? SystemLogFont() : selected;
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
  const int ascent = AscentOfLogFont(selected);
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
    p.drawText(QPoint(left, top + ascent), lines[i]);
  }
  p.end();
  target.Show(box);
  return height;
}
