// A window's kept place: missing values taken from the default, and places that no monitor shows
// (off screen, on a monitor since unplugged, the top strip above the screen) pulled onto the
// nearest work area, no larger than it; places on screen left alone.
#include "support/WindowPlace.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vesk;

namespace vesk {
// Checks how a window's kept position and size become the place it opens at: gaps are filled from
// a default first, then a place that no monitor shows is moved onto a work area. The tests call
// these two steps separately on plain rectangles, so no display is needed. This operator prints a
// rectangle as "X,Y WxH" in failure messages, and it has to be in the rectangle's own namespace
// for GoogleTest to find it.
std::ostream &operator<<(std::ostream &Out, const TRect &R) {
  return Out << R.X << "," << R.Y << " " << R.W << "x" << R.H;
}
} // namespace vesk

TEST(WindowPlace, MissingValuesComeFromTheDefault) {
  const TRect Default{370, 50, 350, 400};
  struct TCase {
    const char *Name;
    // Each of the four values is filled on its own. Zero counts as kept, as the last row shows;
    // only nullopt takes the default.
    TKeptPlace Kept;
    TRect Expected;
  } const Cases[] = {
      {"nothing kept", {}, Default},
      {"all kept", {10, 20, 500, 600}, {10, 20, 500, 600}},
      {"position only", {10, 20, std::nullopt, std::nullopt}, {10, 20, 350, 400}},
      {"size only", {std::nullopt, std::nullopt, 640, 480}, {370, 50, 640, 480}},
      {"height missing", {0, 0, 700, std::nullopt}, {0, 0, 700, 400}},
  };
  for (const TCase &C : Cases) {
    EXPECT_EQ(KeptOrDefault(C.Kept, Default), C.Expected) << C.Name;
    EXPECT_EQ(C.Kept.Any(), !(C.Kept == TKeptPlace{})) << C.Name;
  }
}

TEST(WindowPlace, PlacesNoMonitorShowsArePulledOntoTheWorkArea) {
  // One 1920x1080 monitor with a 32 pixel panel at the top; a second 1280x1024 monitor to its right.
  const TMonitorArea Left{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
  // This monitor has no panel, so its work area equals its full area.
  const TMonitorArea Right{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
  const std::vector<TMonitorArea> One{Left};
  const std::vector<TMonitorArea> Two{Left, Right};
  struct TCase {
    const char *Name;
    const std::vector<TMonitorArea> &Monitors;
    TRect Place;
    // A place is judged against the whole monitor but pulled onto the work area, which is why Y 0
    // under the panel stays while a pulled window lands at 32 or lower. The move is the shortest
    // one: X 5000 becomes 1920 - 350 = 1570, and Y 1500 becomes 32 + 1048 - 400 = 680. At X 1890
    // only 30 pixels remain visible, too few to stay; at 1800 there are 120. Y -10 is still
    // accepted and -15 is not.
    TRect Expected;
  } const Cases[] = {
      {"inside", One, {100, 100, 350, 400}, {100, 100, 350, 400}},
      {"partly off the right edge, strip still shown", One, {1800, 100, 350, 400}, {1800, 100, 350, 400}},
      {"under the panel (the monitor shows it)", One, {100, 0, 350, 400}, {100, 0, 350, 400}},
      {"far off to the right", One, {5000, 300, 350, 400}, {1570, 300, 350, 400}},
      {"far off to the upper left", One, {-3000, -2000, 350, 400}, {0, 32, 350, 400}},
      {"below the screen", One, {200, 1500, 350, 400}, {200, 680, 350, 400}},
      {"only 30 pixels of the strip shown", One, {1890, 100, 350, 400}, {1570, 100, 350, 400}},
      {"strip above the top, body shown", One, {300, -15, 350, 400}, {300, 32, 350, 400}},
      {"half the strip shown", One, {300, -10, 350, 400}, {300, -10, 350, 400}},
      {"larger than the work area", One, {-100, 5000, 2500, 1500}, {0, 32, 1920, 1048}},
      {"on the second monitor", Two, {2500, 200, 350, 400}, {2500, 200, 350, 400}},
      {"on a monitor since unplugged", One, {2500, 200, 350, 400}, {1570, 200, 350, 400}},
      {"off the second monitor's right edge", Two, {3500, 900, 350, 400}, {2850, 624, 350, 400}},
      {"beneath the second monitor", Two, {2000, 1050, 350, 400}, {2000, 624, 350, 400}},
      {"straddling both", Two, {1800, 100, 350, 400}, {1800, 100, 350, 400}},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(PullOntoWorkArea(C.Place, C.Monitors, 350, 300), C.Expected) << C.Name;
}

TEST(WindowPlace, SmallWorkAreaKeepsTheMinimumAndNoMonitorsChangesNothing) {
  const std::vector<TMonitorArea> Small{{{0, 0, 320, 240}, {0, 0, 320, 240}}};
  // The minimum of 350x300 wins over the smaller work area, so 500x500 shrinks only that far and
  // overhangs at the right and bottom, with the top left corner kept visible.
  EXPECT_EQ(PullOntoWorkArea({900, 900, 500, 500}, Small, 350, 300), (TRect{0, 0, 350, 300}));
  EXPECT_EQ(PullOntoWorkArea({-9000, -9000, 350, 400}, {}, 350, 300), (TRect{-9000, -9000, 350, 400}));
  // Without monitors the place counts as off screen, yet the line above expects it unchanged, as
  // there is no area to pull it onto.
  EXPECT_FALSE(PlaceOnScreen({-9000, -9000, 350, 400}, {}));
}
