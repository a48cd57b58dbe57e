// The content folder of the fuzz targets: a temporary folder with the
// demonstration content, made once per process, with ProgramDir, ContentDir
// and ProgressDir pointing at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

const std::string& FuzzFolder();
// Writes bytes to a file of the folder (path relative to it).
void WriteFuzzFile(const std::string& relative, const std::uint8_t* data, std::size_t size);
std::string ReadFuzzFile(const std::string& relative);

// A broken promise of the code under test: reported like a crash.
#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

// Reads the fuzz input from the front, giving zeros once it is used up.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  bool Empty() const { return pos_ >= size_; }
  const std::uint8_t* Rest() const { return data_ + (pos_ < size_ ? pos_ : size_); }
  std::size_t RestSize() const { return pos_ < size_ ? size_ - pos_ : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};
