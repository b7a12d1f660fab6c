// A watch on the main loop for benchmarks: a timer due every PeriodMs at the highest priority
// notes each time it ran more than NoteMs late (the loop was busy elsewhere), one line
// "stall <seconds since the probe began> <milliseconds late>" in the file, and each text it is
// given as "note <seconds> <text>" (the status line's). Off unless a benchmark asks for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vesk {

class TMainLoopProbe {
public:
  static constexpr int64_t PeriodMs = 10, NoteMs = 20;
  // Writes to Path (replaced); does nothing when it can't be written.
  explicit TMainLoopProbe(const std::string &Path);
  ~TMainLoopProbe();
  TMainLoopProbe(const TMainLoopProbe &) = delete;
  TMainLoopProbe &operator=(const TMainLoopProbe &) = delete;

  void Note(const std::string &Text);

private:
  static int Tick(void *Self);
  double Seconds(int64_t Us) const { return static_cast<double>(Us - FStart) / 1e6; }

  std::FILE *FFile = nullptr;
  unsigned FTimer = 0;
  int64_t FStart = 0;
  int64_t FDue = 0; // microseconds, monotonic
};

} // namespace vesk
