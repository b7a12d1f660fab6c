// A feed's health in a real store (a temporary folder): each background fetch adds its time, status,
// the 304 count and the bytes it saved, and begins or ends the runs of failures and 404s (a busy
// host's answer leaves the run of failures alone); the rows read back in the list's order with the
// kept and unread counts, the host's cool-down and the channel's link; a new address given by the
// user keeps the feed's items and marks, counts a move and starts the feed afresh.
#include "refresh/FeedHealthStore.h"

#include "common/TestSupport.h"
#include "feedtext/FeedFile.h"
#include "net/URI.h"
#include "refresh/RefreshStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;

namespace {

constexpr TUnixTime T0 = 1'800'000'000;
constexpr int64_t Day = 24 * 60 * 60;

class FeedHealthStore : public ::testing::Test {
protected:
  void SetUp() override {
    ::mkdir(Dir.File("feeds").c_str(), 0700);
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), Dir.File("feeds")), TStoreOpen::Opened);
    Memory.Clock = [this] { return Now; };
    Store = std::make_unique<TStoreRefreshStore>(Memory);
  }

  // A fetch at Now answered with Status (200: these items, read from a body file).
  void Fetch(const std::string &Address, int Status, const std::vector<std::string> &Titles = {}) {
    TFetchedFeed F;
    F.Result.Status = Status;
    if (Status == 200) {
      F.BodyFile = Dir.File("body" + std::to_string(++Bodies) + ".xml");
      test::WriteFileBytes(F.BodyFile, test::RssWithItems(Titles));
      ASSERT_EQ(ReadFeedFile(F.BodyFile, F.Head, F.Items).Outcome, ffOk);
    } else if (Status != 304) {
      F.Result.ErrorText = "Error " + std::to_string(Status) + ".";
    }
    TFeedSchedule S;
    S.NextDue = Now + 3600;
    S.Discontinued = Status == 410;
    S.LastError = F.Result.ErrorText;
    Store->Record(Address, F, S);
    EXPECT_FALSE(Memory.TakeWriteFailure());
  }
  TFeedHealth Health(const std::string &Address) {
    const std::vector<TFeedHealth> Rows = ReadFeedHealth(*Memory.Store(), {{Address, "Name"}});
    return Rows.at(0);
  }

  test::TTempDir Dir;
  TReaderMemory Memory;
  std::unique_ptr<TStoreRefreshStore> Store;
  TUnixTime Now = T0;
  int Bodies = 0;
  const std::string A = "http://a.example/rss", B = "http://b.example/feed.json";
};

TEST_F(FeedHealthStore, EachFetchAddsToTheFeedsHealth) {
  Fetch(A, 200, {"a1", "a2", "a3"});
  TFeedHealth H = Health(A);
  EXPECT_EQ((std::vector<int64_t>{T0, 200, 1, 0, 0, 0, 0, 3, 3}),
            (std::vector<int64_t>{H.LastFetch, H.LastStatus, H.Fetches, H.NotModified, H.BytesSaved, H.FailingSince,
                                  H.NotFoundSince, H.Kept, H.Unread}));
  EXPECT_EQ("Name", H.Name);
  EXPECT_EQ(A, H.Address);

  Now += 3600;
  Fetch(A, 304);
  H = Health(A);
  const int64_t KeptSize = static_cast<int64_t>(test::ReadFileBytes(Memory.KeptCopy(TReaderMemory::FeedKey(A))).size());
  EXPECT_GT(KeptSize, 0);
  EXPECT_EQ((std::vector<int64_t>{T0 + 3600, 304, 2, 1, KeptSize}),
            (std::vector<int64_t>{H.LastFetch, H.LastStatus, H.Fetches, H.NotModified, H.BytesSaved}));
  EXPECT_EQ("25% (1 of 4)", NotModifiedShare([&] { auto C = H; C.Fetches = 4; return C; }()));

  const TUnixTime FirstFailure = Now += 3600;
  Fetch(A, 404);
  Now += 7 * Day;
  Fetch(A, 404);
  H = Health(A);
  EXPECT_EQ(FirstFailure, H.FailingSince);
  EXPECT_EQ(FirstFailure, H.NotFoundSince);
  EXPECT_TRUE(IsDeadFeed(H, Now));
  EXPECT_EQ(3, H.Kept); // a failure keeps the items

  Now += 3600;
  Fetch(A, 429); // a busy host: the run of failures goes on, the run of 404s ends
  H = Health(A);
  EXPECT_EQ(FirstFailure, H.FailingSince);
  EXPECT_EQ(0, H.NotFoundSince);
  Fetch(A, 500);
  EXPECT_EQ(FirstFailure, Health(A).FailingSince);
  Now += 3600;
  Fetch(A, 200, {"a1", "a2", "a3"});
  H = Health(A);
  EXPECT_EQ(0, H.FailingSince);
  EXPECT_EQ(7, H.Fetches);
}

TEST_F(FeedHealthStore, RowsComeInTheListsOrderWithTheHostsCoolDown) {
  Fetch(A, 200, {"a1"});
  THostCoolDowns Cool;
  Cool.CoolDown(FeedHost(B), T0 + 600);
  Store->SaveCoolDowns(Cool);
  ASSERT_TRUE(Memory.Store()->SetPaused(TReaderMemory::FeedKey(B), true));
  const std::vector<TFeedHealth> Rows =
      ReadFeedHealth(*Memory.Store(), {{B, "Bee"}, {"http://never.example/", "Never"}, {A, "Ay"}});
  ASSERT_EQ(3u, Rows.size());
  EXPECT_EQ((std::vector<std::string>{"Bee", "Never", "Ay"}),
            (std::vector<std::string>{Rows[0].Name, Rows[1].Name, Rows[2].Name}));
  EXPECT_EQ(T0 + 600, Rows[0].CoolUntil);
  EXPECT_TRUE(Rows[0].Paused);
  EXPECT_EQ(0, Rows[1].LastFetch);
  EXPECT_EQ(0, Rows[2].CoolUntil);
  EXPECT_EQ(1, Rows[2].Kept);
}

TEST_F(FeedHealthStore, ANewAddressKeepsTheItemsAndMarksAndStartsAfresh) {
  Fetch(A, 200, {"a1", "a2", "a3"});
  ASSERT_TRUE(Memory.Store()->MarkAllRead(TReaderMemory::FeedKey(A)));
  Now += Day;
  Fetch(A, 410);
  ASSERT_TRUE(Health(A).Discontinued);
  EXPECT_EQ(3u, KeptItemLinks(*Memory.Store(), TReaderMemory::FeedKey(A)).size());

  Store->Moved(A, B);
  Store->Readdressed(B);
  const TFeedHealth H = Health(B);
  EXPECT_EQ((std::vector<int64_t>{3, 0, 1, 0, 0, 0}),
            (std::vector<int64_t>{H.Kept, H.Unread, H.Moves, H.Discontinued, H.FailingSince, H.NextDue}));
  EXPECT_TRUE(H.LastError.empty());
  EXPECT_FALSE(Store->Schedule(B).Discontinued);
  EXPECT_EQ(0, Health(A).Kept); // nothing is left under the old address
  EXPECT_EQ(3u, KeptItemLinks(*Memory.Store(), TReaderMemory::FeedKey(B)).size());
}

} // namespace
