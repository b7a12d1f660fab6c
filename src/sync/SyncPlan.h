// The subscriptions' three-way comparison: the Sites list now, what the last sync knew and the
// server's list, all by feed key (the address after the URL clean-up), with the additions and
// deletions made here since. A plain function: it decides, the service carries it out.
#pragma once

#include "sync/SyncTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// How the last sync knew a feed.
enum class TSyncKnown {
  None = 0,    // not from the server
  Offered = 1, // the server's, handed to the window to join the Sites list
  Both = 2,    // in the Sites list and on the server
  Kept = 3,    // the server's once; it stopped listing any feed, so the Sites list keeps it until the
               // user removes it or the server lists it again
};

struct TKnownFeed {
  long long ServerId = 0;
  TSyncKnown Known = TSyncKnown::None;
};

struct TSubscriptionInput {
  std::vector<TLocalFeed> Local;            // the Sites list
  std::map<std::string, TKnownFeed> Known;  // by feed key
  std::vector<TSyncFeed> Server;            // the server's feeds now
  std::map<std::string, bool> Queued;       // by feed key: added here (true) or deleted here (false)
};

struct TServerFeedRef {
  std::string Key;
  long long ServerId = 0;
  bool operator==(const TServerFeedRef &O) const { return Key == O.Key && ServerId == O.ServerId; }
};

struct TSubscriptionPlan {
  std::vector<TLocalFeed> Subscribe;          // added here: subscribed on the server (Sites list address)
  std::vector<TServerFeedRef> Unsubscribe;    // deleted here: unsubscribed on the server
  std::vector<TLocalFeed> Add;                // the server's, new here (its address and title)
  std::vector<TServerFeedRef> AddIds;         // the same, by key with their server ids
  std::vector<std::string> Remove;            // gone from the server: Sites list addresses
  std::vector<TServerFeedRef> Held;           // in both lists
  std::vector<std::string> Forget;            // keys whose server id goes (gone from both)
  std::vector<std::string> Kept;              // gone from a server that lists no feed: stays here (keys)
  std::vector<std::string> KeptAddresses;     // the same as Sites list addresses
};

// Key: the feed key of an address (TReaderMemory::FeedKey in the program).
TSubscriptionPlan PlanSubscriptions(const TSubscriptionInput &Input,
                                    const std::function<std::string(const std::string &)> &Key);

} // namespace vesk
