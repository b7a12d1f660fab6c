// The reader's memory as the loading chain uses it, on a store and a kept-copies folder in a
// temporary folder: a good download's copy put in place with its validators, a 304 and a kept
// copy listed, a copy that could not be kept taking its validators with it, forgetting a feed,
// and a memory without a store doing nothing but saying so once.
#include "library/ReaderMemory.h"

#include "common/TestSupport.h"
#include "library/LibraryTestKit.h"
#include "feedtext/ItemKey.h"
#include "support/KeptCopy.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

TRssItemList Items(std::initializer_list<const char *> Guids) { return test::TitledItems(Guids); }

class ReaderMemory : public ::testing::Test {
protected:
  void SetUp() override {
    ::mkdir(Dir.File("feeds").c_str(), 0700);
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), Dir.File("feeds")), TStoreOpen::Opened);
    Memory.Clock = [this] { return Now; };
    test::WriteFileBytes(Dir.File("download.dat"), "<rss>body one</rss>");
  }
  std::string KeptPath() const { return Dir.File("feeds/" + KeptCopyName(Key)); }

  TTempDir Dir;
  TReaderMemory Memory;
  int64_t Now = 1796000000;
  const std::string Key = TReaderMemory::FeedKey("http://example.com/rss");
};

TEST_F(ReaderMemory, AGoodDownloadIsKeptWithItsValidators) {
  std::string Pending = Memory.PrepareCopy(Dir.File("download.dat"));
  ASSERT_FALSE(Pending.empty());
  ::unlink(Dir.File("download.dat").c_str()); // the chain deletes its download before the listing ends
  std::vector<bool> Unread;
  const TRssItemList L = Items({"a", "b"});
  Memory.Record(Key, TReaderMemory::TListing::Downloaded, {"\"e1\"", "Mon"}, Pending, TRssHead{}, L, Unread);
  EXPECT_TRUE(Pending.empty());
  EXPECT_EQ(Unread, (std::vector<bool>{true, true}));
  EXPECT_EQ(Memory.KeptCopy(Key), KeptPath());
  EXPECT_EQ(test::ReadFileBytes(KeptPath()), "<rss>body one</rss>");
  EXPECT_EQ(Memory.Validators(Key), (TValidators{"\"e1\"", "Mon"}));
  EXPECT_EQ(Memory.KeptAt(Key), Now);

  // A 304 later: the merged validators, the copy known current now, the marks kept.
  Memory.MarkRead(Key, *L[0]);
  Now += 3600;
  Memory.Record(Key, TReaderMemory::TListing::NotModified, {"\"e2\"", "Mon"}, Pending, TRssHead{}, L, Unread);
  EXPECT_EQ(Unread, (std::vector<bool>{false, true}));
  EXPECT_EQ(Memory.Validators(Key).ETag, "\"e2\"");
  EXPECT_EQ(Memory.KeptAt(Key), Now);

  // The kept copy listed after a failed download changes neither.
  Now += 3600;
  Memory.Record(Key, TReaderMemory::TListing::KeptCopy, {}, Pending, TRssHead{}, L, Unread);
  EXPECT_EQ(Memory.Validators(Key).ETag, "\"e2\"");
  EXPECT_EQ(Memory.KeptAt(Key), Now - 3600);
  EXPECT_EQ(Memory.UnreadCounts(), (std::map<std::string, int>{{Key, 1}}));
  EXPECT_FALSE(Memory.TakeWriteFailure());

  // The copy gone by hand: the memory knows no copy, nothing else is lost.
  ::unlink(KeptPath().c_str());
  EXPECT_EQ(Memory.KeptCopy(Key), "");
  EXPECT_EQ(Memory.UnreadCount(Key), 1);
}

TEST_F(ReaderMemory, ValidatorsGoOnlyWithABodyThatWasKept) {
  std::string Pending; // the copy could not be made (a full cache folder)
  std::vector<bool> Unread;
  Memory.Record(Key, TReaderMemory::TListing::Downloaded, {"\"e1\"", "Mon"}, Pending, TRssHead{}, Items({"a"}), Unread);
  EXPECT_TRUE(Memory.Validators(Key).Empty()) << "a 304 could only list a copy that is not there";
  EXPECT_EQ(Memory.KeptCopy(Key), "");
  EXPECT_EQ(Unread, std::vector<bool>{true});
}

TEST_F(ReaderMemory, ForgettingAFeedTakesItsCopyToo) {
  std::string Pending = Memory.PrepareCopy(Dir.File("download.dat"));
  std::vector<bool> Unread;
  Memory.Record(Key, TReaderMemory::TListing::Downloaded, {"\"e\"", ""}, Pending, TRssHead{}, Items({"a"}), Unread);
  ASSERT_FALSE(Memory.KeptCopy(Key).empty());
  Memory.Forget(Key);
  EXPECT_EQ(::access(KeptPath().c_str(), F_OK), -1);
  EXPECT_TRUE(Memory.Validators(Key).Empty());
  EXPECT_EQ(Memory.UnreadCounts(), (std::map<std::string, int>{}));
}

TEST(ReaderMemoryWithoutStore, DoesNothingAndSaysSoOnce) {
  TTempDir Dir;
  test::WriteFileBytes(Dir.File("blocked"), "");
  TReaderMemory Memory;
  EXPECT_EQ(Memory.Open(Dir.File("blocked/reader.db"), Dir.Path()), TStoreOpen::Failed);
  EXPECT_FALSE(Memory.Available());
  test::WriteFileBytes(Dir.File("download.dat"), "body");
  std::string Pending = Memory.PrepareCopy(Dir.File("download.dat"));
  EXPECT_EQ(Pending, "");
  std::vector<bool> Unread{true};
  Memory.Record("http://a/", TReaderMemory::TListing::Downloaded, {"\"e\"", ""}, Pending, TRssHead{}, Items({"a", "b"}),
                Unread);
  EXPECT_EQ(Unread, (std::vector<bool>{false, false}));
  EXPECT_EQ(Memory.UnreadCounts(), (std::map<std::string, int>{}));
  EXPECT_TRUE(Memory.TakeWriteFailure());
  EXPECT_FALSE(Memory.TakeWriteFailure());
}

TEST(ReaderMemoryWithoutStore, AStoreOfANewerVersionIsLeftAsItIsAndSaidOnce) {
  TTempDir Dir;
  const std::string Path = Dir.File("reader.db");
  {
    TReaderMemory Earlier;
    ASSERT_EQ(Earlier.Open(Path, ""), TStoreOpen::Opened);
  }
  sqlite3 *Db = nullptr;
  ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(Db, "PRAGMA user_version = 1000", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(Db);
  const std::string Before = test::ReadFileBytes(Path);
  TReaderMemory Memory;
  EXPECT_EQ(Memory.Open(Path, ""), TStoreOpen::Failed);
  EXPECT_FALSE(Memory.Available());
  std::string Pending;
  std::vector<bool> Unread;
  Memory.Record("http://a/", TReaderMemory::TListing::KeptCopy, {}, Pending, TRssHead{}, Items({"a"}), Unread);
  Memory.MarkAllRead("http://a/");
  EXPECT_TRUE(Memory.TakeWriteFailure());
  EXPECT_FALSE(Memory.TakeWriteFailure());
  EXPECT_EQ(test::ReadFileBytes(Path), Before);
}

} // namespace
