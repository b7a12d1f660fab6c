// The "Hide items containing" entries in a store in a temporary folder, fed as the chain feeds it:
// a table of entries and the items they hide (letter case, diacritics, whole words, phrases, one
// feed or every feed, the columns looked in), the counts, views, search and Items list omissions
// that leave hidden items out, a new list applied to items already kept, and items first seen hidden.
#include "library/Library.h"

#include "common/TestSupport.h"
#include "feedtext/ItemKey.h"
#include "library/LibraryTestKit.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

using V = std::vector<std::string>;

// The title doubles as the item's identity, because link and guid are made from it. Titles within
// a feed must therefore differ, and a planted item with another description is the same item with
// new text.
struct TPlanted {
  std::string Title, Description = "", Category = "";
};

TRssItemList MakeItems(const std::vector<TPlanted> &Planted) {
  TRssItemList L;
  for (const TPlanted &P : Planted) {
    auto I = std::make_unique<TRssItem>();
    I->Title = P.Title;
    I->Description = P.Description;
    I->Category = P.Category;
    // The host name in the link gives the "example" row of the table something to miss: an entry
    // must not look into links.
    I->Link = "http://example.com/" + P.Title;
    I->Guid = "guid:" + P.Title;
    L.push_back(std::move(I));
  }
  return L;
}

// Builds the guid the same way as MakeItems, or lookups would miss the planted items. Setting
// nothing else relies on the guid alone deciding the key.
std::string KeyOf(const std::string &Title) {
  TRssItem I;
  I.Guid = "guid:" + Title;
  return TItemKey(I).Text();
}

// Every test starts from a store of its own with eight unread items, six in Alpha and two in Beta.
// Members are destroyed in reverse order, so the library goes before the memory whose store it was
// given, and the memory before the folder holding its file.
class FeedStoreMute : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    // Memory and library share one fixed time, so what the Today view holds does not depend on
    // when the tests run.
    Memory.Clock = [this] { return Now; };
    Lib = std::make_unique<TLibrary>(*Memory.Store());
    Lib->Clock = [this] { return Now; };
    // The names are set so that the "alpha" row can show that an entry does not look at them.
    ASSERT_TRUE(Lib->SetFeedNames({{A, "Alpha"}, {B, "Beta"}}));
    Fetch(A, AItems);
    Fetch(B, BItems);
  }

  // Returns one flag for each planted item, in planted order, telling whether the listing shows it
  // as unread.
  std::vector<bool> Fetch(const std::string &Feed, const std::vector<TPlanted> &Planted) {
    std::vector<bool> Unread;
    EXPECT_TRUE(test::RecordListing(Memory, Feed, MakeItems(Planted), {}, &Unread));
    return Unread;
  }
  // The order of the views is not the subject here, so titles are compared in plain byte order.
  static V Sorted(V Titles) {
    std::sort(Titles.begin(), Titles.end());
    return Titles;
  }
  V Titles(TLibraryView View) {
    V T;
    auto L = Lib->List(View);
    EXPECT_TRUE(L);
    for (const TLibraryItem &I : L.value_or(std::vector<TLibraryItem>{}))
      T.push_back(I.Item.Title);
    return Sorted(T);
  }
  // The total starts at 99, which no search here can reach, so a search that left it untouched
  // would fail. The limit of 100 is above the number of items, so the total and the list must
  // agree.
  V Found(const std::string &Typed) {
    size_t Total = 99;
    auto L = Lib->Search(Typed, 100, Total);
    EXPECT_TRUE(L) << Typed;
    V T;
    for (const TLibraryItem &I : L.value_or(std::vector<TLibraryItem>{}))
      T.push_back(I.Item.Title);
    EXPECT_EQ(Total, T.size()) << Typed;
    return Sorted(T);
  }
  // The titles of Feed's items its Items list leaves out.
  V Omitted(const std::string &Feed, const std::vector<TPlanted> &Planted) {
    const auto Left = Memory.Store()->Omissions(Feed);
    EXPECT_TRUE(Left);
    V T;
    if (!Left)
      return T;
    for (const TPlanted &P : Planted) {
      const auto It = Left->find(KeyOf(P.Title));
      if (It == Left->end())
        continue;
      // Nothing but the entries hides items in these tests, so any other reason would be wrong.
      EXPECT_EQ(It->second, TItemOmission::Muted);
      T.push_back(P.Title);
    }
    return T;
  }

  TTempDir Dir;
  TReaderMemory Memory;
  std::unique_ptr<TLibrary> Lib;
  int64_t Now = 1796000000;
  const std::string A = "http://a.example/rss", B = "http://b.example/rss";
  // The texts are near misses of one another: Bitcoin and Bitcoins, Elon and Musk in both orders,
  // tomatoes here and Tomato in the other feed, words with diacritics, and a word wrapped in tags.
  const std::vector<TPlanted> AItems{{"Bitcoin surges", "<p>Markets <b>rally</b></p>", "Finance"},
                                     {"Café society", "Élan vital"},
                                     {"Bitcoins galore"},
                                     {"Elon Musk speaks"},
                                     {"Musk, Elon", "a reply"},
                                     {"Garden notes", "about tomatoes"}};
  const std::vector<TPlanted> BItems{{"Bitcoin in Beta"}, {"Tomato soup"}};
};

// Each row is checked from two sides, the unread view and the omissions of the Items lists, and
// both must leave out the same items.
TEST_F(FeedStoreMute, EntriesHideWhatTheSearchWouldFindForThem) {
  // Written in the byte order that Sorted gives, because AllBut keeps this order and the result is
  // compared without sorting again. A new planted title has to go in at its place.
  const V All{"Bitcoin in Beta", "Bitcoin surges",  "Bitcoins galore", "Café society",
              "Elon Musk speaks", "Garden notes", "Musk, Elon",       "Tomato soup"};
  auto AllBut = [&](V Hidden) {
    V Shown;
    for (const std::string &T : All)
      if (std::find(Hidden.begin(), Hidden.end(), T) == Hidden.end())
        Shown.push_back(T);
    return Shown;
  };
  // An empty feed address applies the entry to every feed. The words of an entry may be spread
  // over title, text and category in any order, but a quoted phrase must match as it stands: musk
  // elon hides both Musk items, "elon musk" only the one with that order.
  const struct {
    const char *Why;
    std::vector<TMutedEntry> Entries;
    V Hidden;
  } Cases[] = {
      {"none", {}, {}},
      {"a word, every feed", {{"bitcoin", ""}}, {"Bitcoin surges", "Bitcoin in Beta"}},
      {"letter case", {{"BITCOIN", ""}}, {"Bitcoin surges", "Bitcoin in Beta"}},
      {"one feed only", {{"bitcoin", "http://a.example/rss"}}, {"Bitcoin surges"}},
      {"the other feed only", {{"bitcoin", "http://b.example/rss"}}, {"Bitcoin in Beta"}},
      {"diacritics left out", {{"cafe", ""}}, {"Café society"}},
      {"diacritics typed", {{"ÉLAN", ""}}, {"Café society"}},
      {"part of a word is no word", {{"bit", ""}}, {}},
      {"a longer word is another", {{"tomato", ""}}, {"Tomato soup"}},
      {"the text as the page shows it", {{"rally", ""}}, {"Bitcoin surges"}},
      {"no tag names", {{"p", ""}}, {}},
      {"words of title and text together", {{"markets surges", ""}}, {"Bitcoin surges"}},
      {"every word needed", {{"markets tomato", ""}}, {}},
      {"words in any order", {{"musk elon", ""}}, {"Elon Musk speaks", "Musk, Elon"}},
      {"a phrase in its order", {{"\"elon musk\"", ""}}, {"Elon Musk speaks"}},
      {"the category", {{"finance", ""}}, {"Bitcoin surges"}},
      {"not the link", {{"example", ""}}, {}},
      {"not the feed's name", {{"alpha", ""}}, {}},
      {"any entry hides", {{"garden", ""}, {"soup", "http://b.example/rss"}}, {"Garden notes", "Tomato soup"}},
      {"another feed's entry hides nothing here", {{"soup", "http://a.example/rss"}}, {}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Why);
    // The new list replaces the previous one, so items hidden by one row have to be back in the
    // next.
    ASSERT_TRUE(Lib->SetMutedEntries(C.Entries));
    EXPECT_EQ(Titles(TLibraryView::AllUnread), AllBut(C.Hidden));
    V OmittedHere = Omitted(A, AItems);
    for (const std::string &T : Omitted(B, BItems))
      OmittedHere.push_back(T);
    EXPECT_EQ(Sorted(OmittedHere), Sorted(C.Hidden));
  }
  // After the loop the library still holds the list of the last row, with its feed address.
  EXPECT_EQ(Lib->MutedEntries(), (std::vector<TMutedEntry>{{"soup", A}}));
}

TEST_F(FeedStoreMute, HiddenItemsAreCountedNowhereAndComeBackWhenTheEntryGoes) {
  // One item is starred and another read before they are hidden, to show later that hiding leaves
  // both marks alone.
  ASSERT_TRUE(Lib->SetStarred({A, KeyOf("Garden notes")}, true));
  ASSERT_TRUE(Lib->SetRead({A, KeyOf("Café society")}, true));
  EXPECT_EQ(Memory.UnreadCount(A), 5);
  EXPECT_EQ(Found("tomatoes"), V{"Garden notes"});

  // Three of Alpha's items are hidden, but Café society was already read, so its unread count
  // falls by two, from 5 to 3. Beta loses Bitcoin in Beta and keeps 1, which makes 4 unread in
  // all.
  ASSERT_TRUE(Lib->SetMutedEntries({{"garden", ""}, {"bitcoin", ""}, {"cafe", ""}}));
  // The feeds' own counts, the views' counts and lists, and the search leave them out.
  EXPECT_EQ(Memory.UnreadCount(A), 3);
  EXPECT_EQ(Memory.UnreadCount(B), 1);
  EXPECT_EQ(Memory.UnreadCounts(), (std::map<std::string, int>{{A, 3}, {B, 1}}));
  const auto C = Lib->Counts();
  ASSERT_TRUE(C);
  EXPECT_EQ(C->AllUnread, 4);
  EXPECT_EQ(C->Today, 4);
  EXPECT_EQ(C->Starred, 0);
  EXPECT_EQ(Titles(TLibraryView::Starred), V{});
  EXPECT_EQ(Titles(TLibraryView::Today), (V{"Bitcoins galore", "Elon Musk speaks", "Musk, Elon", "Tomato soup"}));
  EXPECT_EQ(Found("tomatoes"), V{});
  // A typed search also finds words that merely begin this way, while an entry needs the whole
  // word. Bitcoin surges would match as well and is missing because it is hidden.
  EXPECT_EQ(Found("bitcoi"), V{"Bitcoins galore"});
  // A fetch of the same items keeps them hidden and uncounted, and not listed as unread.
  EXPECT_EQ(Fetch(A, AItems), (std::vector<bool>{false, false, true, true, true, false}));
  EXPECT_EQ(Memory.UnreadCount(A), 3);

  // A shorter list shows them again, with the marks they had.
  ASSERT_TRUE(Lib->SetMutedEntries({{"bitcoin", ""}}));
  // Garden notes adds one unread item again. Café society is back too, but as read, so it does not
  // count.
  EXPECT_EQ(Memory.UnreadCount(A), 4);
  EXPECT_EQ(Titles(TLibraryView::Starred), V{"Garden notes"});
  EXPECT_EQ(Found("tomatoes"), V{"Garden notes"});
  const auto Cafe = Lib->Item({A, KeyOf("Café society")});
  ASSERT_TRUE(Cafe);
  EXPECT_TRUE(Cafe->Read);
  ASSERT_TRUE(Lib->SetMutedEntries({}));
  EXPECT_EQ(Memory.UnreadCounts(), (std::map<std::string, int>{{A, 5}, {B, 2}}));
  // Five unread in Alpha and two in Beta.
  EXPECT_EQ(Lib->Counts()->AllUnread, 7);
  EXPECT_EQ(Omitted(A, AItems), V{});
}

TEST_F(FeedStoreMute, AnItemFirstSeenHiddenNeverTurnsNewLater) {
  // A phrase for Beta alone, matching none of the items planted so far.
  ASSERT_TRUE(Lib->SetMutedEntries({{"\"new coin\"", B}}));
  std::vector<TPlanted> Later = BItems;
  // The hidden item is put first, so its flag is the first in the result. The items from the setup
  // are still unread and Old news is new, hence three times true.
  Later.insert(Later.begin(), {"A new coin", "launched"});
  Later.push_back({"Old news", "nothing"});
  EXPECT_EQ(Fetch(B, Later), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(Memory.UnreadCount(B), 3);
  EXPECT_EQ(Omitted(B, Later), V{"A new coin"});
  EXPECT_EQ(Titles(TLibraryView::Today), (V{"Bitcoin in Beta", "Bitcoin surges", "Bitcoins galore", "Café society",
                                             "Elon Musk speaks", "Garden notes", "Musk, Elon", "Old news", "Tomato soup"}));
  // Recorded, as read: without the entry it is listed, and not new.
  ASSERT_TRUE(Lib->SetMutedEntries({}));
  EXPECT_EQ(Memory.UnreadCount(B), 3);
  EXPECT_EQ(Fetch(B, Later), (std::vector<bool>{false, true, true, true}));
  const auto Coin = Lib->Item({B, KeyOf("A new coin")});
  ASSERT_TRUE(Coin);
  EXPECT_TRUE(Coin->Read);
  // The search covers read items too, so the item can be found once nothing hides it.
  EXPECT_EQ(Found("coin"), V{"A new coin"});
}

TEST_F(FeedStoreMute, AnItemWhoseTextChangesIsHiddenOrShownByItsNewText) {
  ASSERT_TRUE(Lib->SetMutedEntries({{"spoiler", ""}}));
  // Only the description changes, so the key stays the same and the store has to judge the known
  // item again by its new text.
  std::vector<TPlanted> Changed = BItems;
  Changed[1].Description = "Spoiler: it is tomato soup";
  EXPECT_EQ(Fetch(B, Changed), (std::vector<bool>{true, false}));
  EXPECT_EQ(Memory.UnreadCount(B), 1);
  EXPECT_EQ(Omitted(B, Changed), V{"Tomato soup"});
  // Known before, it keeps its unread mark for when it shows again.
  EXPECT_EQ(Fetch(B, BItems), (std::vector<bool>{true, true}));
  EXPECT_EQ(Memory.UnreadCount(B), 2);
  EXPECT_EQ(Omitted(B, BItems), V{});
}

TEST_F(FeedStoreMute, EntriesStayAcrossRunsAndGoWithTheirFeed) {
  ASSERT_TRUE(Lib->SetMutedEntries({{"bitcoin", ""}, {"soup", B}}));
  // Only the library is dropped here. The fixture's memory stays open, and the second one opens
  // the same file beside it, so the entries must come from the file.
  Lib.reset();
  TReaderMemory Again;
  ASSERT_EQ(Again.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
  TLibrary Lib2(*Again.Store());
  EXPECT_EQ(Lib2.MutedEntries(), (std::vector<TMutedEntry>{{"bitcoin", ""}, {"soup", B}}));
  // Each of the two entries hides one of Beta's items, so none is left to count.
  EXPECT_EQ(Again.UnreadCount(B), 0);
  // Forgetting a feed also removes the entries bound to it, while the entry for every feed stays.
  // The second library shows this without being told to read the list again.
  Again.Forget(B);
  EXPECT_EQ(Lib2.MutedEntries(), (std::vector<TMutedEntry>{{"bitcoin", ""}}));
}

} // namespace
