/*
 * Fills in a window's remembered place and moves it back when too little of its top strip shows on
 * a monitor. A place that passes the check is returned untouched; otherwise the nearest monitor is
 * chosen by its full area, and the window is resized and shifted to suit that monitor's work area.
 */
#include "support/WindowPlace.h"

#include <algorithm>
#include <cstdint>

namespace vesk {

namespace {

// The overlap of two rectangles in each direction (0 or less: none).
void Overlap(const TRect &A, const TRect &B, int &Width, int &Height) {
  Width = std::min(A.X + A.W, B.X + B.W) - std::max(A.X, B.X);
  Height = std::min(A.Y + A.H, B.Y + B.H) - std::max(A.Y, B.Y);
}

// The squared gap between two rectangles (0 when they touch or overlap).
int64_t GapSquared(const TRect &A, const TRect &B) {
  // Widened to 64 bits before adding, so far-off coordinates don't overflow an int.
  const int64_t Dx = std::max({int64_t{0}, int64_t{B.X} - (int64_t{A.X} + A.W), int64_t{A.X} - (int64_t{B.X} + B.W)});
  const int64_t Dy = std::max({int64_t{0}, int64_t{B.Y} - (int64_t{A.Y} + A.H), int64_t{A.Y} - (int64_t{B.Y} + B.H)});
  return Dx * Dx + Dy * Dy;
}

// Start of a span of Length placed inside [AreaStart, AreaStart + AreaLength), as near Start as fits.
int FitSpan(int Start, int Length, int AreaStart, int AreaLength) {
  // This also keeps clamp's upper bound from falling below its lower one. Start 1800, Length 400
  // and an area from 0 to 1920 give 1520.
  if (Length >= AreaLength)
    return AreaStart;
  return std::clamp(Start, AreaStart, AreaStart + AreaLength - Length);
}

} // namespace

TRect KeptOrDefault(const TKeptPlace &Kept, const TRect &Default) {
  return TRect{Kept.X.value_or(Default.X), Kept.Y.value_or(Default.Y), Kept.W.value_or(Default.W),
               Kept.H.value_or(Default.H)};
}

bool PlaceOnScreen(const TRect &Place, const std::vector<TMonitorArea> &Monitors) {
  const TRect Strip{Place.X, Place.Y, Place.W, StripHeight};
  for (const TMonitorArea &M : Monitors) {
    int Width = 0, Height = 0;
    Overlap(Strip, M.Monitor, Width, Height);
    // One monitor must show enough alone; shares aren't summed. A window narrower than
    // MinStripShown needs its full width.
    if (Width >= std::min(MinStripShown, Place.W) && Height * 2 >= StripHeight)
      return true;
  }
  return false;
}

TRect PullOntoWorkArea(const TRect &Place, const std::vector<TMonitorArea> &Monitors, int MinW, int MinH) {
  if (Monitors.empty() || PlaceOnScreen(Place, Monitors))
    return Place;
  const TMonitorArea *Nearest = &Monitors.front();
  for (const TMonitorArea &M : Monitors)
    if (GapSquared(Place, M.Monitor) < GapSquared(Place, Nearest->Monitor))
      Nearest = &M;
  const TRect &Area = Nearest->WorkArea;
  TRect Result;
  // The minimum wins over the work area: a 600 wide area with MinW 800 gives 800, and FitSpan then
  // starts it at the area's edge.
  Result.W = std::max(std::min(Place.W, Area.W), MinW);
  Result.H = std::max(std::min(Place.H, Area.H), MinH);
  Result.X = FitSpan(Place.X, Result.W, Area.X, Area.W);
  Result.Y = FitSpan(Place.Y, Result.H, Area.Y, Area.H);
  return Result;
}

} // namespace vesk
