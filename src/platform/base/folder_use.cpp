// The locks that keep an import from a folder a trainer has open.
#include "platform/folder_use.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int DefaultWaitMs = 30000;
constexpr int PollMs = 20;
int waitMs = DefaultWaitMs;

struct HeldFolder {
  dev_t device;
  ino_t inode;
  int fd;
};

std::vector<HeldFolder>& Held() {
  // Never destroyed: the locks last as long as the process.
  static auto* held = new std::vector<HeldFolder>;
  return *held;
}

enum class Hold { Held, Busy, Moved, Unlockable };

// The shared lock of the folder at path (a path without links), kept.
Hold HoldOne(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Hold::Unlockable;  // unreadable: nobody replaces it through us either
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Hold::Unlockable;
  }
  for (const HeldFolder& h : Held()) {
    if (h.device == st.st_dev && h.inode == st.st_ino) {
      ::close(fd);
      return Hold::Held;
    }
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Hold::Busy : Hold::Unlockable;
  }
  // An import that swapped meanwhile put another folder at the name.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
      named.st_ino != st.st_ino) {
    ::close(fd);
    return Hold::Moved;
  }
  Held().push_back({st.st_dev, st.st_ino, fd});
  return Hold::Held;
}

// "/", "/a", "/a/b" for "/a/b".
std::vector<std::string> FoldersDown(const std::string& real) {
  std::vector<std::string> folders{"/"};
  for (std::size_t slash = real.find('/', 1);; slash = real.find('/', slash + 1)) {
    const std::string part = real.substr(0, slash);
    if (part.size() > 1) folders.push_back(part);
    if (slash == std::string::npos) break;
  }
  return folders;
}

}  // namespace

int FolderInUseWait() { return waitMs; }

void SetFolderInUseWait(int ms) { waitMs = ms > 0 ? ms : DefaultWaitMs; }

bool HoldFolderInUse(const std::string& folder, std::string* busy) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return true;  // nothing there to hold
    const std::string real = resolved;
    std::free(resolved);
    bool again = false;
    // From the top down: a trainer below a folder being imported waits for it.
    for (const std::string& at : FoldersDown(real)) {
      const Hold h = HoldOne(at);
      if (h == Hold::Busy && busy) *busy = at;
      if (h == Hold::Busy || h == Hold::Moved) {
        again = true;
        break;
      }
    }
    if (!again) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
  }
}

FolderUse LockFolderForReplacing(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FolderUse::Free;
  if (errno != EWOULDBLOCK) return FolderUse::Unlockable;
  // Trainers share the folder; an import holds it alone.
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return FolderUse::OpenInTrainer;
  }
  return FolderUse::BeingImported;
}

void ReleaseFoldersInUse() {
  for (const HeldFolder& h : Held()) ::close(h.fd);
  Held().clear();
}
