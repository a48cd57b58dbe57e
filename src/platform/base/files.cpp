// Files as the device's C runtime gives them: text mode turns CR LF into LF.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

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

namespace {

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

}  // namespace

int OpenRegularFile(const char* path, struct stat* status) { return OpenRegular(path, 0, status); }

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

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int LastError() { return errno != 0 ? errno : EIO; }

// Why a file is not read or written: the system's error, and for a refusal of
// the program's own what it refused.
struct Refusal {
  int error = 0;
  const char* what = nullptr;
};

std::string ReasonOf(const Refusal& r) {
  std::string reason = std::strerror(r.error);
  if (r.what) reason = reason + " (" + r.what + ")";
  return reason;
}

bool SaveFailed(const std::string& path, const char* reason) {
  FailedSaves().push_back(path + ": " + reason);
  return false;
}

bool SaveFailed(const std::string& path, const Refusal& refusal) {
  return SaveFailed(path, ReasonOf(refusal).c_str());
}

bool SaveFailed(const std::string& path, int error) { return SaveFailed(path, Refusal{error}); }

// Whether someone other than the user could put, move or replace files in the
// folder: it is another user's and others may write it. A shared folder of
// root's with the sticky bit (such as /tmp) is not: there nobody may move or
// replace a file that is not theirs.
bool OpenToOthers(const struct stat& folder) {
  if (folder.st_uid == ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
  return !(folder.st_uid == 0 && (folder.st_mode & S_ISVTX));
}

// The user's files are kept only in a folder that nobody else may change, nor
// any folder above it (whoever may write one could put a folder of their own in
// place of the one below).
Refusal CheckFolder(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return {LastError()};
  std::string at = real;
  std::free(real);
  for (;;) {
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0) return {LastError()};
    if (OpenToOthers(st)) return {EACCES, "a folder of another user's that others may write"};
    if (at == "/") return {};
    at = FolderOf(at);
  }
}

// The file a save of path writes, or a read of it reads: path itself, or where
// its symbolic links lead. A link is followed only when the user or root made
// it: whoever else may write a folder of the user's, or owns the folder the
// user's progress is kept in, could otherwise point the user's save (and read)
// at any file of the user's.
Refusal TrustedTarget(const std::string& path, std::string* target) {
  std::string at = path;
  for (int links = 0; links <= 40; ++links) {
    if (Refusal r = CheckFolder(FolderOf(at)); r.error) return r;
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0) {
      if (errno != ENOENT) return {LastError()};
      *target = at;  // a file still to be made, here or where a link points
      return {};
    }
    if (!S_ISLNK(link.st_mode)) {
      *target = at;
      return {};
    }
    if (link.st_uid != ::geteuid() && link.st_uid != 0)
      return {EACCES, "a link another user made"};
    char next[4096];
    const ssize_t n = ::readlink(at.c_str(), next, sizeof next - 1);
    if (n < 0) return {LastError()};
    if (n == 0) return {ENOENT};
    const std::string to(next, static_cast<std::size_t>(n));
    at = to[0] == '/' ? to : FolderOf(at) + "/" + to;
  }
  return {ELOOP};
}

// Whether the regular file at path holds exactly these bytes.
bool HoldsBytes(const std::string& path, off_t fileSize, const void* data, std::size_t size) {
  if (fileSize < 0 || static_cast<std::size_t>(fileSize) != size) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const char* expected = static_cast<const char*>(data);
  char buffer[4096];
  std::size_t at = 0;
  bool same = true;
  while (same) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const auto got = static_cast<std::size_t>(n);
    same = at + got <= size && std::memcmp(buffer, expected + at, got) == 0;
    at += got;
  }
  ::close(fd);
  return same && at == size;
}

// 0, or the error that stopped the writing.
int WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t n = Files().write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Eight letters no file is likely to have, as mkstemp makes them.
std::string UniqueSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::uint64_t counter = 0;
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    bits = (static_cast<std::uint64_t>(now.tv_nsec) << 24) ^ static_cast<std::uint64_t>(::getpid()) ^
           (++counter * 0x9E3779B97F4A7C15ull);
  }
  std::string suffix(8, 'x');
  for (char& c : suffix) {
    c = letters[bits % (sizeof letters - 1)];
    bits /= sizeof letters - 1;
  }
  return suffix;
}

// The save in a folder the user may not write, of a file the user may: the
// file itself is written over (a kill meanwhile leaves it half new). Never a
// file with other names: one of them may be a file of the user's that someone
// who may write this folder linked here.
bool WriteInPlace(const std::string& path, const std::string& target, const struct stat& old,
                  const void* data, std::size_t size) {
  if (old.st_nlink > 1) return SaveFailed(path, Refusal{EACCES, "a file with other names"});
  const int fd = Files().open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return SaveFailed(path, LastError());
  int error = WriteAll(fd, data, size);
  // Cut after writing, not before: a file left short would read as more done.
  if (!error && ::ftruncate(fd, static_cast<off_t>(size)) != 0) error = LastError();
  if (!error && Files().fsync(fd) != 0) error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  return !error || SaveFailed(path, error);
}

// The save itself; ReplaceFileBytes keeps the account of failures.
bool SaveFile(const std::string& path, const void* data, std::size_t size) {
  std::string target;
  if (Refusal r = TrustedTarget(path, &target); r.error) return SaveFailed(path, r);

  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return SaveFailed(path, LastError());
  if (exists) {
    if (S_ISDIR(old.st_mode)) return SaveFailed(path, EISDIR);
    if (!S_ISREG(old.st_mode)) return SaveFailed(path, "not a regular file");
    if (HoldsBytes(target, old.st_size, data, size)) return true;  // nothing to write
    // A file the user protected stays as it is, judged by its write bits: the
    // kernel lets root write any file, but a file without them is protected for
    // root as well.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      return SaveFailed(path, Refusal{EACCES, "the file has no write permission"});
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return SaveFailed(path, LastError());
  }

  // The new contents go to a file made here and now (never a link or a file
  // that was there), flushed, then renamed over the old one: a kill at any
  // moment leaves the old file or the new one.
  const std::string stem = FolderOf(target) + "/" + NameOf(target) + ".";
  const mode_t mode = exists ? (old.st_mode & 0777) : 0644;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + UniqueSuffix();
    fd = Files().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = LastError();
    if (exists && (error == EACCES || error == EPERM))
      return WriteInPlace(path, target, old, data, size);
    return SaveFailed(path, error);
  }
  int error = 0;
  // As the old file was, whatever the umask took.
  if (exists && ::fchmod(fd, mode) != 0) error = LastError();
  if (!error) error = WriteAll(fd, data, size);
  if (!error && Files().fsync(fd) != 0) error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error && Files().rename(temp.c_str(), target.c_str()) != 0) error = LastError();
  if (!error) return true;
  ::unlink(temp.c_str());
  return SaveFailed(path, error);
}

}  // namespace

int OpenOwnRegularFile(const char* path, struct stat* status) {
  std::string target;
  if (Refusal r = TrustedTarget(path, &target); r.error) {
    if (status) *status = {};
    errno = r.what ? EPERM : r.error;
    return -1;
  }
  // Not through a link that came after the look.
  return OpenRegular(target.c_str(), O_NOFOLLOW, status);
}

std::FILE* OpenOwnFile(const WCHAR* path) {
  const std::string p = Utf8Path(path);
  if (p.empty()) return nullptr;
  const int fd = OpenOwnRegularFile(p.c_str());
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

void ReportFailedSaveNow(const WCHAR* path) {
  const std::string p = Utf8Path(path);
  std::vector<std::string>& failures = FailedSaves();
  const std::string prefix = p + ": ";
  const auto ofPath = [&](const std::string& failure) {
    return !p.empty() && failure.compare(0, prefix.size(), prefix) == 0;
  };
  const auto last = std::find_if(failures.rbegin(), failures.rend(), ofPath);
  if (last == failures.rend()) return;
  std::fprintf(stderr, "marvik: не удалось сохранить %s\n", last->c_str());
  std::fflush(stderr);
  std::erase_if(failures, ofPath);
}

std::vector<std::string>& FailedSaves() {
  // Never destroyed: the exit hooks save after static objects have gone.
  static auto* failures = new std::vector<std::string>;
  return *failures;
}

bool ReplaceFileContents(const WCHAR* path, const void* data, std::size_t size) {
  const std::string p = Utf8Path(path);
  if (p.empty()) return SaveFailed("(no path for the file)", path && path[0] ? ENAMETOOLONG : ENOENT);
  return ReplaceFileBytes(p, data, size);
}

bool ReplaceFileBytes(const std::string& path, const void* data, std::size_t size) {
  if (!SaveFile(path, data, size)) return false;
  // A save that succeeds after failing (tried again) is no longer a failure.
  std::erase_if(FailedSaves(), [&](const std::string& failure) {
    return failure.size() > path.size() && failure.compare(0, path.size() + 2, path + ": ") == 0;
  });
  return true;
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
