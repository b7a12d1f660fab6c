// The sync service over a stand-in server that answers as Tiny Tiny RSS does, recording into a
// real store in a temporary folder: the first sync of 100 feeds of 200 items each (subscriptions,
// every headline with its content, the marks), a later sync with nothing new, whose request count
// is reported (requests: a constant few, whatever the number of items), and the reconciliation of
// every unread and starred id (Refresh all, or hourly), with its request count (one per 200 ids).
#include "sync/SyncService.h"
#include "common/FakeTtrss.h"
#include "library/ReaderMemory.h"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vesk;

constexpr int FeedCount = 100, ItemsPerFeed = 200;

// The server with its feeds and items; a few read and starred.
void Fill(test::TFakeTtrss &Server, std::vector<TLocalFeed> &Local) {
  for (int F = 0; F < FeedCount; ++F) {
    const std::string Url = "http://news" + std::to_string(F % 7) + ".example/feed" + std::to_string(F) + ".xml";
    const long long Id = Server.AddFeed(Url, "Feed " + std::to_string(F));
    Local.push_back({Url, "Feed " + std::to_string(F)});
    for (int I = 0; I < ItemsPerFeed; ++I) {
      const std::string N = std::to_string(F) + "-" + std::to_string(I);
      const long long A = Server.AddArticle(Id, "Story " + N, "http://news.example/story/" + N,
                                            "{\"ver\":2,\"uid\":\"1\",\"hash\":\"SHA1:" + std::string(40, 'a') + "\"}",
                                            1790000000 + I * 60);
      Server.Articles[A].Content = "<p>The body of story " + N + ", long enough to look like a real summary.</p>";
      Server.Articles[A].Unread = I % 3 != 0;
      Server.Articles[A].Starred = I % 50 == 0;
    }
  }
}

// A store in a folder of its own, removed afterwards.
struct TStoreDir {
  std::string Path;
  std::unique_ptr<TFeedStore> Store;
  TStoreDir() {
    gchar *Dir = g_dir_make_tmp("vesk-sync-bench-XXXXXX", nullptr);
    if (!Dir)
      throw std::runtime_error("no temporary folder");
    Path = Dir;
    g_free(Dir);
    TStoreOpen Result;
    std::string Error;
    Store = TFeedStore::Open(Path + "/reader.db", Result, Error);
    if (!Store)
      throw std::runtime_error(Error);
    SetSyncOn(*Store, true);
  }
  ~TStoreDir() {
    Store.reset();
    std::filesystem::remove_all(Path);
  }
};

void BM_FirstSync(benchmark::State &State) {
  test::TFakeTtrss Server;
  std::vector<TLocalFeed> Local;
  Fill(Server, Local);
  std::size_t Requests = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Dir = std::make_unique<TStoreDir>();
    TSyncService Service(*Dir->Store, Server, {"http://sync.example/", Server.User, Server.Password});
    State.ResumeTiming();
    const TSyncOutcome O = Service.Sync(Local);
    if (O.Error || O.ItemsAdded != FeedCount * ItemsPerFeed)
      State.SkipWithError(O.Error ? O.Error.Text.c_str() : "items missing");
    Requests = O.Requests;
    State.PauseTiming();
    Dir.reset();
    State.ResumeTiming();
  }
  State.counters["requests"] = static_cast<double>(Requests);
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->Iterations(2);

// A later sync after the first: Asked reconciles every id.
void LaterSync(benchmark::State &State, bool Asked) {
  test::TFakeTtrss Server;
  std::vector<TLocalFeed> Local;
  Fill(Server, Local);
  TStoreDir Dir;
  TSyncService Service(*Dir.Store, Server, {"http://sync.example/", Server.User, Server.Password});
  Service.Clock = [] { return int64_t{1790000000}; }; // within the hour of the first sync
  if (Service.Sync(Local).Error) {
    State.SkipWithError("the first sync failed");
    return;
  }
  std::size_t Requests = 0;
  for (auto _ : State) {
    const TSyncOutcome O = Service.Sync(Local, Asked);
    if (O.Error)
      State.SkipWithError(O.Error.Text.c_str());
    Requests = O.Requests;
  }
  State.counters["requests"] = static_cast<double>(Requests);
}

void BM_NothingNew(benchmark::State &State) { LaterSync(State, false); }
BENCHMARK(BM_NothingNew)->Unit(benchmark::kMillisecond);

void BM_WholeReconciliation(benchmark::State &State) { LaterSync(State, true); }
BENCHMARK(BM_WholeReconciliation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
