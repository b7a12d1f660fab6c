/*
 * Keeps the health columns of the store's feed table and turns them into rows for display.
 * RecordFetchHealth updates the counters and the start times of the current runs of failures and
 * 404s; ReadFeedHealth later joins them with kept counts and host rests. Rows are found by the key
 * TReaderMemory::FeedKey makes, not by the address as listed. RecordFetchHealth and CountFeedMove
 * rely on the caller's transaction, while ResetAfterNewAddress and MarkAddressSearched open their
 * own.
 */
#include "refresh/FeedHealthStore.h"

#include "library/ReaderMemory.h"
#include "net/URI.h"
#include "refresh/Refresher.h"

#include <map>

namespace vesk {

void RecordFetchHealth(TFeedStore &Store, const std::string &Key, const TFetchResult &Result, int64_t KeptSize,
                       TUnixTime Now) {
  sqlite3 *Db = Store.Handle();
  TStatement Row(Db, "SELECT failing_since, not_found_since FROM feed WHERE address = ?");
  Row.Bind(1, Key);
  // A feed without a row records nothing, so the caller has to insert the row first, as
  // WriteSchedule does.
  if (!Row.Step())
    return;
  TUnixTime FailingSince = Row.Int(0), NotFoundSince = Row.Int(1);
  // The first failure of a run sets the time and later ones keep it: failures at 1000 and 1600
  // leave 1000, and a good answer puts it back to 0.
  if (Result.Good())
    FailingSince = 0;
  else if (!Result.HostBusy() && FailingSince == 0)
    FailingSince = Now;
  const bool NotFound = Result.ErrCode == 0 && Result.Status == 404;
  // Here any outcome but a 404 ends the run, a network error or a 429 included: 404s at 1000 and
  // 1600 keep 1000, a 500 after them gives 0.
  NotFoundSince = NotFound ? (NotFoundSince == 0 ? Now : NotFoundSince) : 0;
  const bool NotModified = Result.ErrCode == 0 && Result.Status == 304;
  TStatement Q(Db, "UPDATE feed SET last_fetch = ?, last_status = ?, last_err_code = ?, fetches = fetches + 1, "
                   "not_modified = not_modified + ?, bytes_saved = bytes_saved + ?, failing_since = ?, "
                   "not_found_since = ? WHERE address = ?");
  Q.Bind(1, Now).Bind(2, Result.Status).Bind(3, Result.ErrCode).Bind(4, NotModified ? 1 : 0);
  Q.Bind(5, NotModified && KeptSize > 0 ? KeptSize : 0).Bind(6, FailingSince).Bind(7, NotFoundSince).Bind(8, Key);
  Q.Run();
}

void CountFeedMove(TFeedStore &Store, const std::string &NewKey) {
  TStatement(Store.Handle(), "UPDATE feed SET moves = moves + 1 WHERE address = ?").Bind(1, NewKey).Run();
}

bool ResetAfterNewAddress(TFeedStore &Store, const std::string &Key) {
  return Store.Transaction([&] {
    TStatement(Store.Handle(), "INSERT OR IGNORE INTO feed (address) VALUES (?)").Bind(1, Key).Run();
    // With etag and last_modified emptied, the next request carries no validators from the old
    // address. The fetch counters, moves and the paused flag stay as they are.
    TStatement(Store.Handle(),
               "UPDATE feed SET next_due = 0, failures = 0, discontinued = 0, last_error = '', failing_since = 0, "
               "not_found_since = 0, address_searched = 0, etag = '', last_modified = '', last_fetch = 0, "
               "last_status = 0, last_err_code = 0 WHERE address = ?")
        .Bind(1, Key)
        .Run();
    return true;
  });
}

bool MarkAddressSearched(TFeedStore &Store, const std::string &Key) {
  return Store.Transaction([&] {
    TStatement(Store.Handle(), "UPDATE feed SET address_searched = 1 WHERE address = ?").Bind(1, Key).Run();
    return true;
  });
}

std::vector<TFeedHealth> ReadFeedHealth(TFeedStore &Store, const std::vector<TFeedRef> &Feeds) {
  sqlite3 *Db = Store.Handle();
  std::map<std::string, TFeedHealth> Known;
  // Pointers into Known stay valid while it grows, since a std::map never moves its elements. They
  // let the kept counts, which come by feed id, reach entries keyed by address.
  std::map<int64_t, TFeedHealth *> ById;
  TStatement Q(Db, "SELECT f.id, f.address, f.last_fetch, f.last_status, f.last_err_code, f.last_error, f.fetches, "
                   "f.not_modified, f.bytes_saved, f.next_due, f.failing_since, f.not_found_since, f.failures, "
                   "f.moves, f.unread, f.paused, f.discontinued, f.address_searched, coalesce(c.link, '') "
                   "FROM feed f LEFT JOIN channel c ON c.feed_id = f.id");
  while (Q.Step()) {
    TFeedHealth &H = Known[Q.Text(1)];
    ById[Q.Int(0)] = &H;
    H.LastFetch = Q.Int(2);
    H.LastStatus = static_cast<int>(Q.Int(3));
    H.LastErrCode = static_cast<uint16_t>(Q.Int(4));
    H.LastError = Q.Text(5);
    H.Fetches = Q.Int(6);
    H.NotModified = Q.Int(7);
    H.BytesSaved = Q.Int(8);
    H.NextDue = Q.Int(9);
    H.FailingSince = Q.Int(10);
    H.NotFoundSince = Q.Int(11);
    H.FailuresInRow = static_cast<int>(Q.Int(12));
    H.Moves = static_cast<int>(Q.Int(13));
    H.Unread = static_cast<int>(Q.Int(14));
    H.Paused = Q.Int(15) != 0;
    H.Discontinued = Q.Int(16) != 0;
    H.SearchedNewAddress = Q.Int(17) != 0;
    H.SiteLink = Q.Text(18);
  }
  // A feed with no such items has no group here and keeps the default 0.
  TStatement Kept(Db, "SELECT feed_id, count(*) FROM item WHERE kept = 1 GROUP BY feed_id");
  while (Kept.Step())
    if (auto It = ById.find(Kept.Int(0)); It != ById.end())
      It->second->Kept = static_cast<int>(Kept.Int(1));
  std::map<std::string, TUnixTime> CoolUntil;
  TStatement Hosts(Db, "SELECT name, cool_until FROM host");
  while (Hosts.Step())
    CoolUntil[Hosts.Text(0)] = Hosts.Int(1);

  std::vector<TFeedHealth> Rows;
  Rows.reserve(Feeds.size());
  for (const TFeedRef &Feed : Feeds) {
    const auto It = Known.find(TReaderMemory::FeedKey(Feed.Address));
    // Copied rather than moved, so two list entries with the same key both get the full health.
    Rows.push_back(It == Known.end() ? TFeedHealth() : It->second);
    TFeedHealth &H = Rows.back();
    H.Address = Feed.Address;
    H.Name = Feed.Name;
    if (!CoolUntil.empty())
      if (const auto Cool = CoolUntil.find(FeedHost(Feed.Address)); Cool != CoolUntil.end())
        H.CoolUntil = Cool->second;
  }
  return Rows;
}

std::vector<std::string> KeptItemLinks(TFeedStore &Store, const std::string &Key) {
  std::vector<std::string> Links;
  // Takes kept = 2 as well, unlike the count in ReadFeedHealth. Beyond 1000 links the oldest by
  // sort_time are dropped.
  TStatement Q(Store.Handle(), "SELECT i.link FROM item i JOIN feed f ON f.id = i.feed_id WHERE f.address = ? "
                               "AND i.kept IN (1, 2) AND i.link <> '' ORDER BY i.sort_time DESC LIMIT 1000");
  Q.Bind(1, Key);
  while (Q.Step())
    Links.push_back(Q.Text(0));
  return Links;
}

} // namespace vesk
