/*
 * Holds at most one pending deletion as a pair of callbacks, of which no more than one runs. Offer
 * stores them and starts the timer; Undo, Finish or the timer's end then consumes them. A
 * non-empty FUndo is what marks an offer as standing, so each of these paths tests it first.
 */
#include "chain/UndoOffer.h"

#include <utility>

namespace vesk {

void TUndoOffer::Offer(std::function<void()> Undo, std::function<void()> Final) {
  Finish();
  FUndo = std::move(Undo);
  FFinal = std::move(Final);
  StartTimer();
  if (FHost.Show)
    FHost.Show(true);
}

void TUndoOffer::Touch() {
  if (!FUndo)
    return;
  StopTimer();
  StartTimer();
}

void TUndoOffer::StartTimer() {
  if (FHost.StartTimer)
    FStopTimer = FHost.StartTimer(int64_t{UndoSeconds} * 1000, [this] {
      FStopTimer = nullptr; // it has run: nothing to stop
      Finish();
    });
}

void TUndoOffer::StopTimer() {
  if (FStopTimer) {
    std::function<void()> Stop = std::move(FStopTimer);
    FStopTimer = nullptr;
    Stop();
  }
}

bool TUndoOffer::Undo() {
  if (!FUndo)
    return false;
  // Moved out before Close empties both callbacks; when it runs, the offer is already gone, so it
  // may itself make a new one.
  std::function<void()> Undo = std::move(FUndo);
  Close();
  Undo();
  return true;
}

void TUndoOffer::Finish() {
  if (!FUndo)
    return;
  std::function<void()> Final = std::move(FFinal);
  Close();
  if (Final)
    Final();
}

void TUndoOffer::Close() {
  FUndo = nullptr;
  FFinal = nullptr;
  StopTimer();
  if (FHost.Show)
    FHost.Show(false);
}

} // namespace vesk
