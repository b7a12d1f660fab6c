// The "Hide items containing" entries in the store: kept in their own table, applied through the
// library's search index (so an entry finds exactly what a search for it would), and the hidden
// items left out of the unread counts. A fetch applies them to its feed (FeedStoreRecord.cpp).
#include "library/FeedStore.h"

#include "library/LibraryIndex.h"

#include <sqlite3.h>

#include <set>

namespace vesk {

std::vector<int64_t> TFeedStore::MutedIds(const std::string &Expression, int64_t FeedId) {
  std::vector<int64_t> Ids;
  if (Expression.empty())
    return Ids;
  // The index holds the kept items only.
  TStatement Q(FDb, FeedId ? "SELECT rowid FROM item_search WHERE item_search MATCH ?1 AND "
                             "rowid IN (SELECT id FROM item WHERE feed_id = ?2)"
                           : "SELECT rowid FROM item_search WHERE item_search MATCH ?1");
  Q.Bind(1, Expression);
  if (FeedId)
    Q.Bind(2, FeedId);
  while (Q.Step())
    Ids.push_back(Q.Int(0));
  return Ids;
}

std::string TFeedStore::MutedExpressionOf(int64_t FeedId) {
  std::vector<TMutedEntry> Entries;
  TStatement Q(FDb, "SELECT text FROM muted WHERE feed_id IS NULL OR feed_id = ?1 ORDER BY id");
  Q.Bind(1, FeedId);
  while (Q.Step())
    Entries.push_back({Q.Text(0), {}});
  return MutedExpression(Entries);
}

void TFeedStore::HideMutedAndCount(int64_t FeedId) {
  TStatement Hide(FDb, "UPDATE item SET hidden = 1 WHERE id = ?1 AND hidden = 0");
  for (int64_t Id : MutedIds(MutedExpressionOf(FeedId), FeedId))
    Hide.Bind(1, Id).Run();
  CountUnread(FeedId);
}

std::optional<std::vector<TMutedEntry>> TFeedStore::MutedEntries() {
  std::vector<TMutedEntry> Entries;
  const bool Ok = Guard([&] {
    TStatement Q(FDb, "SELECT m.text, coalesce(f.address, '') FROM muted m LEFT JOIN feed f ON f.id = m.feed_id "
                      "ORDER BY m.id");
    while (Q.Step())
      Entries.push_back({Q.Text(0), Q.Text(1)});
  });
  if (!Ok)
    return std::nullopt;
  return Entries;
}

bool TFeedStore::SetMutedEntries(const std::vector<TMutedEntry> &Entries) {
  auto Once = [&] {
    return Transaction([&] {
      TStatement(FDb, "DELETE FROM muted").Run();
      TStatement Add(FDb, "INSERT INTO muted (text, feed_id) VALUES (?1, nullif(?2, 0))");
      // Every feed's entries find their items in one query; a feed's own, in its items only.
      std::vector<TMutedEntry> EveryFeed;
      std::map<int64_t, std::vector<TMutedEntry>> OneFeed;
      for (const TMutedEntry &E : Entries) {
        const int64_t Feed = E.Feed.empty() ? 0 : FeedId(E.Feed, true);
        Add.Bind(1, E.Text).Bind(2, Feed).Run();
        (Feed ? OneFeed[Feed] : EveryFeed).push_back(E);
      }
      std::set<int64_t> Hidden;
      for (int64_t Id : MutedIds(MutedExpression(EveryFeed), 0))
        Hidden.insert(Id);
      for (const auto &[Feed, Own] : OneFeed)
        for (int64_t Id : MutedIds(MutedExpression(Own), Feed))
          Hidden.insert(Id);
      TStatement(FDb, "UPDATE item SET hidden = 0 WHERE hidden = 1").Run();
      TStatement Hide(FDb, "UPDATE item SET hidden = 1 WHERE id = ?1");
      for (int64_t Id : Hidden)
        Hide.Bind(1, Id).Run();
      TStatement(FDb, "UPDATE feed SET unread = (SELECT count(*) FROM item WHERE feed_id = feed.id AND read = 0 AND "
                      "gone_since = 0 AND hidden = 0)")
          .Run();
      return true;
    });
  };
  bool Ok = Once();
  // A damaged search index is made afresh, once, as for a fetch.
  if (!Ok && IsIndexFault(FLastErrorCode) && RebuildSearchIndex())
    Ok = Once();
  return Ok;
}

} // namespace vesk
