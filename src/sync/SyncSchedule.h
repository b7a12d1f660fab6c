// When sync talks to its server: queued marks go within MarkBatchSeconds of the first one pending,
// at once when more than MarkBatchAtOnce are pending; a whole sync (queue first, then the server's
// feeds and states) comes with each background refresh interval and with Refresh all. One call
// at a time: what is asked for while one runs waits for its end, asked once however often. After
// a send that failed, nothing is sent again for MarkBatchSeconds. Times are the caller's steady
// clock in milliseconds; the timer that asks Next stays dumb.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr int64_t MarkBatchSeconds = 60;
constexpr std::size_t MarkBatchAtOnce = 100; // more pending than this: sent at once
constexpr double QuitSendSeconds = 3;       // the quit never waits longer for the queue

enum class TSyncCall { None, SendQueue, FullSync };

// Every unread and starred id is asked of the server (a request per 200) at Refresh all and at most
// this often otherwise; other syncs ask the unread ids only of feeds whose counts differ.
constexpr int64_t ReconcileSeconds = 60 * 60;
// Whether this whole sync reconciles every id: Asked (Refresh all), or the last one (Last, seconds
// since 1970; 0 never) is ReconcileSeconds old, or the clock went back past it.
bool ReconcileAllDue(bool Asked, int64_t Now, int64_t Last);

class TSyncSchedule {
public:
  // The background refresh interval in minutes; 0: whole syncs only at Refresh all.
  void SetInterval(int Minutes, int64_t Now);
  // The reader started with an account (or one was just set): a whole sync now when the interval runs.
  void Start(int64_t Now);
  // The queue holds Count marks now (after a mark, or as the store tells after a call).
  void MarksPending(std::size_t Count, int64_t Now);
  // Refresh all: a whole sync as soon as none runs.
  void SyncNow();

  // What to start now; the schedule counts it as running until Done. None while one runs.
  TSyncCall Next(int64_t Now);
  // The call ended; PendingAfter is the queue's size then.
  void Done(TSyncCall Call, bool Ok, std::size_t PendingAfter, int64_t Now);
  // Milliseconds from Now until Next has something to start (0: now); -1 when nothing is due
  // (or a call runs: its end asks again).
  int64_t Wait(int64_t Now) const;

  bool Running() const { return FRunning != TSyncCall::None; }
  std::size_t Pending() const { return FPending; }

private:
  int64_t FIntervalMs = 0;
  bool FStarted = false;
  TSyncCall FRunning = TSyncCall::None;
  bool FSyncWanted = false;
  int64_t FNextSync = -1;       // the next interval's whole sync; -1 none
  std::size_t FPending = 0;
  int64_t FFirstPending = -1;   // when the oldest unsent mark was queued (or the send last failed)
  int64_t FQuietUntil = -1;     // no send before this after a failure
  int64_t SendDue() const;      // when the queue is due; -1 never
};

} // namespace vesk
