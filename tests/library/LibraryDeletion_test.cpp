// Deleting an item from the library over a store in a temporary folder: it leaves the views, the
// search, the counts and its feed's list at once, a later fetch neither brings it back nor counts
// it as new, Restore gives it back as it was, and a final deletion keeps only its identity.
#include "library/Library.h"

#include "common/TestSupport.h"
#include "feedtext/ItemKey.h"
#include "library/LibraryTestKit.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vesk;

namespace {

constexpr int64_t T0 = 1796000000;

using V = std::vector<std::string>;

class LibraryDeletion : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    Memory.Clock = [this] { return Now; };
    Lib = std::make_unique<TLibrary>(*Memory.Store());
    Lib->Clock = [this] { return Now; };
    ASSERT_TRUE(Lib->SetFeedNames({{A, "Alpha"}, {B, "Beta"}}));
  }

  // The feed listed as the chain lists it: items titled (and identified) by these words.
  std::vector<bool> Fetch(const std::string &Feed, std::initializer_list<const char *> Titles) {
    std::vector<bool> Unread;
    EXPECT_TRUE(test::RecordListing(Memory, Feed, test::TitledItems(Titles), {}, &Unread));
    return Unread;
  }
  static TItemRef Ref(const std::string &Feed, const std::string &Title) {
    TRssItem I;
    I.Guid = Title;
    return {Feed, TItemKey(I).Text()};
  }
  V Titles(TLibraryView View) {
    V T;
    for (const TLibraryItem &I : Lib->List(View).value_or(std::vector<TLibraryItem>{}))
      T.push_back(I.Item.Title);
    return T;
  }
  V Found(const std::string &Typed) {
    size_t Total = 0;
    V T;
    for (const TLibraryItem &I : Lib->Search(Typed, 100, Total).value_or(std::vector<TLibraryItem>{}))
      T.push_back(I.Item.Title);
    return T;
  }
  // The keys the feed's Items list leaves out.
  V LeftOut(const std::string &Feed) {
    V Keys;
    auto Left = Memory.Store()->Omissions(Feed);
    EXPECT_TRUE(Left);
    for (const auto &[Key, Why] : Left.value_or(std::map<std::string, TItemOmission>{})) {
      EXPECT_EQ(Why, TItemOmission::Deleted);
      Keys.push_back(Key);
    }
    return Keys;
  }
  std::string Column(const char *Name, const TItemRef &R) {
    sqlite3_stmt *Q = nullptr;
    const std::string Sql = std::string("SELECT ") + Name +
                            " FROM item WHERE key = ?2 AND feed_id = (SELECT id FROM feed WHERE address = ?1)";
    EXPECT_EQ(sqlite3_prepare_v2(Memory.Store()->Handle(), Sql.c_str(), -1, &Q, nullptr), SQLITE_OK);
    sqlite3_bind_text(Q, 1, R.Feed.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(Q, 2, R.Key.c_str(), -1, SQLITE_TRANSIENT);
    std::string Value = "(no row)";
    if (sqlite3_step(Q) == SQLITE_ROW)
      Value = reinterpret_cast<const char *>(sqlite3_column_text(Q, 0));
    sqlite3_finalize(Q);
    return Value;
  }

  test::TTempDir Dir;
  TReaderMemory Memory;
  std::unique_ptr<TLibrary> Lib;
  int64_t Now = T0;
  const std::string A = "http://a.example/rss", B = "http://b.example/rss";
};

TEST_F(LibraryDeletion, ADeletedItemLeavesEveryListingAndCountAndNeverComesBack) {
  Fetch(A, {"apple pie", "apple tart", "plum"});
  Fetch(B, {"apple juice"});
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "apple tart"), true));
  ASSERT_EQ(Memory.UnreadCount(A), 3);

  const auto Deleted = Lib->Delete(Ref(A, "apple tart"));
  ASSERT_TRUE(Deleted);
  EXPECT_EQ(Deleted->Ref, Ref(A, "apple tart"));
  EXPECT_FALSE(Deleted->Read);
  EXPECT_TRUE(Deleted->Starred);
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"apple juice", "apple pie", "plum"}));
  EXPECT_EQ(Titles(TLibraryView::Starred), V{});
  EXPECT_EQ(Titles(TLibraryView::Today), (V{"apple juice", "apple pie", "plum"}));
  EXPECT_EQ(Found("apple"), (V{"apple juice", "apple pie"}));
  EXPECT_FALSE(Lib->Item(Ref(A, "apple tart")));
  const auto C = Lib->Counts();
  ASSERT_TRUE(C);
  EXPECT_EQ(C->AllUnread, 3);
  EXPECT_EQ(C->Starred, 0);
  EXPECT_EQ(C->Today, 3);
  EXPECT_EQ(Memory.UnreadCount(A), 2);
  EXPECT_EQ(LeftOut(A), V{Ref(A, "apple tart").Key});
  EXPECT_EQ(LeftOut(B), V{});
  // Deleted already, or never there: nothing to delete.
  EXPECT_FALSE(Lib->Delete(Ref(A, "apple tart")));
  EXPECT_FALSE(Lib->Delete(Ref(B, "apple tart")));

  // The feed still lists it: it is neither new nor unread, and stays out.
  Now += 3600;
  EXPECT_EQ(Fetch(A, {"cherry", "apple pie", "apple tart", "plum"}), (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(Memory.UnreadCount(A), 3);
  EXPECT_EQ(Titles(TLibraryView::AllUnread), (V{"cherry", "apple juice", "apple pie", "plum"}));
  EXPECT_EQ(LeftOut(A), V{Ref(A, "apple tart").Key});
  // Gone from the feed and back again: the same.
  Fetch(A, {"cherry"});
  Fetch(A, {"apple tart", "cherry"});
  EXPECT_EQ(Memory.UnreadCount(A), 1);
  EXPECT_EQ(Found("tart"), V{});

  // Final: its fields go, its identity stays, and it still never comes back.
  ASSERT_TRUE(Lib->FinishDeletion(Ref(A, "apple tart")));
  EXPECT_EQ(Column("title", Ref(A, "apple tart")), "");
  EXPECT_EQ(Column("kept", Ref(A, "apple tart")), "4");
  EXPECT_EQ(Column("title", Ref(A, "apple pie")), "apple pie"); // only the deleted one
  EXPECT_EQ(Fetch(A, {"apple tart", "cherry"}), (std::vector<bool>{false, true}));
  EXPECT_EQ(LeftOut(A), V{Ref(A, "apple tart").Key});
  // A restore after the deletion became final gives back the identity only, never an empty item.
  EXPECT_TRUE(Lib->Restore(*Deleted));
  EXPECT_FALSE(Lib->Item(Ref(A, "apple tart")));
}

TEST_F(LibraryDeletion, RestoreGivesTheItemBackAsItWas) {
  Fetch(A, {"read starred", "unread plain", "read plain"});
  ASSERT_TRUE(Lib->SetRead(Ref(A, "read starred"), true));
  ASSERT_TRUE(Lib->SetStarred(Ref(A, "read starred"), true));
  ASSERT_TRUE(Lib->SetRead(Ref(A, "read plain"), true));
  struct {
    const char *Title;
    bool Read, Starred;
  } const Cases[] = {{"read starred", true, true}, {"unread plain", false, false}, {"read plain", true, false}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Title);
    const auto Before = Lib->Item(Ref(A, C.Title));
    ASSERT_TRUE(Before);
    const auto Deleted = Lib->Delete(Ref(A, C.Title));
    ASSERT_TRUE(Deleted);
    EXPECT_EQ(Deleted->Read, C.Read);
    EXPECT_EQ(Deleted->Starred, C.Starred);
    ASSERT_TRUE(Lib->Restore(*Deleted));
    const auto After = Lib->Item(Ref(A, C.Title));
    ASSERT_TRUE(After);
    EXPECT_EQ(After->Read, C.Read);
    EXPECT_EQ(After->Starred, C.Starred);
    EXPECT_EQ(After->Item.Title, Before->Item.Title);
    EXPECT_EQ(After->Item.Guid, Before->Item.Guid);
    EXPECT_EQ(After->FirstSeen, Before->FirstSeen);
    EXPECT_EQ(After->FeedName, "Alpha");
    EXPECT_EQ(Found(C.Title).size(), 1u) << "back in the search";
    EXPECT_EQ(LeftOut(A), V{});
  }
  EXPECT_EQ(Memory.UnreadCount(A), 1);
  EXPECT_EQ(Titles(TLibraryView::Starred), V{"read starred"});
  // Unread again after a restore: the next fetch still counts it unread, as before.
  EXPECT_EQ(Fetch(A, {"read starred", "unread plain", "read plain"}), (std::vector<bool>{false, true, false}));
}

TEST_F(LibraryDeletion, ADeletionLeftStandingByACrashIsFinalAtTheNextStart) {
  Fetch(A, {"apple pie", "apple tart", "plum"});
  ASSERT_TRUE(Lib->Delete(Ref(A, "apple tart")));
  ASSERT_TRUE(Lib->Delete(Ref(A, "plum")));
  ASSERT_TRUE(Lib->FinishDeletion(Ref(A, "plum")));
  // The run ends without finishing the offer; the next start opens the same store (this fixture's
  // connection stays open, as a crashed run's file would be left).
  Lib.reset();
  TReaderMemory Next;
  ASSERT_EQ(Next.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
  TLibrary Later(*Next.Store());
  for (const char *Title : {"apple tart", "plum"}) {
    SCOPED_TRACE(Title);
    EXPECT_FALSE(Later.Item(Ref(A, Title)));
    EXPECT_EQ(Later.Restore({Ref(A, Title), false, false, 1}), true);
    EXPECT_FALSE(Later.Item(Ref(A, Title))) << "no undo after the start";
  }
  sqlite3_stmt *Q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(Next.Store()->Handle(), "SELECT key, kept, title FROM item ORDER BY key", -1, &Q, nullptr),
            SQLITE_OK);
  V Rows;
  while (sqlite3_step(Q) == SQLITE_ROW)
    Rows.push_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(Q, 1))) + ":" +
                   reinterpret_cast<const char *>(sqlite3_column_text(Q, 2)));
  sqlite3_finalize(Q);
  // Sorted by key: the guids "apple pie", "apple tart", "plum".
  EXPECT_EQ(Rows, (V{"1:apple pie", "4:", "4:"})) << "fields gone, identities kept, the rest untouched";
}

} // namespace
