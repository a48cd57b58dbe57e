// Trust checks of the user's own files: links followed only when the user or
// root made them, folders that nobody else may change, and the open of such a
// file for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

Refusal LinkRefusal() { return {EACCES, "a link another user made"}; }
Refusal FolderRefusal() { return {EACCES, "a folder of another user's that others may write"}; }

// The names of path, in order ("" and "." left out).
void PushNames(const std::string& path, std::vector<std::string>* names) {
  std::vector<std::string> found;
  for (std::size_t begin = 0; begin <= path.size();) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin && path.compare(begin, end - begin, ".") != 0)
      found.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  // names is a stack: its back is the next name.
  names->insert(names->end(), found.rbegin(), found.rend());
}

// The user's files are kept only in a folder that nobody else may change, nor
// below any folder that somebody else may (whoever may write one could put a
// folder of their own in place of the one below), and reached only through
// links the user or root made. The folder is walked from the root one name at
// a time, each link judged before it is followed. *real is the folder with its
// links resolved; with missing allowed, the names from the first that does not
// exist on are kept as given (nobody else can make them: the folder above is
// trusted), else a missing folder is an error.
Refusal ResolveFolder(const std::string& folder, bool missing, std::string* real) {
  std::vector<std::string> names;
  if (folder.empty() || folder[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return {LastError()};
    PushNames(folder, &names);
    PushNames(cwd, &names);
    std::free(cwd);
  } else {
    PushNames(folder, &names);
  }
  std::string at = "/";
  struct stat st {};
  if (::stat("/", &st) != 0) return {LastError()};
  if (OpenToOthers(st)) return FolderRefusal();
  for (int links = 0; !names.empty();) {
    const std::string name = names.back();
    names.pop_back();
    if (name == "..") {
      at = FolderOf(at);  // at holds no link: its parent is the one above it
      continue;
    }
    const std::string next = (at == "/" ? "" : at) + "/" + name;
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT || !missing) return {LastError()};
      at = next;
      while (!names.empty()) {
        at += "/" + names.back();
        names.pop_back();
      }
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != ::geteuid() && st.st_uid != 0) return LinkRefusal();
      if (++links > 40) return {ELOOP};
      char to[4096];
      const ssize_t n = ::readlink(next.c_str(), to, sizeof to - 1);
      if (n < 0) return {LastError()};
      if (n == 0) return {ENOENT};
      const std::string target(to, static_cast<std::size_t>(n));
      PushNames(target, &names);
      if (target[0] == '/') at = "/";
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return {ENOTDIR};
    if (OpenToOthers(st)) return FolderRefusal();
    at = next;
  }
  *real = at;
  return {};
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
    std::string folder;
    if (Refusal r = ResolveFolder(FolderOf(at), false, &folder); r.error) return r;
    at = (folder == "/" ? "" : folder) + "/" + at.substr(at.rfind('/') + 1);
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
    if (link.st_uid != ::geteuid() && link.st_uid != 0) return LinkRefusal();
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

Refusal TrustedFolder(const std::string& folder, std::string* real) {
  std::string resolved;
  if (Refusal r = ResolveFolder(folder, true, &resolved); r.error) return r;
  *real = resolved;
  return {};
}

std::string RefusalReason(const Refusal& r) {
  std::string reason = std::strerror(r.error);
  if (r.what) reason = reason + " (" + r.what + ")";
  return reason;
}
