// The Sites list beside the sync server: which feeds the background refresh still fetches from
// their publishers, and the names the server's new feeds take in the list.
#pragma once

#include "sync/SyncTypes.h"

#include <set>
#include <string>
#include <vector>

namespace vesk {

// The addresses the background refresh fetches itself: those whose feed key (the address after
// the URL clean-up) the server does not hold, in order.
std::vector<std::string> AddressesLeftToFetch(const std::vector<std::string> &Addresses,
                                              const std::set<std::string> &ServerKeys);

// The server's new feeds as rows to add after Current: one per address not in the list yet,
// named by the server's title on one line (the address when it has none); a name the list holds
// already takes " (2)", " (3)"... so names stay unique.
std::vector<TLocalFeed> FeedsJoiningList(const std::vector<TLocalFeed> &Current, const std::vector<TLocalFeed> &ToAdd);

// The addresses of Current whose feed key is one of Removed's, in order.
std::vector<std::string> FeedsLeavingList(const std::vector<TLocalFeed> &Current,
                                          const std::vector<std::string> &Removed);

// The action that takes the kept feeds (a server listing no feed no longer holds them) out of the
// Sites list, and the one sentence that says they were kept (Count: how many; 0 gives "").
constexpr const char *SRemoveKeptFeeds = "Remove the feeds the server no longer lists";
std::string KeptFeedsSentence(std::size_t Count);

} // namespace vesk
