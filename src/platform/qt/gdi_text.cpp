// Text drawing, font objects and text colours. A font's line spacing is its
// cell height, whatever the font file's own metrics say, so measured heights
// are exact multiples of it (the fonts themselves: fonts.cpp).
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

int Saturated(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Without DT_NOPREFIX an ampersand marks the next character ("&&" is one "&").
QString WithoutPrefixMarks(const QString& text) {
  if (!text.contains(u'&')) return text;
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
// empty line after it. Each line is a piece of text, cut out once.
QStringList HardLines(const QString& text) {
  QStringList lines;
  const qsizetype n = text.size();
  qsizetype from = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines << text.mid(from, i - from);
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    from = i + 1;
  }
  if (from < n || lines.isEmpty()) lines << (from == 0 ? text : text.mid(from));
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

// No cache grows without end: a long session with much content starts over.
constexpr std::size_t LargestPieceCount = 20000;
constexpr std::size_t LargestFontCount = 16;
constexpr std::size_t KeptLayouts = 16;

// What tells one font from another for the kept widths and layouts, read from
// the font's fields without building a string.
struct FontKey {
  QString family;
  int pixelSize, pointSize, weight, hinting, strategy;
  bool italic, underline, strikeOut;
  explicit FontKey(const QFont& f)
      : family(f.family()),
        pixelSize(f.pixelSize()),
        pointSize(f.pointSize()),
        weight(f.weight()),
        hinting(f.hintingPreference()),
        strategy(f.styleStrategy()),
        italic(f.italic()),
        underline(f.underline()),
        strikeOut(f.strikeOut()) {}
  bool operator==(const FontKey&) const = default;
};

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

std::u16string_view ViewOf(const QString& s, qsizetype from, qsizetype length) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()) + from,
                             static_cast<std::size_t>(length));
}

// Widths of the pieces of lines (words, runs of blanks) in one font, kept
// across calls. A line is as wide as its pieces together: the shaper gives
// widths in whole 64ths of a pixel, so their sum, rounded as the toolkit rounds
// a line's width, is the width of the line, and each word is measured once.
class PieceWidths {
 public:
  explicit PieceWidths(const QFont& font) : metrics_(font) {}
  qreal Of(std::u16string_view piece) {
    if (piece.empty()) return 0;
    auto it = known_.find(piece);
    if (it == known_.end()) {
      if (known_.size() >= LargestPieceCount) known_.clear();
      const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(piece.data()),
                                                static_cast<qsizetype>(piece.size()));
      it = known_.emplace(std::u16string(piece), metrics_.horizontalAdvance(text)).first;
    }
    return it->second;
  }
  qreal OfOnce(const QString& piece) const { return metrics_.horizontalAdvance(piece); }

 private:
  QFontMetricsF metrics_;
  std::unordered_map<std::u16string, qreal, PieceHash, PieceEqual> known_;
};

// The toolkit's rounding of a line's width.
int LineWidth(qreal pieces) { return static_cast<int>(std::floor(pieces + 0.5)); }

PieceWidths& PieceWidthsOf(const QFont& font, const FontKey& key) {
  static auto* fonts = new std::vector<std::pair<FontKey, std::unique_ptr<PieceWidths>>>;
  for (auto& [known, widths] : *fonts)
    if (known == key) return *widths;
  if (fonts->size() >= LargestFontCount) fonts->clear();
  fonts->emplace_back(key, std::make_unique<PieceWidths>(font));
  return *fonts->back().second;
}

// One word of a hard line with the blanks in front of it, where they stand in
// the line, and their widths.
struct Word {
  qsizetype blanksFrom, textFrom, end;
  qreal blanksWidth = 0, textWidth = 0;
};

// What the wrap of one hard line works with.
struct LineWrap {
  const QString& line;
  const std::vector<Word>& words;
  const QFontMetrics& metrics;
  int width;
  WrappedLines* out;
};

// A line being filled: where it stands in the hard line (its words follow one
// another there, with the blanks between them) and the widths of its pieces
// together.
struct Run {
  qsizetype from = 0, end = 0;
  qreal width = 0;
  bool Empty() const { return end == from; }
};

// The words of line, each with the blanks before it; blanks after the last
// word do not count.
std::vector<Word> SplitWords(const QString& line, PieceWidths& widths) {
  std::vector<Word> words;
  const qsizetype n = line.size();
  const QChar* c = line.constData();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype blanksFrom = i;
    while (i < n && c[i] == u' ') ++i;
    const qsizetype textFrom = i;
    while (i < n && c[i] != u' ') ++i;
    if (i == textFrom) break;
    Word w{blanksFrom, textFrom, i};
    w.blanksWidth = widths.Of(ViewOf(line, blanksFrom, textFrom - blanksFrom));
    w.textWidth = widths.Of(ViewOf(line, textFrom, i - textFrom));
    words.push_back(w);
  }
  return words;
}

// Adds to run as many of words[from..] as fit and returns the first word that
// did not. The first word added goes without its blanks unless withBlanks.
qsizetype LongestRun(const LineWrap& wrap, Run* run, qsizetype from, bool withBlanks) {
  const qsizetype n = static_cast<qsizetype>(wrap.words.size());
  qsizetype j = from;
  for (; j < n; ++j) {
    const Word& word = wrap.words[static_cast<std::size_t>(j)];
    const bool blanks = j != from || withBlanks;
    const qreal width = run->width + word.textWidth + (blanks ? word.blanksWidth : 0);
    if (LineWidth(width) > wrap.width) break;
    if (run->Empty()) run->from = blanks ? word.blanksFrom : word.textFrom;
    run->end = word.end;
    run->width = width;
  }
  return j;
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
void WrapLine(const QString& line, const QFontMetrics& metrics, PieceWidths& widths, int width,
              WrappedLines* out) {
  const std::vector<Word> words = SplitWords(line, widths);
  const LineWrap wrap{line, words, metrics, width, out};
  const qsizetype n = static_cast<qsizetype>(words.size());
  const qsizetype linesBefore = out->text.size();
  auto textOf = [&line](const Run& r) {
    return r.from == 0 && r.end == line.size() ? line : line.mid(r.from, r.end - r.from);
  };

  Run current;
  qsizetype i = 0;
  while (i < n) {
    // Only the first line keeps the blanks in front of its first word.
    const bool firstLine = out->text.size() == linesBefore;
    const bool withBlanks = !current.Empty() || firstLine;
    const qsizetype next = LongestRun(wrap, &current, i, withBlanks);
    if (next > i) {
      i = next;
      if (i >= n) break;
    }
    if (!current.Empty()) {
      // The next word does not fit this line: it starts a new one.
      out->Add(textOf(current), LineWidth(current.width));
      current = Run{};
      continue;
    }
    const Word& word = words[static_cast<std::size_t>(i)];
    const qsizetype from = withBlanks ? word.blanksFrom : word.textFrom;
    const QString rest = BreakWord(wrap, line.mid(from, word.end - from));
    current.from = word.end - rest.size();
    current.end = word.end;
    current.width = widths.OfOnce(rest);
    ++i;
  }
  if (!current.Empty() || words.empty() || out->text.size() == linesBefore)
    out->Add(textOf(current), LineWidth(current.width));
}

// What a call laid out, for the calls that follow with the same text, font,
// width and wrap: a box measured, then drawn, or drawn again.
struct Layout {
  QString text;
  FontKey font;
  int width;
  bool wordBreak;
  WrappedLines lines;
};

std::vector<Layout>& Layouts() {
  static auto* kept = new std::vector<Layout>;
  return *kept;
}

const WrappedLines& LayoutOf(const QString& text, const QFont& font, int width, UINT format) {
  const FontKey key(font);
  const bool wordBreak = (format & DT_WORDBREAK) != 0;
  std::vector<Layout>& kept = Layouts();
  for (const Layout& l : kept)
    if (l.width == width && l.wordBreak == wordBreak && l.text == text && l.font == key)
      return l.lines;
  const QFontMetrics metrics(font);
  WrappedLines wrapped;
  PieceWidths& widths = PieceWidthsOf(font, key);
  for (const QString& hard : HardLines(text)) {
    if (wordBreak) {
      WrapLine(hard, metrics, widths, width, &wrapped);
    } else {
      wrapped.Add(hard, metrics.horizontalAdvance(hard));
    }
  }
  if (kept.size() >= KeptLayouts) kept.erase(kept.begin());
  kept.push_back({text, key, width, wordBreak, std::move(wrapped)});
  return kept.back().lines;
}

}  // namespace

QStringList WordBreakLines(const QString& text, const QFont& font, int width) {
  return LayoutOf(text, font, width, DT_WORDBREAK).text;
}

int DrawTextW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format) {
  if (!IsLiveDC(dc) || !text || !rect) return 0;
  QString s = length < 0 ? QString::fromUtf16(text)
                         : QString::fromUtf16(text, static_cast<qsizetype>(length));
  if (!(format & DT_NOPREFIX)) s = WithoutPrefixMarks(s);
  EnsureFacesFor(s);

  const LOGFONTW selected = LogFontOf(dc->font);
  // DT_INTERNAL: the layout follows the system font whatever font is selected.
  const LOGFONTW layoutFont = (format & DT_INTERNAL) ? SystemLogFont() : selected;
  const int lineHeight = CellHeightOfLogFont(layoutFont);
  const int width = Saturated(std::int64_t{rect->right} - rect->left);

  const WrappedLines& wrapped = LayoutOf(s, FontOfLogFont(layoutFont), width, format);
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
  const int imageWidth = LogicalWidth(image), imageHeight = LogicalHeight(image);
  const QRect box(QPoint(static_cast<int>(std::max<std::int64_t>(rect->left, 0)),
                         static_cast<int>(std::max<std::int64_t>(rect->top, 0))),
                  QPoint(static_cast<int>(std::min<std::int64_t>(rect->right, imageWidth) - 1),
                         static_cast<int>(std::min<std::int64_t>(rect->bottom, imageHeight) - 1)));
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

// ---- Fonts and text colours ---------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return nullptr;
  GdiObject* object = NewObject(GdiObject::Kind::Font);
  object->font = *font;
  object->font.lfFaceName[31] = 0;
  return object;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  const COLORREF previous = dc->backgroundColor;
  dc->backgroundColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF GetBkColor(HDC dc) { return IsLiveDC(dc) ? dc->backgroundColor : CLR_INVALID; }

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  const COLORREF previous = dc->textColor;
  dc->textColor = color & 0x00FFFFFF;
  return previous;
}
