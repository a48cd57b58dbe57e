// A set's picture (WebP, JPEG, PNG, GIF, BMP: whatever the toolkit's readers
// and image-format plugins read, told by the content, never by the name) as
// the trainer's GIF within the picture band, 256 colours, and a larger copy
// for a screen drawn at a factor above 1.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "study/screen_geometry.h"

// The picture band of the 240 x 320 screen, and the larger copy's box: the
// band at four times its size.
constexpr int BandWidth = PictureBandWidth, BandHeight = PictureBandHeight;
constexpr int LargeFactor = 4;
constexpr int LargeWidth = BandWidth * LargeFactor, LargeHeight = BandHeight * LargeFactor;

// A picture larger than this many pixels is decoded at reduced size where its
// format can (JPEG, at an eighth at most) and refused where it cannot. A decoder
// and the copies made from its pixels take up to some 12 bytes a pixel (the GIF
// reader keeps two frames), so the pixels in flight stay under 50 MiB and the
// whole import under 100 MiB.
constexpr long long MostDecodedPixels = 4LL << 20;

// The pixels being decoded at once, over every thread: a picture waits until
// its pixels fit beside those in flight, and one larger than the whole bound
// waits until it is alone.
class PixelBudget {
 public:
  explicit PixelBudget(long long pixels) : free_(pixels), total_(pixels) {}
  long long Take(long long pixels);  // what was taken, for Give
  void Give(long long pixels);

 private:
  long long free_, total_;
  std::mutex mutex_;
  std::condition_variable freed_;
};

struct ConvertedPicture {
  bool decoded = false;  // read and given to a decoder (whatever came of it)
  int sourceWidth = 0, sourceHeight = 0;
  int width = 0, height = 0;            // of the GIF
  int largeWidth = 0, largeHeight = 0;  // of the larger copy
  std::string gif;                      // the file's bytes
  std::string large;                    // PNG bytes of the larger copy
};

// Reads source, scales it down to fit the band keeping its proportions (never
// up), reduces it to a palette of at most 256 colours with error diffusion
// into gif; the larger copy fits LargeWidth x LargeHeight, never enlarged.
// The reason goes to problem when it cannot be read or decoded.
// Refused: a file or a picture larger than the tool reads or decodes.
enum class PictureOutcome { Written, Unreadable, Refused };
// Its decoded pixels are taken from budget (when given) until it is written.
PictureOutcome ConvertPicture(const std::string& source, ConvertedPicture& result,
                              std::string& problem, PixelBudget* budget = nullptr);
