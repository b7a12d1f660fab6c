// The store's schema steps on a store an earlier version left: the views' counts of a store of the
// version before read covering indexes after the upgrade, with its items and counts as they were.
#include "library/FeedStore.h"

#include "common/TestSupport.h"
#include "library/Library.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

constexpr int64_t T0 = 1796000000; // 2026-11-30 00:53:20 UTC

} // namespace

// A store as the version before this one left it opens with its items and counts as they were, and
// the views' counts read their indexes alone.
TEST(LibraryUpgrade, AStoreOfTheVersionBeforeGetsIndexesThatCoverTheCounts) {
  TTempDir Dir;
  const std::string Path = Dir.File("reader.db");
  {
    sqlite3 *Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    std::string Plant;
    for (size_t Step = 0; Step < 6; ++Step)
      Plant += FeedStoreSchemaSteps()[Step];
    Plant += "PRAGMA user_version = 6; INSERT INTO feed (id, address, unread) VALUES (1, 'http://a/', 1);"
             "INSERT INTO item (feed_id, key, read, kept, first_seen, sort_time, starred, title) VALUES "
             "(1, 'k1', 0, 1, 1796000000, 1796000000, 0, 'one'), (1, 'k2', 1, 1, 1796000000, 1795000000, 1, 'two');";
    ASSERT_EQ(sqlite3_exec(Db, Plant.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
    sqlite3_close(Db);
  }
  TReaderMemory Memory;
  ASSERT_EQ(Memory.Open(Path, ""), TStoreOpen::Opened);
  TLibrary Lib(*Memory.Store());
  Lib.Clock = [] { return T0 + 60; };
  const auto Counts = Lib.Counts();
  ASSERT_TRUE(Counts);
  EXPECT_EQ(Counts->AllUnread, 1);
  EXPECT_EQ(Counts->Starred, 1);
  EXPECT_EQ(Counts->Today, 1);
  EXPECT_EQ(Lib.List(TLibraryView::Starred)->at(0).Item.Title, "two");
  const std::pair<const char *, const char *> Views[] = {{"item_unread", "kept = 1 AND read = 0"},
                                                         {"item_starred", "starred = 1"},
                                                         {"item_seen", "kept = 1 AND first_seen >= 0 AND read = 0"}};
  for (const auto &[Index, Where] : Views) {
    TStatement Plan(Memory.Store()->Handle(),
                    (std::string("EXPLAIN QUERY PLAN SELECT count(*) FROM item INDEXED BY ") + Index + " WHERE " +
                     Where + " AND feed_id NOT IN (SELECT id FROM feed WHERE paused = 1)")
                        .c_str());
    std::string Steps;
    while (Plan.Step())
      Steps += Plan.Text(3) + "\n";
    EXPECT_NE(Steps.find(std::string("COVERING INDEX ") + Index), std::string::npos) << Steps;
  }
}
