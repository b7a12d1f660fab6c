// An item the user deleted: its row stays as an identity (kept = 3), read and unstarred so no count
// or view meets it, out of the search index; its fields stay for an undo until the deletion is final
// (kept = 4, the fields emptied).
#include "library/Library.h"

#include "library/LibraryFields.h"
#include "library/LibraryIndex.h"

#include <sqlite3.h>

namespace vesk {

namespace {

constexpr int64_t KeptDeleted = 3, KeptDeletedForGood = 4;

// A deletion made final: the fields go, the identity (feed and key) stays.
constexpr const char *SFinish = "UPDATE item SET kept = ?3, title = '', link = '', description = '', pub_date = '', "
                                "category = '', guid = '', enclosures = '' WHERE kept = 3";

// The feed's unread count again, after one of its items changed.
void Recount(sqlite3 *Db, int64_t FeedId) {
  TStatement(Db, "UPDATE feed SET unread = (SELECT count(*) FROM item WHERE feed_id = ?1 AND read = 0 AND "
                 "gone_since = 0) WHERE id = ?1")
      .Bind(1, FeedId)
      .Run();
}

} // namespace

std::optional<TDeletedItem> TLibrary::Delete(const TItemRef &Ref) {
  std::optional<TDeletedItem> Deleted;
  const bool Ok = FStore.Transaction([&] {
    sqlite3 *Db = FStore.Handle();
    TStatement Q(Db, "SELECT i.id, i.feed_id, i.read, i.starred, i.kept FROM item i JOIN feed f ON f.id = i.feed_id "
                     "WHERE f.address = ?1 AND i.key = ?2 AND i.kept NOT IN (3, 4)");
    Q.Bind(1, Ref.Feed).Bind(2, Ref.Key);
    if (!Q.Step())
      return true;
    const int64_t Id = Q.Int(0), FeedId = Q.Int(1);
    Deleted = TDeletedItem{Ref, Q.Int(2) != 0, Q.Int(3) != 0, Q.Int(4)};
    Q.Reset();
    if (Deleted->Kept == 1)
      UnindexItem(Db, Id);
    TStatement(Db, "UPDATE item SET kept = ?2, read = 1, starred = 0 WHERE id = ?1")
        .Bind(1, Id)
        .Bind(2, KeptDeleted)
        .Run();
    Recount(Db, FeedId);
    return true;
  });
  if (!Ok)
    return std::nullopt;
  return Deleted;
}

bool TLibrary::Restore(const TDeletedItem &Deleted) {
  return FStore.Transaction([&] {
    sqlite3 *Db = FStore.Handle();
    TStatement Q(Db, (std::string("SELECT i.id, i.feed_id, coalesce(n.name, ''), ") + SItemFieldColumns +
                      " FROM item i JOIN feed f ON f.id = i.feed_id LEFT JOIN feed_name n ON n.address = f.address "
                      "WHERE f.address = ?1 AND i.key = ?2 AND i.kept = 3")
                         .c_str());
    Q.Bind(1, Deleted.Ref.Feed).Bind(2, Deleted.Ref.Key);
    if (!Q.Step())
      return true; // not deleted (any more): nothing to give back
    const int64_t Id = Q.Int(0), FeedId = Q.Int(1);
    const std::string FeedName = Q.Text(2);
    TRssItem Fields;
    ReadItemFields(Q, 3, Fields);
    Q.Reset();
    TStatement(Db, "UPDATE item SET kept = ?2, read = ?3, starred = ?4 WHERE id = ?1")
        .Bind(1, Id)
        .Bind(2, Deleted.Kept)
        .Bind(3, int64_t{Deleted.Read ? 1 : 0})
        .Bind(4, int64_t{Deleted.Starred ? 1 : 0})
        .Run();
    if (Deleted.Kept == 1)
      IndexItem(Db, Id, Fields, FeedName);
    Recount(Db, FeedId);
    return true;
  });
}

bool TLibrary::FinishDeletion(const TItemRef &Ref) {
  return FStore.Transaction([&] {
    TStatement(FStore.Handle(), (std::string(SFinish) + " AND key = ?2 AND feed_id = (SELECT id FROM feed WHERE "
                                                        "address = ?1)")
                                    .c_str())
        .Bind(1, Ref.Feed)
        .Bind(2, Ref.Key)
        .Bind(3, KeptDeletedForGood)
        .Run();
    return true;
  });
}

bool TLibrary::FinishStandingDeletions() {
  return FStore.Transaction([&] {
    TStatement(FStore.Handle(), SFinish).Bind(3, KeptDeletedForGood).Run();
    return true;
  });
}

} // namespace vesk
