// Reading a small file of the content folder whole: the regular-file open,
// and reads that stop one byte past the largest size the file may have.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// What the user is told of a damaged content file: lead (the kind of file),
// the path, then the line when there is one (", строка N."), or else why the
// file as a whole was refused (trouble: NotAFile, TooLarge, or anything else
// for a file that cannot be read).
std::u16string ContentFileMessage(const char16_t* lead, const char16_t* path, int line,
                                  SmallFileState trouble);

// Steps through bytes one line at a time: the line that starts at at goes to
// line, without its LF or a CR right before the LF, and at moves past it.
// False when no line is left. A last line without LF counts; a CR at the very
// end of the bytes stays in the line.
inline bool NextLine(std::string_view bytes, std::size_t& at, std::string_view& line) {
  if (at >= bytes.size()) return false;
  std::size_t end = bytes.find('\n', at);
  const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
  if (end == std::string_view::npos) end = bytes.size();
  line = bytes.substr(at, end - at);
  if (end < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  at = next;
  return true;
}
