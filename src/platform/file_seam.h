// The system calls behind ReplaceFileContents, replaceable by tests that need
// a write to fail half-way (as root, file permissions stop nothing).
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

// ReplaceFileContents for a path in UTF-8 (the platform's own files: the option file).
bool ReplaceFileBytes(const std::string& path, const void* data, std::size_t size);

// Every save of this run that failed, as "<path>: <reason>", in order: what the
// program tells when the session ends it and it cannot show a box.
std::vector<std::string>& FailedSaves();
