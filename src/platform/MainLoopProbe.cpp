/*
 * Compares each run of a repeating timer with the moment it was due and writes the late ones to a
 * text file, flushed line by line so that a benchmark ended abruptly keeps them. When the file
 * can't be opened no timer is started, so Tick can rely on an open file.
 */
#include "platform/MainLoopProbe.h"

#include <glib.h>

namespace vesk {

TMainLoopProbe::TMainLoopProbe(const std::string &Path) : FFile(std::fopen(Path.c_str(), "w")) {
  if (!FFile)
    return;
  FStart = g_get_monotonic_time();
  FDue = FStart + PeriodMs * 1000;
  FTimer = g_timeout_add_full(G_PRIORITY_HIGH, PeriodMs, &TMainLoopProbe::Tick, this, nullptr);
}

TMainLoopProbe::~TMainLoopProbe() {
  if (FTimer)
    g_source_remove(FTimer);
  if (FFile)
    std::fclose(FFile);
}

int TMainLoopProbe::Tick(void *Data) {
  auto &P = *static_cast<TMainLoopProbe *>(Data);
  const int64_t Now = g_get_monotonic_time();
  const int64_t Late = Now - P.FDue;
  // A tick due at 1.000 s that runs at 1.035 s writes "stall 1.000 35.0"; one exactly 20 ms late
  // writes nothing.
  if (Late > NoteMs * 1000) {
    std::fprintf(P.FFile, "stall %.3f %.1f\n", P.Seconds(P.FDue), static_cast<double>(Late) / 1000);
    std::fflush(P.FFile);
  }
  // GLib's timer is due a period after it last ran, so the next lateness is measured from now.
  P.FDue = Now + PeriodMs * 1000;
  return G_SOURCE_CONTINUE;
}

void TMainLoopProbe::Note(const std::string &Text) {
  if (!FFile)
    return;
  std::fprintf(FFile, "note %.3f %s\n", Seconds(g_get_monotonic_time()), Text.c_str());
  std::fflush(FFile);
}

} // namespace vesk
