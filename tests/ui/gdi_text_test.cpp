// Text: measuring and drawing with the device's fonts, and the word wrap held
// against its definition on the demonstration texts.
#include <gtest/gtest.h>

#include <QFile>
#include <string>
#include <vector>

#include "bank/question_bank.h"
#include "platform/cp1251.h"
#include "platform/qt/platform_qt.h"
#include "support/case_names.h"
#include "support/ui_platform.h"

namespace {

// ---- Text ------------------------------------------------------------------------------------

int Measure(const char16_t* text, int width, UINT format, HDC dc, RECT* out = nullptr) {
  // The height of 1000 does not limit anything: DT_CALCRECT sets the rectangle to the size of the
  // text, and out receives that.
  RECT r{0, 0, width, 1000};
  const int h = DrawTextW(dc, text, -1, &r, format | DT_CALCRECT);
  if (out) *out = r;
  return h;
}

// The width of the text when nothing makes it wrap: without DT_WORDBREAK a line ends at a line
// break alone, however wide the rectangle is.
int SingleLineWidth(HDC dc, const char16_t* text) {
  RECT r{0, 0, 10000, 1000};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT);
  return r.right - r.left;
}

struct TextCase {
  const char* name;
  const char16_t* text;
  // Widths that must sit right at the edge are measured at run time, as they depend on the font
  // found on the machine.
  int width;  // 0: just too narrow for the whole text on one line
  UINT format;
  int lines;
  bool atLeast = false;  // the count depends on the glyphs' widths: at least this many
};

const TextCase TextCases[] = {
    {"OneWord", u"Билет", 236, DT_WORDBREAK, 1},
    {"TwoWordsJustTooNarrow", u"аааа бббб", 0, DT_WORDBREAK, 2},
    {"NoWrapWithoutWordBreak", u"аааа бббб", 0, 0, 1},
    {"LineBreaks", u"a\r\nb\nc", 236, DT_WORDBREAK, 3},
    {"EmptyLinesCount", u"Marvik\r\n\r\n2006\r\n\r\n2.8", 236, DT_WORDBREAK | DT_CENTER, 5},
    {"BreakAtTheEndAddsNoLine", u"a\r\n", 236, DT_WORDBREAK, 1},
    {"LongWordIsBroken", u"WWWWWWWWWWWW", 20, DT_WORDBREAK, 6, true},
};

class TextLayout : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLayout, CalcRectGivesTheHeightOfTheWrappedLines) {
  const TextCase& c = GetParam();
  Canvas canvas(300, 300);
  // One pixel less than the text needs, the largest width at which it can no longer stay on one
  // line.
  const int width = c.width ? c.width : SingleLineWidth(canvas.dc, c.text) - 1;
  RECT r{};
  const int h = Measure(c.text, width, c.format, canvas.dc, &r);
  if (c.atLeast) {
    // A 20-pixel rectangle holds at most two of these wide letters a line.
    EXPECT_GE(h, c.lines * SystemCell);
  } else {
    EXPECT_EQ(h, c.lines * SystemCell);
  }
  // The rectangle went in 1000 high, so this shows that its bottom was set to the text's height.
  EXPECT_EQ(r.bottom - r.top, h);
  // Checked for wrapped text only: a line without DT_WORDBREAK may run past the rectangle, as the
  // case made one pixel too narrow does.
  if (c.format & DT_WORDBREAK) {
    EXPECT_LE(r.right - r.left, std::max(width, 1));
  }
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), White);  // measuring draws nothing
}

INSTANTIATE_TEST_SUITE_P(Gdi, TextLayout, ::testing::ValuesIn(TextCases),
                         CaseName());

TEST(TextDrawing, TwoWordsThatFitStayOnOneLine) {
  Canvas canvas(10, 10);
  // The exact width is the border: the line fits at it and is broken one pixel below it.
  const int width = SingleLineWidth(canvas.dc, u"аааа бббб");
  EXPECT_EQ(Measure(u"аааа бббб", width, DT_WORDBREAK, canvas.dc), SystemCell);
  EXPECT_EQ(Measure(u"аааа бббб", width - 1, DT_WORDBREAK, canvas.dc), 2 * SystemCell);
}

TEST(TextDrawing, InternalMeasuresWithTheSystemFontWhateverIsSelected) {
  Canvas canvas(300, 300);
  LOGFONTW lf{};
  // Starts from the system font's own description, so the small font keeps its face and differs in
  // weight and height.
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_NORMAL;
  lf.lfHeight = 5;
  HFONT tiny = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(canvas.dc, tiny);
  EXPECT_EQ(Measure(u"a\nb", 236, DT_WORDBREAK, canvas.dc), 2 * 5);
  EXPECT_EQ(Measure(u"a\nb", 236, DT_WORDBREAK | DT_INTERNAL, canvas.dc), 2 * SystemCell);
  // The wrap follows the system font's widths too.
  SelectObject(canvas.dc, old);
  // Just too narrow for the system font but ample for the small one, so the same width gives one
  // line of 5 or two of SystemCell, depending on which font decides the wrap.
  const int width = SingleLineWidth(canvas.dc, u"аааа бббб") - 1;  // in the system font
  SelectObject(canvas.dc, tiny);
  EXPECT_EQ(Measure(u"аааа бббб", width, DT_WORDBREAK, canvas.dc), 5);
  EXPECT_EQ(Measure(u"аааа бббб", width, DT_WORDBREAK | DT_INTERNAL, canvas.dc),
            2 * SystemCell);
  SelectObject(canvas.dc, old);
  DeleteObject(tiny);
}

TEST(TextDrawing, AFontFromADamagedSettingStaysDrawable) {
  Canvas canvas(50, 50);
  LOGFONTW lf{};
  // 268435456 pixels, such as a broken settings file might hold.
  lf.lfHeight = 1 << 28;
  HFONT huge = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(canvas.dc, huge);
  const int h = Measure(u"a b", 40, DT_WORDBREAK, canvas.dc);
  EXPECT_GT(h, 0);
  // Far below the height asked for, so the font must have been held to a usable size.
  EXPECT_LE(h, 3 * 1024);
  RECT r{0, 0, 50, 50};
  // Drawing must come to the same height as measuring did, though the rectangle is now 50 wide and
  // not 40.
  EXPECT_EQ(DrawTextW(canvas.dc, u"a b", -1, &r, DT_WORDBREAK), h);
  // Right minus left is 4000000000, beyond a 32-bit int, so finding the centre must not depend on
  // that difference in int.
  RECT far{-2000000000, -2000000000, 2000000000, 2000000000};
  EXPECT_GT(DrawTextW(canvas.dc, u"a b", -1, &far, DT_WORDBREAK | DT_CENTER), 0);
  SelectObject(canvas.dc, old);
  DeleteObject(huge);
}

// First and last columns with ink (not background) in rows top..top+h-1.
std::pair<int, int> InkColumns(HDC dc, int width, int top, int h, COLORREF background) {
  // Stay at -1 when there is no ink, which the callers have to check before they use the columns
  // as positions.
  int first = -1, last = -1;
  for (int x = 0; x < width; ++x)
    for (int y = top; y < top + h; ++y)
      if (GetPixel(dc, x, y) != background) {
        // Columns are scanned from left to right: the first with ink is kept, while last moves on
        // with each further one. One inked pixel settles a column, hence the break.
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

TEST(TextDrawing, CentreAndLeftAlignment) {
  Canvas canvas(100, 40);
  RECT left{0, 0, 100, 40};
  DrawTextW(canvas.dc, u"ШШ", -1, &left, DT_WORDBREAK);
  const auto [l0, l1] = InkColumns(canvas.dc, 100, 0, SystemCell, White);
  // Wipes the first drawing; its ink would otherwise widen the span measured for the second.
  Fill(canvas.dc, 0, 0, 100, 40, White);
  RECT centre{0, 0, 100, 40};
  DrawTextW(canvas.dc, u"ШШ", -1, &centre, DT_WORDBREAK | DT_CENTER);
  const auto [c0, c1] = InkColumns(canvas.dc, 100, 0, SystemCell, White);
  // Stops on -1, no ink at all, where the comparisons below would say nothing.
  ASSERT_GE(l0, 0);
  ASSERT_GE(c0, 0);
  EXPECT_LT(l0, 4);
  // The middle of the ink is held against the middle of the 100 pixels; the 3 allow for rounding
  // and for the empty margins of the glyphs.
  EXPECT_NEAR((c0 + c1) / 2.0, 50.0, 3.0);
  EXPECT_EQ(c1 - c0, l1 - l0);  // the same line, moved
}

TEST(TextDrawing, CellsTakeTheBackgroundColourAndTextIsClippedToTheRectangle) {
  Canvas canvas(100, 60);
  // Differs from the canvas's white, so the cells the text covers can be seen even where there is
  // no ink.
  SetBkColor(canvas.dc, Green);
  RECT r{0, 0, 100, 20};  // room for one line and a bit
  const int h = DrawTextW(canvas.dc, u"ab\nШШШ", -1, &r, DT_WORDBREAK);
  EXPECT_EQ(h, 2 * SystemCell);  // the height of the text, not of what was shown
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), Green);
  EXPECT_EQ(GetPixel(canvas.dc, 0, SystemCell + 1), Green);  // second line, inside the rect
  for (int y = 20; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(GetPixel(canvas.dc, x, y), White) << x << "," << y;
  EXPECT_EQ(GetPixel(canvas.dc, 99, 0), White);  // beyond the text's cells
}

// The counterpart of SingleLineWidth with the ampersand taken as an ordinary character.
int NoPrefixWidth(HDC dc, const char16_t* text) {
  RECT r{0, 0, 10000, 1000};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
  return r.right - r.left;
}

TEST(TextDrawing, AmpersandMarksTheNextLetterUnlessNoPrefix) {
  Canvas canvas(10, 10);
  // A single ampersand is dropped from the width and a doubled one counts as one. The last check
  // shows that an ampersand does have a width, without which the two equalities would hold for
  // nothing.
  EXPECT_EQ(SingleLineWidth(canvas.dc, u"a&b"), NoPrefixWidth(canvas.dc, u"ab"));
  EXPECT_EQ(SingleLineWidth(canvas.dc, u"a&&b"), NoPrefixWidth(canvas.dc, u"a&b"));
  EXPECT_GT(NoPrefixWidth(canvas.dc, u"a&b"), NoPrefixWidth(canvas.dc, u"ab"));
}

// ---- Word wrap against its definition -------------------------------------------------------

// The wrap as defined: each line takes words while the whole line, measured,
// fits; the blanks at a break vanish, and only the first line keeps those in
// front of its first word; a word wider than the width is broken where it must.
QStringList DefinedWrap(const QString& line, const QFontMetrics& m, int width) {
  // If four equal letters fit, "aa bb cccccc" gives aa, bb, cccc, cc: "aa bb" is five wide, so bb
  // starts a line, and the six c are cut after the fourth.
  QStringList out;
  QString current;
  qsizetype i = 0;
  while (i < line.size()) {
    QString blanks, word;
    while (i < line.size() && line[i] == u' ') blanks += line[i++];
    while (i < line.size() && line[i] != u' ') word += line[i++];
    if (word.isEmpty()) break;  // blanks at the end
    QString piece = current.isEmpty() && !out.isEmpty() ? word : blanks + word;
    // Measures the joined line and not the sum of its parts, since the advance of a text need not
    // be the sum of its words' advances.
    if (m.horizontalAdvance(current + piece) <= width) {
      current += piece;
      continue;
    }
    if (!current.isEmpty()) {
      out << current;
      current.clear();
      // Going back to the bare word is what makes the blanks at the break vanish.
      piece = word;
      if (m.horizontalAdvance(piece) <= width) {
        current = piece;
        continue;
      }
    }
    while (m.horizontalAdvance(piece) > width && piece.size() > 1) {
      // At least one character goes on a line even if it does not fit, so the loop ends for any
      // width, zero and below included.
      qsizetype fit = 1;
      while (fit < piece.size() && m.horizontalAdvance(piece.left(fit + 1)) <= width) ++fit;
      out << piece.left(fit);
      piece = piece.mid(fit);
    }
    // The rest of a broken word stays open, so the words after it may still join its line.
    current = piece;
  }
  // A line that is empty or just blanks still counts as one empty line.
  if (!current.isEmpty() || out.isEmpty()) out << current;
  return out;
}

LOGFONTW SystemFontDescription() {
  LOGFONTW lf{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  return lf;
}

// The text font of a text size on a screen scale, as the painter makes it.
LOGFONTW TextFontDescription(int size, int scale) {
  LOGFONTW lf = SystemFontDescription();
  lf.lfWeight = FW_NORMAL;
  lf.lfHeight = size * scale;
  return lf;
}

#ifdef MARVIK_CONTENT_DIR
// Every line of the demonstration questions.
std::vector<QString> DemonstrationLines() {
  std::vector<QString> lines;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      QFile file(QStringLiteral(MARVIK_CONTENT_DIR "/Texts/%1-%2.txt").arg(t).arg(q));
      // A missing question is passed over; the test's lower bound on the number of lines catches a
      // folder that lacks too many.
      if (!file.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& bytes : file.readAll().split('\n')) {
        // The files hold one byte a character in code page 1251. The cast to unsigned matters:
        // Cyrillic letters lie above 127 and would be negative where char is signed.
        QString line;
        for (const char c : bytes)
          if (c != '\r') line += QChar(Cp1251Unit(static_cast<unsigned char>(c)));
        if (!line.isEmpty()) lines.push_back(line);
      }
    }
  }
  return lines;
}

TEST(WordWrap, BreaksTheDemonstrationTextsWhereTheDefinitionDoes) {
  const std::vector<QString> lines = DemonstrationLines();
  // With no lines the loops below would pass without comparing anything.
  ASSERT_GT(lines.size(), 2000u);
  const struct {
    const char* name;
    LOGFONTW font;
    int width;
  } cases[] = {
      {"system font in an answer box", SystemFontDescription(), 236},
      {"text font 12 on the doubled screen", TextFontDescription(12, 2), 472},
      {"text font 20, narrow: long words broken", TextFontDescription(20, 1), 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One font for both sides, so a difference can come from the wrap alone and not from the
    // metrics.
    const QFont font = FontOfLogFont(c.font);
    const QFontMetrics metrics(font);
    int differing = 0;
    for (const QString& line : lines) {
      const QStringList wrapped = WordBreakLines(line, font, c.width);
      const QStringList defined = DefinedWrap(line, metrics, c.width);
      if (wrapped == defined) continue;
      // Counts each difference but prints the first three of a case, which keeps a broad failure
      // readable.
      if (++differing <= 3)
        ADD_FAILURE() << line.toStdString() << "\nwrapped:\n" << wrapped.join(u'|').toStdString()
                      << "\ndefined:\n" << defined.join(u'|').toStdString();
    }
    EXPECT_EQ(differing, 0);
  }
}
#endif

TEST(WordWrap, ALayoutServesOnlyTheSameTextFontWidthAndWrap) {
  const QString text = QStringLiteral(
      "Водитель легкового автомобиля обязан уступить дорогу пешеходам на этом переходе");
  // Begins with the whole of text, so a layout looked up by its beginning alone would be taken for
  // the wrong one.
  const QString longer = text + QStringLiteral(" и велосипедистам справа от него");
  Canvas canvas(10, 10);
  const LOGFONTW smallFont = TextFontDescription(8, 1);
  HFONT small = CreateFontIndirectW(&smallFont);
  HGDIOBJ old = SelectObject(canvas.dc, small);
  // Each other call differs from some call in the list by one thing: font, width, text or wrap.
  // The first one comes back at the end, after the others could have replaced its layout.
  const struct {
    const QString& text;
    int width;
    UINT format;
    // The font the wrap must follow: the system font with DT_INTERNAL, otherwise the small one
    // selected above.
    LOGFONTW layout;
  } calls[] = {
      {text, 236, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
      {text, 236, DT_WORDBREAK, TextFontDescription(8, 1)},
      {text, 120, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
      {longer, 236, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
      {text, 120, DT_INTERNAL, SystemFontDescription()},
      {text, 120, DT_WORDBREAK, TextFontDescription(8, 1)},
      {text, 236, DT_WORDBREAK | DT_INTERNAL, SystemFontDescription()},
  };
  // In the second round the calls meet whatever the first left behind, so a layout reused for the
  // wrong call shows as a wrong height.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : calls) {
      const QFontMetrics metrics(FontOfLogFont(c.layout));
      // The texts have no line breaks, so without DT_WORDBREAK they are one line at any width.
      const int lines = c.format & DT_WORDBREAK
                            ? static_cast<int>(DefinedWrap(c.text, metrics, c.width).size())
                            : 1;
      const std::u16string wide(reinterpret_cast<const char16_t*>(c.text.utf16()),
                                static_cast<std::size_t>(c.text.size()));
      // The height checks the number of lines and the font's cell at once; a layout made for the
      // other font fails on either.
      EXPECT_EQ(Measure(wide.c_str(), c.width, c.format, canvas.dc),
                lines * CellHeightOfLogFont(c.layout))
          << c.width << " " << c.format;
    }
  }
  SelectObject(canvas.dc, old);
  DeleteObject(small);
}

}  // namespace
