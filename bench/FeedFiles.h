// Synthetic feed files for the read benchmarks: one file per size, built once by Make when first
// asked for and removed at exit.
#pragma once

#include <unistd.h>

#include "feedtext/FeedFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TSyntheticFeeds {
public:
  TSyntheticFeeds(std::string Prefix, std::function<std::string(int Items)> Make)
      : FPrefix(std::move(Prefix)), FMake(std::move(Make)) {}
  ~TSyntheticFeeds() {
    for (auto &Entry : FPaths)
      std::remove(Entry.second.c_str());
  }
  TSyntheticFeeds(const TSyntheticFeeds &) = delete;
  TSyntheticFeeds &operator=(const TSyntheticFeeds &) = delete;

  const std::string &Path(int Items) {
    auto Found = FPaths.find(Items);
    if (Found != FPaths.end())
      return Found->second;
    std::string Path = "/tmp/" + FPrefix + "-" + std::to_string(getpid()) + "-" + std::to_string(Items) + ".xml";
    FBytes[Items] = FMake(Items);
    std::ofstream(Path, std::ios::binary) << FBytes[Items];
    return FPaths[Items] = Path;
  }
  const std::string &Bytes(int Items) {
    Path(Items);
    return FBytes[Items];
  }

private:
  std::string FPrefix;
  std::function<std::string(int)> FMake;
  std::map<int, std::string> FPaths, FBytes;
};

// Reads the feed file at Path once per iteration, as the headless road does; a reading that fails or
// lists other than Expected records ends the benchmark with an error.
inline void ReadEveryIteration(benchmark::State &State, const std::string &Path, const vesk::TFeedReadOptions &Options,
                               int Expected) {
  for (auto _ : State) {
    vesk::TRssHead Head;
    std::unique_ptr<vesk::TRssItemList> Records;
    const vesk::TFeedFileResult Result = vesk::ReadFeedFile(Path, Options, Head, Records);
    if (Result.Outcome != vesk::ffOk)
      State.SkipWithError(Result.Message.c_str());
    else if (static_cast<int>(Records->size()) != Expected)
      State.SkipWithError("reading failed");
    benchmark::DoNotOptimize(Records);
  }
}
