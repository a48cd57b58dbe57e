// marvik-icons OUTDIR NAME: the program's icon, the blue "parking" sign of
// icon 101, for the desktop: OUTDIR/hicolor/<n>x<n>/apps/NAME.png for 16, 32,
// 48, 64 and 128 pixels and OUTDIR/hicolor/scalable/apps/NAME.svg. The 16-pixel
// icon is icon 101 itself; the larger ones draw the same sign from its shapes,
// with more detail the more room there is. The output is the same on every run.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cstdio>

#include "res/resources.h"

namespace {

// Detail by size: 1 rounded sign and letter; 2 an edge line round the blue
// field and a shadow; 3 a sheen on the blue and the sign's four rivets.
int DetailOf(int size) { return size >= 128 ? 3 : size >= 48 ? 2 : 1; }

QColor PaletteColor(int index) {
  const COLORREF c = AppIconPalette[index];
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
const QColor Grey = PaletteColor(8), White = PaletteColor(15), Blue = PaletteColor(12),
             Navy = PaletteColor(4);

// The shapes of icon 101 in its own 16-unit grid, inset by margin for the shadow.
struct SignShapes {
  QPainterPath rim, border, field, letter;
  QRectF fieldRect;
  double unit;  // one grid unit
};

SignShapes ShapesOf(int detail) {
  const double margin = detail >= 2 ? 0.6 : 0;
  const double unit = (16 - 2 * margin) / 16;
  auto at = [&](double x) { return margin + x * unit; };
  auto rect = [&](double l, double t, double r, double b) {
    return QRectF(at(l), at(t), (r - l) * unit, (b - t) * unit);
  };
  SignShapes s;
  s.unit = unit;
  s.rim.addRoundedRect(rect(0, 0, 16, 16), 2.2 * unit, 2.2 * unit);
  s.border.addRoundedRect(rect(1, 1, 15, 15), 1.6 * unit, 1.6 * unit);
  s.fieldRect = rect(2, 2, 14, 14);
  s.field.addRoundedRect(s.fieldRect, 1.0 * unit, 1.0 * unit);
  // The letter P: the stem of columns 5-6, rows 4-11, and the bowl of rows 4-8
  // with its counter of columns 7-8, rows 5-7, rounded on the right.
  QPainterPath outer;
  outer.moveTo(at(5), at(12));
  outer.lineTo(at(5), at(4));
  outer.lineTo(at(8.5), at(4));
  outer.arcTo(rect(6.5, 4, 11, 9.5), 90, -180);
  outer.lineTo(at(7), at(9.5));
  outer.lineTo(at(7), at(12));
  outer.closeSubpath();
  QPainterPath counter;
  counter.moveTo(at(7), at(5.3));
  counter.lineTo(at(8.4), at(5.3));
  counter.arcTo(rect(7.2, 5.3, 9.6, 8.2), 90, -180);
  counter.lineTo(at(7), at(8.2));
  counter.closeSubpath();
  s.letter = outer.subtracted(counter);
  return s;
}

QLinearGradient Sheen(const QRectF& field) {
  QLinearGradient g(field.topLeft(), field.bottomLeft());
  g.setColorAt(0, QColor(70, 110, 255));
  g.setColorAt(0.5, Blue);
  g.setColorAt(1, QColor(0, 0, 210));
  return g;
}

QVector<QPointF> RivetsOf(const SignShapes& s) {
  const QRectF f = s.fieldRect;
  const double d = 0.5 * s.unit;
  return {f.topLeft() + QPointF(-d, -d), f.topRight() + QPointF(d, -d),
          f.bottomLeft() + QPointF(-d, d), f.bottomRight() + QPointF(d, d)};
}

QImage PixelIcon() {
  QImage image(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.setPixelColor(x, y, PaletteColor(AppIconPixels[y * 16 + x]));
  return image;
}

QImage DrawnIcon(int size) {
  const int detail = DetailOf(size);
  const SignShapes s = ShapesOf(detail);
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  p.setPen(Qt::NoPen);
  if (detail >= 2) {
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(s.rim.translated(0.25, 0.35));
  }
  p.setBrush(Grey);
  p.drawPath(s.rim);
  p.setBrush(White);
  p.drawPath(s.border);
  if (detail >= 3) {
    p.setBrush(Sheen(s.fieldRect));
  } else {
    p.setBrush(Blue);
  }
  p.drawPath(s.field);
  if (detail >= 2) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Navy, 0.12));
    p.drawPath(s.field);
    p.setPen(Qt::NoPen);
  }
  if (detail >= 3) {
    p.setBrush(Grey);
    for (const QPointF& r : RivetsOf(s)) p.drawEllipse(r, 0.22, 0.22);
  }
  p.setBrush(White);
  p.drawPath(s.letter);
  return image;
}

QString SvgPath(const QPainterPath& path) {
  QString d;
  QTextStream out(&d);
  out.setRealNumberPrecision(4);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      if (i) out << "Z ";
      out << "M" << e.x << ',' << e.y << ' ';
    } else if (e.isLineTo()) {
      out << "L" << e.x << ',' << e.y << ' ';
    } else if (e.isCurveTo()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
      out << "C" << e.x << ',' << e.y << ' ' << c2.x << ',' << c2.y << ' ' << to.x << ','
          << to.y << ' ';
      i += 2;
    }
  }
  out << 'Z';
  return d;
}

// The most detailed sign, in the 16-unit grid.
QString SvgIcon() {
  const SignShapes s = ShapesOf(3);
  const QRectF f = s.fieldRect;
  QString svg;
  QTextStream out(&svg);
  out.setRealNumberPrecision(4);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
         "viewBox=\"0 0 16 16\">\n"
      << "  <defs>\n    <linearGradient id=\"sheen\" x1=\"0\" y1=\"" << f.top() << "\" x2=\"0\" y2=\""
      << f.bottom() << "\" gradientUnits=\"userSpaceOnUse\">\n"
      << "      <stop offset=\"0\" stop-color=\"#466eff\"/>\n"
      << "      <stop offset=\"0.5\" stop-color=\"" << Blue.name() << "\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"#0000d2\"/>\n    </linearGradient>\n  </defs>\n"
      << "  <path transform=\"translate(0.25 0.35)\" fill=\"#000000\" fill-opacity=\"0.235\" d=\""
      << SvgPath(s.rim) << "\"/>\n"
      << "  <path fill=\"" << Grey.name() << "\" d=\"" << SvgPath(s.rim) << "\"/>\n"
      << "  <path fill=\"" << White.name() << "\" d=\"" << SvgPath(s.border) << "\"/>\n"
      << "  <path fill=\"url(#sheen)\" stroke=\"" << Navy.name()
      << "\" stroke-width=\"0.12\" d=\"" << SvgPath(s.field) << "\"/>\n";
  for (const QPointF& r : RivetsOf(s))
    out << "  <circle cx=\"" << r.x() << "\" cy=\"" << r.y() << "\" r=\"0.22\" fill=\""
        << Grey.name() << "\"/>\n";
  out << "  <path fill=\"" << White.name() << "\" fill-rule=\"evenodd\" d=\""
      << SvgPath(s.letter) << "\"/>\n</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: marvik-icons OUTDIR NAME\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor/";
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int size : {16, 32, 48, 64, 128}) {
    const QString dir = root + QString("%1x%1/apps").arg(size);
    const QImage icon = size == 16 ? PixelIcon() : DrawnIcon(size);
    if (!QDir().mkpath(dir) || !icon.save(dir + "/" + name + ".png", "PNG")) {
      std::fprintf(stderr, "marvik-icons: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  const QString dir = root + "scalable/apps";
  QFile svg(dir + "/" + name + ".svg");
  if (!QDir().mkpath(dir) || !svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      svg.write(SvgIcon().toUtf8()) < 0) {
    std::fprintf(stderr, "marvik-icons: cannot write %s\n", qPrintable(svg.fileName()));
    return 1;
  }
  return 0;
}
