// Text drawing, font objects and text colours. The text is laid out by the
// text layout (platform/base/text_layout.h) in the device faces' widths; a
// font's line spacing is its cell height, whatever the font file's own metrics
// say, so measured heights are exact multiples of it (the fonts: fonts.cpp).
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"

namespace {

int Saturated(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::u16string_view ViewOf(const QString& s) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                             static_cast<std::size_t>(s.size()));
}

}  // namespace

QString WithoutPrefixMarks(const QString& text) {
  if (!text.contains(u'&')) return text;
  return QStringOfWide(::WithoutPrefixMarks(ViewOf(text)));
}

namespace {

// What a call laid out, for the calls that follow with the same text, font,
// width and wrap: a box measured, then drawn, or drawn again.
struct Layout {
  QString text;
  FontKey font;
  int width;
  bool wordBreak;
  QStringList lines;
  std::vector<int> widths;
};

constexpr std::size_t KeptLayouts = 16;

std::vector<Layout>& Layouts() {
  static auto* kept = new std::vector<Layout>;
  return *kept;
}

const Layout& LayoutOf(const QString& text, const QFont& font, int width, UINT format) {
  const FontKey key(font);
  const bool wordBreak = (format & DT_WORDBREAK) != 0;
  std::vector<Layout>& kept = Layouts();
  for (const Layout& l : kept)
    if (l.width == width && l.wordBreak == wordBreak && l.text == text && l.font == key) return l;
  WrappedLines wrapped = LayOutText(ViewOf(text), DeviceMetricsOf(font), width, wordBreak);
  QStringList lines;
  for (const std::u16string& line : wrapped.text) lines << QStringOfWide(line);
  if (kept.size() >= KeptLayouts) kept.erase(kept.begin());
  kept.push_back({text, key, width, wordBreak, std::move(lines), std::move(wrapped.width)});
  return kept.back();
}

}  // namespace

QStringList WordBreakLines(const QString& text, const QFont& font, int width) {
  return LayoutOf(text, font, width, DT_WORDBREAK).lines;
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

  const Layout& layout = LayoutOf(s, FontOfLogFont(layoutFont), width, format);
  const QStringList& lines = layout.lines;
  const int height = TextHeight(static_cast<std::size_t>(lines.size()), lineHeight);

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const int w : layout.widths) widest = std::max(widest, w);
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
    const int lineWidth = layout.widths[static_cast<std::size_t>(i)];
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
