// Prints the scrambled form of each argument as a C++ string literal, for the built-in texts.
// Usage: vesk-scramble TEXT...
#include "support/Scrambler.h"

#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TEXT...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i)
    std::printf("\"%s\"\n", vesk::ScrambleText(argv[i]).c_str());
  return 0;
}
