// When the views' counts are counted again while fetches keep changing them: at most once a
// GapMs, one count at a time, and at once when what changed them has ended (a round's last fetch).
// Plain logic over the caller's clock (milliseconds); the caller owns the timer and the count.
#pragma once

#include <cstdint>

namespace vesk {

class TCountPacer {
public:
  static constexpr int64_t GapMs = 1000;

  // The counts changed. Returns in how many milliseconds a count should start (the caller arms its
  // one timer for it, replacing any), or -1: nothing to arm (a count is armed, or one runs and
  // another follows it).
  int64_t Changed(int64_t NowMs, bool Urgent);
  // The timer ended and the count starts now.
  void Started(int64_t NowMs);
  // The count's answer is in: in how many milliseconds the next one should start, or -1 (none).
  int64_t Finished(int64_t NowMs);
  // A count is armed or running.
  bool Pending() const { return FState != TState::Idle; }

private:
  enum class TState { Idle, Armed, Running };
  TState FState = TState::Idle;
  bool FAgain = false;       // changed while the count ran: another follows
  bool FAgainUrgent = false; // ... at once
  int64_t FArmedFor = 0;
  int64_t FLastStart = -GapMs;
};

} // namespace vesk
