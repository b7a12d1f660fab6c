// Where a window stands: a place kept between runs (each value may be missing), and the pull back
// of a place that no monitor shows onto a monitor's work area. Plain rectangles, no display.
#pragma once

#include <optional>
#include <vector>

namespace vesk {

struct TRect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const TRect &O) const { return X == O.X && Y == O.Y && W == O.W && H == O.H; }
};

// A window's place as kept in the settings file: a value that was missing stays empty.
struct TKeptPlace {
  std::optional<int> X, Y, W, H;
  bool Any() const { return X || Y || W || H; }
  bool operator==(const TKeptPlace &O) const { return X == O.X && Y == O.Y && W == O.W && H == O.H; }
};

// One monitor: its whole rectangle and its work area (without panels and docks).
struct TMonitorArea {
  TRect Monitor;
  TRect WorkArea;
};

// The kept values, each missing one taken from Default.
TRect KeptOrDefault(const TKeptPlace &Kept, const TRect &Default);

// How much of a window's top strip (its only handle for moving a borderless window) a monitor must
// show for the window to count as on screen.
constexpr int StripHeight = 20;
constexpr int MinStripShown = 40;

// True when some monitor shows at least MinStripShown pixels of the place's top strip, and at
// least half of the strip's height.
bool PlaceOnScreen(const TRect &Place, const std::vector<TMonitorArea> &Monitors);

// A place on screen as it is; any other is moved onto the work area of the monitor nearest to it
// (the first listed on a tie) and made no larger than that work area, but not below MinW by MinH.
// Without monitors the place stays as it is.
TRect PullOntoWorkArea(const TRect &Place, const std::vector<TMonitorArea> &Monitors, int MinW, int MinH);

} // namespace vesk
