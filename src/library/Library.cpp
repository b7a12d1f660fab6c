// The library's queries over the store's item rows (kept = 1), newest first by sort_time, and its
// marks; the search through the FTS5 index, made afresh once when it turns out damaged.
#include "library/Library.h"

#include "library/LibraryFields.h"
#include "library/LibraryIndex.h"

#include <sqlite3.h>

#include <ctime>
#include <unordered_map>

namespace vesk {

namespace {

constexpr int64_t DaySeconds = 24 * 60 * 60;

// "Today" is the items whose time (their date, else when first seen: sort_time) falls after the
// last local midnight. sort_time is never later than first_seen, so the first_seen index bounds
// the rows to read.
constexpr const char *SToday = "first_seen >= ?1 AND sort_time >= ?1";

// A search with more than this many matches per row listed walks the kept items in their order
// (it meets a match every few rows) rather than ordering every match.
constexpr size_t SearchWalkFactor = 16;

// The views leave out the items of paused feeds.
constexpr const char *SNotPaused = " AND feed_id NOT IN (SELECT id FROM feed WHERE paused = 1) ";
// Items the "Hide items containing" entries hide are in no view, count and search: the few hidden
// ids are read once through their own index, so the listings' indexes still cover the counts.
#define VESK_NOT_HIDDEN(Id) " AND " Id " NOT IN (SELECT id FROM item INDEXED BY item_hidden WHERE hidden = 1) "

// Every listing reads these columns of the item table, in the order ReadItems takes them (through
// the index named, if any: the planner can't always tell which partial index fits best).
std::string SelectItems(const char *Index = nullptr) {
  return std::string("SELECT i.feed_id, i.key, ") + SItemFieldColumns +
         ", i.first_seen, i.read, i.starred FROM item i " +
         (Index ? std::string("INDEXED BY ") + Index + " " : std::string());
}

// The rows of a listing; each feed's address and name are read once, not joined to every row.
std::vector<TLibraryItem> ReadItems(sqlite3 *Db, TStatement &Q) {
  std::unordered_map<int64_t, std::pair<std::string, std::string>> Feeds;
  TStatement FeedOf(Db, "SELECT f.address, coalesce(n.name, '') FROM feed f "
                        "LEFT JOIN feed_name n ON n.address = f.address WHERE f.id = ?1");
  std::vector<TLibraryItem> Items;
  while (Q.Step()) {
    TLibraryItem &L = Items.emplace_back();
    const int64_t FeedId = Q.Int(0);
    auto Known = Feeds.find(FeedId);
    if (Known == Feeds.end()) {
      FeedOf.Bind(1, FeedId);
      FeedOf.Step();
      Known = Feeds.emplace(FeedId, std::make_pair(FeedOf.Text(0), FeedOf.Text(1))).first;
      FeedOf.Reset();
    }
    const auto &Feed = Known->second;
    L.Ref = {Feed.first, Q.Text(1)};
    L.FeedName = Feed.second;
    ReadItemFields(Q, 2, L.Item);
    L.FirstSeen = Q.Int(9);
    L.Read = Q.Int(10) != 0;
    L.Starred = Q.Int(11) != 0;
  }
  return Items;
}

// Runs Body on the store's connection; nothing when it failed.
template <typename T> std::optional<T> Read(const std::function<T()> &Body) {
  try {
    return Body();
  } catch (const TStoreError &) {
    return std::nullopt;
  }
}

} // namespace

int64_t LocalMidnight(int64_t Now) {
  const std::time_t T = static_cast<std::time_t>(Now);
  std::tm Local{};
  if (!localtime_r(&T, &Local))
    return Now - Now % DaySeconds;
  Local.tm_hour = Local.tm_min = Local.tm_sec = 0;
  Local.tm_isdst = -1; // the zone's own rule for that midnight
  const std::time_t Midnight = std::mktime(&Local);
  return Midnight == static_cast<std::time_t>(-1) ? Now - Now % DaySeconds : static_cast<int64_t>(Midnight);
}

TLibrary::TLibrary(TFeedStore &Store) : Clock([] { return static_cast<int64_t>(std::time(nullptr)); }), FStore(Store) {}

std::optional<TViewCounts> TLibrary::Counts() {
  return Read<TViewCounts>([&] {
    sqlite3 *Db = FStore.Handle();
    TViewCounts C;
    TStatement Unread(Db, (std::string("SELECT count(*) FROM item INDEXED BY item_unread WHERE kept = 1 AND read = 0"
                                       VESK_NOT_HIDDEN("id")) +
                           SNotPaused)
                              .c_str());
    Unread.Step();
    C.AllUnread = static_cast<int>(Unread.Int(0));
    TStatement Starred(
        Db, (std::string("SELECT count(*) FROM item INDEXED BY item_starred WHERE starred = 1" VESK_NOT_HIDDEN("id")) +
             SNotPaused)
                .c_str());
    Starred.Step();
    C.Starred = static_cast<int>(Starred.Int(0));
    TStatement Today(Db, (std::string("SELECT count(*) FROM item INDEXED BY item_seen WHERE kept = 1 AND ") +
                                      "read = 0 AND " + SToday + VESK_NOT_HIDDEN("id") +
                          SNotPaused)
                             .c_str());
    Today.Bind(1, LocalMidnight(Clock())).Step();
    C.Today = static_cast<int>(Today.Int(0));
    return C;
  });
}

std::optional<std::vector<TLibraryItem>> TLibrary::List(TLibraryView View) {
  return Read<std::vector<TLibraryItem>>([&] {
    std::string Sql = SelectItems("item_unread") + "WHERE i.kept = 1 AND i.read = 0 ";
    if (View == TLibraryView::Starred)
      Sql = SelectItems("item_starred") + "WHERE i.starred = 1 ";
    else if (View == TLibraryView::Today)
      Sql = SelectItems("item_seen") + "WHERE i.kept = 1 AND i." + SToday + " ";
    Sql += VESK_NOT_HIDDEN("i.id");
    TStatement Q(FStore.Handle(), (Sql + SNotPaused + "ORDER BY i.sort_time DESC, i.id DESC").c_str());
    if (View == TLibraryView::Today)
      Q.Bind(1, LocalMidnight(Clock()));
    return ReadItems(FStore.Handle(), Q);
  });
}

std::optional<std::vector<TLibraryItem>> TLibrary::Search(const std::string &Typed, size_t Limit, size_t &Total) {
  Total = 0;
  const std::string Expression = SearchExpression(Typed);
  if (Expression.empty())
    return std::vector<TLibraryItem>{};
  sqlite3 *Db = FStore.Handle();
  auto Run = [&] {
    TStatement Count(Db, "SELECT count(*) FROM item_search WHERE item_search MATCH ?1" VESK_NOT_HIDDEN("rowid"));
    Count.Bind(1, Expression).Step();
    Total = static_cast<size_t>(Count.Int(0));
    // Few matches: the newest Limit of them found by their order alone, then their rows. Many: the
    // kept items walked newest first until Limit of them match, so no match past those is read.
    const std::string Sql =
        Total > SearchWalkFactor * Limit
            ? SelectItems("item_time") + "WHERE i.kept = 1 AND i.id IN (SELECT rowid FROM item_search WHERE "
                                         "item_search MATCH ?1)" VESK_NOT_HIDDEN("i.id")
                                         "ORDER BY i.sort_time DESC, i.id DESC LIMIT ?2"
            : SelectItems() + "WHERE i.id IN (SELECT o.id FROM item_search s JOIN item o INDEXED BY item_order "
                              "ON o.id = s.rowid AND o.kept = 1 WHERE item_search MATCH ?1" VESK_NOT_HIDDEN("o.id")
                              "ORDER BY o.sort_time DESC, o.id DESC LIMIT ?2) "
                              "ORDER BY i.sort_time DESC, i.id DESC";
    TStatement Q(Db, Sql.c_str());
    Q.Bind(1, Expression).Bind(2, static_cast<int64_t>(Limit));
    return ReadItems(Db, Q);
  };
  try {
    return Run();
  } catch (const TStoreError &E) {
    if (!IsIndexFault(E.Code()))
      return std::nullopt;
  }
  // The index is damaged or missing: made afresh from the items, then asked once more.
  if (!FStore.RebuildSearchIndex())
    return std::nullopt;
  return Read<std::vector<TLibraryItem>>(Run);
}

std::optional<TLibraryItem> TLibrary::Item(const TItemRef &Ref) {
  return Read<std::optional<TLibraryItem>>([&]() -> std::optional<TLibraryItem> {
           TStatement Q(FStore.Handle(), (SelectItems() + "WHERE i.feed_id = (SELECT id FROM feed WHERE address = ?1) "
                                                          "AND i.key = ?2 AND i.kept = 1")
                                             .c_str());
           Q.Bind(1, Ref.Feed).Bind(2, Ref.Key);
           std::vector<TLibraryItem> Found = ReadItems(FStore.Handle(), Q);
           if (Found.empty())
             return std::nullopt;
           return std::move(Found.front());
         })
      .value_or(std::nullopt);
}

std::optional<TRssHead> TLibrary::Channel(const std::string &Feed) {
  return Read<std::optional<TRssHead>>([&]() -> std::optional<TRssHead> {
           TStatement Q(FStore.Handle(),
                        "SELECT c.encoding, c.version, c.title, c.link, c.description, c.language, c.last_build_date, "
                        "c.copyright, c.ttl, c.image_url, c.image_title, c.image_link, c.image_description "
                        "FROM channel c JOIN feed f ON f.id = c.feed_id WHERE f.address = ?1");
           Q.Bind(1, Feed);
           if (!Q.Step())
             return std::nullopt;
           TRssHead H;
           H.Encoding = Q.Text(0);
           H.Version = Q.Text(1);
           H.Title = Q.Text(2);
           H.Link = Q.Text(3);
           H.Description = Q.Text(4);
           H.Language = Q.Text(5);
           H.LastBuildDate = Q.Text(6);
           H.Copyright = Q.Text(7);
           H.TTL = static_cast<int32_t>(Q.Int(8));
           H.Image = {Q.Text(9), Q.Text(10), Q.Text(11), Q.Text(12)};
           return H;
         })
      .value_or(std::nullopt);
}

bool TLibrary::SetStarred(const TItemRef &Ref, bool On) {
  return FStore.Transaction([&] {
    TStatement(FStore.Handle(), "UPDATE item SET starred = ?3 WHERE kept = 1 AND key = ?2 AND "
                                "feed_id = (SELECT id FROM feed WHERE address = ?1)")
        .Bind(1, Ref.Feed)
        .Bind(2, Ref.Key)
        .Bind(3, int64_t{On ? 1 : 0})
        .Run();
    return true;
  });
}

bool TLibrary::SetRead(const TItemRef &Ref, bool Read) {
  return FStore.Transaction([&] {
    sqlite3 *Db = FStore.Handle();
    TStatement(Db, "UPDATE item SET read = ?3 WHERE key = ?2 AND feed_id = (SELECT id FROM feed WHERE address = ?1)")
        .Bind(1, Ref.Feed)
        .Bind(2, Ref.Key)
        .Bind(3, int64_t{Read ? 1 : 0})
        .Run();
    TStatement(Db, "UPDATE feed SET unread = (SELECT count(*) FROM item WHERE feed_id = feed.id AND read = 0 AND "
                   "gone_since = 0 AND hidden = 0) WHERE address = ?1")
        .Bind(1, Ref.Feed)
        .Run();
    return true;
  });
}

bool TLibrary::MarkAllRead() {
  return FStore.Transaction([&] {
    TStatement(FStore.Handle(), "UPDATE item SET read = 1 WHERE read = 0").Run();
    TStatement(FStore.Handle(), "UPDATE feed SET unread = 0 WHERE unread <> 0").Run();
    return true;
  });
}

bool TLibrary::SetFeedNames(const std::map<std::string, std::string> &Names) {
  return FStore.Transaction([&] {
    sqlite3 *Db = FStore.Handle();
    TStatement Was(Db, "SELECT name FROM feed_name WHERE address = ?1");
    TStatement Set(Db, "INSERT OR REPLACE INTO feed_name (address, name) VALUES (?1, ?2)");
    TStatement Feed(Db, "SELECT id FROM feed WHERE address = ?1");
    for (const auto &[Address, Name] : Names) {
      Was.Bind(1, Address);
      const bool Same = Was.Step() && Was.Text(0) == Name;
      Was.Reset();
      if (Same)
        continue;
      Set.Bind(1, Address).Bind(2, Name).Run();
      Feed.Bind(1, Address);
      if (Feed.Step())
        IndexFeedName(Db, Feed.Int(0), Name);
      Feed.Reset();
    }
    return true;
  });
}

bool TLibrary::ApplyRetention(int KeepDays) {
  if (KeepDays <= 0)
    return true;
  return FStore.Transaction([&] {
    sqlite3 *Db = FStore.Handle();
    const int64_t Before = Clock() - int64_t{KeepDays} * DaySeconds;
    const char *Aging = "kept = 1 AND read = 1 AND starred = 0 AND first_seen < ?1";
    TStatement(
        Db, (std::string("DELETE FROM item_search WHERE rowid IN (SELECT id FROM item WHERE ") + Aging + ")").c_str())
        .Bind(1, Before)
        .Run();
    TStatement(Db, (std::string("UPDATE item SET kept = 2, title = '', link = '', description = '', pub_date = '', "
                                "category = '', guid = '', enclosures = '' WHERE ") +
                    Aging)
                       .c_str())
        .Bind(1, Before)
        .Run();
    return true;
  });
}

bool TLibrary::CheckSearchIndex() {
  // FTS5's own integrity check holds the store's write lock for seconds over a large library (and
  // a click's read mark would wait for it), so the check compares what the index holds with what
  // the library keeps, in a read; damage inside the index shows when a search or a fetch meets it.
  try {
    sqlite3 *Db = FStore.Handle();
    TStatement Kept(Db, "SELECT count(*) FROM item INDEXED BY item_seen WHERE kept = 1");
    TStatement Indexed(Db, "SELECT count(*) FROM item_search");
    Kept.Step();
    Indexed.Step();
    if (Kept.Int(0) == Indexed.Int(0))
      return true;
  } catch (const TStoreError &E) {
    if (!IsIndexFault(E.Code()))
      return false;
  }
  return FStore.RebuildSearchIndex();
}

} // namespace vesk
