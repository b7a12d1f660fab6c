// A feed's health in the reader's store: what each background fetch adds to it (inside the fetch's
// own transaction), a new address given by the user, and the rows the "Feed status" window reads.
#pragma once

#include "library/FeedStore.h"
#include "net/FeedSchedule.h"
#include "refresh/FeedHealth.h"

#include <string>
#include <vector>

namespace vesk {

// Inside the caller's transaction (throws TStoreError): the fetch's time, status and error, one
// more fetch, a 304 with the kept copy's KeptSize as bytes saved, and the runs of failures and of
// 404s begun or ended. A busy host's answer neither begins nor ends a run of failures.
void RecordFetchHealth(TFeedStore &Store, const std::string &Key, const TFetchResult &Result, int64_t KeptSize,
                       TUnixTime Now);

// Inside the caller's transaction: the feed now at NewKey moved once more.
void CountFeedMove(TFeedStore &Store, const std::string &NewKey);

// The feed at Key starts afresh after the user gave it a new address: due now, no failures, no
// longer discontinued, searched for no new address. False when the store failed.
bool ResetAfterNewAddress(TFeedStore &Store, const std::string &Key);

// The background searched the discontinued feed's site (it does so once).
bool MarkAddressSearched(TFeedStore &Store, const std::string &Key);

struct TFeedRef {
  std::string Address;
  std::string Name;
};

// The health of each feed of the list, in its order: one pass over the feeds' rows, one over the
// kept items' counts and one over the hosts' cool-downs. Feeds the store does not know read as never
// fetched. Throws TStoreError.
std::vector<TFeedHealth> ReadFeedHealth(TFeedStore &Store, const std::vector<TFeedRef> &Feeds);

// The links of the items the library keeps for the feed (most recent first), for telling which feed
// found on its site carries it on. Throws TStoreError.
std::vector<std::string> KeptItemLinks(TFeedStore &Store, const std::string &Key);

} // namespace vesk
