// Files as the device's C runtime gives them: text mode turns CR LF into LF.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device_control.h"
#include "platform/file_seam.h"
#include "platform/open_file.h"
#include "platform/win.h"

namespace {

std::string Utf8Path(const WCHAR* path) {
  char buffer[4 * MAX_PATH + 4];
  if (WideToUtf8(path, buffer, sizeof buffer) < 0) return {};
  return buffer;
}

// A read-only stream over a file that hands out its bytes with every CR that
// stands before an LF left out.
struct TextReader {
  int fd;
  char buffer[4096];
  std::size_t begin = 0, end = 0;
  bool pendingCr = false;  // a CR at the end of the last chunk, not yet decided
  bool eof = false;

  int Next() {
    if (begin == end) {
      if (eof) return -1;
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        eof = true;
        return -1;
      }
      begin = 0;
      end = static_cast<std::size_t>(n);
    }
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
    int c = r->Next();
    if (c < 0) break;
    if (c == '\r') {
      r->pendingCr = true;
      continue;
    }
    out[n++] = static_cast<char>(c);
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

int OpenRegularFile(const char* path, struct stat* status) {
  if (status) *status = {};
  // Non-blocking, so a FIFO without a writer opens at once and can be turned away.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat found {};
  if (::fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    const int error = S_ISDIR(found.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    if (status) *status = found;
    errno = error;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (status) *status = found;
  return fd;
}

FileSeam& Files() {
  static FileSeam seam;
  return seam;
}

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

bool ReplaceFileContents(const WCHAR* path, const void* data, std::size_t size) {
  std::string target = Utf8Path(path);
  if (target.empty()) return false;
  std::string temp = target + ".new";
  int fd = Files().open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = Files().write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && Files().fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && Files().rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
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
