// The sync's tables in the store: every path that marks an item queues the mark in the same
// transaction while sync is on (and none while off), the server's own changes are never queued,
// the queue outlives a restart, and the window's counts and feed keys.
#include "sync/SyncStore.h"

#include "sync/SyncTestKit.h"

namespace vesk {
namespace {

using test::TSyncReader;

struct SyncStore : ::testing::Test {
  test::TFakeTtrss Server;
  TSyncReader Reader{Server};
  const std::string Feed = "http://example.com/feed.xml";
  void SetUp() override { ASSERT_TRUE(Reader.Record(Feed, {"a", "b", "c"})); }
  std::string Queue() {
    std::string Text;
    TStatement Q(Reader.Store().Handle(),
                 "SELECT i.title, q.mark, q.value FROM sync_mark q JOIN item i ON i.id = q.item_id ORDER BY i.title, q.mark");
    while (Q.Step())
      Text += Q.Text(0) + ":" + std::to_string(Q.Int(1)) + "=" + std::to_string(Q.Int(2)) + " ";
    return Text;
  }
};

TEST_F(SyncStore, EveryMarkingPathQueuesItsMark) {
  const std::string Key = TReaderMemory::FeedKey(Feed);
  ASSERT_TRUE(Reader.Store().MarkRead(Key, TSyncReader::Ref(Feed, "a").Key));
  EXPECT_EQ(Queue(), "a:2=0 ");
  ASSERT_TRUE(Reader.Library->SetStarred(TSyncReader::Ref(Feed, "b"), true));
  EXPECT_EQ(Queue(), "a:2=0 b:0=1 ");
  const int64_t RowOfA = Reader.Number("SELECT max(id) FROM sync_mark");
  ASSERT_TRUE(Reader.Library->SetRead(TSyncReader::Ref(Feed, "a"), false));
  // The later mark of an item replaces its earlier one, under a new row id.
  EXPECT_EQ(Queue(), "a:2=1 b:0=1 ");
  EXPECT_GT(Reader.Number("SELECT id FROM sync_mark WHERE mark = 2"), RowOfA);
  ASSERT_TRUE(Reader.Library->MarkAllRead());
  EXPECT_EQ(Queue(), "a:2=0 b:0=1 b:2=0 c:2=0 ");
  ASSERT_TRUE(Reader.Library->SetStarred(TSyncReader::Ref(Feed, "b"), false));
  EXPECT_EQ(Queue(), "a:2=0 b:0=0 b:2=0 c:2=0 ");
  ASSERT_TRUE(Reader.Store().MarkAllRead(Key)) << "nothing left to mark: nothing queued";
  EXPECT_EQ(Queue(), "a:2=0 b:0=0 b:2=0 c:2=0 ");
  EXPECT_EQ(Reader.Number("SELECT count(*) FROM sync_mark"), 4);
}

TEST_F(SyncStore, NothingIsQueuedWhileSyncIsOffAndOffEmptiesTheQueue) {
  ASSERT_TRUE(Reader.Library->SetStarred(TSyncReader::Ref(Feed, "a"), true));
  ASSERT_TRUE(SetSyncOn(Reader.Store(), false));
  EXPECT_EQ(Queue(), "");
  ASSERT_TRUE(Reader.Library->SetRead(TSyncReader::Ref(Feed, "b"), true));
  ASSERT_TRUE(Reader.Store().MarkAllRead(TReaderMemory::FeedKey(Feed)));
  EXPECT_EQ(Queue(), "");
  ASSERT_TRUE(SetSyncOn(Reader.Store(), true));
  ASSERT_TRUE(Reader.Library->SetRead(TSyncReader::Ref(Feed, "b"), false));
  EXPECT_EQ(Queue(), "b:2=1 ");
}

TEST_F(SyncStore, APullsOwnChangesAreNotQueuedAndAFailedMarkQueuesNothing) {
  TFeedStore &S = Reader.Store();
  ASSERT_TRUE(S.Transaction([&] {
    syncstore::SetState(S.Handle(), "pulling", 1);
    TStatement(S.Handle(), "UPDATE item SET read = 1, starred = 1").Run();
    syncstore::SetState(S.Handle(), "pulling", 0);
    return true;
  }));
  EXPECT_EQ(Queue(), "");
  EXPECT_EQ(Reader.Number("SELECT value FROM sync_state WHERE name = 'pulling'"), 0);
  // A mark rolled back takes its queue row with it.
  EXPECT_FALSE(S.Transaction([&] {
    TStatement(S.Handle(), "UPDATE item SET read = 0").Run();
    return false;
  }));
  EXPECT_EQ(Queue(), "");
}

TEST_F(SyncStore, TheQueueOutlivesARestartAndGoesWithItsItem) {
  ASSERT_TRUE(Reader.Library->SetStarred(TSyncReader::Ref(Feed, "c"), true));
  Reader.Reopen();
  EXPECT_EQ(Queue(), "c:0=1 ");
  // Waiting for a server id: not counted as sendable.
  EXPECT_EQ(PendingMarks(Reader.Store()), 0u);
  TStatement(Reader.Store().Handle(), "UPDATE item SET server_id = 77 WHERE title = 'c'").Run();
  EXPECT_EQ(PendingMarks(Reader.Store()), 1u);
  TStatement(Reader.Store().Handle(), "DELETE FROM item WHERE title = 'c'").Run();
  EXPECT_EQ(Queue(), "");
}

TEST_F(SyncStore, ServerFeedKeysAreTheFeedsTheServerHolds) {
  EXPECT_TRUE(ServerFeedKeys(Reader.Store()).empty());
  TStatement(Reader.Store().Handle(), "UPDATE feed SET server_feed_id = 5").Run();
  EXPECT_EQ(ServerFeedKeys(Reader.Store()), std::vector<std::string>{TReaderMemory::FeedKey(Feed)});
  EXPECT_TRUE(QueueSubscription(Reader.Store(), "http://example.com/other.xml", true));
  EXPECT_FALSE(QueueSubscription(Reader.Store(), "", false));
  EXPECT_EQ(syncstore::QueuedFeedChanges(Reader.Store().Handle()),
            (std::map<std::string, bool>{{TReaderMemory::FeedKey("http://example.com/other.xml"), true}}));
}

} // namespace
} // namespace vesk
