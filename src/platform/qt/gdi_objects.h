// Inside the Qt platform: drawing objects and device contexts.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/win.h"

class MainWindowWidget;
class ClassControlWidget;

struct GdiObject {
  enum class Kind { Pen, Brush, Font, Bitmap, Icon };
  Kind kind = Kind::Pen;
  bool stock = false;       // never deleted
  int selections = 0;       // device contexts holding it
  bool deletePending = false;  // deleted while selected: freed when let go
  COLORREF color = 0;       // pen, brush
  int width = 1;            // pen
  bool invisible = false;   // NULL_BRUSH, PS_NULL
  LOGFONTW font{};          // font
  bool systemFont = false;  // the stock system font: follows the screen's scale
  QImage image;             // bitmap (RGB32), icon (ARGB32)
};

struct DeviceContext {
  enum class Kind { Window, Memory };
  Kind kind = Kind::Memory;
  HWND window = nullptr;  // window DC: draws into that window's screen image
  GdiObject* bitmap = nullptr;
  GdiObject* pen = nullptr;
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  COLORREF textColor = 0x00000000;
  COLORREF backgroundColor = 0x00FFFFFF;
  QPoint position;
  int stretchMode = COLORONCOLOR;
};

// Where a device context draws: the image, and for a window DC the widget that
// presents it at once. No image when the DC draws nowhere (a destroyed window).
struct DrawTarget {
  QImage* image = nullptr;
  MainWindowWidget* present = nullptr;
  ClassControlWidget* control = nullptr;  // a control of the program's own class
  explicit operator bool() const { return image && !image->isNull(); }
  void Show(const QRect& r) const;
};

bool IsLiveDC(HDC dc);
// What a font object stands for; the system font for none.
LOGFONTW LogFontOf(const GdiObject* font);
bool IsLiveObject(HGDIOBJ object);
DrawTarget TargetOf(HDC dc);

// A new object of that kind, its handle live until deleted.
GdiObject* NewObject(GdiObject::Kind kind);
// The memory of a bitmap let go, kept for the next bitmap of the same size.
void KeepBitmapMemory(QImage image);
// The image with its pixels in the platform's one format, transparent parts white.
QImage OnWhite(const QImage& image);

// Coordinates far off any image are brought near it first, so that no sum
// overflows; what is drawn on the image stays the same.
constexpr std::int64_t FarAway = 1 << 24;
inline int Near(std::int64_t v) { return static_cast<int>(std::clamp(v, -FarAway, FarAway)); }

// Device pixels per pixel of an image: above 1 on the screen of a main window
// drawn at a larger factor and on the surfaces made compatible with it, where
// every coordinate the program gives is a pixel of the screen's own size.
inline int FactorOf(const QImage& image) {
  return std::max(1, static_cast<int>(std::lround(image.devicePixelRatio())));
}
inline int LogicalWidth(const QImage& image) { return image.width() / FactorOf(image); }
inline int LogicalHeight(const QImage& image) { return image.height() / FactorOf(image); }
inline bool HasPixel(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < LogicalWidth(image) && y < LogicalHeight(image);
}

inline QRgb RgbOf(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ColorRefOf(QRgb c) {
  return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
}
