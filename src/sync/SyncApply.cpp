#include "sync/SyncApply.h"

#include "feedtext/ItemKey.h"
#include "library/LibraryFields.h"
#include "library/LibraryIndex.h"
#include "library/ServerCopies.h"
#include "sync/SyncStore.h"

#include <glib.h>
#include <sqlite3.h>

#include <ctime>
#include <map>
#include <memory>
#include <unordered_map>

namespace vesk {

namespace {

constexpr char KeySeparator = '\x1f';

// An item of a feed that has no server id yet: what the reader knows of its identity.
struct TCandidate {
  int64_t Id = 0;
  std::string Key;
  std::string Link;
  int64_t SortTime = 0;
  bool Read = false;
  bool Starred = false;
  int64_t Kept = 0;
  bool Taken = false;
};

// The items of one feed that a headline may be the server's copy of.
struct TCandidates {
  std::vector<TCandidate> Items;
  std::unordered_map<std::string, size_t> ByKey, ByGuid, ByHash;
  std::unordered_multimap<std::string, size_t> ByLink;

  void Load(sqlite3 *Db, int64_t FeedId) {
    TStatement Q(Db, "SELECT id, key, link, guid, sort_time, read, starred, kept FROM item "
                     "WHERE feed_id = ?1 AND server_id = 0");
    Q.Bind(1, FeedId);
    while (Q.Step()) {
      TCandidate C;
      C.Id = Q.Int(0);
      C.Key = Q.Text(1);
      C.Link = Q.Text(2);
      std::string Guid = Q.Text(3);
      C.SortTime = Q.Int(4);
      C.Read = Q.Int(5) != 0;
      C.Starred = Q.Int(6) != 0;
      C.Kept = Q.Int(7);
      // An identity row keeps no fields: its key still holds the guid or the link.
      if (C.Key.size() > 2 && C.Key[1] == KeySeparator) {
        const std::string Value = C.Key.substr(2);
        if (C.Key[0] == 'g' && Guid.empty())
          Guid = Value;
        else if (C.Key[0] == 'l' && C.Link.empty())
          C.Link = Value.substr(0, Value.find(KeySeparator));
      }
      const size_t N = Items.size();
      ByKey.emplace(C.Key, N);
      if (!Guid.empty()) {
        ByGuid.emplace(Guid, N);
        ByHash.emplace(Sha1Hex(Guid), N);
      } else if (!C.Link.empty()) {
        ByHash.emplace(Sha1Hex(C.Link), N);
      }
      if (!C.Link.empty())
        ByLink.emplace(C.Link, N);
      Items.push_back(std::move(C));
    }
  }

  TCandidate *Free(const std::unordered_map<std::string, size_t> &Map, const std::string &Value) {
    if (Value.empty())
      return nullptr;
    const auto It = Map.find(Value);
    return It != Map.end() && !Items[It->second].Taken ? &Items[It->second] : nullptr;
  }

  // The reader's item this headline is: its key, its guid, tt-rss's hash of its guid, its link
  // and date, its link alone when only one item has it.
  TCandidate *Match(const TSyncHeadline &H, const std::string &Key) {
    TCandidate *C = Free(ByKey, Key);
    if (!C)
      C = Free(ByGuid, H.Guid);
    if (!C)
      C = Free(ByHash, TtrssGuidHash(H.Guid));
    if (!C && !H.Link.empty()) {
      const auto Range = ByLink.equal_range(H.Link);
      TCandidate *Only = nullptr;
      size_t Count = 0;
      for (auto It = Range.first; It != Range.second && !C; ++It) {
        TCandidate &Item = Items[It->second];
        if (Item.Taken)
          continue;
        if (H.Updated > 0 && Item.SortTime == H.Updated)
          C = &Item;
        Only = &Item;
        ++Count;
      }
      if (!C && Count == 1)
        C = Only;
    }
    if (C)
      C->Taken = true;
    return C;
  }
};

struct TFeedRow {
  int64_t Id = 0;
  std::string Key;
  std::string Name;
  std::unique_ptr<TCandidates> Candidates; // loaded at its first new headline
};

void SetFeed(sqlite3 *Db, const TServerFeedRef &F, int64_t Known) {
  TStatement(Db, "INSERT INTO feed (address) VALUES (?1) ON CONFLICT (address) DO NOTHING").Bind(1, F.Key).Run();
  // Another server id is another feed there: its headlines are pulled afresh.
  TStatement(Db, "UPDATE feed SET server_pulled = CASE WHEN server_feed_id = ?2 THEN server_pulled ELSE 0 END, "
                 "server_feed_id = ?2, server_known = ?3 WHERE address = ?1")
      .Bind(1, F.Key)
      .Bind(2, static_cast<int64_t>(F.ServerId))
      .Bind(3, Known)
      .Run();
}

} // namespace

std::string SyncItemDate(long long Updated) {
  if (Updated <= 0)
    return {};
  static const char *const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t T = static_cast<std::time_t>(Updated);
  std::tm Tm{};
  if (!gmtime_r(&T, &Tm))
    return {};
  char Text[64];
  std::snprintf(Text, sizeof Text, "%s, %02d %s %04d %02d:%02d:%02d +0000", Days[Tm.tm_wday % 7], Tm.tm_mday,
                Months[Tm.tm_mon % 12], Tm.tm_year + 1900, Tm.tm_hour, Tm.tm_min, Tm.tm_sec);
  return Text;
}

TRssItem SyncItem(const TSyncHeadline &H) {
  TRssItem Item;
  Item.Title = H.Title;
  Item.Link = H.Link;
  Item.Description = H.Content;
  Item.PubDate = SyncItemDate(H.Updated);
  Item.Guid = H.Guid;
  return Item;
}

TSyncApplied ApplySyncPull(TFeedStore &Store, const TSyncPull &Pull) {
  sqlite3 *Db = Store.Handle();
  TSyncApplied Applied;
  // Nothing this transaction changes goes back into the queue.
  syncstore::SetState(Db, "pulling", 1);

  for (const TServerFeedRef &F : Pull.Subscribed)
    SetFeed(Db, F, 2);
  for (const TServerFeedRef &F : Pull.Held)
    SetFeed(Db, F, 2);
  for (const TServerFeedRef &F : Pull.Offered)
    SetFeed(Db, F, 1);
  {
    TStatement Drop(Db, "UPDATE feed SET server_feed_id = 0, server_known = 0, server_pulled = 0 WHERE address = ?1");
    for (const std::string &Key : Pull.Dropped)
      Drop.Bind(1, Key).Run();
    // Kept here, no longer the server's: its items lose their article ids (another account's or a
    // reset server's ids name other articles), so no id list the server sends touches them.
    TStatement Keep(Db, "UPDATE feed SET server_feed_id = 0, server_known = 3, server_pulled = 0 WHERE address = ?1");
    TStatement Unlink(Db, "UPDATE item SET server_id = 0 WHERE feed_id = (SELECT id FROM feed WHERE address = ?1)");
    for (const std::string &Key : Pull.Kept) {
      Keep.Bind(1, Key).Run();
      Unlink.Bind(1, Key).Run();
    }
    TStatement Done(Db, "DELETE FROM sync_feed_change WHERE address = ?1 AND subscribe = ?2");
    for (const auto &[Key, Subscribe] : Pull.DoneChanges)
      Done.Bind(1, Key).Bind(2, int64_t{Subscribe ? 1 : 0}).Run();
  }

  // The feeds the server holds, by server id.
  std::map<long long, TFeedRow> Feeds;
  {
    TStatement Q(Db, "SELECT f.id, f.address, f.server_feed_id, coalesce(n.name, '') FROM feed f "
                     "LEFT JOIN feed_name n ON n.address = f.address WHERE f.server_feed_id > 0");
    while (Q.Step()) {
      TFeedRow &Row = Feeds[Q.Int(2)];
      Row.Id = Q.Int(0);
      Row.Key = Q.Text(1);
      Row.Name = Q.Text(3);
    }
  }

  std::set<int64_t> QueuedRead = syncstore::QueuedItems(Db, TSyncMark::Unread);
  std::set<int64_t> QueuedStar = syncstore::QueuedItems(Db, TSyncMark::Starred);
  std::set<int64_t> Touched; // feeds (store ids) whose items changed

  // The items with a server id: item id, feed, read, starred.
  struct TServerItem {
    int64_t Id, FeedId;
    bool Read, Starred;
  };
  std::unordered_map<long long, TServerItem> ByArticle;
  {
    TStatement Q(Db, "SELECT server_id, id, feed_id, read, starred FROM item WHERE server_id > 0");
    while (Q.Step())
      ByArticle[Q.Int(0)] = {Q.Int(1), Q.Int(2), Q.Int(3) != 0, Q.Int(4) != 0};
  }

  // An item deleted here (kept 3 or 4) stays out of every view and count, whatever the server says.
  TStatement SetRead(Db, "UPDATE item SET read = ?2 WHERE id = ?1 AND kept < 3");
  TStatement SetStar(Db, "UPDATE item SET starred = ?2 WHERE id = ?1 AND kept < 3");
  auto Mark = [&](TServerItem &I, std::optional<bool> Read, std::optional<bool> Starred) {
    if (Read && *Read != I.Read && !QueuedRead.count(I.Id)) {
      SetRead.Bind(1, I.Id).Bind(2, int64_t{*Read ? 1 : 0}).Run();
      I.Read = *Read;
      Touched.insert(I.FeedId);
    }
    if (Starred && *Starred != I.Starred && !QueuedStar.count(I.Id)) {
      SetStar.Bind(1, I.Id).Bind(2, int64_t{*Starred ? 1 : 0}).Run();
      I.Starred = *Starred;
      Touched.insert(I.FeedId);
    }
  };

  // New headlines.
  TStatement Add(Db, (std::string("INSERT INTO item (feed_id, key, first_seen, sort_time, kept, read, starred, "
                                  "server_id, ") +
                      SItemFieldColumns + ") VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
                                          "ON CONFLICT (feed_id, key) DO NOTHING")
                         .c_str());
  TStatement Bridge(Db, "UPDATE item SET server_id = ?2 WHERE id = ?1");
  TStatement Fill(Db, (std::string("UPDATE item SET kept = 1, (") + SItemFieldColumns +
                       ") = (?2, ?3, ?4, ?5, ?6, ?7, ?8) WHERE id = ?1")
                          .c_str());
  for (const TSyncHeadline &H : Pull.Headlines) {
    const auto Known = ByArticle.find(H.Id);
    if (Known != ByArticle.end()) {
      Mark(Known->second, !H.Unread, H.Starred);
      continue;
    }
    const auto Feed = Feeds.find(H.FeedId);
    if (Feed == Feeds.end())
      continue; // a feed this reader does not list
    TFeedRow &Row = Feed->second;
    const TRssItem Item = SyncItem(H);
    const std::string Key = TItemKey(Item).Text();
    if (!Row.Candidates) {
      Row.Candidates = std::make_unique<TCandidates>();
      Row.Candidates->Load(Db, Row.Id);
    }
    Touched.insert(Row.Id);
    if (TCandidate *C = Row.Candidates->Match(H, Key)) {
      // Fetched here from the publisher too: read or starred on either side stays so, and what
      // only this side knows goes to the server with the queue.
      Bridge.Bind(1, C->Id).Bind(2, static_cast<int64_t>(H.Id)).Run();
      if (C->Kept == 0) {
        BindItemFields(Fill, 2, Item);
        Fill.Bind(1, C->Id).Run();
        IndexItem(Db, C->Id, Item, Row.Name);
      }
      TServerItem &I = ByArticle[H.Id] = {C->Id, Row.Id, C->Read, C->Starred};
      Mark(I, C->Read || !H.Unread, C->Starred || H.Starred);
      const bool Deleted = C->Kept >= 3; // its marks here are the deletion's, not the user's
      if (!Deleted && C->Read && H.Unread && QueuedRead.insert(C->Id).second)
        syncstore::QueueMark(Db, C->Id, TSyncMark::Unread, false);
      if (!Deleted && C->Starred && !H.Starred && QueuedStar.insert(C->Id).second)
        syncstore::QueueMark(Db, C->Id, TSyncMark::Starred, true);
      ++Applied.ItemsMatched;
      continue;
    }
    const int64_t Now = Pull.Now > 0 ? Pull.Now : 1;
    Add.Bind(1, Row.Id).Bind(2, Key).Bind(3, Now).Bind(4, ItemSortTime(Item.PubDate, Now));
    Add.Bind(5, int64_t{H.Unread ? 0 : 1}).Bind(6, int64_t{H.Starred ? 1 : 0}).Bind(7, static_cast<int64_t>(H.Id));
    BindItemFields(Add, 8, Item);
    Add.Run();
    if (sqlite3_changes(Db) == 0) {
      // Another article of the feed has this identity already: the server's id tells them apart.
      Add.Bind(2, std::string("s") + KeySeparator + std::to_string(H.Id)).Run();
      if (sqlite3_changes(Db) == 0)
        continue;
    }
    const int64_t Id = sqlite3_last_insert_rowid(Db);
    IndexItem(Db, Id, Item, Row.Name);
    ByArticle[H.Id] = {Id, Row.Id, !H.Unread, H.Starred};
    ++Applied.ItemsAdded;
  }

  // States from the id lists.
  if (Pull.Starred)
    for (auto &[Article, I] : ByArticle)
      Mark(I, std::nullopt, Pull.Starred->count(Article) > 0);
  if (Pull.UnreadOfAll || !Pull.UnreadOf.empty()) {
    std::set<int64_t> Reconciled;
    for (const auto &[ServerId, Row] : Feeds)
      if (Pull.UnreadOfAll || Pull.UnreadOf.count(ServerId))
        Reconciled.insert(Row.Id);
    for (auto &[Article, I] : ByArticle)
      if (Reconciled.count(I.FeedId))
        Mark(I, Pull.UnreadIds.count(Article) == 0, std::nullopt);
  }

  // Where the pull got to.
  {
    TStatement Pulled(Db, "UPDATE feed SET server_pulled = ?2 WHERE server_feed_id = ?1");
    for (const auto &[ServerId, Row] : Feeds)
      if (Pull.Paused.count(ServerId))
        Pulled.Bind(1, static_cast<int64_t>(ServerId)).Bind(2, int64_t{0}).Run();
      else if (Pull.PulledAll || Pull.PulledFeeds.count(ServerId))
        Pulled.Bind(1, static_cast<int64_t>(ServerId)).Bind(2, int64_t{1}).Run();
  }
  if (Pull.SinceId >= 0)
    syncstore::SetState(Db, "since_id", Pull.SinceId);
  if (Pull.ReconciledAt > 0)
    syncstore::SetState(Db, "reconciled_at", Pull.ReconciledAt);
  TStatement Address(Db, "SELECT address FROM feed WHERE id = ?1");
  for (const int64_t Id : Touched) {
    Store.HideMutedAndCount(Id); // the words that hide items apply to what the server brought too
    Address.Bind(1, Id);
    if (Address.Step())
      Applied.FeedsChanged.push_back(Address.Text(0));
    Address.Reset();
  }
  syncstore::SetState(Db, "pulling", 0);
  return Applied;
}

} // namespace vesk
