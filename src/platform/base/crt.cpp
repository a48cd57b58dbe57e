// The handheld runtime's pseudo-random generator: 15-bit values from the
// classic LCG. glibc's rand gives 31 bits and would break every formula here.
#include "platform/win.h"

namespace crt {
namespace {
std::uint32_t state = 1;
}

void srand(unsigned seed) { state = seed; }

int rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}
}  // namespace crt
