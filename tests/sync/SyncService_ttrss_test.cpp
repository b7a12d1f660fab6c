// The sync service against a real Tiny Tiny RSS server that tests/sync/ttrss-server starts around
// this program (CTest label "ttrss"): two readers with private stores syncing through one server
// (a subscription, read and starred marks both ways, the items a reader fetched itself matched),
// the offline queue across a restart, the login faults and a session deleted on the server, the
// publisher's copy of a server item as one item, marks swapped elsewhere brought by the whole
// reconciliation, and a server whose feeds were deleted in its database taking nothing away.
// Without the server this program fails; it never skips.
#include "platform/JsonPostSoup.h"
#include "sync/SyncSchedule.h"
#include "sync/SyncService.h"
#include "sync/TtrssClient.h"

#include "sync/SyncTestKit.h"
#include "sync/TtrssServerTest.h"

#include <glib.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace vesk {
namespace {

using test::Sites;
using test::TSyncReader;

// A carrier that can be pointed elsewhere (a closed port: the server is down) and that keeps
// every mark request's ids.
class TSwitchPost : public TJsonPost {
public:
  explicit TSwitchPost(const std::string &Url) : FUp(Url), FDown("http://127.0.0.1:9/") {}
  bool Down = false;
  std::vector<std::string> MarkRequests;
  TJsonPostAnswer Post(const std::string &Body) override {
    if (!Down && Body.find("\"updateArticle\"") != std::string::npos)
      MarkRequests.push_back(Body);
    return Down ? FDown.Post(Body) : FUp.Post(Body);
  }

private:
  TJsonPostSoup FUp, FDown;
};

class SyncServer : public test::TTtrssServerTest {
protected:
  // A feed of Titles served at FeedUrl + Name, items as TSyncReader::Record makes them.
  std::string Serve(const std::string &Name, const std::vector<std::string> &Titles) {
    std::string Rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed " + Name +
                      "</title><link>http://example.com/</link><description>d</description>";
    const std::time_t Now = std::time(nullptr);
    char Date[64];
    std::strftime(Date, sizeof Date, "%a, %d %b %Y %H:%M:%S +0000", std::gmtime(&Now));
    for (const std::string &T : Titles)
      Rss += "<item><title>" + T + "</title><link>http://example.com/" + T + "</link><guid>" + T +
             "-guid</guid><pubDate>" + Date + "</pubDate><description>Text of " + T + "</description></item>";
    Rss += "</channel></rss>";
    test::WriteFileBytes(Feeds + "/" + Name, Rss);
    return FeedUrl + Name;
  }
  static long long ServerIdOf(TSyncReader &R, const std::string &Title) {
    return R.Number("SELECT server_id FROM item WHERE title = '" + Title + "'");
  }
};

TEST_F(SyncServer, TwoReadersSyncThroughOneServer) {
  const std::string News = Serve("news.xml", {"alpha", "beta", "gamma"});
  TSwitchPost Post1(Url), Post2(Url);
  TSyncReader One(Post1, "admin", "admin-pass-1", Url), Two(Post2, "admin", "admin-pass-1", Url);
  One.Now = Two.Now = std::time(nullptr);
  // The first reader reads the feed from its publisher, and reads "alpha" there, before syncing.
  ASSERT_TRUE(One.Record(News, {"alpha", "beta", "gamma"}));
  ASSERT_TRUE(One.Library->SetRead(TSyncReader::Ref(News, "alpha"), true));

  TSyncOutcome O = One.Service->Sync(Sites({News}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.ItemsAdded, 0u) << "the publisher's items and the server's are the same items";
  for (const char *T : {"alpha", "beta", "gamma"})
    EXPECT_GT(ServerIdOf(One, T), 0) << T;
  EXPECT_EQ(ServerIds("unread").count(ServerIdOf(One, "alpha")), 0u) << "the read made before the sync reached it";

  // Subscribed on one, it appears on the other with its items and marks.
  O = Two.Service->Sync({});
  ASSERT_FALSE(O.Error) << O.Error.Text;
  ASSERT_EQ(O.FeedsToAdd.size(), 1u);
  EXPECT_EQ(O.FeedsToAdd[0].Address, News);
  EXPECT_EQ(O.FeedsToAdd[0].Name, "Feed news.xml");
  EXPECT_EQ(O.ItemsAdded, 3u);
  const std::string Key = TReaderMemory::FeedKey(News);
  EXPECT_EQ(Two.Store().UnreadCount(Key), 2);

  // Marks on one follow on the other after its sync.
  ASSERT_TRUE(One.Library->SetRead(TSyncReader::Ref(News, "beta"), true));
  ASSERT_TRUE(One.Library->SetStarred(TSyncReader::Ref(News, "gamma"), true));
  ASSERT_FALSE(One.Service->Sync(Sites({News})).Error);
  O = Two.Service->Sync(Sites({News}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.FeedsChanged, std::vector<std::string>{Key});
  EXPECT_EQ(Two.Store().UnreadCount(Key), 1);
  EXPECT_EQ(Two.Library->Counts()->Starred, 1);
  EXPECT_EQ(Two.Number("SELECT starred FROM item WHERE title = 'gamma'"), 1);

  // Unread again on the other, and back on the first.
  const TItemRef Beta{Key, Two.Value("SELECT key FROM item WHERE title = 'beta'")};
  ASSERT_TRUE(Two.Library->SetRead(Beta, false));
  ASSERT_FALSE(Two.Service->Sync(Sites({News})).Error);
  O = One.Service->Sync(Sites({News}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(One.Store().UnreadCount(Key), 2);
  EXPECT_EQ(One.Number("SELECT read FROM item WHERE title = 'beta'"), 0);

  // Deleted on the second: unsubscribed on the server, removed from the first (the server still
  // lists another feed: one that lists none removes nothing, see the last test).
  const std::string Stay = Serve("stay.xml", {"st1"});
  ASSERT_FALSE(Two.Service->Sync(Sites({News, Stay})).Error);
  ASSERT_TRUE(Two.Service->QueueUnsubscribe(News));
  ASSERT_FALSE(Two.Service->Sync(Sites({Stay})).Error);
  O = One.Service->Sync(Sites({News}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.FeedsToRemove, std::vector<std::string>{News});
  // The tests after this one find the server without feeds.
  ASSERT_TRUE(Two.Service->QueueUnsubscribe(Stay));
  ASSERT_FALSE(Two.Service->Sync({}).Error);
}

TEST_F(SyncServer, MarksMadeOfflineReachTheServerAfterARestartOnce) {
  const std::string Offline = Serve("offline.xml", {"o1", "o2", "o3"});
  TSwitchPost Post(Url);
  TSyncReader Reader(Post, "admin", "admin-pass-1", Url);
  Reader.Now = std::time(nullptr);
  TSyncOutcome O = Reader.Service->Sync(Sites({Offline}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  ASSERT_EQ(O.ItemsAdded, 3u);
  const std::string Key = TReaderMemory::FeedKey(Offline);
  auto Ref = [&](const char *T) { return TItemRef{Key, Reader.Value(std::string("SELECT key FROM item WHERE title = '") + T + "'")}; };

  Post.Down = true;
  ASSERT_TRUE(Reader.Library->SetRead(Ref("o1"), true));
  ASSERT_TRUE(Reader.Library->SetStarred(Ref("o2"), true));
  ASSERT_TRUE(Reader.Library->SetRead(Ref("o3"), true));
  ASSERT_TRUE(Reader.Library->SetRead(Ref("o3"), false)); // changed its mind: one mark, its last
  const TSyncError E = Reader.Service->SendQueue(3);
  EXPECT_EQ(E.Fault, TSyncFault::Unreachable) << E.Text;
  EXPECT_EQ(PendingMarks(Reader.Store()), 3u);

  Reader.Reopen(); // the reader quit and started again
  Post.Down = false;
  O = Reader.Service->Sync(Sites({Offline}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.MarksSent, 3u);
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u);
  const std::set<long long> Unread = ServerIds("unread"), Starred = ServerIds("marked");
  EXPECT_EQ(Unread.count(ServerIdOf(Reader, "o1")), 0u);
  EXPECT_EQ(Unread.count(ServerIdOf(Reader, "o3")), 1u);
  EXPECT_EQ(Starred.count(ServerIdOf(Reader, "o2")), 1u);
  EXPECT_EQ(Post.MarkRequests.size(), 3u) << "one request per mark and value, none sent twice";
  ASSERT_FALSE(Reader.Service->Sync(Sites({Offline})).Error);
  EXPECT_EQ(Post.MarkRequests.size(), 3u);
  EXPECT_EQ(Reader.Store().UnreadCount(Key), 2);
}

TEST_F(SyncServer, LoginFaultsChangeNothingAndADeletedSessionLogsInAgain) {
  const std::string Faults = Serve("faults.xml", {"f1"});
  TSwitchPost Post(Url);
  TSyncReader Reader(Post, "admin", "admin-pass-1", Url);
  Reader.Now = std::time(nullptr);
  ASSERT_FALSE(Reader.Service->Sync(Sites({Faults})).Error);
  ASSERT_TRUE(Reader.Library->SetStarred({TReaderMemory::FeedKey(Faults), Reader.Value("SELECT key FROM item WHERE title = 'f1'")}, true));
  const struct {
    const char *User, *Password;
    TSyncFault Fault;
  } Cases[] = {{"admin", "wrong-pass", TSyncFault::LoginRefused}, {"reader2", "reader2-pass", TSyncFault::ApiDisabled}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.User);
    const std::string Before = Reader.Dump();
    TSyncService Service(Reader.Store(), Post, {Url, C.User, C.Password});
    const TSyncOutcome O = Service.Sync(Sites({Faults}));
    EXPECT_EQ(O.Error.Fault, C.Fault) << O.Error.Text;
    EXPECT_EQ(O.Error.Text.find(C.Password), std::string::npos);
    EXPECT_EQ(Service.Check().Fault, C.Fault);
    EXPECT_EQ(Reader.Dump(), Before);
  }
  const TSyncError Ok = Reader.Service->Check();
  EXPECT_FALSE(Ok) << Ok.Text;

  Sql("DELETE FROM ttrss_sessions");
  const TSyncOutcome O = Reader.Service->Sync(Sites({Faults}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.MarksSent, 1u);
  EXPECT_EQ(ServerIds("marked").count(ServerIdOf(Reader, "f1")), 1u);
}

// The double-click's road: the feed fetched from its publisher after sync brought it lists the
// same items, not copies, and the marks made on them reach the server and another reader.
TEST_F(SyncServer, ThePublishersCopyIsTheServersItem) {
  const std::string Road = Serve("road.xml", {"r1", "r2", "r3"});
  TSwitchPost Post1(Url), Post2(Url);
  TSyncReader One(Post1, "admin", "admin-pass-1", Url), Two(Post2, "admin", "admin-pass-1", Url);
  One.Now = Two.Now = std::time(nullptr);
  TSyncOutcome O = One.Service->Sync(Sites({Road}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  const std::string Key = TReaderMemory::FeedKey(Road);
  const int64_t Items = One.Number("SELECT count(*) FROM item WHERE feed_id = (SELECT id FROM feed WHERE address = '" +
                                   Key + "')");
  ASSERT_EQ(Items, 3);
  ASSERT_TRUE(One.Record(Road, {"r1", "r2", "r3"})); // the double-click
  EXPECT_EQ(One.Number("SELECT count(*) FROM item WHERE feed_id = (SELECT id FROM feed WHERE address = '" + Key + "')"),
            Items)
      << "listed once";
  ASSERT_TRUE(One.Library->SetRead(TSyncReader::Ref(Road, "r1"), true));
  ASSERT_TRUE(One.Library->SetStarred(TSyncReader::Ref(Road, "r2"), true));
  EXPECT_EQ(PendingMarks(One.Store()), 2u) << "the marks are the server item's";
  O = One.Service->Sync(Sites({Road}), true);
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.MarksSent, 2u);
  ASSERT_FALSE(Two.Service->Sync(Sites({Road})).Error);
  EXPECT_EQ(Two.Number("SELECT read FROM item WHERE title = 'r1'"), 1);
  EXPECT_EQ(Two.Number("SELECT starred FROM item WHERE title = 'r2'"), 1);
  EXPECT_EQ(Two.Store().UnreadCount(Key), 2);
}

// One item read and another marked unread on the other reader between two syncs: the counts stay
// as they were, and the whole reconciliation (Refresh all) brings both.
TEST_F(SyncServer, MarksSwappedElsewhereArrive) {
  const std::string Swap = Serve("swap.xml", {"s1", "s2", "s3"});
  TSwitchPost Post1(Url), Post2(Url);
  TSyncReader One(Post1, "admin", "admin-pass-1", Url), Two(Post2, "admin", "admin-pass-1", Url);
  One.Now = Two.Now = std::time(nullptr);
  ASSERT_FALSE(One.Service->Sync(Sites({Swap})).Error);
  const std::string Key = TReaderMemory::FeedKey(Swap);
  const auto Ref = [&](TSyncReader &R, const char *T) {
    return TItemRef{Key, R.Value(std::string("SELECT key FROM item WHERE title = '") + T + "'")};
  };
  ASSERT_TRUE(One.Library->SetRead(Ref(One, "s2"), true));
  ASSERT_FALSE(One.Service->Sync(Sites({Swap})).Error);
  ASSERT_FALSE(Two.Service->Sync(Sites({Swap})).Error);
  ASSERT_EQ(Two.Number("SELECT read FROM item WHERE title = 's2'"), 1);
  // The swap on the second reader.
  ASSERT_TRUE(Two.Library->SetRead(Ref(Two, "s1"), true));
  ASSERT_TRUE(Two.Library->SetRead(Ref(Two, "s2"), false));
  ASSERT_FALSE(Two.Service->Sync(Sites({Swap})).Error);
  const TSyncOutcome O = One.Service->Sync(Sites({Swap}), true);
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.FeedsChanged, std::vector<std::string>{Key});
  EXPECT_EQ(One.Number("SELECT read FROM item WHERE title = 's1'"), 1);
  EXPECT_EQ(One.Number("SELECT read FROM item WHERE title = 's2'"), 0);
}

// Last: it deletes every feed of the account in the server's database.
TEST_F(SyncServer, AServerWhoseFeedsWereDeletedTakesNothingAway) {
  const std::string A = Serve("reset-a.xml", {"a1", "a2"}), B = Serve("reset-b.xml", {"b1"});
  TSwitchPost Post(Url);
  TSyncReader Reader(Post, "admin", "admin-pass-1", Url);
  Reader.Now = std::time(nullptr);
  ASSERT_FALSE(Reader.Service->Sync(Sites({A, B})).Error);
  const TItemRef Starred{TReaderMemory::FeedKey(A), Reader.Value("SELECT key FROM item WHERE title = 'a1'")};
  ASSERT_TRUE(Reader.Library->SetStarred(Starred, true));
  ASSERT_FALSE(Reader.Service->Sync(Sites({A, B})).Error);
  const std::size_t Marks = Post.MarkRequests.size();

  Sql("DELETE FROM ttrss_feeds WHERE owner_uid = (SELECT id FROM ttrss_users WHERE login = 'admin')");
  TSyncOutcome O = Reader.Service->Sync(Sites({A, B}), true);
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_TRUE(O.FeedsToRemove.empty());
  EXPECT_EQ(O.FeedsKept, (std::vector<std::string>{A, B}));
  EXPECT_EQ(Post.MarkRequests.size(), Marks);
  EXPECT_TRUE(Reader.Library->Item(Starred)->Starred) << "the star stays";
  // Nothing went back to the server unasked; the next sync says the same.
  O = Reader.Service->Sync(Sites({A, B}));
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(O.FeedsKept.size(), 2u);
  TJsonPostSoup Admin(Url);
  TTtrssClient Client(Admin, "admin", "admin-pass-1");
  std::vector<TSyncFeed> Feeds;
  ASSERT_FALSE(Client.GetFeeds(Feeds));
  EXPECT_TRUE(Feeds.empty()) << "nothing subscribed back";
  EXPECT_EQ(KeptFeedKeys(Reader.Store()).size(), 2u);
}

} // namespace
} // namespace vesk
