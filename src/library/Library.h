// The library of items: everything the reader has recorded, kept past its feed's window, listed by
// views, found by search, starred and marked. Plain code over one store connection (TFeedStore):
// tests call it without a display, and the window gets rows, never SQL.
#pragma once

#include "feedtext/RssRecords.h"
#include "library/FeedStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

// The rows above the feeds in the Sites list.
enum class TLibraryView { AllUnread, Starred, Today };

// An item's place in the library: its feed's key (the address after the URL clean-up, as
// TReaderMemory::FeedKey gives it) and its identity in that feed (TItemKey's text).
struct TItemRef {
  std::string Feed;
  std::string Key;
  bool operator==(const TItemRef &O) const { return Feed == O.Feed && Key == O.Key; }
};

// One kept item, as the Items list and the item's page need it without its feed.
struct TLibraryItem {
  TItemRef Ref;
  std::string FeedName;  // the feed's name in the Sites list, as last given by SetFeedNames
  TRssItem Item;         // title, description, link, date, category, guid and enclosures as read
  int64_t FirstSeen = 0; // seconds since 1970
  bool Read = false;
  bool Starred = false;
};

// An item the user deleted, with the state Restore gives back.
struct TDeletedItem {
  TItemRef Ref;
  bool Read = false;
  bool Starred = false;
  int64_t Kept = 1; // its row's state before: 1 kept, 0 an identity only, 2 removed by retention
};

// The counts the views' rows show in the "New" column: unread items, but every starred one.
struct TViewCounts {
  int AllUnread = 0;
  int Starred = 0;
  int Today = 0; // unread items of "Today"
};

// The start of Now's day in the local time zone, in seconds since 1970.
int64_t LocalMidnight(int64_t Now);

class TLibrary {
public:
  // Works on the store's connection; the store outlives the library object.
  explicit TLibrary(TFeedStore &Store);

  // Seconds since 1970; replaceable (tests).
  std::function<int64_t()> Clock;

  // The views' counts; nothing when the store failed.
  std::optional<TViewCounts> Counts();
  // A view's items, newest first (the item's parsed date when not later than when it was first
  // seen, else that; among equals the feed's own top item first). "Today" lists the items whose
  // time, so taken, is since the last local midnight.
  std::optional<std::vector<TLibraryItem>> List(TLibraryView View);
  // Every kept item matching what the user typed (any text: never an error), newest first, at most
  // Limit of them; Total gets how many match in all. An empty query matches nothing. A short word
  // can match most of a large library: a search box searches through TLibrarySearcher instead.
  std::optional<std::vector<TLibraryItem>> Search(const std::string &Typed, size_t Limit, size_t &Total);
  // One kept item, and the channel fields its feed's page shows (kept per feed).
  std::optional<TLibraryItem> Item(const TItemRef &Ref);
  std::optional<TRssHead> Channel(const std::string &Feed);

  bool SetStarred(const TItemRef &Ref, bool On);
  // Read or unread again; the feed's unread count follows.
  bool SetRead(const TItemRef &Ref, bool Read);
  // Every unread item of every feed becomes read ("Mark all as read" on "All unread").
  bool MarkAllRead();
  // The Sites list's names by feed key; the search finds items by their feed's name.
  bool SetFeedNames(const std::map<std::string, std::string> &Names);

  // Takes an item out of the library at once: out of the views, the search, its feed's Items list
  // (TFeedStore::Omissions) and every count; its identity stays, so its feed never brings it back
  // nor counts it as new. Its fields stay until FinishDeletion, so Restore gives it back as it was.
  // Nothing when the store failed, or the item is not there or deleted already.
  std::optional<TDeletedItem> Delete(const TItemRef &Ref);
  bool Restore(const TDeletedItem &Deleted);
  // The deletion can't be undone any more: the item's fields go, its identity stays.
  bool FinishDeletion(const TItemRef &Ref);
  // Every deletion still waiting for its end (a run that stopped during the undo offer) made final:
  // the program's start calls it before any offer can stand.
  bool FinishStandingDeletions();
  // The "Hide items containing" entries, and a new list of them applied to every kept item (see
  // TFeedStore::MutedEntries); the counts follow.
  std::optional<std::vector<TMutedEntry>> MutedEntries() { return FStore.MutedEntries(); }
  bool SetMutedEntries(const std::vector<TMutedEntry> &Entries) { return FStore.SetMutedEntries(Entries); }

  // Removes read, unstarred items first seen more than KeepDays days ago (0: keeps everything);
  // their identity stays so they never come back as new. For a worker's own connection.
  bool ApplyRetention(int KeepDays);
  // Checks that the search index holds as many items as the library keeps (a read: no write lock
  // held) and makes it afresh from the kept items when not, or when it is damaged or missing. For
  // a worker's own connection; false when the store failed.
  bool CheckSearchIndex();

private:
  TFeedStore &FStore;
};

} // namespace vesk
