#include "picture_conversion.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <map>
#include <vector>

#include "set_files.h"

namespace {

constexpr int PaletteSize = 256;

struct Rgb {
  int r, g, b;
};

// Pixels on white (a transparent part shows the screen's white), row by row.
std::vector<Rgb> OnWhite(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(argb.width()) * argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      int a = qAlpha(line[x]);
      auto mix = [&](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      pixels.push_back({mix(qRed(line[x])), mix(qGreen(line[x])), mix(qBlue(line[x]))});
    }
  }
  return pixels;
}

// The picture's own colours when there are few enough, else a median-cut palette.
std::vector<Rgb> ChoosePalette(const std::vector<Rgb>& pixels, int width, int height) {
  std::map<int, int> distinct;
  for (const Rgb& p : pixels) {
    distinct.emplace((p.r << 16) | (p.g << 8) | p.b, 0);
    if (distinct.size() > PaletteSize) break;
  }
  std::vector<Rgb> palette;
  if (distinct.size() <= PaletteSize) {
    for (const auto& [rgb, unused] : distinct)
      palette.push_back({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF});
    return palette;
  }
  std::vector<GifByteType> r, g, b, indices(pixels.size());
  for (const Rgb& p : pixels) {
    r.push_back(static_cast<GifByteType>(p.r));
    g.push_back(static_cast<GifByteType>(p.g));
    b.push_back(static_cast<GifByteType>(p.b));
  }
  int size = PaletteSize;
  GifColorType map[PaletteSize] = {};
  if (GifQuantizeBuffer(width, height, &size, r.data(), g.data(), b.data(), indices.data(), map) !=
      GIF_OK)
    size = 0;
  // The map's unused tail stays black; nearest-colour search does not need it.
  std::vector<bool> used(PaletteSize, false);
  for (GifByteType i : indices) used[i] = true;
  for (int i = 0; i < PaletteSize; ++i)
    if (used[i]) palette.push_back({map[i].Red, map[i].Green, map[i].Blue});
  if (palette.empty()) palette.push_back({255, 255, 255});
  return palette;
}

int Nearest(const std::vector<Rgb>& palette, int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    long dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
    long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;  // green weighs most for the eye
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Floyd-Steinberg error diffusion onto the palette.
std::vector<GifByteType> Dither(const std::vector<Rgb>& pixels, int width, int height,
                                const std::vector<Rgb>& palette) {
  std::vector<GifByteType> out(pixels.size());
  std::vector<Rgb> error(static_cast<std::size_t>(width + 2) * 2, Rgb{0, 0, 0});
  auto err = [&](int row, int x) -> Rgb& {
    return error[static_cast<std::size_t>(row & 1) * (width + 2) + x + 1];
  };
  for (int y = 0; y < height; ++y) {
    for (int x = -1; x <= width; ++x) err(y + 1, x) = {0, 0, 0};
    for (int x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<std::size_t>(y) * width + x];
      Rgb& e = err(y, x);
      int r = std::clamp(p.r + e.r / 16, 0, 255), g = std::clamp(p.g + e.g / 16, 0, 255),
          b = std::clamp(p.b + e.b / 16, 0, 255);
      int index = Nearest(palette, r, g, b);
      out[static_cast<std::size_t>(y) * width + x] = static_cast<GifByteType>(index);
      int dr = r - palette[index].r, dg = g - palette[index].g, db = b - palette[index].b;
      auto spread = [&](Rgb& to, int weight) {
        to.r += dr * weight;
        to.g += dg * weight;
        to.b += db * weight;
      };
      spread(err(y, x + 1), 7);
      spread(err(y + 1, x - 1), 3);
      spread(err(y + 1, x), 5);
      spread(err(y + 1, x + 1), 1);
    }
  }
  return out;
}

bool WriteGif(const std::string& path, int width, int height, const std::vector<Rgb>& palette,
              const std::vector<GifByteType>& indices) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;  // giflib wants a power of two
  std::vector<GifColorType> colors(size, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i)
    colors[i] = {static_cast<GifByteType>(palette[i].r), static_cast<GifByteType>(palette[i].g),
                 static_cast<GifByteType>(palette[i].b)};
  ColorMapObject* map = GifMakeMapObject(size, colors.data());
  bool ok = map != nullptr;
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * width, width, line.begin());
    ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok;
}

}  // namespace

PictureOutcome ConvertPicture(const std::string& source, const std::string& gif, ConvertedPicture& result,
                    std::string& problem) {
  // Decoded from memory, so the format is told by the content, not the name.
  QByteArray data;
  if (ReadSetFile(source, data, problem) != SetFileRead::Read) return PictureOutcome::Unreadable;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    problem = "cannot be decoded (" + reader.errorString().toStdString() + ")";
    return PictureOutcome::Unreadable;
  }
  result.sourceWidth = image.width();
  result.sourceHeight = image.height();
  if (image.width() > BandWidth || image.height() > BandHeight) {
    QSize fit = image.size().scaled(BandWidth, BandHeight, Qt::KeepAspectRatio);
    fit = fit.expandedTo(QSize(1, 1));
    image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  result.width = image.width();
  result.height = image.height();
  std::vector<Rgb> pixels = OnWhite(image);
  std::vector<Rgb> palette = ChoosePalette(pixels, result.width, result.height);
  if (!WriteGif(gif, result.width, result.height, palette,
                Dither(pixels, result.width, result.height, palette))) {
    problem = gif + ": cannot be written";
    return PictureOutcome::NotWritten;
  }
  return PictureOutcome::Written;
}
