// The sync's tables in the reader's store: whether sync is on, the queued marks and feed changes,
// what the last sync knew of each feed, and the last pulled article id. Plain calls on a store
// connection that throw TStoreError like the store's own statements (the service turns that into
// a fault); the window's few calls (SetSyncOn, PendingMarks, ServerFeedKeys) are in SyncService.h.
#pragma once

#include "library/FeedStore.h"
#include "sync/SyncPlan.h"
#include "sync/TtrssClient.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vesk::syncstore {

// One queued mark whose item has a server id (a row without one waits).
struct TQueuedMark {
  int64_t Row = 0;
  long long ArticleId = 0;
  TSyncMark Mark = TSyncMark::Unread;
  bool Value = false; // the mark set (unread, starred) or cleared
};

bool SyncOn(sqlite3 *Db);
int64_t State(sqlite3 *Db, const char *Name);
void SetState(sqlite3 *Db, const char *Name, int64_t Value);

// The marks that can be sent, in the order they were made.
std::vector<TQueuedMark> SendableMarks(sqlite3 *Db);
// Removes exactly these rows (a mark changed since has another row and stays).
void RemoveMarks(sqlite3 *Db, const std::vector<int64_t> &Rows);
// Queues a mark of an item (inside the caller's transaction).
void QueueMark(sqlite3 *Db, int64_t ItemId, TSyncMark Mark, bool Value);
// Item ids with a queued mark of this kind (sendable or not).
std::set<int64_t> QueuedItems(sqlite3 *Db, TSyncMark Mark);

std::map<std::string, TKnownFeed> KnownFeeds(sqlite3 *Db);
std::map<std::string, bool> QueuedFeedChanges(sqlite3 *Db);
void QueueFeedChange(sqlite3 *Db, const std::string &Key, bool Subscribe);

// Per server feed id: its items with a server id that are unread here.
std::map<long long, long long> LocalUnreadByServerFeed(sqlite3 *Db);
// The server ids the store holds.
std::set<long long> KnownArticles(sqlite3 *Db);
// Server feed ids whose headlines were never pulled.
std::set<long long> UnpulledFeeds(sqlite3 *Db);

} // namespace vesk::syncstore
