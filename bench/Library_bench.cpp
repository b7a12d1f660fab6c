// The library at scale, on stores built once per run in a temporary folder: 1,000 feeds of 200
// items (200,000 kept items, a quarter of them unread, recorded as the reader records them) for
// the start's work against an empty store and for "All unread" (50,000 rows, listed with each
// row's title text made); 1,000,000 kept items (bulk inserted in one transaction) for one-word
// searches of a rare, a middling and a common word, and for each keystroke of a typed word; the
// daily chores over the 200,000.
#include "feedtext/HtmlConvert.h"
#include "feedtext/ItemKey.h"
#include "library/Library.h"
#include "library/LibraryFields.h"
#include "library/LibraryChores.h"
#include "library/LibraryIndex.h"
#include "library/ReaderMemory.h"
#include "StoreStart.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include <stdlib.h>

namespace {

using namespace vesk;

constexpr int Feeds = 1000, ItemsPerFeed = 200;
constexpr int64_t Now = 1796000000;

std::string Address(int Feed) { return "https://example.com/feeds/" + std::to_string(Feed) + "/rss.xml"; }

// Words of a made-up language, drawn by Zipf's law: word N (from 1) comes about 1/N as often as
// the first.
class TWords {
public:
  TWords() : FRandom(7) {
    std::mt19937 Letters(11);
    for (int N = 0; N < Count; ++N) {
      std::string W;
      const int Length = 4 + static_cast<int>(Letters() % 6);
      for (int I = 0; I < Length; ++I)
        W += static_cast<char>('a' + Letters() % 26);
      FWords.push_back(W + std::to_string(N % 10)); // never two alike
      FWeights.push_back(1.0 / (N + 1));
    }
    FPick = std::discrete_distribution<int>(FWeights.begin(), FWeights.end());
  }
  std::string Text(int Count) {
    std::string T;
    for (int I = 0; I < Count; ++I)
      T += (I ? " " : "") + FWords[static_cast<size_t>(FPick(FRandom))];
    return T;
  }
  const std::string &Word(int Rank) const { return FWords[static_cast<size_t>(Rank)]; }
  static constexpr int Count = 20000;

private:
  std::mt19937 FRandom;
  std::vector<std::string> FWords;
  std::vector<double> FWeights;
  std::discrete_distribution<int> FPick;
};

TRssItemList FeedItems(TWords &Words, int Feed, int Count) {
  TRssItemList L;
  for (int I = 0; I < Count; ++I) {
    auto Item = std::make_unique<TRssItem>();
    Item->Title = Words.Text(8);
    Item->Description = "<p>" + Words.Text(20) + " <b>" + Words.Text(5) + "</b></p>";
    Item->Link = "https://example.com/" + std::to_string(Feed) + "/story/" + std::to_string(I);
    Item->Guid = Item->Link;
    Item->Category = "Section";
    Item->PubDate = "Mon, 30 Nov 2026 00:00:00 GMT";
    L.push_back(std::move(Item));
  }
  return L;
}

struct TStores {
  std::string Folder, Empty, Full, Million;
  TStores() {
    char Pattern[] = "/tmp/vesk-library-bench-XXXXXX";
    Folder = ::mkdtemp(Pattern);
    Empty = Folder + "/empty.db";
    Full = Folder + "/full.db";
    Million = Folder + "/million.db";
    TReaderMemory E;
    E.Open(Empty, "");
    TWords Words;
    {
      // As the reader records: every feed through the memory, a quarter of the items left unread.
      TReaderMemory Memory;
      Memory.Open(Full, "");
      Memory.Clock = [] { return Now; };
      std::map<std::string, std::string> Names;
      for (int F = 0; F < Feeds; ++F) {
        const TRssItemList Items = FeedItems(Words, F, ItemsPerFeed);
        std::string Pending;
        std::vector<bool> Unread;
        const std::string Key = TReaderMemory::FeedKey(Address(F));
        Memory.Record(Key, TReaderMemory::TListing::Downloaded, {}, Pending, TRssHead{}, Items, Unread);
        Names[Key] = "Feed " + std::to_string(F);
      }
      TLibrary(*Memory.Store()).SetFeedNames(Names);
      TStatement(Memory.Store()->Handle(), "UPDATE item SET read = 1 WHERE id % 4 <> 0").Run();
    }
    // A million, written straight into the tables in one transaction.
    TStoreOpen Result;
    std::string Error;
    auto Store = TFeedStore::Open(Million, Result, Error);
    Store->Transaction([&] {
      sqlite3 *Db = Store->Handle();
      TStatement Feed(Db, "INSERT INTO feed (id, address) VALUES (?1, ?2)");
      TStatement Add(Db, "INSERT INTO item (id, feed_id, key, read, kept, first_seen, sort_time, title, link, "
                         "description) VALUES (?1, ?2, ?3, 1, 1, ?4, ?4, ?5, ?6, ?7)");
      for (int F = 1; F <= 5000; ++F) {
        Feed.Bind(1, int64_t{F}).Bind(2, Address(F)).Run();
        const TRssItemList Items = FeedItems(Words, F, 200);
        for (size_t I = 0; I < Items.size(); ++I) {
          const TRssItem &It = *Items[I];
          const int64_t Id = int64_t{F} * 1000 + static_cast<int64_t>(I);
          Add.Bind(1, Id).Bind(2, int64_t{F}).Bind(3, TItemKey(It).Text()).Bind(4, Now - Id % 100000);
          Add.Bind(5, It.Title).Bind(6, It.Link).Bind(7, It.Description).Run();
          IndexItem(Db, Id, It, "Feed " + std::to_string(F));
        }
      }
      return true;
    });
    TStatement(Store->Handle(), "INSERT INTO item_search (item_search) VALUES ('optimize')").Run();
  }
  ~TStores() { std::filesystem::remove_all(Folder); }
};

TStores &Stores() {
  static TStores S;
  return S;
}

// What the start does with the store: as before the library, then the views' counts and the Sites
// list's names.
void StartWork(benchmark::State &State, const std::string &Path) {
  std::vector<std::string> Addresses;
  std::map<std::string, std::string> Names;
  for (int F = 0; F < Feeds; ++F) {
    Addresses.push_back(Address(F));
    Names[TReaderMemory::FeedKey(Address(F))] = "Feed " + std::to_string(F);
  }
  StartWithStore(State, Path, Addresses, [&](TReaderMemory &Memory) {
    TLibrary Library(*Memory.Store());
    Library.SetFeedNames(Names);
    if (!Library.Counts())
      State.SkipWithError("no counts");
  });
}

void BM_StartWithEmptyStore(benchmark::State &State) { StartWork(State, Stores().Empty); }
BENCHMARK(BM_StartWithEmptyStore)->Unit(benchmark::kMillisecond);

void BM_StartWithFullStore(benchmark::State &State) { StartWork(State, Stores().Full); }
BENCHMARK(BM_StartWithFullStore)->Unit(benchmark::kMillisecond);

// "All unread" listed: the query, the rows and each row's title as its text (goal: 300 ms).
void BM_AllUnread(benchmark::State &State) {
  TReaderMemory Memory;
  Memory.Open(Stores().Full, "");
  TLibrary Library(*Memory.Store());
  for (auto _ : State) {
    const auto Rows = Library.List(TLibraryView::AllUnread);
    if (!Rows || Rows->size() != 50000) {
      State.SkipWithError("not 50,000 rows");
      break;
    }
    size_t Text = 0;
    for (const TLibraryItem &Row : *Rows)
      Text += HtmlToText(Row.Item.Title).size() + Row.FeedName.size();
    benchmark::DoNotOptimize(Text);
  }
}
BENCHMARK(BM_AllUnread)->Unit(benchmark::kMillisecond);

// One word over a million items, the newest 500 listed: ranks 5000 (rare), 300 and 20 (common).
void BM_SearchOneWord(benchmark::State &State) {
  TReaderMemory Memory;
  Memory.Open(Stores().Million, "");
  TLibrary Library(*Memory.Store());
  const std::string Word = TWords().Word(static_cast<int>(State.range(0)));
  size_t Total = 0;
  for (auto _ : State) {
    const auto Rows = Library.Search(Word, 500, Total);
    if (!Rows || Rows->empty()) {
      State.SkipWithError("nothing found");
      break;
    }
  }
  State.counters["matches"] = static_cast<double>(Total);
}
BENCHMARK(BM_SearchOneWord)->Arg(5000)->Arg(300)->Arg(20)->Unit(benchmark::kMillisecond);

// Each keystroke of a word typed, searched as typed (the last word a prefix).
void BM_SearchEachKeystroke(benchmark::State &State) {
  TReaderMemory Memory;
  Memory.Open(Stores().Million, "");
  TLibrary Library(*Memory.Store());
  const std::string Word = TWords().Word(static_cast<int>(State.range(0)));
  const std::string Typed = Word.substr(0, static_cast<size_t>(State.range(1)));
  size_t Total = 0;
  for (auto _ : State)
    benchmark::DoNotOptimize(Library.Search(Typed, 500, Total));
  State.counters["matches"] = static_cast<double>(Total);
}
BENCHMARK(BM_SearchEachKeystroke)->ArgsProduct({{300}, {1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

// The daily chores over 200,000 items: retention finding nothing to remove, and the search index's
// integrity check, which holds the store's write lock while it runs.
void BM_DailyChores(benchmark::State &State) {
  TReaderMemory Memory;
  Memory.Open(Stores().Full, "");
  static int64_t Day = Now; // each run of the benchmark a day later than the last
  for (auto _ : State) {
    Day += ChoreSeconds;
    if (!RunDailyChores(*Memory.Store(), 180, Day))
      State.SkipWithError(("the chores did not run: " + Memory.Store()->LastError()).c_str());
  }
}
BENCHMARK(BM_DailyChores)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
