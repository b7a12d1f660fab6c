#include "sync/SyncSchedule.h"

#include <algorithm>

namespace vesk {

namespace {
constexpr int64_t BatchMs = MarkBatchSeconds * 1000;
}

bool ReconcileAllDue(bool Asked, int64_t Now, int64_t Last) {
  return Asked || Last <= 0 || Now < Last || Now - Last >= ReconcileSeconds;
}

void TSyncSchedule::SetInterval(int Minutes, int64_t Now) {
  FIntervalMs = Minutes > 0 ? int64_t(Minutes) * 60 * 1000 : 0;
  if (!FStarted)
    return;
  // A new interval counts from now; turned off, only Refresh all syncs.
  FNextSync = FIntervalMs > 0 ? Now + FIntervalMs : -1;
}

void TSyncSchedule::Start(int64_t Now) {
  FStarted = true;
  FNextSync = FIntervalMs > 0 ? Now : -1;
}

void TSyncSchedule::MarksPending(std::size_t Count, int64_t Now) {
  if (Count == 0)
    FFirstPending = -1;
  else if (FPending == 0 || FFirstPending < 0)
    FFirstPending = Now;
  FPending = Count;
}

void TSyncSchedule::SyncNow() { FSyncWanted = true; }

int64_t TSyncSchedule::SendDue() const {
  if (FPending == 0 || FFirstPending < 0)
    return -1;
  const int64_t Due = FPending > MarkBatchAtOnce ? FFirstPending : FFirstPending + BatchMs;
  return std::max(Due, FQuietUntil);
}

TSyncCall TSyncSchedule::Next(int64_t Now) {
  if (Running())
    return TSyncCall::None;
  if (FSyncWanted || (FNextSync >= 0 && Now >= FNextSync)) {
    FSyncWanted = false;
    FRunning = TSyncCall::FullSync;
    return FRunning;
  }
  const int64_t Due = SendDue();
  if (Due >= 0 && Now >= Due) {
    FRunning = TSyncCall::SendQueue;
    return FRunning;
  }
  return TSyncCall::None;
}

void TSyncSchedule::Done(TSyncCall Call, bool Ok, std::size_t PendingAfter, int64_t Now) {
  if (Call == FRunning)
    FRunning = TSyncCall::None;
  if (Call == TSyncCall::FullSync)
    FNextSync = FIntervalMs > 0 ? Now + FIntervalMs : -1;
  // A failed call leaves the server alone for a batch's time; the marks it kept go then.
  FQuietUntil = Ok ? -1 : Now + BatchMs;
  FPending = PendingAfter;
  // What is left (marks made meanwhile, or what a deadline cut off) goes within a batch's time.
  FFirstPending = PendingAfter == 0 ? -1 : Now;
}

int64_t TSyncSchedule::Wait(int64_t Now) const {
  if (Running())
    return -1;
  if (FSyncWanted)
    return 0;
  int64_t At = FNextSync;
  const int64_t Due = SendDue();
  if (Due >= 0 && (At < 0 || Due < At))
    At = Due;
  return At < 0 ? -1 : std::max<int64_t>(0, At - Now);
}

} // namespace vesk
