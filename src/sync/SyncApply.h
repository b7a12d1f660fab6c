// What a sync brought from the server, applied to the store in one transaction: the feeds' server
// ids as the subscriptions' plan left them, the new headlines as library items of their feeds
// (matched by server article id, else by the reader's own identity of an item), and the read and
// starred states from the id lists. Marks still queued here are never overwritten; what the pull
// changes is never queued back.
#pragma once

#include "library/FeedStore.h"
#include "library/ServerCopies.h"
#include "sync/SyncPlan.h"
#include "sync/TtrssTypes.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk {

struct TSyncPull {
  // Feeds: by key with their server ids.
  std::vector<TServerFeedRef> Subscribed; // subscribed from here now (in the Sites list)
  std::vector<TServerFeedRef> Held;       // in both lists
  std::vector<TServerFeedRef> Offered;    // the server's, handed to the window
  std::vector<std::string> Dropped;       // keys the server no longer holds for this reader
  std::vector<std::string> Kept;          // keys kept here though the server lists no feed
  std::map<std::string, bool> DoneChanges; // the queued feed changes acted on (removed if unchanged)
  // Headlines (each article once) and the server feeds whose headlines were pulled whole.
  std::vector<TSyncHeadline> Headlines;
  std::set<long long> PulledFeeds;
  bool PulledAll = false; // every server feed's headlines came (the first pull)
  std::set<long long> Paused; // server feed ids paused here: their headlines left out, pulled whole later
  int64_t SinceId = -1;   // the new last article id; -1: unchanged
  // States: the starred ids (all of them) when asked, and the unread ids of these server feeds.
  std::optional<std::set<long long>> Starred;
  std::set<long long> UnreadOf;   // server feed ids reconciled
  bool UnreadOfAll = false;       // every server feed reconciled
  std::set<long long> UnreadIds;
  int64_t ReconciledAt = 0; // every id reconciled at this time (0: not this time)
  int64_t Now = 0;
};

struct TSyncApplied {
  std::vector<std::string> FeedsChanged; // keys
  std::size_t ItemsAdded = 0;
  std::size_t ItemsMatched = 0; // bridged by the reader's own identity
};

// The date a headline's Unix time stands for, as a feed writes it (RFC 822, in UTC).
std::string SyncItemDate(long long Updated);
// An item as the library keeps it from a headline.
TRssItem SyncItem(const TSyncHeadline &H);

// Throws TStoreError; call inside a store transaction.
TSyncApplied ApplySyncPull(TFeedStore &Store, const TSyncPull &Pull);

} // namespace vesk
