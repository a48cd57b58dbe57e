#include "picture_conversion.h"

#include <gif_lib.h>
#include <png.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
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
  const int width = argb.width(), height = argb.height();
  for (int y = 0; y < height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = qAlpha(line[x]);
      if (a == 255) {  // most pictures have no transparent part at all
        pixels.push_back({qRed(line[x]), qGreen(line[x]), qBlue(line[x])});
        continue;
      }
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

// The palette colour nearest to a colour, green weighing most for the eye:
// the same answer as comparing every colour (the lowest index among equals),
// found by searching outwards from the colour's green in the palette ordered
// by green, and stopping where the green alone is farther than the best.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<Rgb>& palette) : palette_(palette) {
    for (std::size_t i = 0; i < palette.size(); ++i) byGreen_.push_back(static_cast<int>(i));
    std::stable_sort(byGreen_.begin(), byGreen_.end(),
                     [&](int a, int b) { return palette[a].g < palette[b].g; });
    for (int i : byGreen_) greens_.push_back(palette[i].g);
  }

  int operator()(int r, int g, int b) {
    // Flat parts of a picture ask for the same colours again and again.
    const std::uint32_t rgb = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
    Remembered& slot = remembered_[(rgb * 2654435761u) >> (32 - RememberedBits)];
    if (slot.rgb != rgb) slot = {rgb, Search(r, g, b)};
    return slot.index;
  }

 private:
  static constexpr int RememberedBits = 12;
  struct Remembered {
    std::uint32_t rgb = 0xFFFFFFFF;  // no colour
    int index = 0;
  };

  int Search(int r, int g, int b) const {
    const int n = static_cast<int>(byGreen_.size());
    int up =
        static_cast<int>(std::lower_bound(greens_.begin(), greens_.end(), g) - greens_.begin());
    int down = up - 1;
    int best = 0;
    long bestDistance = -1;
    auto consider = [&](int at) {
      const Rgb& c = palette_[byGreen_[at]];
      const long dr = r - c.r, dg = g - c.g, db = b - c.b;
      const long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      if (bestDistance < 0 || d < bestDistance || (d == bestDistance && byGreen_[at] < best)) {
        bestDistance = d;
        best = byGreen_[at];
      }
    };
    auto beyond = [&](int at) {
      const long dg = g - greens_[at];
      return bestDistance >= 0 && 4 * dg * dg > bestDistance;
    };
    while (up < n || down >= 0) {
      if (up < n) {
        if (beyond(up))
          up = n;
        else
          consider(up++);
      }
      if (down >= 0) {
        if (beyond(down))
          down = -1;
        else
          consider(down--);
      }
    }
    return best;
  }

  const std::vector<Rgb>& palette_;
  std::vector<int> byGreen_, greens_;
  std::vector<Remembered> remembered_ = std::vector<Remembered>(1 << RememberedBits);
};

// Floyd-Steinberg error diffusion onto the palette.
std::vector<GifByteType> Dither(const std::vector<Rgb>& pixels, int width, int height,
                                const std::vector<Rgb>& palette) {
  std::vector<GifByteType> out(pixels.size());
  NearestColour nearest(palette);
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
      int index = nearest(r, g, b);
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

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int size) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  return size;
}

bool EncodeGif(std::string& out, int width, int height, const std::vector<Rgb>& palette,
               const std::vector<GifByteType>& indices) {
  int error = 0;
  out.clear();
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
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

void AppendPng(png_structp png, png_bytep bytes, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(bytes), size);
}

// Full-colour PNG, made for speed: one cheap filter and the fastest deflate
// (a few milliseconds for a 600 x 225 picture, where the toolkit's writer
// tries every filter on every row).
bool EncodePng(std::string& out, const std::vector<Rgb>& pixels, int width, int height) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<std::size_t>(y) * width + x];
      row[3 * x] = static_cast<png_byte>(p.r);
      row[3 * x + 1] = static_cast<png_byte>(p.g);
      row[3 * x + 2] = static_cast<png_byte>(p.b);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The size that fits box keeping the proportions, never larger than size.
QSize Fitted(const QSize& size, int width, int height) {
  if (size.width() <= width && size.height() <= height) return size;
  return size.scaled(width, height, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace

PictureOutcome ConvertPicture(const std::string& source, ConvertedPicture& result,
                              std::string& problem) {
  // Decoded from memory, so the format is told by the content, not the name.
  QByteArray data;
  if (ReadSetFile(source, PictureFileKind, data, problem) != SetFileRead::Read)
    return PictureOutcome::Unreadable;
  result.decoded = true;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();  // from the header, nothing decoded yet
  if (size.isValid()) {
    // Only the larger copy's size is ever kept: decoded at that size where
    // the format can, which also keeps a huge picture small in memory.
    const QSize wanted = Fitted(size, LargeWidth, LargeHeight);
    // JPEG decodes at an eighth, a quarter or half its size; the other
    // formats decode whole and scale after.
    const bool scaledRead = reader.format() == "jpeg";
    if (!scaledRead && static_cast<long long>(size.width()) * size.height() > MostDecodedPixels) {
      problem = "is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels, too large to decode in its format";
      return PictureOutcome::Unreadable;
    }
    if (wanted != size && scaledRead) reader.setScaledSize(wanted);
  }
  QImage image = reader.read();
  if (image.isNull()) {
    problem = "cannot be decoded (" + reader.errorString().toStdString() + ")";
    return PictureOutcome::Unreadable;
  }
  result.sourceWidth = size.isValid() ? size.width() : image.width();
  result.sourceHeight = size.isValid() ? size.height() : image.height();
  const QSize sourceSize(result.sourceWidth, result.sourceHeight);

  QImage large = image.convertToFormat(QImage::Format_ARGB32);
  const QSize largeSize = Fitted(sourceSize, LargeWidth, LargeHeight);
  if (large.size() != largeSize)
    large = large.scaled(largeSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage band = large;
  const QSize bandSize = Fitted(sourceSize, BandWidth, BandHeight);
  if (band.size() != bandSize)
    band = band.scaled(bandSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

  result.width = band.width();
  result.height = band.height();
  std::vector<Rgb> pixels = OnWhite(band);
  std::vector<Rgb> palette = ChoosePalette(pixels, result.width, result.height);
  if (!EncodeGif(result.gif, result.width, result.height, palette,
                 Dither(pixels, result.width, result.height, palette))) {
    problem = "cannot be converted to GIF";
    return PictureOutcome::Unreadable;
  }

  // The larger copy on white as the band is, in full colour.
  result.largeWidth = large.width();
  result.largeHeight = large.height();
  if (!EncodePng(result.large, OnWhite(large), large.width(), large.height())) {
    problem = "cannot be written as PNG";
    return PictureOutcome::Unreadable;
  }
  return PictureOutcome::Written;
}
