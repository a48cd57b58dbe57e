// The road signs and markings of the set (signs/signs.json, markup/markup.json
// with their SVG pictures) written into the folder as Signs/signs.txt and
// Signs/<k>.png (bank/sign_list.h).
#pragma once

#include <string>
#include <vector>

#include "output_folder.h"

// The picture of an entry for the 240 x 320 screen, and the larger one for 480 x 640.
constexpr int SignPictureSize = 64;
constexpr int LargeSignPictureSize = 2 * SignPictureSize;

struct ReferenceReport {
  int signs = 0, markings = 0;  // entries written
  int pictures = 0;             // of those, with a picture
  std::vector<std::string> notes;
};

// Reads folder/signs/signs.json and folder/markup/markup.json when they are
// there (an object of groups, each an object of entries by number or an array
// of entries; or an array of groups or of entries with their group), each
// entry with its number, name ("title"), description and picture ("image").
// An entry without a number of digits and dots is left out, a picture that
// cannot be read leaves its entry without one; each is noted. Nothing is
// written when the set has neither file. False with the reason when a file
// cannot be written.
bool WriteReferences(OutputFolder& out, const std::string& folder, ReferenceReport& report,
                     std::string& error);
