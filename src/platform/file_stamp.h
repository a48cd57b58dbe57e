// What tells a file's contents apart without reading them, for the platform's
// kept copies (parsed option files, decoded pictures).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

// A replace gives the file a new inode; a write in place new times or size.
struct FileStamp {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified, changed;
};

inline FileStamp StampOf(const struct stat& s) {
  return {s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim};
}

inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
  auto same = [](const timespec& x, const timespec& y) {
    return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
  };
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         same(a.modified, b.modified) && same(a.changed, b.changed);
}

// A change within the clock's grain may leave a file's times as they were, so
// only a file untouched for a few seconds may be answered from a kept copy.
constexpr time_t SettledSeconds = 2;

inline bool StampSettled(const FileStamp& s, time_t now) {
  return now - std::max(s.modified.tv_sec, s.changed.tv_sec) >= SettledSeconds;
}

inline time_t WallSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec;
}
