// Reading a small file of the content folder whole: the regular-file open,
// and reads that stop one byte past the largest size the file may have.
#pragma once

#include <cstddef>
#include <string>

enum class SmallFileState {
  Read,        // bytes holds the whole file
  Absent,      // nothing at the path
  NotAFile,    // a folder, FIFO or device
  TooLarge,    // more than the largest size; bytes holds nothing
  Unreadable,  // there, but it could not be opened or read
};

struct SmallFile {
  SmallFileState state = SmallFileState::Absent;
  std::string bytes;
};

// Reads the file at path (UTF-8) when it holds at most largest bytes.
SmallFile ReadSmallFile(const char* path, std::size_t largest);
// The same for a file of the user's own (a progress file), opened by
// OpenOwnRegularFile: one reached through a link another user made, or in a
// folder others may change, counts as absent, as it does for result.dat.
SmallFile ReadOwnSmallFile(const char* path, std::size_t largest);
