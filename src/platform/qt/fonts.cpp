// The platform's fonts: font descriptions in the device's faces (faces/
// device_faces.cpp), their cells and baselines as the text layout gives them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/text_layout.h"
#include "platform/qt/faces/device_faces.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

void EnsureFaceToolkit() { EnsureApplication(); }

int DeviceScreenScale() {
  const MainWindowWidget* main = MainWidgetOf(CurrentMainWindow());
  return main ? main->ScreenScale() : 1;
}

LOGFONTW SystemLogFont() { return SystemLogFontAt(DeviceScreenScale()); }

namespace {
TextFace FaceOf(const LOGFONTW& font) {
  return FaceOfLogFont(font, font.lfHeight == 0 ? SystemLogFont().lfHeight : 0);
}
}  // namespace

int CellHeightOfLogFont(const LOGFONTW& font) { return FaceOf(font).cell; }

int AscentOfLogFont(const LOGFONTW& font) { return FaceOf(font).ascent; }

// The device has the one face: every font is drawn in it, whatever face name
// the description carries.
QFont FontOfLogFont(const LOGFONTW& font) {
  const TextFace face = FaceOf(font);
  QFont f = DeviceFace(face.pixels, face.weight);
  f.setItalic(font.lfItalic != 0);
  f.setUnderline(font.lfUnderline != 0);
  f.setStrikeOut(font.lfStrikeOut != 0);
  return f;
}

QFont SystemFontAt(int scale) { return FontOfLogFont(SystemLogFontAt(scale)); }
