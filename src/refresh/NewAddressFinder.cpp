/*
 * Runs one search at a time as a chain of callbacks: Find fetches the site's page, PageFetched
 * collects the feeds it names, FetchNext reads them one by one and Finish hands the ranked result
 * to the caller. FFetch serves every request, so the next starts only after the last has answered.
 */
#include "refresh/NewAddressFinder.h"

#include "feedtext/FeedFile.h"
#include "feedtext/PageFeeds.h"

namespace vesk {

TNewAddressFinder::TNewAddressFinder(const TProxy &Proxy, const std::string &TempFolder) : FFetch(Proxy, TempFolder) {}

bool TNewAddressFinder::Find(const std::string &DeadAddress, const std::string &SiteAddress,
                             std::vector<std::string> KeptLinks, const TFeedFormats &Formats, TDone Done) {
  if (Busy() || SiteAddress.empty())
    return false;
  FDead = DeadAddress;
  FSite = SiteAddress;
  FKeptLinks = std::move(KeptLinks);
  FFormats = Formats;
  FNamed.clear();
  FRead.clear();
  FNext = 0;
  if (!FFetch.Start(SiteAddress, {}, Formats, [this](TFetchedFeed &F) { PageFetched(F); }))
    return false;
  // Set only once the fetch has started, so a false return leaves no callback behind. FRunning
  // keeps Busy() true between two fetches of the same search.
  FRunning = true;
  FDone = std::move(Done);
  return true;
}

void TNewAddressFinder::PageFetched(TFetchedFeed &Fetched) {
  const TFetchResult &R = Fetched.Result;
  std::string Page;
  if (R.ErrCode != 0 || R.Status < 200 || R.Status > 299 || !ReadFeedBytes(Fetched.BodyFile, Page)) {
    Finish("The site " + FSite + " could not be fetched" +
           (R.ErrorText.empty() ? std::string(".") : ": " + R.ErrorText));
    return;
  }
  // After redirects the page's address is the last hop's target, not the one asked for.
  const std::string PageAddress = R.Hops.empty() ? R.RequestUrl : R.Hops.back().To;
  for (TPageFeed &Feed : FindPageFeeds(Page, PageAddress, FFormats))
    FNamed.push_back({std::move(Feed.Address), std::move(Feed.Title), {}, 0});
  if (FNamed.empty()) {
    Finish("The site " + FSite + " names no feed.");
    return;
  }
  FetchNext();
}

void TNewAddressFinder::FetchNext() {
  while (FNext < FNamed.size()) {
    // FNext moves on before the fetch starts, so the callback needs its own copy of the index.
    // With three feeds and the dead one second, 0 is fetched, 1 skipped, 2 fetched, and the next
    // call finishes. A fetch that can't start is passed over.
    const size_t Index = FNext++;
    if (FNamed[Index].Address == FDead)
      continue;
    const bool Started = FFetch.Start(FNamed[Index].Address, {}, FFormats, [this, Index](TFetchedFeed &F) {
      if (F.Items) {
        TAddressCandidate &C = FNamed[Index];
        for (const auto &Item : *F.Items)
          C.ItemLinks.push_back(Item->Link);
        FRead.push_back(C);
      }
      FetchNext();
    });
    if (Started)
      return;
  }
  Finish(FRead.empty() ? "None of the feeds the site " + FSite + " names could be read." : std::string());
}

void TNewAddressFinder::Finish(const std::string &Failure) {
  FRunning = false;
  // Moved out before the call, so a new search begun inside Done can't overwrite the callback
  // while it runs.
  TDone Done = std::move(FDone);
  FDone = nullptr;
  const std::vector<TAddressCandidate> Ranked = RankCandidates(std::move(FRead), FKeptLinks, FDead);
  FRead.clear();
  if (Done)
    Done(Ranked, Failure);
}

} // namespace vesk
