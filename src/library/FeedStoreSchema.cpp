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
  };
  return Steps;
}

} // namespace vesk
