// What the start does with the reader's store before the Sites list is filled: the memory opened,
// every feed's unread count loaded and each feed's row looked up in them; then More, with the
// open memory, for what else a start asks of it. Shared by the store's benchmarks.
#pragma once

#include "library/ReaderMemory.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

inline void StartWithStore(benchmark::State &State, const std::string &Path, const std::vector<std::string> &Addresses,
                           const std::function<void(vesk::TReaderMemory &)> &More = {}) {
  for (auto _ : State) {
    vesk::TReaderMemory Memory;
    Memory.Open(Path, "");
    const auto Counts = Memory.UnreadCounts();
    int Shown = 0;
    for (const std::string &Address : Addresses)
      Shown += Counts.count(vesk::TReaderMemory::FeedKey(Address)) ? 1 : 0;
    if (More)
      More(Memory);
    benchmark::DoNotOptimize(Shown);
  }
}
