// The device's text layout without the device: which face a font description
// gets, how DrawTextW wraps text at word boundaries, and how high a question
// screen's box text measures. The platform's DrawTextW and the content checker
// both lay text out here; only the widths of pieces of text come from outside,
// through TextMetrics (the platform's are the device faces').
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win.h"

// ---- Faces ----------------------------------------------------------------------------
// The system font is the handheld's: Tahoma Bold with 13-pixel cells, twice that
// on the doubled screen; every font is drawn in Tahoma, whatever face it names.

constexpr int SystemCell = 13;
// No font is taller than this: a height from a damaged setting draws a big
// font, not one whose glyphs take gigabytes.
constexpr int LargestCell = 1024;

LOGFONTW SystemLogFontAt(int scale);
// The text font of MakeTextFont: the system font's face at weight 400, its
// cell the text size times the scale (kept within LONG).
LOGFONTW TextLogFontAt(int size, int scale);

// The face a font description is drawn in: its cell (the line height), the
// face's pixel size, weight and ascent.
struct TextFace {
  int cell;
  int pixels;
  int weight;
  int ascent;
};
// systemCell: the cell of a description that gives no height.
TextFace FaceOfLogFont(const LOGFONTW& font, int systemCell);

// ---- Word wrap ------------------------------------------------------------------------

// The widths of text in one face.
class TextMetrics {
 public:
  // A piece of a line (a word, a run of blanks) as the shaper gives it, in
  // fractions of a pixel: a line is as wide as its pieces together, rounded.
  virtual double PieceWidth(std::u16string_view piece) = 0;
  // A run of text laid out whole, in pixels.
  virtual int Width(std::u16string_view text) = 0;

 protected:
  ~TextMetrics() = default;
};

// The lines a text is laid out in, with their widths.
struct WrappedLines {
  std::vector<std::u16string> text;
  std::vector<int> width;
  void Add(std::u16string_view line, int w) {
    text.emplace_back(line);
    width.push_back(w);
  }
};

// Without DT_NOPREFIX an ampersand marks the next character ("&&" is one "&").
std::u16string WithoutPrefixMarks(std::u16string_view text);

// Hard lines (CR LF, LF and CR each end one; a break at the very end adds no
// line), each wrapped to width with wordBreak (DT_WORDBREAK): breaks at blanks,
// the blanks at a break vanish, a word wider than the width is broken where it
// has to be, and each line takes as many words as fit.
WrappedLines LayOutText(std::u16string_view text, TextMetrics& metrics, int width, bool wordBreak);

// The height DT_CALCRECT gives lines of a cell.
int TextHeight(std::size_t lines, int cell);

// ---- The boxes of a question screen ---------------------------------------------------

// The widths of text in a face, for the box measure.
class FaceMetrics {
 public:
  // The widths in face, for text (whose letters may need faces loaded first).
  virtual TextMetrics& Of(const TextFace& face, std::u16string_view text) = 0;

 protected:
  ~FaceMetrics() = default;
};

// The height of a box's text as the painter measures it (calc-rect, word
// break, prefix marks taken out) at width (BoxTextWidth): in the text font of
// textSize, or in the system font's metrics.
int BoxTextHeight(std::u16string_view text, bool inTextFont, int textSize, int scale, int width,
                  FaceMetrics& faces);
