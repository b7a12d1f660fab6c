// A fetch recorded in the store: the feed's validators, its items' identities and read marks, and
// the library's copy of each item (its fields, its search index entry) and of the channel fields.
#include "library/FeedStore.h"

#include "library/LibraryFields.h"
#include "library/LibraryIndex.h"
#include "library/ServerCopies.h"

#include <sqlite3.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vesk {

namespace {

// An item's row: an identity only (recorded before the library), kept, or removed by retention.
enum TKept : int64_t { kpIdentity = 0, kpKept = 1, kpRemoved = 2 };

struct TKnown {
  int64_t Id = 0;
  bool Read = false;
  int64_t GoneSince = 0;
  int64_t Kept = kpIdentity;
  int64_t FirstSeen = 0;
  TRssItem Fields;
  bool Seen = false;
  bool Hidden = false;
  bool Added = false; // first seen in this fetch
};

bool SameFields(const TRssItem &A, const TRssItem &B) {
  return A.Title == B.Title && A.Link == B.Link && A.Description == B.Description && A.PubDate == B.PubDate &&
         A.Category == B.Category && A.Guid == B.Guid &&
         EncodeEnclosures(A.Enclosures) == EncodeEnclosures(B.Enclosures);
}

void KeepChannel(sqlite3 *Db, int64_t FeedId, const TRssHead &H) {
  TStatement Q(Db, "INSERT OR REPLACE INTO channel (feed_id, encoding, version, title, link, description, language, "
                   "last_build_date, copyright, ttl, image_url, image_title, image_link, image_description) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Q.Bind(1, FeedId).Bind(2, H.Encoding).Bind(3, H.Version).Bind(4, H.Title).Bind(5, H.Link).Bind(6, H.Description);
  Q.Bind(7, H.Language).Bind(8, H.LastBuildDate).Bind(9, H.Copyright).Bind(10, int64_t{H.TTL});
  Q.Bind(11, H.Image.Url).Bind(12, H.Image.Title).Bind(13, H.Image.Link).Bind(14, H.Image.Description);
  Q.Run();
}

} // namespace

bool TFeedStore::RecordFetch(const std::string &Address, const TFetchRecord &Fetch, std::vector<bool> &Unread,
                             const std::function<bool(int64_t FeedId)> &Also) {
  std::vector<bool> Flags;
  auto Once = [&] {
    return Transaction([&] {
      const int64_t Id = FeedId(Address, true);
      if (Fetch.Validators)
        TStatement(FDb, "UPDATE feed SET etag = ?2, last_modified = ?3 WHERE id = ?1")
            .Bind(1, Id)
            .Bind(2, Fetch.Validators->ETag)
            .Bind(3, Fetch.Validators->LastModified)
            .Run();
      if (Fetch.KeptAt > 0)
        TStatement(FDb, "UPDATE feed SET kept_at = ?2 WHERE id = ?1").Bind(1, Id).Bind(2, Fetch.KeptAt).Run();
      if (Fetch.Head)
        KeepChannel(FDb, Id, *Fetch.Head);
      RecordItems(Id, Fetch, Flags);
      return !Also || Also(Id);
    });
  };
  bool Ok = Once();
  // A damaged search index never stops a fetch from being kept: it is made afresh, once.
  if (!Ok && IsIndexFault(FLastErrorCode) && RebuildSearchIndex())
    Ok = Once();
  if (Ok)
    Unread = std::move(Flags);
  return Ok;
}

void TFeedStore::RecordItems(int64_t Id, const TFetchRecord &Fetch, std::vector<bool> &Flags) {
  const bool WithFields = Fetch.Items.size() == Fetch.ItemKeys.size() && !Fetch.Items.empty();
  // What the store holds of the feed, read in one pass, so a feed that did not change costs no
  // write at all and a changed one only the rows that changed.
  std::unordered_map<std::string, TKnown> Known;
  {
    TStatement All(FDb, (std::string("SELECT key, id, read, gone_since, kept, first_seen, hidden") +
                         (WithFields ? std::string(", ") + SItemFieldColumns : std::string()) +
                         " FROM item WHERE feed_id = ?1")
                            .c_str());
    All.Bind(1, Id);
    while (All.Step()) {
      TKnown K;
      K.Id = All.Int(1);
      K.Read = All.Int(2) != 0;
      K.GoneSince = All.Int(3);
      K.Kept = All.Int(4);
      K.FirstSeen = All.Int(5);
      K.Hidden = All.Int(6) != 0;
      if (WithFields && K.Kept == kpKept)
        ReadItemFields(All, 7, K.Fields);
      Known.emplace(All.Text(0), std::move(K));
    }
  }
  std::string FeedName;
  if (WithFields) {
    TStatement Name(FDb, "SELECT n.name FROM feed_name n JOIN feed f ON f.address = n.address WHERE f.id = ?1");
    if (Name.Bind(1, Id).Step())
      FeedName = Name.Text(0);
  }
  const int64_t Now = Fetch.Now > 0 ? Fetch.Now : 1;
  TStatement AddKey(FDb, "INSERT INTO item (feed_id, key, first_seen, sort_time) VALUES (?1, ?2, ?3, ?3)");
  TStatement Add(FDb, (std::string("INSERT INTO item (feed_id, key, first_seen, sort_time, kept, ") +
                       SItemFieldColumns + ") VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
                          .c_str());
  TStatement Keep(FDb, (std::string("UPDATE item SET kept = 1, first_seen = ?2, sort_time = ?3, (") +
                        SItemFieldColumns + ") = (?4, ?5, ?6, ?7, ?8, ?9, ?10) WHERE id = ?1")
                           .c_str());
  TStatement Gone(FDb, "UPDATE item SET gone_since = ?2 WHERE id = ?1");
  // The sync server's copies of this feed's items, loaded at the first item not known by its own
  // identity: that item may be one of them, and then takes its row (marks, server id and all).
  std::unique_ptr<TServerCopies> Copies;
  TStatement ReKey(FDb, "UPDATE item SET key = ?2 WHERE id = ?1");
  const auto ServerCopy = [&](const TRssItem &Item) -> int64_t {
    if (!Copies) {
      std::unordered_set<std::string> Listed(Fetch.ItemKeys.begin(), Fetch.ItemKeys.end());
      std::vector<TServerCopies::TCopy> Rows;
      TStatement Q(FDb, "SELECT id, key, guid, link FROM item WHERE feed_id = ?1 AND server_id > 0 AND kept = 1");
      Q.Bind(1, Id);
      while (Q.Step())
        if (!Listed.count(Q.Text(1)))
          Rows.push_back({Q.Int(0), Q.Text(2), Q.Text(3)});
      Copies = std::make_unique<TServerCopies>(std::move(Rows));
    }
    return Copies->Take(Item);
  };
  AddKey.Bind(1, Id).Bind(3, Now);
  Add.Bind(1, Id).Bind(3, Now);
  Flags.assign(Fetch.ItemKeys.size(), false);
  // From the bottom of the feed up: an item higher in the feed gets a higher id, so among items
  // of one moment the views list the feed's own top item first.
  for (size_t N = Fetch.ItemKeys.size(); N-- > 0;) {
    const std::string &Key = Fetch.ItemKeys[N];
    const TRssItem *Item = WithFields ? Fetch.Items[N] : nullptr;
    auto It = Known.find(Key);
    if (It == Known.end() && Item)
      if (const int64_t Copy = ServerCopy(*Item)) {
        for (auto K = Known.begin(); K != Known.end(); ++K)
          if (K->second.Id == Copy) {
            ReKey.Bind(1, Copy).Bind(2, Key).Run();
            TKnown Row = std::move(K->second);
            Known.erase(K);
            It = Known.emplace(Key, std::move(Row)).first;
            break;
          }
      }
    if (It == Known.end()) {
      if (Item) {
        Add.Bind(2, Key).Bind(4, ItemSortTime(Item->PubDate, Now));
        BindItemFields(Add, 5, *Item);
        Add.Run();
      } else
        AddKey.Bind(2, Key).Run();
      It = Known.emplace(Key, TKnown{}).first;
      It->second.Id = sqlite3_last_insert_rowid(FDb);
      if (Item)
        IndexItem(FDb, It->second.Id, *Item, FeedName);
      It->second.Kept = Item ? kpKept : kpIdentity;
      It->second.FirstSeen = Now;
      It->second.Added = true;
      if (Item)
        It->second.Fields = *Item;
    } else {
      TKnown &K = It->second;
      if (K.GoneSince != 0) {
        Gone.Bind(1, K.Id).Bind(2, int64_t{0}).Run(); // back in the feed
        K.GoneSince = 0;
      }
      const bool Fresh = Item && K.Kept == kpIdentity; // first seen before the library
      if (Fresh || (Item && K.Kept == kpKept && !SameFields(K.Fields, *Item))) {
        if (Fresh) // when it was first seen is not known: its date stands for it, if it has one
          K.FirstSeen = ItemSortTime(Item->PubDate, Now);
        else
          UnindexItem(FDb, K.Id);
        Keep.Bind(1, K.Id).Bind(2, K.FirstSeen).Bind(3, ItemSortTime(Item->PubDate, K.FirstSeen));
        BindItemFields(Keep, 4, *Item);
        Keep.Run();
        IndexItem(FDb, K.Id, *Item, FeedName);
        K.Kept = kpKept;
        K.Fields = *Item;
      }
    }
    It->second.Seen = true;
  }
  // The "Hide items containing" entries over the feed's items as they are now: an item they hide
  // that is first seen now is recorded read, so it never turns new later.
  const std::string Muted = MutedExpressionOf(Id);
  std::unordered_set<int64_t> Hidden;
  for (int64_t HiddenId : MutedIds(Muted, Id))
    Hidden.insert(HiddenId);
  TStatement Hide(FDb, "UPDATE item SET hidden = ?2, read = max(read, ?3) WHERE id = ?1");
  for (auto &[Key, K] : Known) {
    const bool Hides = Hidden.count(K.Id) > 0;
    if (Hides == K.Hidden || K.Kept != kpKept)
      continue;
    const bool ReadNow = Hides && K.Added;
    Hide.Bind(1, K.Id).Bind(2, int64_t{Hides ? 1 : 0}).Bind(3, int64_t{ReadNow ? 1 : 0}).Run();
    K.Hidden = Hides;
    K.Read = K.Read || ReadNow;
  }
  for (size_t N = 0; N < Fetch.ItemKeys.size(); ++N) {
    const TKnown &K = Known[Fetch.ItemKeys[N]];
    Flags[N] = !K.Read && !K.Hidden;
  }
  int64_t Unread = 0;
  for (auto &[Key, Item] : Known) {
    if (!Item.Seen && Item.GoneSince == 0)
      Gone.Bind(1, Item.Id).Bind(2, Now).Run(); // it left the feed now
    else if (Item.Seen && !Item.Read && !Item.Hidden)
      ++Unread;
  }
  // Identities gone long enough are forgotten; an item the library keeps stays until retention.
  TStatement(FDb, "DELETE FROM item WHERE feed_id = ?1 AND gone_since > 0 AND gone_since < ?2 AND kept <> 1")
      .Bind(1, Id)
      .Bind(2, Now - ReadMemorySeconds)
      .Run();
  TStatement(FDb, "UPDATE feed SET unread = ?2 WHERE id = ?1").Bind(1, Id).Bind(2, Unread).Run();
}

} // namespace vesk
