/*
 * Holds fetches in a queue until StartNext moves one to the running set and Finished frees its
 * host. FRunning and FBusyHosts change together in those two methods, so a host counts as busy
 * exactly while its fetch runs.
 */
#include "net/RefreshRound.h"

#include <algorithm>

namespace vesk {

bool TRefreshRound::Queue(int Key, const std::string &Host) {
  if (Running(Key) || Queued(Key))
    return false;
  FQueue.push_back({Key, Host});
  return true;
}

bool TRefreshRound::Queued(int Key) const {
  return std::any_of(FQueue.begin(), FQueue.end(), [Key](const TJob &J) { return J.Key == Key; });
}

int TRefreshRound::StartNext(const THostCoolDowns &CoolDowns, TUnixTime Now) {
  if (RunningCount() >= MaxRunningFetches)
    return -1;
  for (auto It = FQueue.begin(); It != FQueue.end(); ++It) {
    // A job that can't start is passed over and keeps its place, so one slow host doesn't hold up
    // the others.
    if (FBusyHosts.count(It->Host) || CoolDowns.Cooling(It->Host, Now))
      continue;
    // Copied because erase invalidates It.
    const TJob Job = *It;
    FQueue.erase(It);
    FRunning[Job.Key] = Job.Host;
    FBusyHosts.insert(Job.Host);
    return Job.Key;
  }
  return -1;
}

void TRefreshRound::Finished(int Key) {
  auto It = FRunning.find(Key);
  if (It == FRunning.end())
    return;
  FBusyHosts.erase(FBusyHosts.find(It->second));
  FRunning.erase(It);
}

int TRefreshRound::DropHost(const std::string &Host) {
  const size_t Before = FQueue.size();
  FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(), [&](const TJob &J) { return J.Host == Host; }),
               FQueue.end());
  return static_cast<int>(Before - FQueue.size());
}

int TRefreshRound::DropQueued() {
  const int N = QueuedCount();
  FQueue.clear();
  return N;
}

} // namespace vesk
