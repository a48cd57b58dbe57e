// marvik-check-content [DIR]: reports what in a content folder would misbehave
// in the trainer. Without DIR it checks the folder the trainer reads: beside
// this program when that holds Texts/, else the user's or the system's data
// folder. Exit 1 when there is an error, 0 otherwise (notes only).
#include <cstdio>
#include <string>

#include "content_check.h"
#include "screen_fit.h"
#include "platform/data_folders.h"
#include "platform/device_seam.h"

namespace {

// The folder a trainer installed beside this program would read.
std::string DefaultFolder() {
  WCHAR module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  char path[4 * MAX_PATH];
  if (length == 0 || length >= MAX_PATH || WideToUtf8(module, path, sizeof path) < 0) return ".";
  const std::string program = path;
  const std::size_t slash = program.rfind('/');
  const std::string dir = slash == std::string::npos || slash == 0 ? "/" : program.substr(0, slash);
  return FindDataFolders(dir, CurrentXdgVariables(), ProgramDirSize).content;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: marvik-check-content [DIR]\n");
    return 2;
  }
  std::string dir = argc == 2 ? argv[1] : DefaultFolder();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Question screens are judged at 12 and at the text size this user stored.
  JudgeTextSize(StoredTextSize());
  ContentReport report = CheckContent(dir);
  for (const auto& problem : report.problems)
    std::printf("%s\n", FormatProblem(dir, problem).c_str());
  std::printf("%s: %s\n", dir.c_str(), FormatSummary(report).c_str());
  return report.Errors() ? 1 : 0;
}
