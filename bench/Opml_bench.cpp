// OPML import of 10,000 feeds (two folders deep, one in ten already in the list by address):
// reading and checking the text, working out names and duplicates, and the whole import as the
// window and the command line do it, file read to the atomic save of the settings file. Export
// of the same list for scale.
#include "app/FeedListOpml.h"
#include "feedtext/Opml.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace vesk;

std::string MakeOpml(int Feeds) {
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n<head><title>Bench</title>"
                  "</head>\n<body>\n";
  for (int I = 0; I < Feeds; ++I) {
    if (I % 100 == 0)
      S += std::string(I ? "</outline></outline>\n" : "") + "<outline text=\"Group " + std::to_string(I / 100) +
           "\"><outline text=\"Sub &amp; more\">\n";
    const std::string Id = std::to_string(I);
    S += "<outline type=\"rss\" text=\"Feed " + Id + " caf&#233;\" title=\"Feed " + Id +
         " caf&#233;\" xmlUrl=\"https://example.com/feeds/" + Id +
         "/rss.xml?a=1&amp;b=2\" htmlUrl=\"https://example.com/" + Id + "\"/>\n";
  }
  S += "</outline></outline>\n</body>\n</opml>\n";
  return S;
}

// The list the import starts from: every tenth feed of the file already there (by address),
// under names the file also uses, so renaming and skipping both happen.
TFeedList StartList(int Feeds) {
  TFeedList List;
  for (int I = 0; I < Feeds; I += 10)
    List.push_back(
        std::make_unique<TFeed>(TFeed{"Feed " + std::to_string(I + 1) + " caf\xC3\xA9",
                                      "https://example.com/feeds/" + std::to_string(I) + "/rss.xml?a=1&b=2"}));
  return List;
}

struct TTempFiles {
  std::string Folder, Opml, Settings;
  TTempFiles() {
    char Pattern[] = "/tmp/vesk-opml-bench-XXXXXX";
    Folder = ::mkdtemp(Pattern);
    Opml = Folder + "/feeds.opml";
    Settings = Folder + "/vesk.ini";
  }
  ~TTempFiles() {
    std::remove(Opml.c_str());
    std::remove(Settings.c_str());
    ::rmdir(Folder.c_str());
  }
};

void BM_OpmlParseAndMerge(benchmark::State &State) {
  const int Feeds = static_cast<int>(State.range(0));
  const std::string Text = MakeOpml(Feeds);
  std::vector<TOpmlFeed> List;
  for (const auto &F : StartList(Feeds))
    List.push_back({F->Name, F->Address});
  for (auto _ : State) {
    TOpmlMerge Merge = MergeOpmlFeeds(List, ParseOpml(Text));
    benchmark::DoNotOptimize(Merge.Added.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_OpmlParseAndMerge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// File to saved settings, as an import does it: read, check, merge, append, one atomic save.
void BM_OpmlImportToSettings(benchmark::State &State) {
  const int Feeds = static_cast<int>(State.range(0));
  TTempFiles Files;
  std::ofstream(Files.Opml) << MakeOpml(Feeds);
  size_t Added = 0;
  TFeedPasswords Passwords(nullptr); // the list's addresses hold no login
  for (auto _ : State) {
    State.PauseTiming();
    TFeedList List = StartList(Feeds);
    std::remove(Files.Settings.c_str());
    SaveFeedList(List, Files.Settings);
    State.ResumeTiming();
    TOpmlMerge Merge = PlanOpmlImport(Files.Opml, List);
    ApplyOpmlImport(List, Merge, Files.Settings, Passwords);
    Added = Merge.Added.size();
  }
  State.counters["added"] = static_cast<double>(Added);
}
BENCHMARK(BM_OpmlImportToSettings)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpmlExport(benchmark::State &State) {
  const int Feeds = static_cast<int>(State.range(0));
  TFeedList List;
  for (int I = 0; I < Feeds; ++I)
    List.push_back(std::make_unique<TFeed>(
        TFeed{"Feed \"" + std::to_string(I) + "\" & more", "https://example.com/" + std::to_string(I) + "?a=1&b=2"}));
  for (auto _ : State)
    benchmark::DoNotOptimize(FeedListOpml(List).size());
}
BENCHMARK(BM_OpmlExport)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
