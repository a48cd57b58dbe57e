// The layouts open ticket sets are published in, one reader each behind one
// small interface: each yields the same TicketSet, so another layout is one
// reader and one row of SetLayouts().
#pragma once

#include <string>
#include <vector>

#include "ticket_set.h"

// What the tool was given: ROOT, a folder or a single JSON file.
struct SetSource {
  std::string root;      // as given
  std::string category;  // A_B, C_D, ...
  std::string folder;    // the set's folder, where its pictures are looked up
  std::string file;      // the set's single JSON file, when it has one; "" otherwise
};

struct SetLayout {
  const char* name;  // for --format
  const char* what;  // for the usage text
  // Whether the source is in this layout, judged by its content.
  bool (*recognises)(const SetSource& source);
  // The set, its pictures resolved inside the set's folder. False with one
  // line per problem in errors, each naming the file.
  bool (*read)(const SetSource& source, TicketSet& set, std::vector<std::string>& errors);
};

const std::vector<SetLayout>& SetLayouts();

// The source for ROOT: a folder, or a JSON file (the set's folder is then the
// file's own).
SetSource SourceOf(const std::string& root, const std::string& category);

// Reads the set in the layout named format, or in the first layout that
// recognises it when format is empty. When none does, the reasons are those
// of the per-ticket layout, today's sets' own.
bool ReadSet(const SetSource& source, const std::string& format, TicketSet& set,
             std::vector<std::string>& errors);
