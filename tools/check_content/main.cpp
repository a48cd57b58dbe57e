// marvik-check-content DIR: reports what in a content folder would misbehave
// in the trainer. Exit 1 when there is an error, 0 otherwise (notes only).
#include <cstdio>
#include <string>

#include "content_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: marvik-check-content DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  ContentReport report = CheckContent(dir);
  for (const auto& problem : report.problems)
    std::printf("%s\n", FormatProblem(dir, problem).c_str());
  std::printf("%s: %s\n", dir.c_str(), FormatSummary(report).c_str());
  return report.Errors() ? 1 : 0;
}
