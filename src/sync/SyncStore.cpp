/*
 * Keeps sync's side of the reader's store in SQLite: the queue of marks, the queue of feed
 * changes, named numbers such as the last pull's position, and what is known of each feed on the
 * server. The functions in syncstore work on a bare handle, open no transaction and catch no store
 * error, so a caller can join several in one transaction. The calls below them take the whole
 * store, and turn a failed read into 0 or an empty list.
 */
#include "sync/SyncStore.h"

#include <sqlite3.h>

namespace vesk {

namespace syncstore {

bool SyncOn(sqlite3 *Db) { return State(Db, "on") != 0; }

int64_t State(sqlite3 *Db, const char *Name) {
  TStatement Q(Db, "SELECT value FROM sync_state WHERE name = ?1");
  Q.Bind(1, std::string(Name));
  // A name never stored reads as 0: sync is then off, since_id makes the next pull take
  // everything, and reconciled_at makes a full reconcile due.
  return Q.Step() ? Q.Int(0) : 0;
}

void SetState(sqlite3 *Db, const char *Name, int64_t Value) {
  TStatement(Db, "INSERT OR REPLACE INTO sync_state (name, value) VALUES (?1, ?2)")
      .Bind(1, std::string(Name))
      .Bind(2, Value)
      .Run();
}

std::vector<TQueuedMark> SendableMarks(sqlite3 *Db) {
  std::vector<TQueuedMark> Marks;
  // The join leaves out marks whose item has no server id yet; their rows stay queued. Ordering by
  // row id gives the order of queuing.
  TStatement Q(Db, "SELECT q.id, i.server_id, q.mark, q.value FROM sync_mark q JOIN item i ON i.id = q.item_id "
                   "WHERE i.server_id > 0 ORDER BY q.id");
  while (Q.Step()) {
    TQueuedMark M;
    M.Row = Q.Int(0);
    M.ArticleId = Q.Int(1);
    M.Mark = Q.Int(2) == static_cast<int>(TSyncMark::Starred) ? TSyncMark::Starred : TSyncMark::Unread;
    M.Value = Q.Int(3) != 0;
    Marks.push_back(M);
  }
  return Marks;
}

void RemoveMarks(sqlite3 *Db, const std::vector<int64_t> &Rows) {
  TStatement Remove(Db, "DELETE FROM sync_mark WHERE id = ?1");
  for (const int64_t Row : Rows)
    Remove.Bind(1, Row).Run();
}

// A replaced mark gets a new row instead of an update in place, so RemoveMarks, given the row ids
// of an earlier send, leaves the newer mark queued.
void QueueMark(sqlite3 *Db, int64_t ItemId, TSyncMark Mark, bool Value) {
  TStatement(Db, "INSERT OR REPLACE INTO sync_mark (item_id, mark, value) VALUES (?1, ?2, ?3)")
      .Bind(1, ItemId)
      .Bind(2, int64_t{static_cast<int>(Mark)})
      .Bind(3, int64_t{Value ? 1 : 0})
      .Run();
}

std::set<int64_t> QueuedItems(sqlite3 *Db, TSyncMark Mark) {
  std::set<int64_t> Items;
  TStatement Q(Db, "SELECT item_id FROM sync_mark WHERE mark = ?1");
  Q.Bind(1, int64_t{static_cast<int>(Mark)});
  while (Q.Step())
    Items.insert(Q.Int(0));
  return Items;
}

std::map<std::string, TKnownFeed> KnownFeeds(sqlite3 *Db) {
  std::map<std::string, TKnownFeed> Known;
  TStatement Q(Db, "SELECT address, server_feed_id, server_known FROM feed WHERE server_known > 0");
  while (Q.Step()) {
    TKnownFeed F;
    F.ServerId = Q.Int(1);
    const int64_t State = Q.Int(2);
    // Rows with 0 are filtered out above, so None never comes from here; a positive value other
    // than 1 or 3 counts as Both.
    F.Known = State == 1 ? TSyncKnown::Offered : State == 3 ? TSyncKnown::Kept : TSyncKnown::Both;
    Known.emplace(Q.Text(0), F);
  }
  return Known;
}

std::map<std::string, bool> QueuedFeedChanges(sqlite3 *Db) {
  std::map<std::string, bool> Changes;
  TStatement Q(Db, "SELECT address, subscribe FROM sync_feed_change");
  while (Q.Step())
    Changes.emplace(Q.Text(0), Q.Int(1) != 0);
  return Changes;
}

void QueueFeedChange(sqlite3 *Db, const std::string &Key, bool Subscribe) {
  TStatement(Db, "INSERT OR REPLACE INTO sync_feed_change (address, subscribe) VALUES (?1, ?2)")
      .Bind(1, Key)
      .Bind(2, int64_t{Subscribe ? 1 : 0})
      .Run();
}

// Counts only items matched with the server, to compare with its own unread counts: of 5 unread
// items, 2 of them without a server id, 3 count. A feed with nothing unread has no entry.
std::map<long long, long long> LocalUnreadByServerFeed(sqlite3 *Db) {
  std::map<long long, long long> Counts;
  TStatement Q(Db, "SELECT f.server_feed_id, count(*) FROM item i JOIN feed f ON f.id = i.feed_id "
                   "WHERE i.server_id > 0 AND i.read = 0 AND f.server_feed_id > 0 GROUP BY f.server_feed_id");
  while (Q.Step())
    Counts[Q.Int(0)] = Q.Int(1);
  return Counts;
}

std::set<long long> KnownArticles(sqlite3 *Db) {
  std::set<long long> Ids;
  TStatement Q(Db, "SELECT server_id FROM item WHERE server_id > 0");
  while (Q.Step())
    Ids.insert(Q.Int(0));
  return Ids;
}

std::set<long long> UnpulledFeeds(sqlite3 *Db) {
  std::set<long long> Ids;
  TStatement Q(Db, "SELECT server_feed_id FROM feed WHERE server_feed_id > 0 AND server_pulled = 0");
  while (Q.Step())
    Ids.insert(Q.Int(0));
  return Ids;
}

} // namespace syncstore

// ---- The window's calls ----

bool SetSyncOn(TFeedStore &Store, bool On) {
  return Store.Transaction([&] {
    syncstore::SetState(Store.Handle(), "on", On ? 1 : 0);
    // Marks of an account that was removed are not sent to the next one.
    if (!On)
      TStatement(Store.Handle(), "DELETE FROM sync_mark").Run();
    return true;
  });
}

std::size_t PendingMarks(TFeedStore &Store) {
  try {
    TStatement Q(Store.Handle(),
                 "SELECT count(*) FROM sync_mark q JOIN item i ON i.id = q.item_id WHERE i.server_id > 0");
    // A count without grouping gives one row even for an empty queue, so the result of Step needs
    // no test.
    Q.Step();
    return static_cast<std::size_t>(Q.Int(0));
  } catch (const TStoreError &) {
    return 0;
  }
}

namespace {

// Where becomes part of the SQL text, so it must be a fixed condition from this code.
std::vector<std::string> FeedKeys(TFeedStore &Store, const char *Where) {
  std::vector<std::string> Keys;
  try {
    TStatement Q(Store.Handle(), (std::string("SELECT address FROM feed WHERE ") + Where + " ORDER BY address").c_str());
    while (Q.Step())
      Keys.push_back(Q.Text(0));
  } catch (const TStoreError &) {
    // A read that fails halfway gives no keys rather than part of them.
    Keys.clear();
  }
  return Keys;
}

} // namespace

std::vector<std::string> ServerFeedKeys(TFeedStore &Store) { return FeedKeys(Store, "server_feed_id > 0"); }

std::vector<std::string> KeptFeedKeys(TFeedStore &Store) { return FeedKeys(Store, "server_known = 3"); }

bool ForgetKeptFeeds(TFeedStore &Store) {
  return Store.Transaction([&] {
    // At 0 KnownFeeds skips the feed, so one still in the Sites list at the next sync is planned
    // as a new subscription.
    TStatement(Store.Handle(), "UPDATE feed SET server_known = 0 WHERE server_known = 3").Run();
    return true;
  });
}

} // namespace vesk
