// Trust checks of the user's own files: links followed only when the user or
// root made them, folders that nobody else may change, and the open of such a
// file for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/files.h"
#include "platform/open_file.h"
#include "platform/win.h"

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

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

}  // namespace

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
