// Writing the trainer's content folder from a ticket set.
#pragma once

#include <string>
#include <vector>

#include "output_folder.h"
#include "question_placement.h"
#include "release_progress.h"
#include "ticket_set.h"

struct ImportReport {
  std::vector<std::string> notes;  // long fields, characters, pictures, exchanges
  int picturesFound = 0;           // questions that name a picture ("named" in the summary)
  int pictures = 0;                // of those, converted and written to Pic
  int scaledPictures = 0;          // of those, made smaller to fit the band
  int missingPictures = 0;         // named by the set but not usable
  int refusedPictures = 0;         // of those, larger than the tool reads or decodes
  std::vector<std::string> missingPlaces;  // their places, "28-11", each marked Pic/<t>-<q>.missing
  int decodedPictures = 0;         // distinct picture files decoded
  int longFields = 0;               // texts longer than their fields, written whole
  int topics = 0;              // lines of Texts/topics.txt
  std::string topicsFile;      // Texts/topics.txt as written
  IdentityTable identities;    // each place's question as the next release will know it
};

// How the right answers are told to the trainer.
enum class KeyChoice {
  OwnKey,     // Texts/key.txt: every question at its place, answers in the set's order
  DeviceKey,  // the built-in key: the right answer on the key's line, no key.txt
};

// Writes Texts/<t>-<q>.txt, Texts/comments.txt, Texts/key.txt (OwnKey),
// Texts/topics.txt (when the set has topics), Pic/<t>-<q>.gif and
// Pic/<t>-<q>.x4.png, Pic/<t>-<q>.missing (a picture the set names but does
// not have: its name and why, UTF-8), and import-map.txt into the folder's staging. Each
// distinct picture file (told by its device and inode) is decoded once. False
// with the reason when a file cannot be written.
bool WriteContentFolder(OutputFolder& folder, const TicketSet& set, const Placement& placement,
                        KeyChoice key, ImportReport& report, std::string& error);
