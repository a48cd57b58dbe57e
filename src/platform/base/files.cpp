// Files as the device's C runtime gives them: the regular-file open, text mode
// that turns CR LF into LF, folders, and the program file's path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>

#include "platform/base/files.h"
#include "platform/device_control.h"
#include "platform/open_file.h"
#include "platform/win.h"

std::string Utf8Path(const WCHAR* path) {
  char buffer[4 * MAX_PATH + 4];
  if (WideToUtf8(path, buffer, sizeof buffer) < 0) return {};
  return buffer;
}

namespace {

// A read-only stream over a file that hands out its bytes with every CR that
// stands before an LF left out.
struct TextReader {
  int fd;
  char buffer[4096];
  std::size_t begin = 0, end = 0;
  bool pendingCr = false;  // a CR at the end of the last chunk, not yet decided
  bool eof = false;

  // Reads more when every byte read so far is handed out; false at the end.
  bool Fill() {
    if (begin < end) return true;
    if (eof) return false;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      eof = true;
      return false;
    }
    begin = 0;
    end = static_cast<std::size_t>(n);
    return true;
  }

  int Next() {
    if (!Fill()) return -1;
    return static_cast<unsigned char>(buffer[begin++]);
  }
};

ssize_t TextRead(void* cookie, char* out, size_t size) {
  auto* r = static_cast<TextReader*>(cookie);
  size_t n = 0;
  while (n < size) {
    if (r->pendingCr) {
      int c = r->Next();
      r->pendingCr = false;
      if (c == '\n') {
        out[n++] = '\n';
        continue;
      }
      out[n++] = '\r';
      if (c < 0) break;
      if (n == size) {  // keep c for the next call
        --r->begin;
        break;
      }
      if (c == '\r') {
        r->pendingCr = true;
        continue;
      }
      out[n++] = static_cast<char>(c);
      continue;
    }
    if (!r->Fill()) break;
    // The bytes up to the next CR go as they are, at one go.
    const char* from = r->buffer + r->begin;
    const std::size_t available = std::min(r->end - r->begin, size - n);
    const void* cr = std::memchr(from, '\r', available);
    const std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from)
                               : available;
    std::memcpy(out + n, from, run);
    n += run;
    r->begin += run;
    if (cr) {
      ++r->begin;
      r->pendingCr = true;
    }
  }
  return static_cast<ssize_t>(n);
}

int TextClose(void* cookie) {
  auto* r = static_cast<TextReader*>(cookie);
  int rc = ::close(r->fd);
  delete r;
  return rc;
}

}  // namespace

int OpenRegular(const char* path, int flags, struct stat* status) {
  if (status) *status = {};
  // Non-blocking, so a FIFO without a writer opens at once and can be turned away.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  if (fd < 0) return -1;
  struct stat found {};
  if (::fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    const int error = S_ISDIR(found.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    if (status) *status = found;
    errno = error;
    return -1;
  }
  const int flagsNow = ::fcntl(fd, F_GETFL);
  if (flagsNow >= 0) ::fcntl(fd, F_SETFL, flagsNow & ~O_NONBLOCK);
  if (status) *status = found;
  return fd;
}

int OpenRegularFile(const char* path, struct stat* status) { return OpenRegular(path, 0, status); }

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  std::string p = Utf8Path(path);
  if (p.empty()) return nullptr;
  char m[8];
  if (WideToUtf8(mode, m, sizeof m) < 0) return nullptr;
  std::string ms = m;
  if (ms == "r") {
    int fd = OpenRegularFile(p.c_str());
    if (fd < 0) return nullptr;
    auto* reader = new TextReader{fd, {}, 0, 0, false, false};
    cookie_io_functions_t io{TextRead, nullptr, nullptr, TextClose};
    std::FILE* f = fopencookie(reader, "r", io);
    if (!f) TextClose(reader);
    return f;
  }
  if (ms == "rb") {
    int fd = OpenRegularFile(p.c_str());
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
  }
  if (ms == "w" || ms == "wb") return std::fopen(p.c_str(), "wbe");
  return nullptr;
}

BOOL RemoveDirectoryW(const WCHAR* path) {
  const std::string p = Utf8Path(path);
  return !p.empty() && ::rmdir(p.c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetModuleFileNameW(HINSTANCE, WCHAR* buffer, DWORD capacity) {
  const std::u16string& overridden = Device().modulePath;
  if (!overridden.empty()) {
    if (overridden.size() + 1 > capacity) return capacity;
    WideCopy(buffer, capacity, overridden.c_str());
    return static_cast<DWORD>(overridden.size());
  }
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    if (capacity) buffer[0] = 0;
    return 0;
  }
  path[n] = 0;
  int len = Utf8ToWide(path, buffer, capacity);
  if (len < 0) return capacity;
  return static_cast<DWORD>(len);
}
