// The text sizes the linear-time text routines are measured at (10 KB to 10 MB), with the fitted
// complexity, so every such benchmark reports on the same scale.
#pragma once

#include <benchmark/benchmark.h>

inline void TextSizes(benchmark::internal::Benchmark *B) {
  B->Arg(10 << 10)
      ->Arg(100 << 10)
      ->Arg(1 << 20)
      ->Arg(10 << 20)
      ->Unit(benchmark::kMicrosecond)
      ->Complexity(benchmark::oN);
}
