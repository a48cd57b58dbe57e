// The safe save: new contents in a file of their own, flushed and renamed over
// the old one, and the account of the saves that failed.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/file_seam.h"
#include "platform/win.h"

namespace {

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SaveFailed(const std::string& path, const char* reason) {
  FailedSaves().push_back(path + ": " + reason);
  return false;
}

bool SaveFailed(const std::string& path, const Refusal& refusal) {
  return SaveFailed(path, RefusalReason(refusal).c_str());
}

bool SaveFailed(const std::string& path, int error) { return SaveFailed(path, Refusal{error}); }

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

FileSeam& Files() {
  static FileSeam seam;
  return seam;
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
