// The system calls behind ReplaceFileContents, replaceable by tests that need
// a write to fail half-way (as root, file permissions stop nothing).
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

struct FileSeam {
  std::function<int(const char*, int, mode_t)> open = [](const char* p, int f, mode_t m) {
    return ::open(p, f, m);
  };
  std::function<ssize_t(int, const void*, size_t)> write = [](int fd, const void* b, size_t n) {
    return ::write(fd, b, n);
  };
  std::function<int(int)> fsync = [](int fd) { return ::fsync(fd); };
  std::function<int(const char*, const char*)> rename = [](const char* a, const char* b) {
    return std::rename(a, b);
  };
};

FileSeam& Files();
