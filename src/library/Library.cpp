// The library's queries over the store's item rows (kept = 1), newest first by sort_time, and its
// marks; the search through the FTS5 index, made afresh once when it turns out damaged.
#include "library/Library.h"

#include "library/LibraryFields.h"
#include "library/LibraryIndex.h"

#include <sqlite3.h>

#include <ctime>

namespace vesk {

namespace {

constexpr int64_t TodaySeconds = 24 * 60 * 60;

// Every listing reads these columns of these tables, in the order ReadItem takes them.
const std::string SSelectItems =
    "SELECT f.address, i.key, coalesce(n.name, ''), i.title, i.link, i.description, i.pub_date, i.category, i.guid, "
    "i.enclosures, i.first_seen, i.read, i.starred FROM item i JOIN feed f ON f.id = i.feed_id "
    "LEFT JOIN feed_name n ON n.address = f.address ";

TLibraryItem ReadItem(const TStatement &Q) {
  TLibraryItem L;
  L.Ref = {Q.Text(0), Q.Text(1)};
  L.FeedName = Q.Text(2);
  L.Item.Title = Q.Text(3);
  L.Item.Link = Q.Text(4);
  L.Item.Description = Q.Text(5);
  L.Item.PubDate = Q.Text(6);
  L.Item.Category = Q.Text(7);
  L.Item.Guid = Q.Text(8);
  L.Item.Enclosures = DecodeEnclosures(Q.Text(9));
  L.FirstSeen = Q.Int(10);
  L.Read = Q.Int(11) != 0;
  L.Starred = Q.Int(12) != 0;
  return L;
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

TLibrary::TLibrary(TFeedStore &Store) : Clock([] { return static_cast<int64_t>(std::time(nullptr)); }), FStore(Store) {}

std::optional<TViewCounts> TLibrary::Counts() {
  return Read<TViewCounts>([&] {
    sqlite3 *Db = FStore.Handle();
    TViewCounts C;
    TStatement Unread(Db, "SELECT count(*) FROM item WHERE kept = 1 AND read = 0");
    Unread.Step();
    C.AllUnread = static_cast<int>(Unread.Int(0));
    TStatement Starred(Db, "SELECT count(*) FROM item WHERE starred = 1");
    Starred.Step();
    C.Starred = static_cast<int>(Starred.Int(0));
    TStatement Today(Db, "SELECT count(*) FROM item WHERE kept = 1 AND first_seen >= ?1");
    Today.Bind(1, Clock() - TodaySeconds).Step();
    C.Today = static_cast<int>(Today.Int(0));
    return C;
  });
}

std::optional<std::vector<TLibraryItem>> TLibrary::List(TLibraryView View) {
  return Read<std::vector<TLibraryItem>>([&] {
    const char *Where = "WHERE i.kept = 1 AND i.read = 0 ";
    if (View == TLibraryView::Starred)
      Where = "WHERE i.starred = 1 ";
    else if (View == TLibraryView::Today)
      Where = "WHERE i.kept = 1 AND i.first_seen >= ?1 ";
    TStatement Q(FStore.Handle(), (SSelectItems + Where + "ORDER BY i.sort_time DESC, i.id DESC").c_str());
    if (View == TLibraryView::Today)
      Q.Bind(1, Clock() - TodaySeconds);
    std::vector<TLibraryItem> Items;
    while (Q.Step())
      Items.push_back(ReadItem(Q));
    return Items;
  });
}

std::optional<std::vector<TLibraryItem>> TLibrary::Search(const std::string &Typed, size_t Limit, size_t &Total) {
  Total = 0;
  const std::string Expression = SearchExpression(Typed);
  if (Expression.empty())
    return std::vector<TLibraryItem>{};
  sqlite3 *Db = FStore.Handle();
  auto Run = [&] {
    TStatement Count(Db, "SELECT count(*) FROM item_search WHERE item_search MATCH ?1");
    Count.Bind(1, Expression).Step();
    Total = static_cast<size_t>(Count.Int(0));
    TStatement Q(Db, (SSelectItems + "WHERE i.id IN (SELECT rowid FROM item_search WHERE item_search MATCH ?1) "
                                     "AND i.kept = 1 ORDER BY i.sort_time DESC, i.id DESC LIMIT ?2")
                         .c_str());
    Q.Bind(1, Expression).Bind(2, static_cast<int64_t>(Limit));
    std::vector<TLibraryItem> Items;
    while (Q.Step())
      Items.push_back(ReadItem(Q));
    return Items;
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
           TStatement Q(FStore.Handle(), (SSelectItems + "WHERE f.address = ?1 AND i.key = ?2 AND i.kept = 1").c_str());
           Q.Bind(1, Ref.Feed).Bind(2, Ref.Key);
           if (!Q.Step())
             return std::nullopt;
           return ReadItem(Q);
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
                   "gone_since = 0) WHERE address = ?1")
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
    const int64_t Before = Clock() - int64_t{KeepDays} * TodaySeconds;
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
  if (FStore.Transaction([&] {
        TStatement(FStore.Handle(), "INSERT INTO item_search (item_search) VALUES ('integrity-check')").Run();
        return true;
      }))
    return true;
  return IsIndexFault(FStore.LastErrorCode()) && FStore.RebuildSearchIndex();
}

} // namespace vesk
