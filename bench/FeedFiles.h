// Synthetic feed files for the read benchmarks: one file per size, built once by Make when first
// asked for and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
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
