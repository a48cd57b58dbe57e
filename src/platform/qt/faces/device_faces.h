// The device's faces loaded from their files, and the widths of text in them:
// what the platform draws and measures text with, and what the content checker
// measures a question's boxes with, so that both lay text out alike
// (platform/base/text_layout.h). Needs QtGui only.
#pragma once

#include <QFont>
#include <QString>

#include "platform/base/text_layout.h"

// Makes sure a toolkit application runs before a face is loaded: the
// platform's own, or the checker's. Defined by each.
void EnsureFaceToolkit();

// Before the toolkit starts: fontconfig knows the device's faces alone, read
// from their files, instead of scanning every installed font.
void UseOnlyTheDeviceFonts();
// The toolkit's faces (for letters the device's faces lack, and for dialogs)
// are loaded when first needed: by a dialog or message box, or by a text with
// a letter that one of the device's faces lacks (EnsureFacesFor, before the
// text is measured or drawn).
void EnsureToolkitFaces();
void EnsureFacesFor(const QString& text);
bool ToolkitFacesLoaded();

// The device's one face, from its loaded file, at an em of pixels and a weight
// (400 regular, 700 bold).
QFont DeviceFace(int pixels, int weight);

// What tells one font from another for the kept widths and layouts, read from
// the font's fields without building a string.
struct FontKey {
  QString family;
  int pixelSize, pointSize, weight, hinting, strategy;
  bool italic, underline, strikeOut;
  explicit FontKey(const QFont& f);
  bool operator==(const FontKey&) const = default;
};

// The widths of text in font, kept across calls (each word is measured once).
TextMetrics& DeviceMetricsOf(const QFont& font);

// The widths in the device's face of a TextFace, its faces loaded for the text.
class DeviceFaceMetrics : public FaceMetrics {
 public:
  TextMetrics& Of(const TextFace& face, std::u16string_view text) override;
};
