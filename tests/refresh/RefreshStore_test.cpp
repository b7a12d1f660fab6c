// The background refresh's records in a real store (a temporary folder): a fetch handed over is
// recorded (items, their fields for the library, the channel) by the worker through its own
// connection and answered on the main loop, never from
// inside the call; fetches of one feed are recorded in the order given; the main connection's
// read marks go on while the worker writes; a write that fails keeps nothing of the fetch and is
// told once; a pause is kept under the feed's key; a store that goes while fetches are handed over
// still records them and answers none; items the muted words hide are not counted as new.
#include "refresh/RefreshStore.h"

#include "common/TestSupport.h"
#include "feedtext/FeedFile.h"
#include "feedtext/ItemKey.h"
#include "library/Library.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

constexpr TUnixTime T0 = 1'800'000'000;

std::string FeedXml(const std::vector<std::string> &Titles) { return test::RssWithItems(Titles); }

class RefreshStore : public ::testing::Test {
protected:
  void SetUp() override {
    ::mkdir(Dir.File("feeds").c_str(), 0700);
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), Dir.File("feeds")), TStoreOpen::Opened);
    Memory.Clock = [] { return T0; };
    Store = std::make_unique<TStoreRefreshStore>(Memory);
  }

  // A good 200 of these items, read from its body file as the worker would have read it.
  std::unique_ptr<TFetchedFeed> Good(const std::vector<std::string> &Titles, const std::string &ETag) {
    auto F = std::make_unique<TFetchedFeed>();
    F->BodyFile = Dir.File("body" + std::to_string(++Bodies) + ".dat");
    test::WriteFileBytes(F->BodyFile, FeedXml(Titles));
    EXPECT_EQ(ReadFeedFile(F->BodyFile, F->Head, F->Items).Outcome, ffOk);
    F->Result.Status = 200;
    F->ResponseHeaders.Add("ETag", ETag);
    return F;
  }
  static TFeedSchedule DueAt(TUnixTime When) {
    TFeedSchedule S;
    S.NextDue = When;
    return S;
  }
  // Hands a fetch over; the answers are kept in Answers, in the order they come.
  void Hand(const std::string &Address, std::unique_ptr<TFetchedFeed> F, const TFeedSchedule &S) {
    Store->RecordInBackground(Address, std::move(F), S, [this, Address](const IRefreshStore::TRecorded &R) {
      Answers.push_back({Address, R});
    });
  }
  bool WaitForAnswers(size_t Count) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Answers.size() < Count && std::chrono::steady_clock::now() < End)
      if (!g_main_context_iteration(nullptr, FALSE))
        g_usleep(1000);
    return Answers.size() == Count;
  }
  int64_t NextDue(const std::string &Address) { return Store->Schedule(Address).NextDue; }

  TTempDir Dir;
  TReaderMemory Memory;
  std::unique_ptr<TStoreRefreshStore> Store;
  std::vector<std::pair<std::string, IRefreshStore::TRecorded>> Answers;
  int Bodies = 0;
  const std::string A = "http://a.example/rss";
  const std::string Key = TReaderMemory::FeedKey(A);
};

TEST_F(RefreshStore, AFetchIsRecordedOffTheMainLoopAndAnsweredOnIt) {
  auto F = Good({"a1", "a2", "a3"}, "\"v1\"");
  const std::string Body = F->BodyFile;
  Hand(A, std::move(F), DueAt(T0 + 3600));
  EXPECT_TRUE(Answers.empty()) << "answered from inside the call";
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(Answers[0].second.NewItems, 3);
  EXPECT_TRUE(Answers[0].second.FirstFetch);
  // Items, validators, kept copy and schedule, as the main connection reads them.
  EXPECT_EQ(Memory.UnreadCount(Key), 3);
  EXPECT_EQ(Memory.Validators(Key).ETag, "\"v1\"");
  EXPECT_EQ(test::ReadFileBytes(Memory.KeptCopy(Key)), FeedXml({"a1", "a2", "a3"}));
  EXPECT_EQ(Memory.KeptAt(Key), T0);
  EXPECT_EQ(NextDue(A), T0 + 3600);
  EXPECT_EQ(::access(Body.c_str(), F_OK), -1) << "the body file stays behind";
  EXPECT_FALSE(Memory.TakeWriteFailure());
  // The library keeps the items' fields and the channel's with them.
  TLibrary Library(*Memory.Store());
  TRssItem A2;
  A2.Title = "a2";
  A2.Link = "http://example.com/a2";
  const auto Kept = Library.Item({Key, TItemKey(A2).Text()});
  ASSERT_TRUE(Kept);
  EXPECT_EQ(Kept->Item.Title, "a2");
  EXPECT_EQ(Kept->Item.Link, "http://example.com/a2");
  EXPECT_EQ(Kept->FirstSeen, T0);
  ASSERT_TRUE(Library.Channel(Key));
  EXPECT_EQ(Library.Channel(Key)->Title, "T");
  size_t Total = 0;
  EXPECT_EQ(Library.Search("a3", 10, Total)->size(), 1u);
  // The next fetch asks conditionally.
  EXPECT_EQ(Store->RequestHeaders(A).Value("If-None-Match"), "\"v1\"");
}

TEST_F(RefreshStore, ItemsTheMutedWordsHideAreNoNewItems) {
  Hand(A, Good({"a1"}, "\"v1\""), DueAt(T0 + 3600));
  ASSERT_TRUE(WaitForAnswers(1));
  ASSERT_TRUE(Memory.Store()->SetMutedEntries({{"bitcoin", ""}}));
  // Two new items, one of them hidden: the round's notification counts one.
  Hand(A, Good({"Bitcoin news", "a2", "a1"}, "\"v2\""), DueAt(T0 + 7200));
  ASSERT_TRUE(WaitForAnswers(2));
  EXPECT_EQ(Answers[1].second.NewItems, 1);
  EXPECT_EQ(Memory.UnreadCount(Key), 2);
}

TEST_F(RefreshStore, FetchesOfOneFeedAreRecordedInTheOrderGivenWhileReadMarksGoOn) {
  // Another feed with items the user reads while the worker writes.
  std::vector<std::string> Many;
  for (int I = 0; I < 3000; ++I)
    Many.push_back("m" + std::to_string(I));
  const std::string B = "http://b.example/rss";
  Hand(B, Good({"b1", "b2", "b3"}, "\"b\""), DueAt(T0));
  ASSERT_TRUE(WaitForAnswers(1));
  TRssItem B1;
  B1.Title = "b1";
  B1.Link = "http://example.com/b1";

  Hand(A, Good(Many, "\"1\""), DueAt(T0 + 1));
  Many.push_back("new");
  Hand(A, Good(Many, "\"2\""), DueAt(T0 + 2));
  Memory.MarkRead(TReaderMemory::FeedKey(B), B1);
  ASSERT_TRUE(WaitForAnswers(3));
  EXPECT_EQ(Answers[1].second.NewItems, 3000);
  EXPECT_EQ(Answers[2].second.NewItems, 1);
  EXPECT_EQ(Memory.UnreadCount(Key), 3001);
  EXPECT_EQ(Memory.Validators(Key).ETag, "\"2\"");
  EXPECT_EQ(NextDue(A), T0 + 2);
  EXPECT_EQ(Memory.UnreadCount(TReaderMemory::FeedKey(B)), 2);
  EXPECT_FALSE(Memory.TakeWriteFailure()) << "a read mark failed while the worker wrote";
}

TEST_F(RefreshStore, AWriteThatFailsKeepsNothingOfTheFetchAndIsToldOnce) {
  Hand(A, Good({"a1"}, "\"v1\""), DueAt(T0 + 60));
  ASSERT_TRUE(WaitForAnswers(1));
  // Every new item is refused from here on, on every connection.
  TStatement(Memory.Store()->Handle(),
             "CREATE TRIGGER refuse BEFORE INSERT ON item BEGIN SELECT RAISE(ABORT, 'disk full'); END")
      .Run();
  Hand(A, Good({"a1", "a2"}, "\"v2\""), DueAt(T0 + 120));
  ASSERT_TRUE(WaitForAnswers(2));
  EXPECT_EQ(Answers[1].second.NewItems, 0);
  EXPECT_EQ(Memory.Validators(Key).ETag, "\"v1\"");
  EXPECT_EQ(NextDue(A), T0 + 60) << "the schedule went without its items";
  EXPECT_EQ(Memory.UnreadCount(Key), 1);
  EXPECT_TRUE(Memory.TakeWriteFailure());
  Hand(A, Good({"a1", "a3"}, "\"v3\""), DueAt(T0 + 180));
  ASSERT_TRUE(WaitForAnswers(3));
  EXPECT_FALSE(Memory.TakeWriteFailure()) << "told once";
}

// The pause mark lives in the store under the feed's key, so the next run's refresh store reads it;
// without a store it lasts for the run.
TEST_F(RefreshStore, APauseIsKeptUnderTheFeedsKey) {
  ASSERT_TRUE(Store->SetPaused(A, true));
  EXPECT_TRUE(Memory.Store()->Paused(Key));
  EXPECT_TRUE(TStoreRefreshStore(Memory).Paused(A));
  EXPECT_FALSE(Store->Paused("http://b.example/rss"));
  ASSERT_TRUE(Store->SetPaused(A, false));
  EXPECT_FALSE(TStoreRefreshStore(Memory).Paused(A));

  TReaderMemory Off;
  TStoreRefreshStore Memoryless(Off);
  ASSERT_TRUE(Memoryless.SetPaused(A, true));
  EXPECT_TRUE(Memoryless.Paused(A));
  EXPECT_FALSE(Memoryless.Paused("http://b.example/rss"));
}

TEST_F(RefreshStore, AStoreThatGoesStillRecordsWhatWasHandedOverAndAnswersNothing) {
  auto F = Good({"a1", "a2"}, "\"v1\"");
  const std::string Body = F->BodyFile;
  Hand(A, std::move(F), DueAt(T0 + 60));
  Store.reset();
  EXPECT_EQ(Memory.UnreadCount(Key), 2);
  EXPECT_EQ(::access(Body.c_str(), F_OK), -1);
  for (int I = 0; I < 50; ++I) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  EXPECT_TRUE(Answers.empty());
}

} // namespace
