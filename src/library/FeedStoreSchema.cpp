// The store's schema as numbered steps. A step is never changed once released: a later change is
// a new step at the end, which stores of every earlier version then run once.
#include "library/FeedStore.h"

namespace vesk {

const std::vector<const char *> &FeedStoreSchemaSteps() {
  static const std::vector<const char *> Steps = {
      // 1: feeds with their validators and kept copy, items with their read state.
      "CREATE TABLE feed ("
      "  id INTEGER PRIMARY KEY,"
      "  address TEXT NOT NULL UNIQUE,"
      "  etag TEXT NOT NULL DEFAULT '',"
      "  last_modified TEXT NOT NULL DEFAULT '',"
      "  kept_at INTEGER NOT NULL DEFAULT 0,"
      "  unread INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE item ("
      "  feed_id INTEGER NOT NULL REFERENCES feed(id) ON DELETE CASCADE,"
      "  key TEXT NOT NULL,"
      "  read INTEGER NOT NULL DEFAULT 0,"
      "  gone_since INTEGER NOT NULL DEFAULT 0,"
      "  PRIMARY KEY (feed_id, key)) WITHOUT ROWID;"
      "CREATE INDEX item_gone ON item(feed_id, gone_since) WHERE gone_since > 0;",
      // 2: the background refresh: each feed's schedule and the hosts that asked for a rest.
      "ALTER TABLE feed ADD COLUMN next_due INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN failures INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN discontinued INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN last_error TEXT NOT NULL DEFAULT '';"
      "ALTER TABLE feed ADD COLUMN move_streak INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN move_target TEXT NOT NULL DEFAULT '';"
      "CREATE TABLE host (name TEXT PRIMARY KEY, cool_until INTEGER NOT NULL) WITHOUT ROWID;",
      // 3: the library. An item's row gets an integer id (the search index's rowid) and, while it
      // is kept, the fields it is listed and shown with; kept: 0 an identity recorded before the
      // library (its fields come with the next fetch), 1 in the library, 2 removed by retention
      // (an identity only, never kept again). sort_time: its parsed date, else first seen.
      "CREATE TABLE item_new ("
      "  id INTEGER PRIMARY KEY,"
      "  feed_id INTEGER NOT NULL REFERENCES feed(id) ON DELETE CASCADE,"
      "  key TEXT NOT NULL,"
      "  read INTEGER NOT NULL DEFAULT 0,"
      "  gone_since INTEGER NOT NULL DEFAULT 0,"
      "  kept INTEGER NOT NULL DEFAULT 0,"
      "  starred INTEGER NOT NULL DEFAULT 0,"
      "  first_seen INTEGER NOT NULL DEFAULT 0,"
      "  sort_time INTEGER NOT NULL DEFAULT 0,"
      "  title TEXT NOT NULL DEFAULT '',"
      "  link TEXT NOT NULL DEFAULT '',"
      "  description TEXT NOT NULL DEFAULT '',"
      "  pub_date TEXT NOT NULL DEFAULT '',"
      "  category TEXT NOT NULL DEFAULT '',"
      "  guid TEXT NOT NULL DEFAULT '',"
      "  enclosures TEXT NOT NULL DEFAULT '',"
      "  UNIQUE (feed_id, key));"
      "INSERT INTO item_new (feed_id, key, read, gone_since) SELECT feed_id, key, read, gone_since FROM item;"
      "DROP TABLE item;"
      "ALTER TABLE item_new RENAME TO item;"
      "CREATE INDEX item_gone ON item(feed_id, gone_since) WHERE gone_since > 0;"
      "CREATE INDEX item_unread ON item(sort_time) WHERE kept = 1 AND read = 0;"
      "CREATE INDEX item_starred ON item(sort_time) WHERE starred = 1;"
      "CREATE INDEX item_seen ON item(first_seen) WHERE kept = 1;"
      "CREATE INDEX item_aging ON item(first_seen) WHERE kept = 1 AND read = 1 AND starred = 0;"
      // The search's matches put in order without reading their rows.
      "CREATE INDEX item_order ON item(id, sort_time) WHERE kept = 1;"
      // The channel fields a feed's page shows, as last read.
      "CREATE TABLE channel ("
      "  feed_id INTEGER PRIMARY KEY REFERENCES feed(id) ON DELETE CASCADE,"
      "  encoding TEXT NOT NULL, version TEXT NOT NULL, title TEXT NOT NULL, link TEXT NOT NULL,"
      "  description TEXT NOT NULL, language TEXT NOT NULL, last_build_date TEXT NOT NULL,"
      "  copyright TEXT NOT NULL, ttl INTEGER NOT NULL, image_url TEXT NOT NULL, image_title TEXT NOT NULL,"
      "  image_link TEXT NOT NULL, image_description TEXT NOT NULL);"
      // The Sites list's names, by feed address (also of feeds never fetched).
      "CREATE TABLE feed_name (address TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID;"
      // Times of the store's own chores (the last retention run).
      "CREATE TABLE chore (name TEXT PRIMARY KEY, last_run INTEGER NOT NULL) WITHOUT ROWID;",
      // 4: paused feeds: never fetched in the background, their items out of the views. (An item's
      // row may now also be kept = 3, deleted by the user, its fields still there for an undo, or 4,
      // deleted for good, an identity only: either way one its feed never brings back.)
      "ALTER TABLE feed ADD COLUMN paused INTEGER NOT NULL DEFAULT 0;",
      // 5: sync with a Tiny Tiny RSS server. Per item the server's article id (0: none yet); per feed
      // the server's feed id (0: the server does not hold it), how the last sync knew it (1 offered
      // to the Sites list, 2 in both lists) and whether its headlines were pulled once.
      "ALTER TABLE item ADD COLUMN server_id INTEGER NOT NULL DEFAULT 0;"
      "CREATE INDEX item_server ON item(server_id) WHERE server_id > 0;"
      "ALTER TABLE feed ADD COLUMN server_feed_id INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN server_known INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN server_pulled INTEGER NOT NULL DEFAULT 0;"
      // on: an account is set; pulling: set only inside a transaction that applies the server's
      // states (never committed as 1), so those changes are not queued back; since_id: the
      // largest article id of the last pull of all articles.
      "CREATE TABLE sync_state (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
      "INSERT INTO sync_state (name, value) VALUES ('on', 0), ('pulling', 0), ('since_id', 0);"
      // The marks made here and not yet sent: one row per item and mark (the API's field number:
      // 0 starred, 2 unread) with the latest value. A changed mark takes a new row id, so a send
      // removes exactly the rows it sent. A row waits while its item has no server id; it goes
      // with its item.
      "CREATE TABLE sync_mark ("
      "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
      "  item_id INTEGER NOT NULL REFERENCES item(id) ON DELETE CASCADE,"
      "  mark INTEGER NOT NULL,"
      "  value INTEGER NOT NULL,"
      "  UNIQUE (item_id, mark));"
      // Feeds added (1) or deleted (0) here, by feed key, for the next sync.
      "CREATE TABLE sync_feed_change (address TEXT PRIMARY KEY, subscribe INTEGER NOT NULL) WITHOUT ROWID;"
      // Every path that changes a mark queues it in the same transaction; an item deleted here
      // (kept 3 or 4) stays as the server has it.
      "CREATE TRIGGER item_read_queued AFTER UPDATE OF read ON item "
      "WHEN NEW.read <> OLD.read AND NEW.kept < 3 AND (SELECT value FROM sync_state WHERE name = 'on') = 1 "
      "AND (SELECT value FROM sync_state WHERE name = 'pulling') = 0 BEGIN "
      "INSERT OR REPLACE INTO sync_mark (item_id, mark, value) VALUES (NEW.id, 2, NEW.read = 0); END;"
      "CREATE TRIGGER item_starred_queued AFTER UPDATE OF starred ON item "
      "WHEN NEW.starred <> OLD.starred AND NEW.kept < 3 AND (SELECT value FROM sync_state WHERE name = 'on') = 1 "
      "AND (SELECT value FROM sync_state WHERE name = 'pulling') = 0 BEGIN "
      "INSERT OR REPLACE INTO sync_mark (item_id, mark, value) VALUES (NEW.id, 0, NEW.starred <> 0); END;",
      // 6: the words that hide items ("Hide items containing"), for every feed (feed_id NULL) or
      // one, in the order given; an item they hide is kept with hidden = 1, counted nowhere.
      "CREATE TABLE muted ("
      "  id INTEGER PRIMARY KEY,"
      "  text TEXT NOT NULL,"
      "  feed_id INTEGER REFERENCES feed(id) ON DELETE CASCADE);"
      "ALTER TABLE item ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;"
      "CREATE INDEX item_hidden ON item(feed_id) WHERE hidden = 1;",
      // 7: the views' indexes carry what their counts ask of an item (its feed, and the columns of the
      // index's own condition, which SQLite otherwise reads from the row), so a count reads no item
      // row; the id after the sort time keeps the listings' order in the index.
      "DROP INDEX item_unread;"
      "CREATE INDEX item_unread ON item(sort_time, id, feed_id, kept, read) WHERE kept = 1 AND read = 0;"
      "DROP INDEX item_starred;"
      "CREATE INDEX item_starred ON item(sort_time, id, feed_id, starred) WHERE starred = 1;"
      "DROP INDEX item_seen;"
      "CREATE INDEX item_seen ON item(first_seen, read, feed_id, kept) WHERE kept = 1;"
      // A search with many matches walks the kept items newest first.
      "CREATE INDEX item_time ON item(sort_time, id, kept) WHERE kept = 1;",
      // 8: a feed's health: its last background fetch (when, the HTTP status, the network's error
      // number), how many fetches and 304 answers, the bytes the 304s saved, since when it fails
      // and since when it answers 404, how often its address changed, and whether the background
      // searched a discontinued feed's site for a new address (once).
      "ALTER TABLE feed ADD COLUMN last_fetch INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN last_status INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN last_err_code INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN fetches INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN not_modified INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN bytes_saved INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN failing_since INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN not_found_since INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN moves INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE feed ADD COLUMN address_searched INTEGER NOT NULL DEFAULT 0;",
      // (The search index is no step: Open makes it whenever it is missing, see LibraryIndex.)
  };
  return Steps;
}

} // namespace vesk
