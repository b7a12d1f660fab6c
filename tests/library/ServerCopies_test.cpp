// The sync server's copy of an item met again on the publisher's road (a double-click fetches the
// feed): the publisher's item takes the server copy's row, so the item is listed once with one
// read and starred state and keeps its server id; the table says which identities meet.
#include "library/ServerCopies.h"

#include "common/TestSupport.h"
#include "feedtext/ItemKey.h"
#include "library/Library.h"
#include "library/LibraryTestKit.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

const std::string Feed = TReaderMemory::FeedKey("http://news.example/feed.xml");

std::string ServerGuid(const std::string &Own) { return "{\"ver\":2,\"uid\":\"1\",\"hash\":\"SHA1:" + Sha1Hex(Own) + "\"}"; }

std::unique_ptr<TRssItem> Item(const std::string &Title, const std::string &Link, const std::string &Guid) {
  auto I = std::make_unique<TRssItem>();
  I->Title = Title;
  I->Link = Link;
  I->Guid = Guid;
  return I;
}

struct ServerCopies : ::testing::Test {
  test::TTempDir Dir;
  TReaderMemory Memory;
  void SetUp() override { ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened); }

  // A server copy as sync keeps it: its own key from the server's guid, starred, server id Article.
  void ServerCopy(long long Article, const std::string &Title, const std::string &Link, const std::string &Guid) {
    TRssItem I;
    I.Title = Title;
    I.Link = Link;
    I.Guid = Guid;
    TStatement(Memory.Store()->Handle(), "INSERT INTO feed (address) VALUES (?1) ON CONFLICT (address) DO NOTHING")
        .Bind(1, Feed)
        .Run();
    TStatement(Memory.Store()->Handle(),
               "INSERT INTO item (feed_id, key, first_seen, sort_time, kept, read, starred, server_id, title, link, "
               "guid) VALUES ((SELECT id FROM feed WHERE address = ?1), ?2, 1, 1, 1, 0, 1, ?3, ?4, ?5, ?6)")
        .Bind(1, Feed)
        .Bind(2, TItemKey(I).Text())
        .Bind(3, static_cast<int64_t>(Article))
        .Bind(4, Title)
        .Bind(5, Link)
        .Bind(6, Guid)
        .Run();
  }
  int64_t Number(const std::string &Sql) {
    TStatement Q(Memory.Store()->Handle(), Sql.c_str());
    return Q.Step() ? Q.Int(0) : -1;
  }
};

TEST(ServerCopiesMatch, EachIdentityInItsOrder) {
  using C = TServerCopies::TCopy;
  struct {
    const char *Name;
    std::vector<C> Copies;
    std::string Link, Guid; // the publisher's item
    int64_t Expected;
  } const Cases[] = {
      {"the same guid", {{7, "g1", "http://x/1"}}, "http://x/other", "g1", 7},
      {"tt-rss's hash of the guid", {{7, ServerGuid("g1"), "http://x/1"}}, "http://x/other", "g1", 7},
      {"tt-rss's hash of the link, no guid", {{7, ServerGuid("http://x/1"), ""}}, "http://x/1", "", 7},
      {"the guid before the link", {{7, ServerGuid("g2"), "http://x/1"}, {8, ServerGuid("g1"), "http://x/2"}},
       "http://x/1", "g1", 8},
      {"the link, one copy has it", {{7, ServerGuid("zz"), "http://x/1"}}, "http://x/1", "g1", 7},
      {"the link, two copies have it", {{7, "a", "http://x/1"}, {8, "b", "http://x/1"}}, "http://x/1", "g1", 0},
      {"nothing in common", {{7, ServerGuid("g2"), "http://x/2"}}, "http://x/1", "g1", 0},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TServerCopies Copies(Case.Copies);
    const auto I = Item("t", Case.Link, Case.Guid);
    const int64_t First = Copies.Take(*I);
    EXPECT_EQ(First, Case.Expected);
    if (First != 0) {
      EXPECT_NE(Copies.Take(*I), First) << "taken once";
    }
  }
}

TEST_F(ServerCopies, ThePublishersItemTakesTheServerCopysRow) {
  ServerCopy(501, "one", "http://news.example/1", ServerGuid("one-guid"));
  ServerCopy(502, "two", "http://news.example/2", ServerGuid("http://news.example/2"));
  ServerCopy(503, "three", "http://news.example/3", ServerGuid("three-guid"));
  TRssItemList Listed;
  Listed.push_back(Item("one", "http://news.example/1", "one-guid"));
  Listed.push_back(Item("two", "http://news.example/2", ""));
  Listed.push_back(Item("four", "http://news.example/4", "four-guid"));
  std::vector<bool> Unread;
  ASSERT_TRUE(test::RecordListing(Memory, Feed, Listed, {}, &Unread));
  EXPECT_EQ(Unread, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Number("SELECT count(*) FROM item"), 4) << "one, two and three once each, four new";
  TLibrary Library(*Memory.Store());
  for (const auto &[N, Article] : std::vector<std::pair<size_t, int64_t>>{{0, 501}, {1, 502}}) {
    const TItemRef Ref{Feed, TItemKey(*Listed[N]).Text()};
    const auto I = Library.Item(Ref);
    ASSERT_TRUE(I) << N;
    EXPECT_TRUE(I->Starred) << "the server copy's star";
    EXPECT_EQ(Number("SELECT server_id FROM item WHERE key = '" + Ref.Key + "'"), Article);
    // A mark made on the publisher's item is the server copy's: it goes into the sync queue.
    ASSERT_TRUE(Library.SetRead(Ref, true));
  }
  EXPECT_EQ(Number("SELECT read FROM item WHERE server_id = 501"), 1);
  EXPECT_EQ(Number("SELECT server_id FROM item WHERE title = 'four'"), 0);
  // The next fetch meets them by their own identity: nothing changes.
  ASSERT_TRUE(test::RecordListing(Memory, Feed, Listed, {}, &Unread));
  EXPECT_EQ(Unread, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Number("SELECT count(*) FROM item"), 4);
}

} // namespace
