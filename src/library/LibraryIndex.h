// The library's search index: an FTS5 table over every kept item's title, text, link, category and
// feed name (rowid = the item's id), written in the same transaction as the items. Plain calls on
// a store connection; they throw TStoreError like the store's own statements.
#pragma once

#include "feedtext/RssRecords.h"

#include <cstdint>
#include <string>

struct sqlite3;

namespace vesk {

// The MATCH expression for what the user typed: each word, and each "quoted phrase", becomes a
// double-quoted FTS5 string (inner quotes doubled), so no character typed is query syntax; all of
// them must match, in any order; the last word also matches as a prefix unless a blank or a
// closing quote ends the text. Empty when nothing is to be searched.
std::string SearchExpression(const std::string &Typed);
// The same for a text that is not being typed: every word matches whole, none as a prefix.
std::string WholeWordsExpression(const std::string &Text);

// Whether the index is there; made (and filled from the kept items) when it is not.
void EnsureSearchIndex(sqlite3 *Db);
// The index made afresh from the kept items (a damaged one is dropped first). In the caller's
// transaction when there is one.
void RebuildSearchIndex(sqlite3 *Db);
// Whether an SQLite result code says the index is damaged or missing.
bool IsIndexFault(int Code);

void IndexItem(sqlite3 *Db, int64_t Id, const TRssItem &Item, const std::string &FeedName);
void UnindexItem(sqlite3 *Db, int64_t Id);
// The feed's kept items are found under its new name.
void IndexFeedName(sqlite3 *Db, int64_t FeedId, const std::string &FeedName);

} // namespace vesk
