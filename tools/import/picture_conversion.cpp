#include "picture_conversion.h"

#include <gif_lib.h>
#include <libdeflate.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <vector>

#include "set_files.h"

namespace {

constexpr int PaletteSize = 256;

struct Rgb {
  int r, g, b;
};

// A colour channel of a pixel with alpha a drawn on white.
int OnWhiteByte(int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; }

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
      pixels.push_back({OnWhiteByte(qRed(line[x]), a), OnWhiteByte(qGreen(line[x]), a),
                        OnWhiteByte(qBlue(line[x]), a)});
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
// the same answer as comparing every colour (the lowest index among equals).
// Colour space is cut into cubes of 16 x 16 x 16; the first time a cube is
// asked for, the palette colours that can be nearest to some colour in it are
// listed (those no farther from the cube than the cube's farthest point is
// from the palette colour that is closest at its worst), and a colour is then
// compared with its cube's list only.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<Rgb>& palette) : palette_(palette) {}

  int operator()(int r, int g, int b) {
    // Flat parts of a picture ask for the same colours again and again.
    const std::uint32_t rgb = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
    Remembered& slot = remembered_[(rgb * 2654435761u) >> (32 - RememberedBits)];
    if (slot.rgb != rgb) slot = {rgb, Search(r, g, b)};
    return slot.index;
  }

 private:
  static constexpr int RememberedBits = 12;
  static constexpr int CubeBits = 4, CubeSide = 1 << CubeBits, Cubes = 256 / CubeSide;
  struct Remembered {
    std::uint32_t rgb = 0xFFFFFFFF;  // no colour
    int index = 0;
  };

  static long Distance(long dr, long dg, long db) { return 2 * dr * dr + 4 * dg * dg + 3 * db * db; }

  // Where the cube's list starts in candidates_, built the first time.
  int ListOf(int r, int g, int b) {
    const int cube = (((r >> CubeBits) * Cubes) + (g >> CubeBits)) * Cubes + (b >> CubeBits);
    int& start = listStart_[static_cast<std::size_t>(cube)];
    if (start >= 0) return start;
    const int lr = r & ~(CubeSide - 1), lg = g & ~(CubeSide - 1), lb = b & ~(CubeSide - 1);
    auto nearest = [](int c, int low) { return c < low ? low - c : c > low + CubeSide - 1 ? c - low - CubeSide + 1 : 0; };
    auto farthest = [](int c, int low) { return std::max(std::abs(c - low), std::abs(c - low - CubeSide + 1)); };
    const std::size_t n = palette_.size();
    near_.resize(n);
    long worst = -1;
    for (std::size_t i = 0; i < n; ++i) {
      const Rgb& c = palette_[i];
      near_[i] = Distance(nearest(c.r, lr), nearest(c.g, lg), nearest(c.b, lb));
      const long far = Distance(farthest(c.r, lr), farthest(c.g, lg), farthest(c.b, lb));
      if (worst < 0 || far < worst) worst = far;
    }
    start = static_cast<int>(candidates_.size());
    candidates_.push_back(0);  // the count, filled in below
    for (std::size_t i = 0; i < n; ++i)
      if (near_[i] <= worst) candidates_.push_back(static_cast<int>(i));
    candidates_[static_cast<std::size_t>(start)] =
        static_cast<int>(candidates_.size()) - start - 1;
    return start;
  }

  int Search(int r, int g, int b) {
    const int start = ListOf(r, g, b);
    const int* list = candidates_.data() + start + 1;
    const int count = candidates_[static_cast<std::size_t>(start)];
    int best = 0;
    long bestDistance = -1;
    for (int k = 0; k < count; ++k) {  // in index order: the first of equals stays
      const Rgb& c = palette_[static_cast<std::size_t>(list[k])];
      const long d = Distance(r - c.r, g - c.g, b - c.b);
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = list[k];
      }
    }
    return best;
  }

  const std::vector<Rgb>& palette_;
  std::vector<long> near_;
  std::vector<int> listStart_ = std::vector<int>(Cubes * Cubes * Cubes, -1);
  std::vector<int> candidates_;  // per cube: its count, then the palette indices
  std::vector<Remembered> remembered_ = std::vector<Remembered>(1 << RememberedBits);
};

// Floyd-Steinberg error diffusion onto the palette: the error carried to the
// pixels still to come in this row and the next, sixteenths of it kept in two
// rows that take turns.
std::vector<GifByteType> Dither(const std::vector<Rgb>& pixels, int width, int height,
                                const std::vector<Rgb>& palette) {
  std::vector<GifByteType> out(pixels.size());
  NearestColour nearest(palette);
  const std::size_t span = static_cast<std::size_t>(width) + 2;
  std::vector<Rgb> error(span * 2, Rgb{0, 0, 0});
  Rgb* here = error.data() + 1;  // one spare at each end
  Rgb* below = here + span;
  for (int y = 0; y < height; ++y) {
    std::fill(below - 1, below + width + 1, Rgb{0, 0, 0});
    const Rgb* row = pixels.data() + static_cast<std::size_t>(y) * width;
    GifByteType* to = out.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const Rgb& p = row[x];
      const Rgb& e = here[x];
      const int r = std::clamp(p.r + e.r / 16, 0, 255), g = std::clamp(p.g + e.g / 16, 0, 255),
                b = std::clamp(p.b + e.b / 16, 0, 255);
      const int index = nearest(r, g, b);
      to[x] = static_cast<GifByteType>(index);
      const Rgb& c = palette[static_cast<std::size_t>(index)];
      const int dr = r - c.r, dg = g - c.g, db = b - c.b;
      auto spread = [&](Rgb& into, int weight) {
        into.r += dr * weight;
        into.g += dg * weight;
        into.b += db * weight;
      };
      spread(here[x + 1], 7);
      spread(below[x - 1], 3);
      spread(below[x], 5);
      spread(below[x + 1], 1);
    }
    std::swap(here, below);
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

// Full-colour PNG of an ARGB32 picture on white, made for speed: every row
// with the Up filter, deflated by libdeflate at its fastest level (a few
// milliseconds for a 600 x 225 picture, where the toolkit's writer tries
// every filter on every row). The rows are filtered straight from the
// picture's lines into a buffer kept from one picture to the next.
bool EncodePng(std::string& out, const QImage& argb) {
  static libdeflate_compressor* const compressor = libdeflate_alloc_compressor(1);
  static std::vector<unsigned char> raw, deflated, above, here;
  out.clear();
  if (!compressor) return false;
  const int width = argb.width(), height = argb.height();
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  raw.resize(static_cast<std::size_t>(height) * (stride + 1));
  above.assign(stride, 0);
  here.resize(stride);
  for (int y = 0; y < height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    unsigned char* rgb = here.data();
    for (int x = 0; x < width; ++x, rgb += 3) {
      const QRgb c = line[x];
      const int a = qAlpha(c);
      rgb[0] = static_cast<unsigned char>(qRed(c));
      rgb[1] = static_cast<unsigned char>(qGreen(c));
      rgb[2] = static_cast<unsigned char>(qBlue(c));
      if (a != 255)
        for (int k = 0; k < 3; ++k) rgb[k] = static_cast<unsigned char>(OnWhiteByte(rgb[k], a));
    }
    unsigned char* row = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    row[0] = 2;  // Up: each byte less the one above it
    const unsigned char* now = here.data();
    const unsigned char* up = above.data();
    for (std::size_t i = 0; i < stride; ++i) row[1 + i] = static_cast<unsigned char>(now[i] - up[i]);
    here.swap(above);
  }
  deflated.resize(libdeflate_zlib_compress_bound(compressor, raw.size()));
  const std::size_t size = libdeflate_zlib_compress(compressor, raw.data(), raw.size(),
                                                    deflated.data(), deflated.size());
  if (size == 0) return false;

  std::string header;
  AppendBig32(header, static_cast<std::uint32_t>(width));
  AppendBig32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace
  out.reserve(size + 64);
  out = std::string("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(deflated.data()), size));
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
  if (!EncodePng(result.large, large)) {
    problem = "cannot be written as PNG";
    return PictureOutcome::Unreadable;
  }
  return PictureOutcome::Written;
}
