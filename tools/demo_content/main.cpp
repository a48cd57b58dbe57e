// marvik-demo-content OUTDIR: writes the demonstration content folder.
#include <cstdio>
#include <string>

#include "demo_questions.h"

// Exits with 2 on a wrong argument count, with 1 when WriteDemoContent returns -1 and its message
// goes to stderr, and otherwise with 0 after the summary.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: marvik-demo-content OUTDIR\n");
    return 2;
  }
  std::string error;
  int pictures = WriteDemoContent(argv[1], error);
  if (pictures < 0) {
    std::fprintf(stderr, "marvik-demo-content: %s\n", error.c_str());
    return 1;
  }
  std::printf("marvik-demo-content: 800 questions, %d pictures, comments in %s\n", pictures,
              argv[1]);
  return 0;
}
