// The device's text layout over the widths of a face (text_layout.h).
#include "platform/base/text_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Tahoma: winAscent 2049 + winDescent 423 of 2048 units to the em, as the
// device measures a cell.
constexpr double AscentPerEm = 2049.0 / 2048.0;
constexpr double CellPerEm = (2049.0 + 423.0) / 2048.0;
constexpr char16_t FaceName[] = u"Tahoma";

int Saturated(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

int CellOf(const LOGFONTW& font, int systemCell) {
  const std::int64_t h = font.lfHeight;
  if (h > 0) return static_cast<int>(std::min<std::int64_t>(h, LargestCell));
  if (h < 0) {
    const double cell = std::ceil(static_cast<double>(-h) * CellPerEm);
    return static_cast<int>(std::min<double>(cell, LargestCell));
  }
  return systemCell;
}

// The toolkit's rounding of a line's width.
int LineWidth(double pieces) { return static_cast<int>(std::floor(pieces + 0.5)); }

// The longest start of text (at least one character, never half a surrogate
// pair) that fits width.
std::size_t FittingPrefix(std::u16string_view text, TextMetrics& metrics, int width) {
  std::size_t fit = 0;
  for (std::size_t n = 1; n <= text.size(); ++n) {
    if (n < text.size() && IsHighSurrogate(text[n - 1])) continue;
    if (metrics.Width(text.substr(0, n)) > width) break;
    fit = n;
  }
  if (fit == 0) fit = text.size() > 1 && IsHighSurrogate(text[0]) ? 2 : 1;
  return std::min(fit, text.size());
}

// One word of a hard line with the blanks in front of it, where they stand in
// the line, and their widths.
struct Word {
  std::size_t blanksFrom, textFrom, end;
  double blanksWidth = 0, textWidth = 0;
};

// What the wrap of one hard line works with.
struct LineWrap {
  std::u16string_view line;
  const std::vector<Word>& words;
  TextMetrics& metrics;
  int width;
  WrappedLines* out;
};

// A line being filled: where it stands in the hard line (its words follow one
// another there, with the blanks between them) and the widths of its pieces
// together.
struct Run {
  std::size_t from = 0, end = 0;
  double width = 0;
  bool Empty() const { return end == from; }
};

// The words of line, each with the blanks before it; blanks after the last
// word do not count.
std::vector<Word> SplitWords(std::u16string_view line, TextMetrics& metrics) {
  std::vector<Word> words;
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t blanksFrom = i;
    while (i < n && line[i] == u' ') ++i;
    const std::size_t textFrom = i;
    while (i < n && line[i] != u' ') ++i;
    if (i == textFrom) break;
    Word w{blanksFrom, textFrom, i};
    if (textFrom > blanksFrom)
      w.blanksWidth = metrics.PieceWidth(line.substr(blanksFrom, textFrom - blanksFrom));
    w.textWidth = metrics.PieceWidth(line.substr(textFrom, i - textFrom));
    words.push_back(w);
  }
  return words;
}

// Adds to run as many of words[from..] as fit and returns the first word that
// did not. The first word added goes without its blanks unless withBlanks.
std::size_t LongestRun(const LineWrap& wrap, Run* run, std::size_t from, bool withBlanks) {
  std::size_t j = from;
  for (; j < wrap.words.size(); ++j) {
    const Word& word = wrap.words[j];
    const bool blanks = j != from || withBlanks;
    const double width = run->width + word.textWidth + (blanks ? word.blanksWidth : 0);
    if (LineWidth(width) > wrap.width) break;
    if (run->Empty()) run->from = blanks ? word.blanksFrom : word.textFrom;
    run->end = word.end;
    run->width = width;
  }
  return j;
}

// A word too wide for a line of its own: adds the pieces that fill whole
// lines and returns the last piece, which starts the next line.
std::u16string_view BreakWord(const LineWrap& wrap, std::u16string_view rest) {
  while (wrap.metrics.Width(rest) > wrap.width && rest.size() > 1) {
    const std::size_t fit = FittingPrefix(rest, wrap.metrics, wrap.width);
    if (fit >= rest.size()) break;
    const std::u16string_view part = rest.substr(0, fit);
    wrap.out->Add(part, wrap.metrics.Width(part));
    rest = rest.substr(fit);
  }
  return rest;
}

void WrapLine(std::u16string_view line, TextMetrics& metrics, int width, WrappedLines* out) {
  const std::vector<Word> words = SplitWords(line, metrics);
  const LineWrap wrap{line, words, metrics, width, out};
  const std::size_t n = words.size();
  const std::size_t linesBefore = out->text.size();
  auto textOf = [line](const Run& r) { return line.substr(r.from, r.end - r.from); };

  Run current;
  std::size_t i = 0;
  while (i < n) {
    // Only the first line keeps the blanks in front of its first word.
    const bool firstLine = out->text.size() == linesBefore;
    const bool withBlanks = !current.Empty() || firstLine;
    const std::size_t next = LongestRun(wrap, &current, i, withBlanks);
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
    const Word& word = words[i];
    const std::size_t from = withBlanks ? word.blanksFrom : word.textFrom;
    const std::u16string_view rest = BreakWord(wrap, line.substr(from, word.end - from));
    current.from = word.end - rest.size();
    current.end = word.end;
    current.width = metrics.PieceWidth(rest);
    ++i;
  }
  if (!current.Empty() || words.empty() || out->text.size() == linesBefore)
    out->Add(textOf(current), LineWidth(current.width));
}

}  // namespace

LOGFONTW SystemLogFontAt(int scale) {
  LOGFONTW f{};
  f.lfHeight = SystemCell * scale;
  f.lfWeight = 700;
  f.lfCharSet = 0;
  std::copy(std::begin(FaceName), std::end(FaceName), f.lfFaceName);
  return f;
}

LOGFONTW TextLogFontAt(int size, int scale) {
  LOGFONTW font = SystemLogFontAt(scale);
  font.lfWeight = FW_NORMAL;
  // The stored size is used as it stands, also outside nText's range; only the
  // product is kept within LONG, since the registry can hold any number.
  const std::int64_t height = static_cast<std::int64_t>(size) * scale;
  font.lfHeight = static_cast<LONG>(
      std::clamp<std::int64_t>(height, -std::int64_t{0x7FFFFFFF}, std::int64_t{0x7FFFFFFF}));
  return font;
}

TextFace FaceOfLogFont(const LOGFONTW& font, int systemCell) {
  const int cell = CellOf(font, systemCell);
  const int weight = font.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(font.lfWeight, 100, 900);
  return {cell, static_cast<int>(std::lround(cell / CellPerEm)), weight,
          static_cast<int>(std::lround(cell * AscentPerEm / CellPerEm))};
}

std::u16string WithoutPrefixMarks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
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

WrappedLines LayOutText(std::u16string_view text, TextMetrics& metrics, int width, bool wordBreak) {
  WrappedLines out;
  auto layOut = [&](std::u16string_view hard) {
    if (wordBreak) {
      WrapLine(hard, metrics, width, &out);
    } else {
      out.Add(hard, metrics.Width(hard));
    }
  };
  const std::size_t n = text.size();
  std::size_t from = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    layOut(text.substr(from, i - from));
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    from = i + 1;
  }
  if (from < n || out.text.empty()) layOut(text.substr(from));
  return out;
}

int TextHeight(std::size_t lines, int cell) {
  return Saturated(static_cast<std::int64_t>(lines) * cell);
}

int BoxTextHeight(std::u16string_view text, bool inTextFont, int textSize, int scale, int width,
                  FaceMetrics& faces) {
  // DT_INTERNAL: the system font's metrics whatever font is selected.
  const LOGFONTW layout = inTextFont ? TextLogFontAt(textSize, scale) : SystemLogFontAt(scale);
  const TextFace face = FaceOfLogFont(layout, SystemCell * scale);
  const std::u16string plain = WithoutPrefixMarks(text);
  const WrappedLines lines = LayOutText(plain, faces.Of(face, plain), width, true);
  return TextHeight(lines.text.size(), face.cell);
}
