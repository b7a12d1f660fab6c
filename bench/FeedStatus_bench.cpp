// "Feed status" over a store of 1,000 feeds with 50 kept items each and a health record each:
// the rows read from the store and made into the table's texts, and the whole window opened (made,
// filled, shown and drawn once). The goal: the window opens within 100 ms.
#include "app/FeedStatusDialog.h"
#include "feedtext/ItemKey.h"
#include "library/FeedStore.h"
#include "support/SettingsRecords.h"

#include "WindowBenchMain.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace vesk;

constexpr int Feeds = 1000, ItemsPerFeed = 50;
constexpr int64_t Now = 1796000000;

std::string Address(int Feed) { return "https://example.com/feeds/" + std::to_string(Feed) + "/rss.xml"; }

// Fills the store through RecordFetch, one call per feed, then writes the health columns directly
// with SQL. Refs lists the same addresses, so a read over it covers all 1,000 feeds.
struct TStatusStore {
  std::string Folder, Path;
  std::unique_ptr<TFeedStore> Store;
  std::vector<TFeedRef> Refs;
  TStatusStore() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char Pattern[] = "/tmp/vesk-status-bench-XXXXXX";
    Folder = ::mkdtemp(Pattern);
    Path = Folder + "/reader.db";
    TStoreOpen Result;
    std::string Error;
    Store = TFeedStore::Open(Path, Result, Error);
    TRssHead Head;
    Head.Title = "Feed";
    Head.Link = "https://example.com/";
    for (int F = 0; F < Feeds; ++F) {
      // Sized up front because Fetch.Items keeps pointers to the elements; growing the vector
      // later could move them and leave those pointers dangling.
      std::vector<TRssItem> Items(ItemsPerFeed);
      TFetchRecord Fetch;
      for (int I = 0; I < ItemsPerFeed; ++I) {
        Items[static_cast<size_t>(I)].Title = "Item " + std::to_string(I);
        Items[static_cast<size_t>(I)].Link = Address(F) + "/" + std::to_string(I);
        Fetch.ItemKeys.push_back(TItemKey(Items[static_cast<size_t>(I)]).Text());
        Fetch.Items.push_back(&Items[static_cast<size_t>(I)]);
      }
      Fetch.Now = Now;
      Fetch.Head = &Head;
      std::vector<bool> Unread;
      Store->RecordFetch(Address(F), Fetch, Unread);
      // Runs after RecordFetch, since an UPDATE changes nothing for an address that has no row
      // yet.
      Store->Transaction([&] {
        TStatement(Store->Handle(), "UPDATE feed SET last_fetch = ?, last_status = ?, fetches = 40, not_modified = 30, "
                                    "bytes_saved = 900000, next_due = ? WHERE address = ?")
            .Bind(1, Now - 600)
            .Bind(2, F % 10 == 0 ? 404 : 304)
            .Bind(3, Now + 3000)
            .Bind(4, Address(F))
            .Run();
        return true;
      });
      Refs.push_back({Address(F), "Feed " + std::to_string(F)});
    }
  }
  ~TStatusStore() {
    // Closes the database before its folder goes; left to the member's own destructor, it would
    // close only after the files were removed.
    Store.reset();
    std::filesystem::remove_all(Folder);
  }
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops.
TStatusStore &Data() {
  static TStatusStore S;
  return S;
}

void BM_StatusRows(benchmark::State &State) {
  TStatusStore &S = Data();
  for (auto _ : State) {
    const std::vector<TFeedHealth> Rows = ReadFeedHealth(*S.Store, S.Refs);
    size_t Cells = 0;
    for (const TFeedHealth &H : Rows)
      Cells += FeedStatusRow(H, Now).size();
    benchmark::DoNotOptimize(Cells);
  }
}
BENCHMARK(BM_StatusRows)->Unit(benchmark::kMillisecond);

void BM_StatusWindowOpens(benchmark::State &State) {
  TStatusStore &S = Data();
  const TProxy Proxy;
  const std::string Temp = S.Folder + "/";
  TFeedStatusDialog::THost Host;
  Host.Rows = [&] { return ReadFeedHealth(*S.Store, S.Refs); };
  // A fixed clock keeps each feed's last fetch 600 seconds old and its next one 3000 seconds
  // ahead, however long the run takes.
  Host.Now = [] { return Now; };
  for (auto _ : State) {
    TFeedStatusDialog Dialog(nullptr, Host, Proxy, Temp);
    Dialog.Refresh(Address(500));
    Dialog.show();
    // Showing only queues the drawing, so the pending events are run here to get it timed; false
    // keeps an iteration from blocking once the queue is empty.
    while (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    if (Dialog.RowCount() != Feeds)
      State.SkipWithError("rows missing");
  }
}
BENCHMARK(BM_StatusWindowOpens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return vesk::bench::RunWindowBenchmarks(argc, argv, __FILE__); }
