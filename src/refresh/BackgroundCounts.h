// The views' counts counted again while a refresh records its fetches: on a worker thread of its
// own, through a connection of its own, at most once a second (TCountPacer) and at once when the
// round has ended, and shown on the main loop, so no fetch makes the window wait for a count over
// the whole library.
#pragma once

#include "library/Library.h"
#include "refresh/CountPacer.h"

#include <functional>
#include <memory>
#include <string>

namespace vesk {

class TBackgroundCounts {
public:
  // Counts the store at StorePath (opened already by the main connection); Show runs on the main
  // loop of the thread that made this object with each count worth showing.
  TBackgroundCounts(std::string StorePath, std::function<void(const TViewCounts &)> Show);
  // Waits for a count that runs; its answer is dropped.
  ~TBackgroundCounts();
  TBackgroundCounts(const TBackgroundCounts &) = delete;
  TBackgroundCounts &operator=(const TBackgroundCounts &) = delete;

  // The counts changed; Urgent: nothing more follows soon (count without waiting out the gap).
  void Changed(bool Urgent);
  // The counts were just counted on the main connection: a count that began before is older and
  // is not shown.
  void CountedHere() { ++FGeneration; }
  // A count is armed, or runs, or its answer is on its way.
  bool Pending() const { return FPacer.Pending(); }

private:
  struct TWorker;
  void Arm(int64_t Ms);
  void Start();
  void Answered(bool Ok, const TViewCounts &Counts, unsigned Generation);

  std::string FStorePath;
  std::function<void(const TViewCounts &)> FShow;
  TCountPacer FPacer;
  unsigned FTimer = 0;
  unsigned FGeneration = 0;
  std::unique_ptr<TWorker> FWorker;
};

} // namespace vesk
