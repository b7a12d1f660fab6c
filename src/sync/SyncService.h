// Sync with a Tiny Tiny RSS server over the reader's store: the marks queued here go first, then
// the subscriptions both ways, then the server feeds' new headlines and every feed's read and
// starred states. One object works on one store connection and one carrier: the program runs it
// on a worker thread (blocking calls), tests call it directly.
#pragma once

#include "library/FeedStore.h"
#include "net/JsonPost.h"
#include "sync/TtrssTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct TSyncAccount {
  std::string Server;   // [Sync] Server: the tt-rss address (http or https)
  std::string User;     // [Sync] User
  std::string Password; // from the keyring; never in the file, never logged
  bool Set() const { return !Server.empty() && !User.empty(); }
};

// The Sites list as the window holds it, for the subscriptions' comparison.
struct TLocalFeed {
  std::string Address; // as in the Sites list
  std::string Name;    // the name shown (the user's own where one was typed)
};

// What one sync changed, for the window to show.
struct TSyncOutcome {
  TSyncError Error;                    // the first fault: the sync stopped there, nothing local lost
  std::vector<TLocalFeed> FeedsToAdd;  // subscribed on the server, new to the Sites list (server title)
  std::vector<std::string> FeedsToRemove; // unsubscribed on the server since the last sync (Sites list addresses)
  std::vector<std::string> FeedsChanged;  // feed keys whose items or marks changed (recount rows)
  std::size_t MarksSent = 0;
  std::size_t Requests = 0; // requests sent (logins included)
  std::size_t ItemsAdded = 0; // headlines new to the library
};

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
  TSyncOutcome Sync(const std::vector<TLocalFeed> &Local);
  // A feed added or deleted here: subscribed or unsubscribed at the next Sync (kept in the store).
  bool QueueSubscribe(const std::string &Address);
  bool QueueUnsubscribe(const std::string &Address);

  std::function<int64_t()> Clock; // seconds since 1970; replaceable (tests)

  // Requests sent by this service so far (logins included).
  std::size_t RequestCount() const;

private:
  TSyncError Pull(const std::vector<TLocalFeed> &Local, TSyncOutcome &Outcome);
  TSyncError Cooling(); // a fault while the server's host rests
  TSyncError Told(TSyncError E); // a busy server's fault says how long it rests

  TFeedStore &FStore;
  TSyncAccount FAccount;
  std::unique_ptr<TSyncCarrier> FCarrier;
  std::unique_ptr<TTtrssClient> FClient;
};

} // namespace vesk
