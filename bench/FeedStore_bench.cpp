// The reader's memory at scale: a store of 1,000 feeds with 200 items each (a quarter of them
// read). Opening it and loading every feed's unread count, as the start does before the site list
// is filled (with the per-row lookup of each feed's count), against the same work on an empty
// store; and recording a feed of 10,000 items, the first time and again.
#include "library/ReaderMemory.h"
#include "feedtext/ItemKey.h"
#include "library/FeedStore.h"
#include "StoreStart.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

using namespace vesk;

constexpr int Feeds = 1000, ItemsPerFeed = 200;
constexpr int64_t Now = 1796000000;

std::string Address(int Feed) { return "https://example.com/feeds/" + std::to_string(Feed) + "/rss.xml"; }

std::vector<std::string> Keys(int Count, const std::string &Prefix) {
  std::vector<std::string> K;
  for (int I = 0; I < Count; ++I) {
    TRssItem Item;
    Item.Guid = "tag:example.com,2026:" + Prefix + "/" + std::to_string(I);
    K.push_back(TItemKey(Item).Text());
  }
  return K;
}

// A folder removed at the end of the run, holding an empty store and a full one.
struct TStores {
  std::string Folder, Empty, Full;
  TStores() {
    char Pattern[] = "/tmp/vesk-store-bench-XXXXXX";
    Folder = ::mkdtemp(Pattern);
    Empty = Folder + "/empty.db";
    Full = Folder + "/full.db";
    TStoreOpen Result;
    std::string Error;
    TFeedStore::Open(Empty, Result, Error).reset();
    auto Store = TFeedStore::Open(Full, Result, Error);
    for (int F = 0; F < Feeds; ++F) {
      TFetchRecord Fetch;
      Fetch.ItemKeys = Keys(ItemsPerFeed, std::to_string(F));
      Fetch.Now = Now;
      Fetch.Validators = TValidators{"\"" + std::to_string(F) + "\"", "Mon, 14 Dec 2026 10:00:00 GMT"};
      std::vector<bool> Unread;
      Store->RecordFetch(Address(F), Fetch, Unread);
      for (int I = 0; I < ItemsPerFeed; I += 4)
        Store->MarkRead(Address(F), Fetch.ItemKeys[static_cast<size_t>(I)]);
    }
  }
  ~TStores() { std::filesystem::remove_all(Folder); }
};

TStores &Stores() {
  static TStores S;
  return S;
}

std::vector<std::string> Addresses() {
  std::vector<std::string> All;
  for (int F = 0; F < Feeds; ++F)
    All.push_back(Address(F));
  return All;
}

void BM_StartWithEmptyStore(benchmark::State &State) { StartWithStore(State, Stores().Empty, Addresses()); }
BENCHMARK(BM_StartWithEmptyStore)->Unit(benchmark::kMillisecond);

void BM_StartWithFullStore(benchmark::State &State) { StartWithStore(State, Stores().Full, Addresses()); }
BENCHMARK(BM_StartWithFullStore)->Unit(benchmark::kMillisecond);

// The counts of all feeds on an open store (the goal: at most 20 ms with opening included above).
void BM_AllCounts(benchmark::State &State) {
  TStoreOpen Result;
  std::string Error;
  auto Store = TFeedStore::Open(Stores().Full, Result, Error);
  for (auto _ : State) {
    auto Counts = Store->UnreadCounts();
    if (!Counts || Counts->size() != static_cast<size_t>(Feeds))
      State.SkipWithError("wrong counts");
  }
}
BENCHMARK(BM_AllCounts)->Unit(benchmark::kMillisecond);

// A 10,000-item feed recorded in one transaction: new (every key inserted) and again (every key
// found, none new).
void BM_RecordTenThousandItems(benchmark::State &State) {
  TStoreOpen Result;
  std::string Error;
  auto Store = TFeedStore::Open(Stores().Full, Result, Error);
  const std::vector<std::string> Big = Keys(10000, "big");
  const bool Again = State.range(0) != 0;
  int Round = 0;
  if (Again) {
    std::vector<bool> Unread;
    Store->RecordFetch("https://example.com/big.xml", {TValidators{}, 0, Big, Now, {}, nullptr}, Unread);
  }
  for (auto _ : State) {
    const std::string Feed =
        Again ? "https://example.com/big.xml" : "https://example.com/big/" + std::to_string(Round++);
    std::vector<bool> Unread;
    if (!Store->RecordFetch(Feed, {TValidators{"\"e\"", ""}, Now, Big, Now + Round, {}, nullptr}, Unread))
      State.SkipWithError(Store->LastError().c_str());
  }
}
BENCHMARK(BM_RecordTenThousandItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
