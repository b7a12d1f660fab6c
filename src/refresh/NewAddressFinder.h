// The search for a dead feed's new address: its site's page fetched as the background fetches
// feeds (the same client, proxy, time limit and size limit), the feeds the page names found as the
// reader's discovery finds them, each of those fetched and read, and the ones that read offered
// with those whose items the library keeps for the dead feed first. Nothing is changed here: the
// user chooses.
#pragma once

#include "feedtext/FeedFormats.h"
#include "refresh/BackgroundFetch.h"
#include "refresh/FeedHealth.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class TNewAddressFinder {
public:
  // Found: the feeds that read, ranked (RankCandidates); Failure: why there are none, one sentence.
  using TDone = std::function<void(const std::vector<TAddressCandidate> &Found, const std::string &Failure)>;

  // Proxy and TempFolder must outlive this object.
  TNewAddressFinder(const TProxy &Proxy, const std::string &TempFolder);

  // Starts the search of SiteAddress for DeadAddress's successor; false (no Done) while one runs
  // or the site can't be asked for.
  bool Find(const std::string &DeadAddress, const std::string &SiteAddress, std::vector<std::string> KeptLinks,
            const TFeedFormats &Formats, TDone Done);
  bool Busy() const { return FFetch.Busy() || FRunning; }

private:
  void PageFetched(TFetchedFeed &Fetched);
  void FetchNext();
  void Finish(const std::string &Failure);

  TBackgroundFetch FFetch;
  bool FRunning = false;
  std::string FDead, FSite;
  std::vector<std::string> FKeptLinks;
  TFeedFormats FFormats;
  TDone FDone;
  std::vector<TAddressCandidate> FNamed; // the page's feeds, fetched one after another
  size_t FNext = 0;
  std::vector<TAddressCandidate> FRead; // those that read as feeds
};

} // namespace vesk
