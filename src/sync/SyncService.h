// Sync with a Tiny Tiny RSS server over the reader's store: the marks queued here go first, then
// the subscriptions both ways, then the server feeds' new headlines and every feed's read and
// starred states. One object works on one store connection and one carrier: the program runs it
// on a worker thread (blocking calls), tests call it directly.
#pragma once

#include "library/FeedStore.h"
#include "net/JsonPost.h"
#include "sync/SyncTypes.h"
#include "sync/TtrssTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

// Store side of the queue (also usable from the main thread's connection).
// Marks become queue rows in the same transaction as the mark itself (inside the store: every
// path that changes an item's read or starred state queues it while sync is on), so a crash after
// the click loses nothing. Pulls from the server never queue what they apply.
// The account was set (On) or removed: while off nothing is queued.
bool SetSyncOn(TFeedStore &Store, bool On);
// Queued marks that can be sent (their items have a server id). A mark on an item the server has
// not been matched with yet waits in the queue (not counted here) until a pull matches the item,
// or goes with the item when the store forgets it.
std::size_t PendingMarks(TFeedStore &Store);
// A feed added (Subscribe) or deleted here, kept for the next Sync; false when the store failed.
bool QueueSubscription(TFeedStore &Store, const std::string &Address, bool Subscribe);
// Feed keys the server holds (the background refresh leaves them to sync).
std::vector<std::string> ServerFeedKeys(TFeedStore &Store);
// Feed keys kept here though the server stopped listing any feed (until removed or listed again).
std::vector<std::string> KeptFeedKeys(TFeedStore &Store);
// The user removed them: they are no server's feeds any more; false when the store failed.
bool ForgetKeptFeeds(TFeedStore &Store);

class TTtrssClient;
class TSyncCarrier;

class TSyncService {
public:
  TSyncService(TFeedStore &Store, TJsonPost &Carrier, TSyncAccount Account);
  ~TSyncService();
  TSyncService(const TSyncService &) = delete;
  TSyncService &operator=(const TSyncService &) = delete;

  // Logs in and out: the sentence for Preferences' check ("Logged in to ... as ...", or the fault's text).
  TSyncError Check();
  // Sends queued marks in batches (the API's comma lists, 200 ids each); a failed send keeps the
  // queue. Stops starting new requests once Deadline (steady-clock seconds from now, 0 = none) passes
  // (what is left stays queued, no fault). Sent gets how many marks the server took.
  TSyncError SendQueue(double DeadlineSeconds = 0);
  TSyncError SendQueue(double DeadlineSeconds, std::size_t &Sent);
  // One whole sync: queue first, then subscriptions (Local: the Sites list now), headlines of the
  // server's feeds by since_id in pages of 200, unread and starred ids reconciled.
  // Asked (Refresh all), or an hour after the last, every unread and starred id is reconciled
  // (ReconcileAllDue); otherwise the unread ids of feeds whose counts differ.
  TSyncOutcome Sync(const std::vector<TLocalFeed> &Local, bool Asked = false);
  // A feed added or deleted here: subscribed or unsubscribed at the next Sync (kept in the store).
  bool QueueSubscribe(const std::string &Address);
  bool QueueUnsubscribe(const std::string &Address);

  std::function<int64_t()> Clock; // seconds since 1970; replaceable (tests)

  // Requests sent by this service so far (logins included).
  std::size_t RequestCount() const;

private:
  TSyncError Pull(const std::vector<TLocalFeed> &Local, bool Asked, TSyncOutcome &Outcome);
  // Sends the queue; Taken gets the rows the server took (still in the store).
  TSyncError SendMarks(double DeadlineSeconds, std::vector<int64_t> &Taken);
  bool RemoveTaken(std::vector<int64_t> &Taken); // in a transaction of its own; empties Taken
  TSyncError Cooling(); // a fault while the server's host rests
  TSyncError Told(TSyncError E); // a busy server's fault says how long it rests

  TFeedStore &FStore;
  TSyncAccount FAccount;
  std::unique_ptr<TSyncCarrier> FCarrier;
  std::unique_ptr<TTtrssClient> FClient;
};

} // namespace vesk
