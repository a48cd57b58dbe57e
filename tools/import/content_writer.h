// Writing the trainer's content folder from a placed ticket set.
#pragma once

#include <string>
#include <vector>

#include "question_placement.h"
#include "ticket_set.h"

struct ImportReport {
  std::vector<std::string> notes;  // shortened fields, characters, pictures, exchanges
  int pictures = 0;                // written to Pic
  int scaledPictures = 0;          // of those, made smaller to fit the band
  int missingPictures = 0;         // named by the set but not usable
  int shortenedFields = 0;
};

// Writes out/Texts/<t>-<q>.txt, out/Texts/comments.txt, out/Pic/<t>-<q>.gif and
// out/import-map.txt. A picture left from an earlier import of a question that
// now has none is removed. False with the reason when a file cannot be written.
bool WriteContentFolder(const std::string& out, const TicketSet& set, const Placement& placement,
                        ImportReport& report, std::string& error);
