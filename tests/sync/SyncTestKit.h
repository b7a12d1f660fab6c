// A reader's store in a temporary folder with its library and a sync service over the stand-in
// server, for the sync's tests: feeds recorded as the reader records them, and the store's sync
// state dumped as text to see that a fault changed nothing.
#pragma once

#include "common/FakeTtrss.h"
#include "common/TestSupport.h"
#include "feedtext/ItemKey.h"
#include "library/Library.h"
#include "library/LibraryTestKit.h"
#include "library/ReaderMemory.h"
#include "sync/SyncService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk::test {

// Everything the sync reads or writes in a store, as text.
inline std::string SyncDump(TFeedStore &Store) {
  std::string Text;
  const char *Queries[] = {
      "SELECT f.address || '|' || f.unread || '|' || f.server_feed_id || '|' || f.server_known || '|' || "
      "f.server_pulled FROM feed f ORDER BY f.address",
      "SELECT i.feed_id || '|' || i.key || '|' || i.read || '|' || i.starred || '|' || i.server_id || '|' || i.kept "
      "|| '|' || i.title FROM item i ORDER BY i.id",
      "SELECT id || '|' || item_id || '|' || mark || '|' || value FROM sync_mark ORDER BY id",
      "SELECT name || '|' || value FROM sync_state ORDER BY name",
      "SELECT address || '|' || subscribe FROM sync_feed_change ORDER BY address",
      "SELECT name || '|' || cool_until FROM host ORDER BY name",
  };
  for (const char *Sql : Queries) {
    TStatement Q(Store.Handle(), Sql);
    while (Q.Step())
      Text += Q.Text(0) + "\n";
    Text += "--\n";
  }
  return Text;
}

// One reader: its store, library and sync service.
struct TSyncReader {
  TTempDir Dir;
  TJsonPost &Carrier;
  TSyncAccount Account;
  std::unique_ptr<TReaderMemory> Memory;
  std::unique_ptr<TLibrary> Library;
  std::unique_ptr<TSyncService> Service;
  int64_t Now = 1790000000;

  explicit TSyncReader(TJsonPost &Carrier, const std::string &User = "reader", const std::string &Password = "secret",
                       const std::string &Server = "http://sync.example/")
      : Carrier(Carrier), Account{Server, User, Password} {
    Open();
    EXPECT_TRUE(SetSyncOn(Store(), true)) << Store().LastError();
  }
  // The reader quits and starts again: every connection closed, the store opened afresh.
  void Reopen() {
    Service.reset();
    Library.reset();
    Memory.reset();
    Open();
  }
  void Open() {
    Memory = std::make_unique<TReaderMemory>();
    EXPECT_EQ(Memory->Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    Memory->Clock = [this] { return Now; };
    Library = std::make_unique<TLibrary>(Store());
    Library->Clock = [this] { return Now; };
    Service = std::make_unique<TSyncService>(Store(), Carrier, Account);
    Service->Clock = [this] { return Now; };
  }
  TFeedStore &Store() { return *Memory->Store(); }

  // Items with these titles, as a feed at Address lists them: guid "<title>-guid" (none when
  // WithGuid is false), link http://example.com/<title>.
  bool Record(const std::string &Address, const std::vector<std::string> &Titles, bool WithGuid = true,
              const std::string &PubDate = "") {
    TRssItemList Items;
    for (const std::string &T : Titles) {
      auto I = std::make_unique<TRssItem>();
      I->Title = T;
      I->Link = "http://example.com/" + T;
      I->Guid = WithGuid ? T + "-guid" : "";
      I->PubDate = PubDate;
      Items.push_back(std::move(I));
    }
    return RecordListing(*Memory, TReaderMemory::FeedKey(Address), Items);
  }
  // The library's reference of a recorded item.
  static TItemRef Ref(const std::string &Address, const std::string &Title, bool WithGuid = true,
                      const std::string &PubDate = "") {
    TRssItem I;
    I.Title = Title;
    I.Link = "http://example.com/" + Title;
    I.Guid = WithGuid ? Title + "-guid" : "";
    I.PubDate = PubDate;
    return {TReaderMemory::FeedKey(Address), TItemKey(I).Text()};
  }
  // One text value of a query (the first column of the first row; empty when none).
  std::string Value(const std::string &Sql) {
    TStatement Q(Store().Handle(), Sql.c_str());
    return Q.Step() ? Q.Text(0) : std::string();
  }
  int64_t Number(const std::string &Sql) {
    TStatement Q(Store().Handle(), Sql.c_str());
    return Q.Step() ? Q.Int(0) : -1;
  }
  // Everything the sync reads or writes, as text.
  std::string Dump() { return SyncDump(Store()); }
};

inline std::vector<TLocalFeed> Sites(const std::vector<std::string> &Addresses) {
  std::vector<TLocalFeed> List;
  for (const std::string &A : Addresses)
    List.push_back({A, "name of " + A});
  return List;
}

} // namespace vesk::test
