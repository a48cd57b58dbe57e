#include "picture_conversion.h"

#include <gif_lib.h>
#include <libdeflate.h>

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

void AppendBig32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
  AppendBig32(out, static_cast<std::uint32_t>(data.size()));
  out.append(type, 4);
  out += data;
  std::uint32_t crc = libdeflate_crc32(0, type, 4);
  crc = libdeflate_crc32(crc, data.data(), data.size());
  AppendBig32(out, crc);
}

// Full-colour PNG, made for speed: every row with the Up filter, deflated by
// libdeflate at its fastest level (a few milliseconds for a 600 x 225
// picture, where the toolkit's writer tries every filter on every row).
bool EncodePng(std::string& out, const std::vector<Rgb>& pixels, int width, int height) {
  static libdeflate_compressor* const compressor = libdeflate_alloc_compressor(1);
  out.clear();
  if (!compressor) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  std::string raw(static_cast<std::size_t>(height) * (stride + 1), '\0');
  for (int y = 0; y < height; ++y) {
    char* row = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    row[0] = 2;  // Up: each byte less the one above it
    for (int x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<std::size_t>(y) * width + x];
      const Rgb* above = y ? &pixels[static_cast<std::size_t>(y - 1) * width + x] : nullptr;
      row[1 + 3 * x] = static_cast<char>(p.r - (above ? above->r : 0));
      row[2 + 3 * x] = static_cast<char>(p.g - (above ? above->g : 0));
      row[3 + 3 * x] = static_cast<char>(p.b - (above ? above->b : 0));
    }
  }
  std::string deflated(libdeflate_zlib_compress_bound(compressor, raw.size()), '\0');
  const std::size_t size = libdeflate_zlib_compress(compressor, raw.data(), raw.size(),
                                                    deflated.data(), deflated.size());
  if (size == 0) return false;
  deflated.resize(size);

  std::string header;
  AppendBig32(header, static_cast<std::uint32_t>(width));
  AppendBig32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace
  out = std::string("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "IDAT", deflated);
  AppendChunk(out, "IEND", "");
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
