// The sync's shared values: the account, the Sites list as sync sees it and what one sync changed.
// Plain data, so the plan and the window's helpers need none of the service.
#pragma once

#include "sync/TtrssTypes.h"

#include <cstddef>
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
  std::vector<std::string> FeedsKept;     // Sites list addresses a server listing no feed no longer
                                          // holds: kept until the user removes them (KeptFeedsSentence)
  std::vector<std::string> FeedsChanged;  // feed keys whose items or marks changed (recount rows)
  std::size_t MarksSent = 0;
  std::size_t Requests = 0; // requests sent (logins included)
  std::size_t ItemsAdded = 0; // headlines new to the library
};

} // namespace vesk
