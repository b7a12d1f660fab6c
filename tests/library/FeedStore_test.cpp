// The reader's memory over SQLite, on files in a temporary folder: the schema and its settings,
// a fetch recorded (new items unread, reordered ones not, items that leave and come back within or
// after the read memory), counts and marks, validators across a reopen, forgetting a feed, a
// second connection from another thread; and its faults: a damaged file set aside, a store that
// can't be made, a full disk (a page cap, a file size limit) leaving the store as it was.
#include "library/FeedStore.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

constexpr int64_t Day = 24 * 60 * 60;
constexpr int64_t T0 = 1796000000; // a moment in December 2026

std::unique_ptr<TFeedStore> OpenAt(const std::string &Path, TStoreOpen Want = TStoreOpen::Opened) {
  TStoreOpen Result;
  std::string Error;
  auto Store = TFeedStore::Open(Path, Result, Error);
  EXPECT_EQ(Result, Want) << Error;
  return Store;
}

std::vector<bool> Record(TFeedStore &Store, const std::string &Address, const std::vector<std::string> &Keys,
                         int64_t Now = T0, std::optional<TValidators> V = std::nullopt) {
  TFetchRecord F;
  F.Validators = std::move(V);
  F.ItemKeys = Keys;
  F.Now = Now;
  std::vector<bool> Unread;
  EXPECT_TRUE(Store.RecordFetch(Address, F, Unread)) << Store.LastError();
  return Unread;
}

std::string Pragma(TFeedStore &Store, const char *Name) {
  TStatement Q(Store.Handle(), (std::string("PRAGMA ") + Name).c_str());
  return Q.Step() ? Q.Text(0) : "";
}

TEST(FeedStore, FreshStoreHasItsSchemaAndSettings) {
  TTempDir Dir;
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  EXPECT_EQ(Pragma(*Store, "user_version"), std::to_string(FeedStoreSchemaSteps().size()));
  EXPECT_EQ(Pragma(*Store, "journal_mode"), "wal");
  EXPECT_EQ(Pragma(*Store, "synchronous"), "1"); // NORMAL
  EXPECT_EQ(Pragma(*Store, "foreign_keys"), "1");
  Store.reset();
  // Opened again: no step runs twice (a second CREATE TABLE would fail the open).
  EXPECT_TRUE(OpenAt(Dir.File("reader.db")));
}

TEST(FeedStore, AStoreFromALaterVersionIsLeftAsItIs) {
  TTempDir Dir;
  const std::string Path = Dir.File("reader.db");
  OpenAt(Path).reset();
  {
    sqlite3 *Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(Db, "CREATE TABLE later (x); PRAGMA user_version = 99", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(Db);
  }
  const std::string Before = vesk::test::ReadFileBytes(Path);
  TStoreOpen Result;
  std::string Error;
  EXPECT_FALSE(TFeedStore::Open(Path, Result, Error));
  EXPECT_EQ(Result, TStoreOpen::Failed);
  EXPECT_EQ(Error, SNewerStore);
  EXPECT_FALSE(TFeedStore::OpenAnother(Path, Error));
  EXPECT_EQ(Error, SNewerStore);
  // Not set aside as damaged, not changed.
  EXPECT_EQ(vesk::test::ReadFileBytes(Path), Before);
  for (const auto &Entry : std::filesystem::directory_iterator(Dir.Path()))
    EXPECT_EQ(Entry.path().filename().string().find("damaged"), std::string::npos);
}

TEST(FeedStore, AStoreOfThePreviousVersionIsUpgradedKeepingEverything) {
  TTempDir Dir;
  const std::string Path = Dir.File("reader.db");
  {
    // A store as the previous version left it: the first two steps only.
    sqlite3 *Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    std::string Plant = "PRAGMA journal_mode = WAL;";
    Plant += FeedStoreSchemaSteps()[0];
    Plant += FeedStoreSchemaSteps()[1];
    Plant += "PRAGMA user_version = 2;"
             "INSERT INTO feed (id, address, etag, last_modified, kept_at, unread, next_due, failures, discontinued, "
             "  last_error, move_streak, move_target) VALUES "
             "  (1, 'http://a/', '\"e1\"', 'Mon', 111, 1, 222, 3, 1, 'gone away', 2, 'http://a2/'),"
             "  (2, 'http://b/', '', '', 0, 0, 0, 0, 0, '', 0, '');"
             "INSERT INTO host VALUES ('a', 333);"
             "INSERT INTO item (feed_id, key, read, gone_since) VALUES"
             "  (1, 'read', 1, 0), (1, 'unread', 0, 0), (1, 'gone', 1, 444), (2, 'b', 1, 0);";
    ASSERT_EQ(sqlite3_exec(Db, Plant.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
    sqlite3_close(Db);
  }
  auto Store = OpenAt(Path);
  ASSERT_TRUE(Store);
  EXPECT_EQ(Pragma(*Store, "user_version"), std::to_string(FeedStoreSchemaSteps().size()));
  const TFeedMemory M = Store->Feed("http://a/");
  EXPECT_EQ(M.Validators, (TValidators{"\"e1\"", "Mon"}));
  EXPECT_EQ(M.KeptAt, 111);
  EXPECT_EQ(Store->UnreadCounts(), (std::map<std::string, int>{{"http://a/", 1}}));
  TStatement Schedule(Store->Handle(), "SELECT next_due, failures, discontinued, last_error, move_streak, move_target "
                                       "FROM feed WHERE address = 'http://a/'");
  ASSERT_TRUE(Schedule.Step());
  EXPECT_EQ(Schedule.Int(0), 222);
  EXPECT_EQ(Schedule.Int(1), 3);
  EXPECT_EQ(Schedule.Int(2), 1);
  EXPECT_EQ(Schedule.Text(3), "gone away");
  EXPECT_EQ(Schedule.Int(4), 2);
  EXPECT_EQ(Schedule.Text(5), "http://a2/");
  TStatement Host(Store->Handle(), "SELECT cool_until FROM host WHERE name = 'a'");
  ASSERT_TRUE(Host.Step());
  EXPECT_EQ(Host.Int(0), 333);
  TStatement Items(Store->Handle(), "SELECT key, read, gone_since, kept FROM item ORDER BY feed_id, key");
  std::vector<std::string> Rows;
  while (Items.Step())
    Rows.push_back(Items.Text(0) + " " + std::to_string(Items.Int(1)) + " " + std::to_string(Items.Int(2)) + " " +
                   std::to_string(Items.Int(3)));
  // Identities only until their fields come with the next fetch.
  EXPECT_EQ(Rows, (std::vector<std::string>{"gone 1 444 0", "read 1 0 0", "unread 0 0 0", "b 1 0 0"}));
  // The marks hold on: the gone item back in the feed is still read, nothing is new.
  EXPECT_EQ(Record(*Store, "http://a/", {"gone", "unread", "read"}, T0), (std::vector<bool>{false, true, false}));
}

TEST(FeedStore, NewItemsAreUnreadAndOrderDoesNotMatter) {
  TTempDir Dir;
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  EXPECT_EQ(Record(*Store, "http://a/", {"k1", "k2", "k3"}), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Store->UnreadCount("http://a/"), 3);
  EXPECT_TRUE(Store->MarkRead("http://a/", "k2"));
  EXPECT_TRUE(Store->MarkRead("http://a/", "k2")); // twice is once
  EXPECT_TRUE(Store->MarkRead("http://unknown/", "k2"));
  EXPECT_EQ(Store->UnreadCount("http://a/"), 2);
  // Reordered, one new item on top.
  EXPECT_EQ(Record(*Store, "http://a/", {"k4", "k3", "k2", "k1"}, T0 + 60),
            (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(Store->UnreadCount("http://a/"), 3);
  Record(*Store, "http://b/", {"x"});
  EXPECT_EQ(Store->UnreadCounts(), (std::map<std::string, int>{{"http://a/", 3}, {"http://b/", 1}}));
  EXPECT_TRUE(Store->MarkAllRead("http://a/"));
  EXPECT_EQ(Store->UnreadCounts(), (std::map<std::string, int>{{"http://b/", 1}}));
  EXPECT_EQ(Store->UnreadCount("http://a/"), 0);
  EXPECT_EQ(Store->UnreadCount("http://never/"), 0);
}

TEST(FeedStore, ItemsThatLeaveKeepTheirStateForTheReadMemory) {
  TTempDir Dir;
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  Record(*Store, "http://a/", {"old", "kept"});
  Store->MarkAllRead("http://a/");
  // "old" leaves the feed; it is not counted while away.
  Record(*Store, "http://a/", {"kept", "fresh"}, T0 + Day);
  EXPECT_EQ(Store->UnreadCount("http://a/"), 1);
  // Back after 179 days: still read.
  EXPECT_EQ(Record(*Store, "http://a/", {"old", "kept", "fresh"}, T0 + 180 * Day),
            (std::vector<bool>{false, false, true}));
  // Away again, and seen only after more than 180 days: forgotten, so it is new again.
  Record(*Store, "http://a/", {"kept"}, T0 + 181 * Day);
  Record(*Store, "http://a/", {"kept"}, T0 + 361 * Day + 1);
  EXPECT_EQ(Record(*Store, "http://a/", {"old", "kept"}, T0 + 362 * Day), (std::vector<bool>{true, false}));
}

TEST(FeedStore, ValidatorsAndKeptTimeSurviveAReopenAndAFailedFetchNeverClearsThem) {
  TTempDir Dir;
  const TValidators V{"\"etag with \\\"quotes\\\"\"", "Mon, 14 Dec 2026 10:00:00 GMT"};
  {
    auto Store = OpenAt(Dir.File("reader.db"));
    ASSERT_TRUE(Store);
    EXPECT_FALSE(Store->Feed("http://a/").Known);
    TFetchRecord F;
    F.Validators = V;
    F.KeptAt = T0;
    F.ItemKeys = {"k"};
    F.Now = T0;
    std::vector<bool> Unread;
    ASSERT_TRUE(Store->RecordFetch("http://a/", F, Unread));
    // A listing that brings no validators (a kept copy listed) keeps the pair and the time.
    Record(*Store, "http://a/", {"k"}, T0 + 10);
  }
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  const TFeedMemory M = Store->Feed("http://a/");
  EXPECT_TRUE(M.Known);
  EXPECT_EQ(M.Validators, V);
  EXPECT_EQ(M.KeptAt, T0);
}

TEST(FeedStore, ForgettingAFeedDropsEverythingOfIt) {
  TTempDir Dir;
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  Record(*Store, "http://a/", {"k1", "k2"}, T0, TValidators{"\"e\"", ""});
  Store->MarkRead("http://a/", "k1");
  Record(*Store, "http://b/", {"k1"});
  ASSERT_TRUE(Store->Forget("http://a/"));
  EXPECT_FALSE(Store->Feed("http://a/").Known);
  EXPECT_EQ(Store->UnreadCounts(), (std::map<std::string, int>{{"http://b/", 1}}));
  // The same address later starts afresh.
  EXPECT_EQ(Record(*Store, "http://a/", {"k1", "k2"}), (std::vector<bool>{true, true}));
  TStatement Items(Store->Handle(), "SELECT count(*) FROM item");
  ASSERT_TRUE(Items.Step());
  EXPECT_EQ(Items.Int(0), 3);
}

// A paused feed (one the store never fetched among them) stays paused across a reopen until it is
// resumed; its items and read marks stay; a forgotten feed that comes back is not paused.
TEST(FeedStore, APausedFeedStaysPausedAcrossAReopenUntilResumedOrForgotten) {
  TTempDir Dir;
  {
    auto Store = OpenAt(Dir.File("reader.db"));
    ASSERT_TRUE(Store);
    Record(*Store, "http://a/", {"k1", "k2"});
    Store->MarkRead("http://a/", "k1");
    ASSERT_TRUE(Store->SetPaused("http://a/", true));
    ASSERT_TRUE(Store->SetPaused("http://never/", true));
    ASSERT_TRUE(Store->SetPaused("http://other/", false)); // resuming one it never knew adds nothing
    EXPECT_FALSE(Store->Feed("http://other/").Known);
  }
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  EXPECT_TRUE(Store->Paused("http://a/"));
  EXPECT_TRUE(Store->Paused("http://never/"));
  EXPECT_FALSE(Store->Paused("http://other/"));
  EXPECT_EQ(Store->UnreadCount("http://a/"), 1);
  EXPECT_EQ(Record(*Store, "http://a/", {"k1", "k2"}), (std::vector<bool>{false, true}));
  ASSERT_TRUE(Store->SetPaused("http://a/", false));
  EXPECT_FALSE(Store->Paused("http://a/"));
  // Forgotten while paused (a starred item keeps its row): back in the list, it is not paused.
  ASSERT_TRUE(Store->SetPaused("http://a/", true));
  TStatement(Store->Handle(), "UPDATE item SET starred = 1 WHERE key = 'k2'").Run();
  ASSERT_TRUE(Store->Forget("http://a/"));
  EXPECT_TRUE(Store->Feed("http://a/").Known);
  EXPECT_FALSE(Store->Paused("http://a/"));
  ASSERT_TRUE(Store->Forget("http://never/"));
  EXPECT_FALSE(Store->Paused("http://never/"));
}

TEST(FeedStore, WhatTheFetchAddsFailingUndoesTheWholeFetch) {
  TTempDir Dir;
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  Record(*Store, "http://a/", {"k1"}, T0, TValidators{"\"1\"", ""});
  TFetchRecord F;
  F.Validators = TValidators{"\"2\"", ""};
  F.ItemKeys = {"k2"};
  F.Now = T0 + 1;
  std::vector<bool> Unread{true};
  EXPECT_FALSE(Store->RecordFetch("http://a/", F, Unread, [](int64_t) { return false; }));
  EXPECT_EQ(Unread, std::vector<bool>{true}) << "left as it was";
  EXPECT_EQ(Store->Feed("http://a/").Validators.ETag, "\"1\"");
  EXPECT_EQ(Record(*Store, "http://a/", {"k1"}, T0 + 2), std::vector<bool>{true});
  EXPECT_EQ(Store->UnreadCount("http://a/"), 1);
}

TEST(FeedStore, ASecondConnectionFromAnotherThreadWaitsForTheWriter) {
  TTempDir Dir;
  auto Main = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Main);
  std::vector<std::string> Keys;
  for (int I = 0; I < 2000; ++I)
    Keys.push_back("k" + std::to_string(I));
  bool WorkerOk = true;
  std::thread Worker([&] {
    auto Store = OpenAt(Dir.File("reader.db"));
    for (int Round = 0; Round < 5 && Store; ++Round) {
      TFetchRecord F;
      F.ItemKeys = Keys;
      F.Now = T0 + Round;
      std::vector<bool> Unread;
      WorkerOk = WorkerOk && Store->RecordFetch("http://worker/", F, Unread);
    }
    WorkerOk = WorkerOk && Store;
  });
  for (int Round = 0; Round < 5; ++Round)
    Record(*Main, "http://main/", Keys, T0 + Round);
  Worker.join();
  EXPECT_TRUE(WorkerOk);
  EXPECT_EQ(Main->UnreadCounts(), (std::map<std::string, int>{{"http://main/", 2000}, {"http://worker/", 2000}}));
}

// Another connection shares what the first one holds, and never makes a file or puts one aside:
// that is left to the connection that opened the store.
TEST(FeedStore, AnotherConnectionNeverMakesOrSetsAsideAFile) {
  TTempDir Dir;
  std::string Error;
  EXPECT_FALSE(TFeedStore::OpenAnother(Dir.File("reader.db"), Error));
  EXPECT_NE(Error, "");
  EXPECT_EQ(::access(Dir.File("reader.db").c_str(), F_OK), -1) << "a file was made";

  auto Main = OpenAt(Dir.File("reader.db"));
  Record(*Main, "http://a/", {"k1", "k2"});
  auto Other = TFeedStore::OpenAnother(Dir.File("reader.db"), Error);
  ASSERT_TRUE(Other) << Error;
  EXPECT_EQ(Other->UnreadCount("http://a/"), 2);
  EXPECT_TRUE(Other->MarkRead("http://a/", "k1"));
  EXPECT_EQ(Main->UnreadCount("http://a/"), 1);
  Other.reset();
  Main.reset();

  const std::string Garbage(8192, '\x5a');
  test::WriteFileBytes(Dir.File("reader.db"), Garbage);
  ::unlink(Dir.File("reader.db-wal").c_str());
  ::unlink(Dir.File("reader.db-shm").c_str());
  EXPECT_FALSE(TFeedStore::OpenAnother(Dir.File("reader.db"), Error));
  EXPECT_EQ(test::ReadFileBytes(Dir.File("reader.db")), Garbage) << "the file was touched";
}

// ---- Faults ----

TEST(FeedStore, ADamagedFileIsSetAsideAndANewStoreMade) {
  TTempDir Dir;
  {
    auto Store = OpenAt(Dir.File("reader.db"));
    Record(*Store, "http://a/", {"k"});
  }
  const std::string Garbage(8192, '\x5a');
  for (const std::string &Planted : {Garbage, std::string("SQLite format 3") + std::string(1, '\0') + Garbage}) {
    SCOPED_TRACE(Planted.substr(0, 10));
    std::filesystem::remove(Dir.File("reader.db-wal"));
    std::filesystem::remove(Dir.File("reader.db-shm"));
    test::WriteFileBytes(Dir.File("reader.db"), Planted);
    auto Store = OpenAt(Dir.File("reader.db"), TStoreOpen::Recreated);
    ASSERT_TRUE(Store);
    EXPECT_EQ(Store->UnreadCounts(), (std::map<std::string, int>{}));
    EXPECT_EQ(Record(*Store, "http://a/", {"k"}), std::vector<bool>{true});
    Store.reset();
    // The damaged file is still there beside the new one, under a name of its own.
    int Aside = 0;
    for (const auto &E : std::filesystem::directory_iterator(Dir.Path()))
      if (E.path().filename().string().rfind("reader.db.damaged-", 0) == 0 &&
          test::ReadFileBytes(E.path().string()) == Planted)
        ++Aside;
    EXPECT_EQ(Aside, 1);
    for (const auto &E : std::filesystem::directory_iterator(Dir.Path()))
      if (E.path().filename().string().rfind("reader.db.damaged-", 0) == 0)
        std::filesystem::remove(E.path());
  }
}

TEST(FeedStore, AStoreThatCantBeMadeFailsWithoutAFile) {
  TTempDir Dir;
  test::WriteFileBytes(Dir.File("blocked"), "a file where the folder should be");
  TStoreOpen Result = TStoreOpen::Opened;
  std::string Error;
  EXPECT_FALSE(TFeedStore::Open(Dir.File("blocked/reader.db"), Result, Error));
  EXPECT_EQ(Result, TStoreOpen::Failed);
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(TFeedStore::Open("", Result, Error));
  EXPECT_EQ(Result, TStoreOpen::Failed);
  if (::geteuid() != 0) {
    // A read-only folder (root writes there anyway).
    ASSERT_EQ(::mkdir(Dir.File("ro").c_str(), 0500), 0);
    EXPECT_FALSE(TFeedStore::Open(Dir.File("ro/reader.db"), Result, Error));
    EXPECT_EQ(Result, TStoreOpen::Failed);
    ::chmod(Dir.File("ro").c_str(), 0700);
  }
}

TEST(FeedStore, AFullDiskLeavesTheStoreAsItWasBeforeThatFetch) {
  TTempDir Dir;
  auto Store = OpenAt(Dir.File("reader.db"));
  ASSERT_TRUE(Store);
  Record(*Store, "http://a/", {"k1", "k2"}, T0, TValidators{"\"1\"", "Mon"});
  Store->MarkRead("http://a/", "k1");
  std::vector<std::string> Many;
  for (int I = 0; I < 5000; ++I)
    Many.push_back("a-rather-long-item-key-that-fills-pages-" + std::to_string(I));

  auto ExpectAsBefore = [&] {
    EXPECT_EQ(Store->Feed("http://a/").Validators, (TValidators{"\"1\"", "Mon"}));
    EXPECT_EQ(Store->UnreadCounts(), (std::map<std::string, int>{{"http://a/", 1}}));
    TStatement Items(Store->Handle(), "SELECT count(*), sum(read), sum(gone_since) FROM item");
    ASSERT_TRUE(Items.Step());
    EXPECT_EQ(Items.Int(0), 2);
    EXPECT_EQ(Items.Int(1), 1);
    EXPECT_EQ(Items.Int(2), 0);
  };
  TFetchRecord F;
  F.Validators = TValidators{"\"2\"", "Tue"};
  F.ItemKeys = Many;
  F.Now = T0 + 1;
  std::vector<bool> Unread;
  {
    SCOPED_TRACE("page cap");
    Store->LimitPages(std::stoi(Pragma(*Store, "page_count")) + 2);
    EXPECT_FALSE(Store->RecordFetch("http://a/", F, Unread));
    EXPECT_FALSE(Store->LastError().empty());
    ExpectAsBefore();
    Store->LimitPages(1 << 30);
  }
  {
    SCOPED_TRACE("file size limit");
    bool Ok = true;
    test::WithFileSizeLimit(static_cast<size_t>(std::filesystem::file_size(Dir.File("reader.db-wal")) + 8192),
                            [&] { Ok = Store->RecordFetch("http://a/", F, Unread); });
    EXPECT_FALSE(Ok);
    ExpectAsBefore();
  }
  // Once there is room again, the same fetch goes in.
  EXPECT_TRUE(Store->RecordFetch("http://a/", F, Unread)) << Store->LastError();
  EXPECT_EQ(Store->UnreadCount("http://a/"), 5000);
}

} // namespace
