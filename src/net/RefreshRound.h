// Which background fetches may start now: at most MaxRunning at once and one per host, none to a
// host that is cooling down. Feeds are queued by their key (the caller's number for a feed) with
// their host; the round ends when nothing is queued or running.
#pragma once

#include "net/FeedSchedule.h"

#include <deque>
#include <map>
#include <set>
#include <string>

namespace vesk {

constexpr int MaxRunningFetches = 4;

class TRefreshRound {
public:
  // Queues a feed unless it is queued or running already; false then.
  bool Queue(int Key, const std::string &Host);
  // The first queued feed that may start now (it counts as running from here); -1 when none may.
  int StartNext(const THostCoolDowns &CoolDowns, TUnixTime Now);
  // A running fetch has ended.
  void Finished(int Key);
  // Drops the queued feeds of a host that has begun to cool down; gives how many were dropped.
  int DropHost(const std::string &Host);
  // Drops everything queued (running fetches go on); gives how many were dropped.
  int DropQueued();

  bool Queued(int Key) const;
  bool Running(int Key) const { return FRunning.count(Key) != 0; }
  int RunningCount() const { return static_cast<int>(FRunning.size()); }
  int QueuedCount() const { return static_cast<int>(FQueue.size()); }
  int Left() const { return QueuedCount() + RunningCount(); }
  bool Idle() const { return FQueue.empty() && FRunning.empty(); }

private:
  struct TJob {
    int Key;
    std::string Host;
  };
  std::deque<TJob> FQueue;
  std::map<int, std::string> FRunning; // key -> host
  std::multiset<std::string> FBusyHosts;
};

} // namespace vesk
