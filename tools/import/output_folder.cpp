#include "output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <vector>

#include "platform/base/files.h"
#include "platform/folder_use.h"

namespace fs = std::filesystem;

namespace {

// How much of someone else's OUT is carried into the new folder: a content
// folder holds a few progress files; a home folder given as OUT is refused.
constexpr long MostCarried = 10000;
constexpr int DeepestCarried = 16;
// A file carried over where the folder has no hard links is copied up to this size.
constexpr off_t MostCopied = 256LL << 20;

constexpr const char* StagingMark = ".import-";

std::string Reason(int error) { return std::strerror(error); }

bool Failed(std::string& error, const std::string& what, int code) {
  error = what + ": " + Reason(code);
  return false;
}

bool InRange(const std::string& digits, int most) {
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return false;
  const int n = std::stoi(digits);
  return n >= 1 && n <= most;
}

// "<t>-<q><suffix>" for a question's place.
bool IsPlaceName(const std::string& name, const std::string& suffix) {
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix))
    return false;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const std::size_t dash = stem.find('-');
  return dash != std::string::npos && InRange(stem.substr(0, dash), 40) &&
         InRange(stem.substr(dash + 1), 20);
}

int WriteAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Removes the folder name in dirFd with all it holds, following no link and
// never crossing into another file system mounted inside it.
void RemoveTree(int dirFd, const char* name, int depth = 0) {
  if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return;
  if (depth > DeepestCarried + 4) return;
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat here {}, above {};
  if (::fstat(fd, &here) != 0 || ::fstat(dirFd, &above) != 0 || here.st_dev != above.st_dev) {
    ::close(fd);
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> entries;
  while (dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
      entries.emplace_back(e->d_name);
  for (const std::string& entry : entries) RemoveTree(fd, entry.c_str(), depth + 1);
  ::closedir(dir);
  ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

std::string Join(const std::string& relative, const char* name) {
  return relative.empty() ? std::string(name) : relative + "/" + name;
}

}  // namespace

bool IsImportedName(const std::string& relative) {
  static const char* const own[] = {"import-map.txt", "import-ids.txt", "Texts/comments.txt",
                                    "Texts/key.txt", "Texts/topics.txt"};
  for (const char* name : own)
    if (relative == name) return true;
  if (relative.rfind("Texts/", 0) == 0) return IsPlaceName(relative.substr(6), ".txt");
  if (relative.rfind("Signs/", 0) == 0) {
    const std::string leaf = relative.substr(6);
    if (leaf == "signs.txt") return true;
    const std::size_t dot = leaf.find('.');
    const std::string stem = leaf.substr(0, dot);
    return dot != std::string::npos && !stem.empty() && stem.size() <= 5 &&
           stem.find_first_not_of("0123456789") == std::string::npos && stem[0] != '0' &&
           (leaf.substr(dot) == ".png" || leaf.substr(dot) == ".x2.png");
  }
  if (relative.rfind("Pic/", 0) == 0)
    return IsPlaceName(relative.substr(4), ".gif") || IsPlaceName(relative.substr(4), ".x4.png") ||
           IsPlaceName(relative.substr(4), ".missing");
  return false;
}

OutputFolder::~OutputFolder() {
  if (!finished_) RemoveStaging();
  // A folder this import made and could not fill goes again (only while empty).
  if (!finished_ && madeOut_) ::unlinkat(parentFd_, name_.c_str(), AT_REMOVEDIR);
  for (int fd : {stagingFd_, outFd_, parentFd_})
    if (fd >= 0) ::close(fd);
}

void OutputFolder::RemoveStaging() {
  if (parentFd_ >= 0 && !staging_.empty()) RemoveTree(parentFd_, staging_.c_str());
}

bool OutputFolder::Open(const std::string& out, std::string& error) {
  std::error_code ec;
  fs::path given(out);
  if (given.filename().empty()) given = given.parent_path();  // "out/"
  // OUT and the folders above it are trusted as the trainer trusts its own:
  // OUT itself may be a link the user made to the folder they mean, never one
  // another user made (it would turn any folder of the user's into OUT).
  std::string real;
  if (const Refusal r = TrustedFolder(given.string(), &real); r.error) {
    error = out + ": " + RefusalReason(r);
    return false;
  }
  fs::path resolved = fs::path(real).lexically_normal();
  if (resolved.filename().empty() || resolved.filename() == "." ||
      resolved.filename() == "..") {
    error = out + ": cannot be used as the content folder";
    return false;
  }
  out_ = resolved.string();
  parent_ = resolved.parent_path().string();
  name_ = resolved.filename().string();

  fs::create_directories(parent_, ec);  // as "mkdir -p": ~/.local/share on a new account
  parentFd_ = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd_ < 0) return Failed(error, parent_, errno);
  if (::mkdirat(parentFd_, name_.c_str(), 0777) == 0)
    madeOut_ = true;
  else if (errno != EEXIST)
    return Failed(error, out_ + ": cannot be made", errno);

  // The lock is OUT's own: taken, then checked to still be the folder at the
  // name (an import that swapped meanwhile put another there).
  for (int attempt = 0;; ++attempt) {
    outFd_ = ::openat(parentFd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (outFd_ < 0) {
      if (errno == ENOTDIR || errno == ELOOP) {
        error = out_ + ": is not a folder";
        return false;
      }
      return Failed(error, out_, errno);
    }
    switch (LockFolderForReplacing(outFd_)) {
      case FolderUse::Free:
        break;
      case FolderUse::OpenInTrainer:
        // Its saves would land in the old folder, and it would judge the new
        // questions by the key it read at start.
        error = "marvik is open on " + out_ + ": close it, then import again";
        return false;
      case FolderUse::BeingImported:
        error = out_ + ": another import into this folder is running; try again when it has ended";
        return false;
      case FolderUse::Unlockable:
        return Failed(error, out_ + ": cannot be locked", errno);
    }
    struct stat held {
    }, named{};
    if (::fstat(outFd_, &held) == 0 &&
        ::fstatat(parentFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      break;
    ::close(outFd_);
    outFd_ = -1;
    if (attempt == 20) {
      error = out_ + ": keeps changing while it is locked";
      return false;
    }
  }

  // Staging folders that a killed import left behind (the lock says no import
  // into OUT runs now).
  const std::string stem = "." + name_ + StagingMark;
  if (DIR* dir = ::fdopendir(::dup(parentFd_))) {
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
      struct stat st {};
      if (std::strncmp(e->d_name, stem.c_str(), stem.size()) == 0 &&
          ::fstatat(parentFd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
          st.st_uid == ::geteuid())
        stale.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const std::string& s : stale) RemoveTree(parentFd_, s.c_str());
  }

  std::string path = parent_ + "/" + stem + "XXXXXX";
  if (!::mkdtemp(path.data()))
    return Failed(error, parent_ + ": no folder can be made beside " + name_, errno);
  staging_ = fs::path(path).filename().string();
  stagingFd_ =
      ::openat(parentFd_, staging_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (stagingFd_ < 0) return Failed(error, path, errno);
  // Locked as well: once swapped in, it is OUT until this import ends.
  ::flock(stagingFd_, LOCK_EX | LOCK_NB);
  for (const char* sub : {"Texts", "Pic"})
    if (::mkdirat(stagingFd_, sub, 0777) != 0) return Failed(error, path + "/" + sub, errno);

  for (const char* progress : {"result.dat", "mistakes.dat"}) {
    struct stat st {};
    if (::fstatat(outFd_, progress, &st, AT_SYMLINK_NOFOLLOW) == 0) holdsProgress_ = true;
  }
  return true;
}

bool OutputFolder::Write(const std::string& relative, const std::string& bytes,
                         std::string& error) {
  const int fd = ::openat(stagingFd_, relative.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(error, out_ + "/" + relative + ": cannot be written", errno);
  int code = WriteAll(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0 && !code) code = errno;
  if (code) return Failed(error, out_ + "/" + relative + ": cannot be written", code);
  replaced_.insert(relative);
  return true;
}

bool OutputFolder::MakeFolder(const std::string& relative, std::string& error) {
  if (::mkdirat(stagingFd_, relative.c_str(), 0777) == 0 || errno == EEXIST) return true;
  return Failed(error, out_ + "/" + relative + ": cannot be made", errno);
}

bool OutputFolder::Copy(const std::string& from, const std::string& relative, std::string& error) {
  if (::linkat(stagingFd_, from.c_str(), stagingFd_, relative.c_str(), 0) == 0) return true;
  // A folder without hard links: the bytes again.
  std::string bytes;
  const int fd = ::openat(stagingFd_, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failed(error, out_ + "/" + from, errno);
  char chunk[1 << 16];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      return Failed(error, out_ + "/" + from, code);
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return Write(relative, bytes, error);
}

bool OutputFolder::HeldBefore(const std::string& relative, const std::string& bytes) const {
  // Only a regular file is opened: a FIFO or device at the name is someone else's.
  struct stat named {};
  if (::fstatat(outFd_, relative.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(named.st_mode) || static_cast<std::size_t>(named.st_size) != bytes.size())
    return false;
  const int fd = ::openat(outFd_, relative.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) == bytes.size();
  std::size_t at = 0;
  char chunk[4096];
  while (same) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const auto got = static_cast<std::size_t>(n);
    same = at + got <= bytes.size() && std::memcmp(chunk, bytes.data() + at, got) == 0;
    at += got;
  }
  ::close(fd);
  return same && at == bytes.size();
}

bool OutputFolder::ReadHeld(const std::string& relative, std::size_t most,
                            std::string& bytes) const {
  bytes.clear();
  const int fd = ::openat(outFd_, relative.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) <= most;
  char chunk[1 << 14];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    ok = bytes.size() <= most;  // a file that grows while it is read
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool OutputFolder::HeldAnything(const std::string& relative) const {
  struct stat st {};
  return ::fstatat(outFd_, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool OutputFolder::CopyFile(int from, int to, const std::string& name, const struct stat& st,
                            std::string& error) {
  if (st.st_size > MostCopied) {
    error = out_ + "/" + name +
            ": too large to copy into the new folder; import into a folder "
            "of its own";
    return false;
  }
  const int in = ::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {};
  if (in < 0 || ::fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    if (in >= 0) ::close(in);
    return Failed(error, out_ + "/" + name + ": cannot be kept in the new folder",
                  errno ? errno : EINVAL);
  }
  const int out = ::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           st.st_mode & 07777);
  int code = out < 0 ? errno : 0;
  char chunk[1 << 16];
  while (!code) {
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) code = errno;
    if (n <= 0) break;
    code = WriteAll(out, chunk, static_cast<std::size_t>(n));
  }
  ::close(in);
  if (out >= 0) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::close(out) != 0 && !code) code = errno;
  }
  if (code) return Failed(error, out_ + "/" + name + ": cannot be kept in the new folder", code);
  return true;
}

bool OutputFolder::CarryOver(int from, int to, const std::string& relative, int depth,
                             std::string& error) {
  const int fd = ::dup(from);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return Failed(error, out_ + "/" + relative, errno);
  }
  ::rewinddir(dir);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string rel = Join(relative, name.c_str());
    if (IsImportedName(rel) || replaced_.count(rel)) continue;  // replaced, never opened
    if (++carried_ > MostCarried) {
      error = out_ + ": holds more than " + std::to_string(MostCarried) +
              " files the import did not write; import into a folder of its own";
      return false;
    }
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return Failed(error, out_ + "/" + rel, errno);
    const bool ownFolder = relative.empty() && (name == "Texts" || name == "Pic" || name == "Signs");
    if (ownFolder && !S_ISDIR(st.st_mode)) continue;  // a link or file at Texts or Pic is replaced
    if (!S_ISDIR(st.st_mode)) {
      // The same file under the same name, whatever it is: nothing is opened.
      if (::linkat(from, name.c_str(), to, name.c_str(), 0) == 0) continue;
      // A file system without hard links (a memory stick's FAT): a regular
      // file is copied with its bytes, mode and times.
      const int code = errno;
      if (!S_ISREG(st.st_mode) ||
          (code != EPERM && code != EOPNOTSUPP && code != EMLINK && code != EXDEV) ||
          !CopyFile(from, to, name, st, error))
        return error.empty()
                   ? Failed(error, out_ + "/" + rel + ": cannot be kept in the new folder", code)
                   : false;
      continue;
    }
    if (depth >= DeepestCarried) {
      error = out_ + "/" + rel +
              ": folders nested too deep to be kept; import into a folder of its own";
      return false;
    }
    // Texts and Pic are there already, Signs when this import wrote signs.
    if (::mkdirat(to, name.c_str(), st.st_mode & 07777) != 0 && !(ownFolder && errno == EEXIST))
      return Failed(error, out_ + "/" + rel + ": cannot be kept in the new folder", errno);
    const int sub = ::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int made = ::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = sub >= 0 && made >= 0;
    if (!ok) Failed(error, out_ + "/" + rel, errno);
    if (ok && !ownFolder) {
      ::fchmod(made, st.st_mode & 07777);
      if (::geteuid() == 0) (void)::fchown(made, st.st_uid, st.st_gid);
    }
    ok = ok && CarryOver(sub, made, rel, depth + 1, error);
    if (sub >= 0) ::close(sub);
    if (made >= 0) ::close(made);
    if (!ok) return false;
  }
  return true;
}

bool OutputFolder::Finish(std::string& error) {
  if (!CarryOver(outFd_, stagingFd_, "", 0, error)) return false;
  // The folder as OUT was (or as a new folder is made), not the staging's 0700.
  struct stat old {};
  if (::fstat(outFd_, &old) == 0) {
    ::fchmod(stagingFd_, old.st_mode & 07777);
    if (::geteuid() == 0) (void)::fchown(stagingFd_, old.st_uid, old.st_gid);
  }
  // On disk before it is swapped in: a power cut leaves the old set or the new.
  if (::syncfs(stagingFd_) != 0) return Failed(error, out_, errno);
  if (::renameat2(parentFd_, staging_.c_str(), parentFd_, name_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS)
      return Failed(error, out_ + ": the new folder cannot take its place", errno);
    // A file system without the exchange: the old folder aside, the new in.
    const std::string aside = "." + name_ + StagingMark + "old";
    RemoveTree(parentFd_, aside.c_str());
    if (::renameat(parentFd_, name_.c_str(), parentFd_, aside.c_str()) != 0)
      return Failed(error, out_ + ": the new folder cannot take its place", errno);
    if (::renameat(parentFd_, staging_.c_str(), parentFd_, name_.c_str()) != 0) {
      const int code = errno;
      ::renameat(parentFd_, aside.c_str(), parentFd_, name_.c_str());
      return Failed(error, out_ + ": the new folder cannot take its place", code);
    }
    staging_ = aside;
  }
  ::fsync(parentFd_);
  finished_ = true;
  RemoveTree(parentFd_, staging_.c_str());  // the old set, under the staging name now
  return true;
}
