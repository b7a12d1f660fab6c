/*
 * A three-state machine, Idle to Armed to Running and back, that folds changes made during a count
 * into one follow-up.
 */
#include "refresh/CountPacer.h"

#include <algorithm>

namespace vesk {

int64_t TCountPacer::Changed(int64_t NowMs, bool Urgent) {
  switch (FState) {
  case TState::Idle:
    FState = TState::Armed;
    // With the last start at 5000, a change at 5400 waits 600 ms; an urgent one, or one at 7000,
    // waits 0.
    FArmedFor = Urgent ? NowMs : std::max(NowMs, FLastStart + GapMs);
    return FArmedFor - NowMs;
  case TState::Armed:
    if (!Urgent || FArmedFor <= NowMs)
      return -1;
    FArmedFor = NowMs;
    return 0;
  case TState::Running:
    FAgain = true;
    FAgainUrgent = FAgainUrgent || Urgent;
    return -1;
  }
  return -1;
}

void TCountPacer::Started(int64_t NowMs) {
  FState = TState::Running;
  FLastStart = NowMs;
  FAgain = false;
  FAgainUrgent = false;
}

int64_t TCountPacer::Finished(int64_t NowMs) {
  FState = TState::Idle;
  if (!FAgain)
    return -1;
  const bool Urgent = FAgainUrgent;
  FAgain = false;
  FAgainUrgent = false;
  return Changed(NowMs, Urgent);
}

} // namespace vesk
