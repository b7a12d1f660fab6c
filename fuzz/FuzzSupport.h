// Helpers for the fuzz targets: the input as text, and a check that stops the run on a broken rule.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vesk::fuzz {

inline std::string Text(const uint8_t *Data, size_t Size) {
  return Size == 0 ? std::string() : std::string(reinterpret_cast<const char *>(Data), Size);
}

// A rule the code under test must keep for every input; a break is a finding like a crash.
#define VESK_FUZZ_CHECK(Condition)                                                                                     \
  do {                                                                                                                 \
    if (!(Condition)) {                                                                                                \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #Condition, __FILE__, __LINE__);                         \
      std::abort();                                                                                                    \
    }                                                                                                                  \
  } while (0)

} // namespace vesk::fuzz
