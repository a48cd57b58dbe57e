// Small content files read whole, never more than their bound.
#include "bank/small_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/open_file.h"
#include "platform/win.h"

namespace {

// The file open on fd (or why not: found, errno) read whole. refused: the
// open's errno for a file it turned away as no file of the user's.
SmallFile ReadWhole(int fd, const struct stat& found, std::size_t largest, int refused) {
  SmallFile file;
  if (fd < 0) {
    if (found.st_mode != 0)
      file.state = SmallFileState::NotAFile;
    else
      file.state = errno == ENOENT || errno == ENOTDIR || (refused && errno == refused)
                       ? SmallFileState::Absent
                       : SmallFileState::Unreadable;
    return file;
  }
  // The size on disk may be wrong (a file still being written, /proc): the
  // reads themselves keep the bound.
  char buffer[16 * 1024];
  file.state = SmallFileState::Read;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.state = SmallFileState::Unreadable;
      break;
    }
    if (n == 0) break;
    if (file.bytes.size() + static_cast<std::size_t>(n) > largest) {
      file.state = SmallFileState::TooLarge;
      break;
    }
    file.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (file.state != SmallFileState::Read) file.bytes.clear();
  return file;
}

}  // namespace

SmallFile ReadSmallFile(const char* path, std::size_t largest) {
  struct stat found {};
  const int fd = OpenRegularFile(path, &found);
  SmallFile file = ReadWhole(fd, found, largest, 0);
  // A link whose target is gone is a file the folder means to have and that
  // cannot be read, not one it lacks.
  struct stat link {};
  if (file.state == SmallFileState::Absent && ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode))
    file.state = SmallFileState::Unreadable;
  return file;
}

SmallFile ReadOwnSmallFile(const char* path, std::size_t largest) {
  struct stat found {};
  const int fd = OpenOwnRegularFile(path, &found);
  return ReadWhole(fd, found, largest, EPERM);
}

std::u16string ContentFileMessage(const char16_t* lead, const char16_t* path, int line,
                                  SmallFileState trouble) {
  std::u16string text = lead;
  text += path;
  if (line > 0) {
    WCHAR where[40];
    FormatWide(where, sizeof where / sizeof where[0], ", строка %d.", line);
    return text + where;
  }
  switch (trouble) {
    case SmallFileState::NotAFile:
      return text + u": это не обычный файл.";
    case SmallFileState::TooLarge:
      return text + u": файл слишком большой.";
    default:
      return text + u": файл не читается.";
  }
}
