// A set's picture (JPEG, PNG, GIF, whatever Qt reads) as the trainer's GIF:
// within the 240 x 92 picture band, 256 colours.
#pragma once

#include <string>

#include "study/screen_geometry.h"

constexpr int BandWidth = PictureBandWidth, BandHeight = PictureBandHeight;

struct ConvertedPicture {
  int sourceWidth = 0, sourceHeight = 0;
  int width = 0, height = 0;  // as written
};

// Reads source, scales it down to fit the band keeping its proportions (never
// up), reduces it to a palette of at most 256 colours with error diffusion and
// writes it to gif. The reason goes to problem when it is not written.
enum class PictureOutcome { Written, Unreadable, NotWritten };
PictureOutcome ConvertPicture(const std::string& source, const std::string& gif, ConvertedPicture& result,
                    std::string& problem);
