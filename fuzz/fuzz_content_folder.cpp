#include "fuzz_content_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shell.h"
#include "demo_questions.h"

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
  return *folder;
}

void WriteFuzzFile(const std::string& relative, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(FuzzFolder() + "/" + relative, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadFuzzFile(const std::string& relative) {
  std::ifstream in(FuzzFolder() + "/" + relative, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
