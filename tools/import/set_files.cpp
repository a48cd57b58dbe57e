/*
 * Loads one regular file whole into memory, held to the size limit of its kind. What the open
 * finds at the path decides between missing and refused; then a size check and a bounded read loop
 * follow. After a successful open each way out closes fd, and bytes stays empty unless the result
 * is Read.
 */
#include "set_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/open_file.h"

SetFileRead ReadSetFile(const std::string& path, const SetFileKind& kind, QByteArray& bytes,
                        std::string& problem, struct stat* status) {
  bytes.clear();
  problem.clear();
  struct stat found {};
  const int fd = OpenRegularFile(path.c_str(), &found);
  if (status) *status = found;
  if (fd < 0) {
    // Saved first, because later calls may overwrite errno.
    const int error = errno;
    if (S_ISDIR(found.st_mode)) {
      problem = "is a folder, not a file";
    } else if (found.st_mode != 0) {
      problem = "is not a regular file (a FIFO or device)";
    } else if (error == ENOENT) {
      problem = "is missing";
      return SetFileRead::Missing;
    } else {
      problem = std::string("cannot be read (") + std::strerror(error) + ")";
    }
    return SetFileRead::Refused;
  }
  // The set is outside input: a huge file is named, never held. Read one byte
  // past the limit at most, for a file that grows after it was measured.
  const auto tooLarge = [&](long long size) {
    problem = "is " + std::to_string(size) + " bytes, more than " + kind.what + " can be (" +
              std::to_string(kind.largest >> 20) + " MiB)";
    ::close(fd);
    bytes.clear();
    return SetFileRead::Refused;
  };
  if (found.st_size > kind.largest) return tooLarge(found.st_size);
  char chunk[1 << 16];
  for (;;) {
    // At least 1 here, as a size over the limit has already returned, so a read of 0 means end of
    // file.
    const qsizetype room = static_cast<qsizetype>(kind.largest) + 1 - bytes.size();
    const ssize_t n = ::read(fd, chunk, std::min<qsizetype>(room, sizeof chunk));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = std::string("cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      bytes.clear();
      return SetFileRead::Refused;
    }
    bytes.append(chunk, static_cast<qsizetype>(n));
    // With a 4 MiB limit 4194304 bytes pass and one more refuses the file.
    if (bytes.size() > kind.largest) return tooLarge(bytes.size());
  }
  ::close(fd);
  return SetFileRead::Read;
}
