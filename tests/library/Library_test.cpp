// The library over a store in a temporary folder, fed as both roads feed it (TReaderMemory::Record):
// items kept with their fields past their feed's window, the views and their counts, one item and
// its channel, stars and read marks, feed names, paused feeds, the search and retention, each from
// planted fetches.
#include "library/Library.h"

#include "common/TestSupport.h"
#include "library/LibraryTestKit.h"
#include "feedtext/FeedFile.h"
#include "feedtext/ItemKey.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

constexpr int64_t Day = 24 * 60 * 60;
constexpr int64_t T0 = 1796000000; // 2026-11-30 00:53:20 UTC

struct TPlanted {
  std::string Title, Description = "", PubDate = "", Category = "";
  std::vector<TRssEnclosure> Enclosures = {};
};

TRssItemList MakeItems(const std::vector<TPlanted> &Planted) {
  TRssItemList L;
  for (const TPlanted &P : Planted) {
    auto I = std::make_unique<TRssItem>();
    I->Title = P.Title;
    I->Description = P.Description;
    I->PubDate = P.PubDate;
    I->Category = P.Category;
    I->Link = "http://example.com/" + P.Title;
    I->Guid = "guid:" + P.Title;
    I->Enclosures = P.Enclosures;
    L.push_back(std::move(I));
  }
  return L;
}

class Library : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    Memory.Clock = [this] { return Now; };
    Lib = std::make_unique<TLibrary>(*Memory.Store());
    Lib->Clock = [this] { return Now; };
  }

  // A feed listed as the chain lists it.
  std::vector<bool> Fetch(const std::string &Feed, const std::vector<TPlanted> &Planted, TRssHead Head = {}) {
    std::vector<bool> Unread;
    EXPECT_TRUE(test::RecordListing(Memory, Feed, MakeItems(Planted), Head, &Unread));
    return Unread;
  }
  static TItemRef Ref(const std::string &Feed, const std::string &Title) {
    TRssItem I;
    I.Guid = "guid:" + Title;
    return {Feed, TItemKey(I).Text()};
  }
  std::vector<std::string> Titles(TLibraryView View) {
    std::vector<std::string> T;
    auto L = Lib->List(View);
    EXPECT_TRUE(L);
    for (const TLibraryItem &I : L.value_or(std::vector<TLibraryItem>{}))
      T.push_back(I.Item.Title);
    return T;
  }
  std::vector<std::string> Found(const std::string &Typed, size_t Limit = 100) {
    size_t Total = 99;
    auto L = Lib->Search(Typed, Limit, Total);
    EXPECT_TRUE(L) << Typed;
    std::vector<std::string> T;
    for (const TLibraryItem &I : L.value_or(std::vector<TLibraryItem>{}))
      T.push_back(I.Item.Title);
    if (Limit >= 100) {
      EXPECT_EQ(Total, T.size()) << Typed;
    }
    return T;
  }

  TTempDir Dir;
  TReaderMemory Memory;
  std::unique_ptr<TLibrary> Lib;
  int64_t Now = T0;
  const std::string A = "http://a.example/rss", B = "http://b.example/rss";
};

using V = std::vector<std::string>;

TEST_F(Library, ItemsStayWithTheirFieldsAfterLeavingTheirFeed) {
  TRssHead Head;
  Head.Title = "Feed A";
  Head.Link = "http://a.example/";
  Head.TTL = 60;
  Head.Image.Url = "http://a.example/logo.png";
  Fetch(
      A,
      {{"a1", "<p>One</p>", "Tue, 24 Nov 2026 10:00:00 GMT", "News", {{"http://a.example/a1.mp3", "audio/mpeg", 1234}}},
       {"a2", "Two", "Wed, 25 Nov 2026 10:00:00 GMT"}},
      Head);
  Now += 60;
  Fetch(A, {{"a2", "Two", "Wed, 25 Nov 2026 10:00:00 GMT"}}, Head);
  const auto Kept = Lib->Item(Ref(A, "a1"));
  ASSERT_TRUE(Kept);
  EXPECT_EQ(Kept->Item.Title, "a1");
  EXPECT_EQ(Kept->Item.Description, "<p>One</p>");
  EXPECT_EQ(Kept->Item.PubDate, "Tue, 24 Nov 2026 10:00:00 GMT");
  EXPECT_EQ(Kept->Item.Category, "News");
  EXPECT_EQ(Kept->Item.Link, "http://example.com/a1");
  ASSERT_EQ(Kept->Item.Enclosures.size(), 1u);
  EXPECT_EQ(Kept->Item.Enclosures[0].Url, "http://a.example/a1.mp3");
  EXPECT_EQ(Kept->Item.Enclosures[0].Type, "audio/mpeg");
  EXPECT_EQ(Kept->Item.Enclosures[0].Length, 1234);
  EXPECT_EQ(Kept->FirstSeen, T0);
  EXPECT_FALSE(Kept->Read);
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"a2", "a1"}));
  // The feed's own count is of the items in it; the library's of all it keeps.
  EXPECT_EQ(Memory.UnreadCount(A), 1);
  EXPECT_EQ(Lib->Counts()->AllUnread, 2);
  const auto Channel = Lib->Channel(A);
  ASSERT_TRUE(Channel);
  EXPECT_EQ(Channel->Title, "Feed A");
  EXPECT_EQ(Channel->TTL, 60);
  EXPECT_EQ(Channel->Image.Url, "http://a.example/logo.png");
  EXPECT_FALSE(Lib->Channel(B));
  EXPECT_FALSE(Lib->Item(Ref(B, "a1")));
}

TEST_F(Library, ViewsListNewestFirstWithTheirFeedsAndCounts) {
  ASSERT_TRUE(Lib->SetFeedNames({{A, "Alpha"}, {B, "Beta"}}));
  // No dates: the feed's own order, top first.
  Fetch(A, {{"a-top"}, {"a-mid"}, {"a-bottom"}});
  Now += Day + 1;
  Fetch(B, {{"b-dated", "", "Mon, 30 Nov 2026 08:00:00 +0100"}, {"b-old", "", "2020-01-01T00:00:00Z"}});
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"b-dated", "a-top", "a-mid", "a-bottom", "b-old"}));
  // Dated yesterday and years ago: neither is today's, though both arrived today.
  EXPECT_EQ(Titles(TLibraryView::Today), V{});
  EXPECT_EQ(Titles(TLibraryView::Starred), V{});
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "a-mid"), true));
  ASSERT_TRUE(Lib->SetRead(Ref(A, "a-mid"), true));
  ASSERT_TRUE(Lib->SetRead(Ref(B, "b-old"), true));
  EXPECT_EQ(Titles(TLibraryView::Starred), V{"a-mid"});
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"b-dated", "a-top", "a-bottom"}));
  const auto C = Lib->Counts();
  ASSERT_TRUE(C);
  EXPECT_EQ(C->AllUnread, 3);
  EXPECT_EQ(C->Starred, 1);
  EXPECT_EQ(C->Today, 0);
  EXPECT_EQ(Memory.UnreadCount(A), 2);
  const auto Listed = Lib->List(TLibraryView::Starred);
  ASSERT_TRUE(Listed && Listed->size() == 1);
  EXPECT_EQ(Listed->front().FeedName, "Alpha");
  EXPECT_EQ(Listed->front().Ref, Ref(A, "a-mid"));
  EXPECT_TRUE(Listed->front().Read);
  EXPECT_TRUE(Listed->front().Starred);
  // Unread again: the feed's count follows; a fetch keeps the marks.
  ASSERT_TRUE(Lib->SetRead(Ref(A, "a-mid"), false));
  EXPECT_EQ(Memory.UnreadCount(A), 3);
  EXPECT_EQ(Fetch(A, {{"a-top"}, {"a-mid"}, {"a-bottom"}}), (std::vector<bool>{true, true, true}));
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "a-mid"), false));
  EXPECT_EQ(Lib->Counts()->Starred, 0);
  ASSERT_TRUE(Lib->MarkAllRead());
  EXPECT_EQ(Titles(TLibraryView::AllUnread), V{});
  EXPECT_EQ(Memory.UnreadCounts(), (std::map<std::string, int>{}));
}

// A paused feed's items leave every view and its count (starred ones too), and come back on resume;
// its own count, its marks and the search keep them.
TEST_F(Library, APausedFeedsItemsLeaveTheViewsUntilResumed) {
  Fetch(A, {{"a1"}, {"a2"}});
  Fetch(B, {{"b1"}, {"b2"}});
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "a2"), true));
  ASSERT_TRUE(Lib->SetStarred(Ref(B, "b2"), true));
  ASSERT_TRUE(Memory.Store()->SetPaused(A, true));
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"b1", "b2"}));
  EXPECT_EQ(Titles(TLibraryView::Starred), V{"b2"});
  EXPECT_EQ(Titles(TLibraryView::Today), (V{"b1", "b2"}));
  auto C = Lib->Counts();
  ASSERT_TRUE(C);
  EXPECT_EQ(C->AllUnread, 2);
  EXPECT_EQ(C->Starred, 1);
  EXPECT_EQ(C->Today, 2);
  EXPECT_EQ(Memory.UnreadCount(A), 2);
  EXPECT_EQ(Found("a1"), V{"a1"});
  ASSERT_TRUE(Lib->SetRead(Ref(A, "a1"), true));
  ASSERT_TRUE(Memory.Store()->SetPaused(A, false));
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"b1", "b2", "a2"}));
  EXPECT_EQ(Titles(TLibraryView::Starred), (V{"b2", "a2"}));
  C = Lib->Counts();
  ASSERT_TRUE(C);
  EXPECT_EQ(C->AllUnread, 3);
  EXPECT_EQ(C->Starred, 2);
  EXPECT_EQ(C->Today, 3);
}

// "Today" is the items dated since the last local midnight (the zone's, not UTC's), undated ones by
// when they were first seen; a date later than that counts as that. The count is of its unread ones.
TEST_F(Library, TodayListsItemsDatedSinceLocalMidnight) {
  const char *Zone = std::getenv("TZ");
  const std::string WasZone = Zone ? Zone : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct TZoneBack {
    std::string Was;
    bool Had;
    ~TZoneBack() {
      if (Had)
        setenv("TZ", Was.c_str(), 1);
      else
        unsetenv("TZ");
      tzset();
    }
  } Back{WasZone, Zone != nullptr};

  // 2026-12-18 10:00 in Berlin; its midnight is 2026-12-17 23:00 UTC.
  const int64_t Midnight = 1797548400;
  EXPECT_EQ(LocalMidnight(Midnight + 10 * 3600), Midnight);
  Now = Midnight - 3 * Day;
  Fetch(B, {{"undated-three-days-ago"}});
  Now = Midnight - 3600;
  Fetch(A, {{"undated-yesterday"}});
  Now = Midnight + 10 * 3600;
  Fetch(A, {{"undated-yesterday"},
            {"dated-this-morning", "", "Fri, 18 Dec 2026 08:00:00 +0100"},
            {"dated-just-after-midnight", "", "2026-12-17T23:30:00Z"},
            {"dated-late-yesterday", "", "Thu, 17 Dec 2026 23:30:00 +0100"},
            {"dated-three-days-ago", "", "Tue, 15 Dec 2026 12:00:00 GMT"},
            {"dated-tomorrow", "", "Sat, 19 Dec 2026 12:00:00 GMT"},
            {"undated-now"}});
  EXPECT_EQ(Titles(TLibraryView::Today),
            (V{"dated-tomorrow", "undated-now", "dated-this-morning", "dated-just-after-midnight"}));
  ASSERT_TRUE(Lib->SetRead(Ref(A, "dated-this-morning"), true));
  EXPECT_EQ(Lib->Counts()->Today, 3);
  // The next morning the list starts afresh.
  Now += 24 * 3600;
  EXPECT_EQ(Titles(TLibraryView::Today), V{});
  EXPECT_EQ(Lib->Counts()->Today, 0);
}

TEST_F(Library, RetentionRemovesOnlyOldReadUnstarredItemsAndKeepsTheirIdentity) {
  // Seen 200 days ago: read, unread, read and starred, read and gone from the feed.
  Now = T0 - 200 * Day;
  Fetch(A, {{"old-read"}, {"old-unread"}, {"old-starred"}, {"old-gone"}});
  for (const char *T : {"old-read", "old-starred", "old-gone"})
    ASSERT_TRUE(Lib->SetRead(Ref(A, T), true));
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "old-starred"), true));
  Now = T0 - 170 * Day;
  Fetch(A, {{"old-read"}, {"old-unread"}, {"old-starred"}, {"recent-read"}});
  ASSERT_TRUE(Lib->SetRead(Ref(A, "recent-read"), true));
  Now = T0;
  const struct {
    int KeepDays;
    V Kept;
  } Cases[] = {
      {0, {"recent-read", "old-read", "old-unread", "old-starred", "old-gone"}}, // 0 keeps everything
      {365, {"recent-read", "old-read", "old-unread", "old-starred", "old-gone"}},
      {180, {"recent-read", "old-unread", "old-starred"}},
      {1, {"old-unread", "old-starred"}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.KeepDays);
    ASSERT_TRUE(Lib->ApplyRetention(C.KeepDays));
    V Kept;
    for (const char *T : {"recent-read", "old-read", "old-unread", "old-starred", "old-gone"})
      if (Lib->Item(Ref(A, T)))
        Kept.push_back(T);
    EXPECT_EQ(Kept, C.Kept);
  }
  EXPECT_EQ(Found("old"), (V{"old-unread", "old-starred"})) << "removed items leave the index too";
  // Still in the feed, or back in it: read, not new, and not kept again.
  EXPECT_EQ(Fetch(A, {{"old-read"}, {"old-unread"}, {"old-starred"}, {"recent-read"}, {"old-gone"}}),
            (std::vector<bool>{false, true, false, false, false}));
  EXPECT_FALSE(Lib->Item(Ref(A, "old-read")));
  EXPECT_FALSE(Lib->Item(Ref(A, "old-gone")));
  EXPECT_EQ(Memory.UnreadCount(A), 1);
  // A removed item's identity goes as any tombstone does: 180 days after it left the feed.
  Fetch(A, {{"old-unread"}});
  Now += 181 * Day;
  Fetch(A, {{"old-unread"}});
  EXPECT_EQ(Fetch(A, {{"old-unread"}, {"old-read"}}), (std::vector<bool>{true, true}));
}

TEST_F(Library, ItemsTheLibraryKeepsOutliveTheTombstonesOfTheirFeed) {
  Fetch(A, {{"gone-unread"}, {"stays"}});
  Now += 400 * Day;
  Fetch(A, {{"stays"}});
  Now += 400 * Day;
  Fetch(A, {{"stays"}});
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"gone-unread", "stays"})); // the feed's top item first
  // Back in the feed after all that time: still itself, still unread, not new twice.
  EXPECT_EQ(Fetch(A, {{"gone-unread"}, {"stays"}}), (std::vector<bool>{true, true}));
  EXPECT_EQ(Lib->Counts()->AllUnread, 2);
}

TEST_F(Library, ForgettingAFeedKeepsItsStarredItemsOnly) {
  ASSERT_TRUE(Lib->SetFeedNames({{A, "Alpha"}}));
  Fetch(A, {{"star"}, {"plain"}});
  Fetch(B, {{"other"}});
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "star"), true));
  Memory.Forget(A);
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"other", "star"}));
  EXPECT_EQ(Titles(TLibraryView::Starred), V{"star"});
  EXPECT_EQ(Lib->List(TLibraryView::Starred)->front().FeedName, "Alpha");
  EXPECT_EQ(Found("plain"), V{});
  EXPECT_EQ(Found("alpha"), V{"star"});
  EXPECT_EQ(Memory.UnreadCount(A), 0);
  EXPECT_EQ(Memory.Validators(A), TValidators{});
  // Subscribed again: the starred item is known, the other one new again.
  EXPECT_EQ(Fetch(A, {{"star"}, {"plain"}}), (std::vector<bool>{true, true}));
  EXPECT_EQ(Lib->Counts()->AllUnread, 3);
  // Unstarred, it goes with its feed like any other.
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "star"), false));
  Memory.Forget(A);
  EXPECT_EQ(Titles(TLibraryView::AllUnread), V{"other"});
  EXPECT_FALSE(Memory.Store()->Feed(A).Known);
}

TEST_F(Library, AFeedsEnclosuresAndChannelAsReadAreKept) {
  test::WriteFileBytes(Dir.File("feed.xml"),
                       "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Casts</title>"
                       "<link>http://a.example/</link><description>Talk</description><language>en-gb</language>"
                       "<item><title>Episode 1</title><guid>ep1</guid>"
                       "<enclosure url=\"http://a.example/ep1.mp3\" type=\"audio/mpeg\" length=\"1234\"/>"
                       "<enclosure url=\"http://a.example/ep1.ogg\" type=\"audio/ogg\"/></item>"
                       "</channel></rss>");
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  ASSERT_EQ(ReadFeedFile(Dir.File("feed.xml"), Head, Items).Outcome, ffOk);
  ASSERT_TRUE(test::RecordListing(Memory, A, *Items, Head));
  const auto Kept = Lib->Item({A, TItemKey(*Items->front()).Text()});
  ASSERT_TRUE(Kept);
  ASSERT_EQ(Kept->Item.Enclosures.size(), 2u);
  EXPECT_EQ(Kept->Item.Enclosures[0].Url, "http://a.example/ep1.mp3");
  EXPECT_EQ(Kept->Item.Enclosures[0].Length, 1234);
  EXPECT_EQ(Kept->Item.Enclosures[1].Type, "audio/ogg");
  EXPECT_EQ(Kept->Item.Enclosures[1].Length, -1);
  EXPECT_EQ(Lib->Channel(A)->Language, "en-gb");
  EXPECT_EQ(Lib->Channel(A)->Description, "Talk");
}

// Four items over two feeds, for the search's table.
class LibrarySearch : public Library {
protected:
  void SetUp() override {
    Library::SetUp();
    ASSERT_TRUE(Lib->SetFeedNames({{A, "Alpha Weekly"}, {B, "Beta"}}));
    Fetch(A, {{"Café crème", "<p>Morning <b>coffee</b> &amp; cake</p>", "Tue, 24 Nov 2026 10:00:00 GMT", "Food"},
              {"Linux kernel news", "the quick brown fox <span class=\"secret\">jumps</span>",
               "Mon, 23 Nov 2026 10:00:00 GMT", "Tech"}});
    Fetch(B, {{"Brown quick", "NEAR(x) and 'quoted' text - minus * star : colon", "Sun, 22 Nov 2026 10:00:00 GMT"},
              {"Not this one", "AND OR operators", "Sat, 21 Nov 2026 10:00:00 GMT"}});
  }
};

TEST_F(LibrarySearch, FindsWordsAsThePageShowsThem) {
  const V Cafe{"Café crème"}, Kernel{"Linux kernel news"}, Brown{"Brown quick"}, Not{"Not this one"};
  const struct {
    const char *Typed;
    V Want;
  } Cases[] = {
      // Diacritics and letter case do not matter, either way round.
      {"cafe", Cafe},
      {"CAFÉ CRÈME", Cafe},
      {"crème", Cafe},
      // Words in any order, every one needed; the last one as a prefix until a blank ends it.
      {"news linux", Kernel},
      {"linux cafe", {}},
      {"kern", Kernel},
      {"kern ", {}},
      {"ker lin", {}},
      // A quoted phrase is a phrase, in its order.
      {"\"quick brown\"", Kernel},
      {"\"brown quick\"", Brown},
      {"brown quick", {"Linux kernel news", "Brown quick"}},
      // The text as the page shows it: no tags, no attribute values, entities decoded.
      {"coffee cake", Cafe},
      {"secret", {}},
      {"span", {}},
      {"amp", {}},
      {"jumps", Kernel},
      // Link, category and the feed's name in the Sites list.
      {"example.com/Café", Cafe},
      {"tech", Kernel},
      {"alpha weekly", {"Café crème", "Linux kernel news"}},
      {"beta not", Not},
      // Query syntax typed is text.
      {"NEAR(", Brown},
      {"NEAR(x", Brown},
      {"AND", {"Brown quick", "Not this one"}},
      {"OR", Not},
      {"NOT", Not},
      {"^brown", {"Linux kernel news", "Brown quick"}},
      {"kernel +linux", Kernel},
      {"title:kernel", {}},
      {"{title}: brown", {}},
      {"(x)", Brown},
      {"'quoted'", Brown},
      {"\"", {}},
      {"\"quick", {"Linux kernel news", "Brown quick"}},
      {"quick\"", {"Linux kernel news", "Brown quick"}},
      {"\"\"", {}},
      {"*", {}},
      {"-", {}},
      {":", {}},
      {"- brown", {"Linux kernel news", "Brown quick"}},
      {"brown -fox", Kernel}, // no "not": the minus is text
      {"a\"\"b", {}},
      {"'; DROP TABLE item; --", {}},
      // Nothing to search for.
      {"", {}},
      {"   ", {}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Typed);
    EXPECT_EQ(Found(C.Typed), C.Want);
  }
  EXPECT_EQ(Lib->Counts()->AllUnread, 4) << "the store is as it was";
}

TEST_F(LibrarySearch, GivesTheNewestUpToTheLimitAndCountsThemAll) {
  size_t Total = 0;
  const auto Some = Lib->Search("brown", 1, Total);
  ASSERT_TRUE(Some);
  EXPECT_EQ(Total, 2u);
  ASSERT_EQ(Some->size(), 1u);
  EXPECT_EQ(Some->front().Item.Title, "Linux kernel news");
  EXPECT_EQ(Some->front().FeedName, "Alpha Weekly");
  // A renamed feed is found by its new name only.
  ASSERT_TRUE(Lib->SetFeedNames({{A, "Gamma"}}));
  EXPECT_EQ(Found("alpha"), V{});
  EXPECT_EQ(Found("gamma coffee"), V{"Café crème"});
  // An item whose text changed is found by its new text only.
  Fetch(A, {{"Café crème", "<p>Evening tea</p>", "Tue, 24 Nov 2026 10:00:00 GMT", "Food"}});
  EXPECT_EQ(Found("coffee"), V{});
  EXPECT_EQ(Found("evening"), V{"Café crème"});
}

TEST(LibraryUpgrade, ItemsRecordedBeforeTheLibraryJoinItWithTheirMarks) {
  TTempDir Dir;
  const std::string Path = Dir.File("reader.db");
  TRssItem Read, Unread;
  Read.Guid = "guid:read";
  Unread.Guid = "guid:unread";
  {
    sqlite3 *Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    std::string Plant = std::string(FeedStoreSchemaSteps()[0]) + FeedStoreSchemaSteps()[1] +
                        "PRAGMA user_version = 2; INSERT INTO feed (id, address, unread) VALUES (1, 'http://a/', 1);"
                        "INSERT INTO item (feed_id, key, read) VALUES (1, '" +
                        TItemKey(Read).Text() + "', 1), (1, '" + TItemKey(Unread).Text() + "', 0);";
    ASSERT_EQ(sqlite3_exec(Db, Plant.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
    sqlite3_close(Db);
  }
  TReaderMemory Memory;
  ASSERT_EQ(Memory.Open(Path, ""), TStoreOpen::Opened);
  Memory.Clock = [] { return T0; };
  TLibrary Lib(*Memory.Store());
  Lib.Clock = [] { return T0; };
  EXPECT_EQ(Lib.Counts()->AllUnread, 0) << "nothing to list before the fields come";
  TRssItemList Items = MakeItems({{"new"}, {"read", "", "Mon, 02 Nov 2026 10:00:00 GMT"}, {"unread"}});
  std::string Pending;
  std::vector<bool> Flags;
  ASSERT_TRUE(Memory.Record("http://a/", TReaderMemory::TListing::Downloaded, {}, Pending, {}, Items, Flags, {}));
  EXPECT_EQ(Flags, (std::vector<bool>{true, false, true}));
  const auto All = Lib.List(TLibraryView::AllUnread);
  ASSERT_TRUE(All);
  ASSERT_EQ(All->size(), 2u);
  EXPECT_EQ(All->at(0).Item.Title, "new");
  EXPECT_EQ(All->at(1).Item.Title, "unread");
  const auto Old = Lib.Item({"http://a/", TItemKey(Read).Text()});
  ASSERT_TRUE(Old);
  EXPECT_TRUE(Old->Read);
  // When it was first seen is not known: its date stands for it, so it is not today's.
  EXPECT_LT(Old->FirstSeen, T0 - 20 * Day);
  EXPECT_EQ(Lib.Counts()->Today, 2);
  size_t Total = 0;
  EXPECT_EQ(Lib.Search("read", 10, Total)->size(), 1u);
}

TEST_F(LibrarySearch, ADamagedOrMissingIndexIsMadeAfresh) {
  sqlite3 *Db = Memory.Store()->Handle();
  const V Brown{"Linux kernel news", "Brown quick"};
  {
    SCOPED_TRACE("segments gone: the search fails, and is answered after the index is made again");
    ASSERT_EQ(sqlite3_exec(Db, "DELETE FROM item_search_data WHERE id > 10", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Found("brown"), Brown);
  }
  {
    SCOPED_TRACE("an item gone from the index: found by the daily check");
    ASSERT_EQ(sqlite3_exec(Db, "DELETE FROM item_search WHERE title = 'Brown quick'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(Found("brown"), V{"Linux kernel news"});
    EXPECT_TRUE(Lib->CheckSearchIndex());
    EXPECT_EQ(Found("brown"), Brown);
    EXPECT_TRUE(Lib->CheckSearchIndex()) << "a sound index passes";
  }
  {
    SCOPED_TRACE("gone while a fetch is recorded: the fetch is kept all the same");
    ASSERT_EQ(sqlite3_exec(Db, "DROP TABLE item_search", nullptr, nullptr, nullptr), SQLITE_OK);
    Fetch(A, {{"Brown bread"}, {"Linux kernel news", "the quick brown fox", "Mon, 23 Nov 2026 10:00:00 GMT", "Tech"}});
    EXPECT_EQ(Found("brown"), (V{"Brown bread", "Linux kernel news", "Brown quick"}));
    EXPECT_FALSE(Memory.TakeWriteFailure());
  }
  {
    SCOPED_TRACE("dropped: made again when the store opens");
    ASSERT_EQ(sqlite3_exec(Db, "DROP TABLE item_search", nullptr, nullptr, nullptr), SQLITE_OK);
    Lib.reset();
    TReaderMemory Again;
    ASSERT_EQ(Again.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    Lib = std::make_unique<TLibrary>(*Again.Store());
    EXPECT_EQ(Found("brown"), (V{"Brown bread", "Linux kernel news", "Brown quick"}));
    Lib.reset();
  }
}

} // namespace

// A word most items hold and one few hold give the same rows, in the same order, as the kept items
// that hold them newest first (sort time, then the later recorded first), however the search finds
// them; hidden and deleted items stay out.
TEST_F(Library, ASearchOfACommonOrRareWordListsTheNewestMatchesInOrder) {
  std::vector<TPlanted> Planted;
  for (int I = 0; I < 300; ++I) {
    const int Day = (I * 37) % 23; // dates out of the recorded order, many on one day
    const std::string Title = "t" + std::to_string(I);
    std::string Text = I % 3 ? "common" : "other";
    if (I % 50 == 7)
      Text += " rare";
    Planted.push_back({Title, Text, std::to_string(1 + Day) + " Nov 2026 10:00:00 GMT"});
  }
  Fetch(A, Planted);
  ASSERT_TRUE(Lib->SetMutedEntries({{"t4", ""}}));
  std::optional<TDeletedItem> Gone = Lib->Delete(Ref(A, "t5"));
  ASSERT_TRUE(Gone);
  for (const char *Word : {"common", "rare"}) {
    SCOPED_TRACE(Word);
    // All of them, as the row order of the feed's own listing has them (its top item first among equals).
    std::vector<std::pair<int, int>> Matching; // day, place in the feed
    for (int I = 0; I < 300; ++I)
      if (Planted[static_cast<size_t>(I)].Description.find(Word) != std::string::npos && I != 4 && I != 5)
        Matching.push_back({(I * 37) % 23, I});
    std::stable_sort(Matching.begin(), Matching.end(), [](const auto &X, const auto &Y) {
      return X.first != Y.first ? X.first > Y.first : X.second < Y.second;
    });
    for (size_t Limit : {size_t{5}, size_t{50}, size_t{500}}) {
      V Want;
      for (size_t N = 0; N < Matching.size() && N < Limit; ++N)
        Want.push_back("t" + std::to_string(Matching[N].second));
      size_t Total = 0;
      const auto Rows = Lib->Search(Word, Limit, Total);
      ASSERT_TRUE(Rows);
      V Got;
      for (const TLibraryItem &Row : *Rows)
        Got.push_back(Row.Item.Title);
      EXPECT_EQ(Got, Want) << "limit " << Limit;
      EXPECT_EQ(Total, Matching.size());
    }
  }
}
