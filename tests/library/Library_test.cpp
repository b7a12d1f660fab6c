// The library over a store in a temporary folder, fed as both roads feed it (TReaderMemory::Record):
// items kept with their fields past their feed's window, the views and their counts, one item and
// its channel, stars and read marks, feed names, the search and retention, each from planted fetches.
#include "library/Library.h"

#include "common/TestSupport.h"
#include "feedtext/ItemKey.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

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
    std::string Pending;
    std::vector<bool> Unread;
    const TRssItemList Items = MakeItems(Planted);
    EXPECT_TRUE(Memory.Record(Feed, TReaderMemory::TListing::KeptCopy, {}, Pending, Head, Items, Unread, {}));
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
  EXPECT_EQ(Titles(TLibraryView::Today), (V{"b-dated", "b-old"}));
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
  EXPECT_EQ(C->Today, 2);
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

} // namespace
