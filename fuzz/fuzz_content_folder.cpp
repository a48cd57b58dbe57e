#include "fuzz_content_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "demo_questions.h"
#include "platform/device_seam.h"
#include "platform/open_file.h"

namespace {

std::string* folder = nullptr;

void RemoveFolder() {
  std::error_code ignored;
  if (folder) std::filesystem::remove_all(*folder, ignored);
}

}  // namespace

const std::string& FuzzFolder() {
  if (!folder) {
    char pattern[] = "/tmp/marvik-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = new std::string(pattern);
    std::atexit(RemoveFolder);
    std::string error;
    if (WriteDemoContent(*folder, error) < 0) {
      std::fprintf(stderr, "demo content: %s\n", error.c_str());
      std::abort();
    }
  }
  // Set every time: a start-up the target runs may have set its own.
  if (Utf8ToWide(folder->c_str(), ProgramDir, ProgramDirSize) < 0) std::abort();
  WideCopy(ContentDir, ProgramDirSize, ProgramDir);
  WideCopy(ProgressDir, ProgramDirSize, ProgramDir);
  return *folder;
}

void WriteFuzzFile(const std::string& relative, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(FuzzFolder() + "/" + relative, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadFuzzFile(const std::string& relative) {
  // Through the program's own check, so a target that left something other
  // than a file there cannot hang the run.
  std::string bytes;
  const int fd = OpenRegularFile((FuzzFolder() + "/" + relative).c_str());
  if (fd < 0) return bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}
