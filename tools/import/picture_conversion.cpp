#include "picture_conversion.h"

#include <gif_lib.h>
#include <sys/stat.h>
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
  const QImage argb = image.format() == QImage::Format_RGB32
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32);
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

// Median cut over the picture's colours at 5 bits a channel, as giflib's
// GifQuantizeBuffer makes it (the same palette, colour for colour), without its
// sort: a box is split where half its pixels lie in the order of its longest
// channel (then the next two), found from a count per value of that channel,
// so only the colours at the median's value are ordered. giflib's version
// also keeps that channel in a global, which no two threads may share.
std::vector<Rgb> MedianCut(const std::vector<Rgb>& pixels) {
  constexpr int Bits = 5, Levels = 1 << Bits, Colours = 1 << (3 * Bits);
  std::vector<std::uint32_t> count(Colours, 0);
  for (const Rgb& p : pixels)
    ++count[static_cast<std::size_t>(((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3))];
  // A colour with its pixels and its key in the order of each channel, then
  // the two after it.
  struct Colour {
    std::uint32_t pixels;
    std::uint16_t key[3];
  };
  struct Box {
    std::uint8_t min[3] = {0, 0, 0}, width[3] = {255, 255, 255};
    unsigned long pixels = 0;
    std::vector<Colour> colours;  // in no order
  };
  std::vector<Box> boxes(1);
  for (int c = 0; c < Colours; ++c) {
    if (count[static_cast<std::size_t>(c)] == 0) continue;
    const int r = c >> 10, g = (c >> 5) & (Levels - 1), b = c & (Levels - 1);
    boxes[0].colours.push_back({count[static_cast<std::size_t>(c)],
                                {static_cast<std::uint16_t>(c),
                                 static_cast<std::uint16_t>((g << 10) | (b << 5) | r),
                                 static_cast<std::uint16_t>((b << 10) | (r << 5) | g)}});
  }
  boxes[0].pixels = pixels.size();
  if (boxes[0].colours.empty()) return {};
  std::vector<Colour> atMedian, lower;
  while (boxes.size() < PaletteSize) {
    int widest = -1, axis = 0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (int j = 0; j < 3; ++j)
        if (boxes[i].width[j] > widest && boxes[i].colours.size() > 1) {
          widest = boxes[i].width[j];
          index = i;
          axis = j;
        }
    if (widest < 0) break;
    Box& box = boxes[index];
    // In the box's order, the first half ends before the first colour at which
    // the pixels counted so far pass half of the box's (giflib's walk), and
    // never holds all colours.
    const unsigned long half = box.pixels / 2;
    unsigned long perLevel[Levels] = {}, all = 0;
    for (const Colour& c : box.colours) {
      perLevel[c.key[axis] >> 10] += c.pixels;
      all += c.pixels;
    }
    // A box's count is not always the sum of its colours' (giflib gives a new
    // box the other half's): when no colour passes half, the walk stops
    // before the last colour.
    int lastKey;  // of the first half's last colour
    if (all <= half) {
      int last = 0;
      for (const Colour& c : box.colours) last = std::max<int>(last, c.key[axis]);
      lastKey = last - 1;
    } else {
      unsigned long before = 0;
      int level = 0;
      while (before + perLevel[level] <= half) before += perLevel[level++];
      atMedian.clear();
      for (const Colour& c : box.colours)
        if (c.key[axis] >> 10 == level) atMedian.push_back(c);
      std::sort(atMedian.begin(), atMedian.end(),
                [axis](const Colour& a, const Colour& b) { return a.key[axis] < b.key[axis]; });
      std::size_t passing = 0;  // the first colour at which the count passes half
      for (unsigned long sum = before + atMedian[0].pixels; sum <= half;
           sum += atMedian[++passing].pixels) {
      }
      if (passing > 0)
        lastKey = atMedian[passing - 1].key[axis];
      else if (before > 0)
        lastKey = (level << 10) - 1;  // every colour below the median's level
      else
        lastKey = atMedian[0].key[axis];  // the first colour alone
    }
    Box upper;
    lower.clear();
    int maxLevel = 0, minLevel = Levels;
    unsigned long lowerPixels = 0;
    for (const Colour& c : box.colours) {
      const int level = c.key[axis] >> 10;
      if (c.key[axis] <= lastKey) {
        lower.push_back(c);
        lowerPixels += c.pixels;
        maxLevel = std::max(maxLevel, level);
      } else {
        upper.colours.push_back(c);
        minLevel = std::min(minLevel, level);
      }
    }
    // giflib's arithmetic on its bytes, wrapping as they do.
    const auto maxColour = static_cast<std::uint8_t>(maxLevel << 3);
    const auto minColour = static_cast<std::uint8_t>(minLevel << 3);
    upper.pixels = lowerPixels;  // giflib's new box takes the first half's count
    for (int j = 0; j < 3; ++j) {
      upper.min[j] = box.min[j];
      upper.width[j] = box.width[j];
    }
    upper.width[axis] = static_cast<std::uint8_t>(upper.min[axis] + upper.width[axis] - minColour);
    upper.min[axis] = minColour;
    box.width[axis] = static_cast<std::uint8_t>(maxColour - box.min[axis]);
    box.pixels -= lowerPixels;
    box.colours.swap(lower);
    boxes.push_back(std::move(upper));
  }
  std::vector<Rgb> palette;
  for (const Box& box : boxes) {
    long r = 0, g = 0, b = 0;
    for (const Colour& c : box.colours) {
      r += c.key[0] >> 10;
      g += c.key[1] >> 10;
      b += c.key[2] >> 10;
    }
    const long n = static_cast<long>(box.colours.size());
    palette.push_back({static_cast<int>(static_cast<std::uint8_t>((r << 3) / n)),
                       static_cast<int>(static_cast<std::uint8_t>((g << 3) / n)),
                       static_cast<int>(static_cast<std::uint8_t>((b << 3) / n))});
  }
  return palette;
}

// The picture's own colours when there are few enough, else a median-cut palette.
std::vector<Rgb> ChoosePalette(const std::vector<Rgb>& pixels) {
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
  palette = MedianCut(pixels);
  if (palette.empty()) palette.push_back({255, 255, 255});
  return palette;
}

// The palette colour nearest to a colour, green weighing most for the eye:
// the same answer as comparing every colour (the lowest index among equals).
// Colour space is cut into cubes of 32 x 32 x 32; the first time a cube is asked
// for, the palette colours that can be nearest to some colour in it are
// listed (those no farther from the cube than the cube's farthest point is
// from the palette colour that is closest at its worst), nearest to the cube
// first. A colour is compared with its cube's list until the list's colours
// are farther from the cube than the best found is from the colour.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<Rgb>& palette) : palette_(palette) {
    for (std::size_t i = 0; i < palette.size() && i < PaletteSize; ++i) {
      red_[i] = palette[i].r;
      green_[i] = palette[i].g;
      blue_[i] = palette[i].b;
    }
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
  static constexpr int CubeBits = 5, CubeSide = 1 << CubeBits, Cubes = 256 / CubeSide;
  struct Remembered {
    std::uint32_t rgb = 0xFFFFFFFF;  // no colour
    int index = 0;
  };
  struct Candidate {
    int r, g, b, index;
    int near;  // the least distance from the cube
  };

  static int Distance(int dr, int dg, int db) { return 2 * dr * dr + 4 * dg * dg + 3 * db * db; }

  // Where the cube's list starts in candidates_, built the first time: every
  // colour's distances from the cube in loops the compiler vectorises, then
  // the few that can be nearest ordered by their distance (then index).
  int ListOf(int r, int g, int b) {
    const int cube = (((r >> CubeBits) * Cubes) + (g >> CubeBits)) * Cubes + (b >> CubeBits);
    int& start = listStart_[static_cast<std::size_t>(cube)];
    if (start >= 0) return start;
    const int lr = r & ~(CubeSide - 1), lg = g & ~(CubeSide - 1), lb = b & ~(CubeSide - 1);
    const int hr = lr + CubeSide - 1, hg = lg + CubeSide - 1, hb = lb + CubeSide - 1;
    const int n = static_cast<int>(palette_.size());
    int near[PaletteSize], far[PaletteSize];
    for (int i = 0; i < n; ++i) {
      const int nr = std::max(std::max(lr - red_[i], red_[i] - hr), 0);
      const int ng = std::max(std::max(lg - green_[i], green_[i] - hg), 0);
      const int nb = std::max(std::max(lb - blue_[i], blue_[i] - hb), 0);
      near[i] = Distance(nr, ng, nb);
      const int fr = std::max(red_[i] - lr, hr - red_[i]);
      const int fg = std::max(green_[i] - lg, hg - green_[i]);
      const int fb = std::max(blue_[i] - lb, hb - blue_[i]);
      far[i] = Distance(fr, fg, fb);
    }
    int worst = far[0];
    for (int i = 1; i < n; ++i) worst = std::min(worst, far[i]);
    int keys[PaletteSize], count = 0;
    for (int i = 0; i < n; ++i)
      if (near[i] <= worst) keys[count++] = near[i] << 8 | i;  // a distance is under 2^20
    std::sort(keys, keys + count);
    start = static_cast<int>(candidates_.size());
    candidates_.push_back({0, 0, 0, count, 0});  // the count
    for (int k = 0; k < count; ++k) {
      const int i = keys[k] & 0xFF;
      candidates_.push_back({red_[i], green_[i], blue_[i], i, keys[k] >> 8});
    }
    return start;
  }

  int Search(int r, int g, int b) {
    const int start = ListOf(r, g, b);
    const Candidate* list = candidates_.data() + start + 1;
    const int count = candidates_[static_cast<std::size_t>(start)].index;
    int best = list[0].index;
    int bestDistance = Distance(r - list[0].r, g - list[0].g, b - list[0].b);
    // No colour farther from the cube than the best is from the colour can
    // be nearer, nor equal.
    for (int k = 1; k < count && list[k].near <= bestDistance; ++k) {
      const Candidate& c = list[k];
      const int d = Distance(r - c.r, g - c.g, b - c.b);
      if (d < bestDistance || (d == bestDistance && c.index < best)) {
        bestDistance = d;
        best = c.index;
      }
    }
    return best;
  }

  const std::vector<Rgb>& palette_;
  int red_[PaletteSize] = {}, green_[PaletteSize] = {}, blue_[PaletteSize] = {};
  std::vector<int> listStart_ = std::vector<int>(Cubes * Cubes * Cubes, -1);
  std::vector<Candidate> candidates_;  // per cube: its count, then its candidates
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
// picture's lines into buffers each thread keeps from one picture to the next.
bool EncodePng(std::string& out, const QImage& argb) {
  struct Compressor {
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(1);
    ~Compressor() { libdeflate_free_compressor(compressor); }
  };
  thread_local const Compressor fastest;
  thread_local std::vector<unsigned char> raw, deflated, above, here;
  libdeflate_compressor* const compressor = fastest.compressor;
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

long long PixelBudget::Take(long long pixels) {
  pixels = std::min(pixels, total_);
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return free_ >= pixels; });
  free_ -= pixels;
  return pixels;
}

void PixelBudget::Give(long long pixels) {
  {
    std::lock_guard lock(mutex_);
    free_ += pixels;
  }
  freed_.notify_all();
}

PictureOutcome ConvertPicture(const std::string& source, ConvertedPicture& result,
                              std::string& problem, PixelBudget* budget) {
  // Decoded from memory, so the format is told by the content, not the name.
  QByteArray data;
  struct stat found {};
  if (ReadSetFile(source, PictureFileKind, data, problem, &found) != SetFileRead::Read)
    return S_ISREG(found.st_mode) && found.st_size > PictureFileKind.largest
               ? PictureOutcome::Refused
               : PictureOutcome::Unreadable;
  result.decoded = true;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();  // from the header, nothing decoded yet
  long long decodedPixels = MostDecodedPixels;  // a header without a size: the most
  if (size.isValid()) {
    // Only the larger copy's size is ever kept: decoded at that size where
    // the format can, which also keeps a huge picture small in memory.
    const QSize wanted = Fitted(size, LargeWidth, LargeHeight);
    // JPEG decodes at an eighth, a quarter or half its size; the other
    // formats decode whole and scale after.
    const bool scaledRead = reader.format() == "jpeg";
    // A JPEG is decoded at the eighth, quarter or half at least as large as
    // wanted (or whole): those are the pixels it takes, however few are kept.
    int scale = 1;
    while (scaledRead && scale < 8 && size.width() / (scale * 2) >= wanted.width() &&
           size.height() / (scale * 2) >= wanted.height())
      scale *= 2;
    decodedPixels = static_cast<long long>((size.width() + scale - 1) / scale) *
                    ((size.height() + scale - 1) / scale);
    if (decodedPixels > MostDecodedPixels) {
      problem = "is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels, too large to decode" +
                (scaledRead ? " even at an eighth of its size" : " in its format");
      return PictureOutcome::Refused;
    }
    if (wanted != size && scaledRead) reader.setScaledSize(wanted);
  }
  struct Held {
    PixelBudget* budget;
    long long pixels;
    ~Held() {
      if (budget) budget->Give(pixels);
    }
  } held{budget, budget ? budget->Take(decodedPixels) : 0};
  QImage image = reader.read();
  if (image.isNull()) {
    problem = "cannot be decoded (" + reader.errorString().toStdString() + ")";
    return PictureOutcome::Unreadable;
  }
  result.sourceWidth = size.isValid() ? size.width() : image.width();
  result.sourceHeight = size.isValid() ? size.height() : image.height();
  const QSize sourceSize(result.sourceWidth, result.sourceHeight);

  // An opaque picture stays as decoded: its alpha bits read 255 as ARGB32's.
  QImage large = image.format() == QImage::Format_RGB32
                     ? image
                     : image.convertToFormat(QImage::Format_ARGB32);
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
  std::vector<Rgb> palette = ChoosePalette(pixels);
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
