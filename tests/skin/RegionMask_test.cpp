// Regions from mask pictures: all of the colour, none of it, the buttons' rounded corners, runs of
// several colours in one row, intersection and moving.
#include "skin/RegionMask.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

const TRgb Blue{0, 0, 255};
const TRgb Magenta{255, 0, 255};

TRgbImage Filled(int W, int H, TRgb C) {
  TRgbImage Image(W, H);
  Image.Fill(C);
  return Image;
}

} // namespace

TEST(RegionMask, AllBlueIsTheWholeRectangle) {
  TRegion R = TRegion::FromMask(Filled(41, 17, Blue), clBlue);
  EXPECT_EQ(R, TRegion::Rectangle(0, 0, 41, 17));
  EXPECT_EQ(R.Area(), 41 * 17);
  EXPECT_TRUE(R.Contains(0, 0));
  EXPECT_TRUE(R.Contains(40, 16));
  EXPECT_FALSE(R.Contains(41, 16));
  EXPECT_FALSE(R.Contains(-1, 0));
  EXPECT_FALSE(R.Contains(0, 17));
}

TEST(RegionMask, NoBlueIsEmpty) {
  TRegion R = TRegion::FromMask(Filled(25, 17, Magenta), clBlue);
  EXPECT_TRUE(R.Empty());
  EXPECT_FALSE(R.Contains(3, 3));
}

TEST(RegionMask, SystemColourMatchesNothing) {
  // A picture whose pixels happen to equal the system colour's low bytes still gives nothing.
  EXPECT_TRUE(TRegion::FromMask(Filled(5, 5, TRgb{15, 0, 0}), clBtnFace).Empty());
}

TEST(RegionMask, RoundedBottomCornersAreLeftOut) {
  // The 41 x 17 buttons: magenta at (0,16), (1,16), (0,15) and mirrored on the right.
  TRgbImage Mask = Filled(41, 17, Blue);
  for (auto [X, Y] : {std::pair{0, 16}, {1, 16}, {0, 15}, {40, 16}, {39, 16}, {40, 15}})
    Mask.SetPixel(X, Y, Magenta);
  TRegion R = TRegion::FromMask(Mask, clBlue);
  EXPECT_EQ(R.Area(), 41 * 17 - 6);
  EXPECT_FALSE(R.Contains(0, 16));
  EXPECT_FALSE(R.Contains(1, 16));
  EXPECT_FALSE(R.Contains(0, 15));
  EXPECT_FALSE(R.Contains(40, 15));
  EXPECT_TRUE(R.Contains(2, 16));
  EXPECT_TRUE(R.Contains(1, 15));
  EXPECT_TRUE(R.Contains(38, 16));
  // Row 16 is one run between the corners, row 15 one run, the others one full run each.
  std::vector<TRegionSpan> Expected;
  for (int Y = 0; Y < 15; ++Y)
    Expected.push_back({Y, 0, 41});
  Expected.push_back({15, 1, 40});
  Expected.push_back({16, 2, 39});
  EXPECT_EQ(R.Spans(), Expected);
}

TEST(RegionMask, RunsOfOtherColoursSplitARow) {
  TRgbImage Mask = Filled(10, 1, Blue);
  Mask.SetPixel(3, 0, TRgb{0, 0, 254}); // nearly blue is not blue
  Mask.SetPixel(4, 0, Magenta);
  TRegion R = TRegion::FromMask(Mask, clBlue);
  EXPECT_EQ(R.Spans(), (std::vector<TRegionSpan>{{0, 0, 3}, {0, 5, 10}}));
  // Another region colour picks the other pixels.
  EXPECT_EQ(TRegion::FromMask(Mask, clFuchsia).Spans(), (std::vector<TRegionSpan>{{0, 4, 5}}));
}

TEST(RegionMask, IntersectionAndOffset) {
  TRegion A = TRegion::Rectangle(0, 0, 10, 3);
  TRegionSpan Hole[] = {{1, 0, 4}, {1, 6, 10}};
  TRgbImage Mask = Filled(10, 3, Blue);
  for (int X = 4; X < 6; ++X)
    Mask.SetPixel(X, 1, Magenta);
  TRegion B = TRegion::FromMask(Mask, clBlue);
  TRegion C = TRegion::Rectangle(2, 1, 8, 2).Intersect(B);
  EXPECT_EQ(C.Spans(), (std::vector<TRegionSpan>{{1, 2, 4}, {1, 6, 8}}));
  EXPECT_EQ(A.Intersect(B), B);
  EXPECT_EQ(B.Spans()[1], Hole[0]);
  EXPECT_EQ(B.Spans()[2], Hole[1]);
  B.Offset(183, 1);
  EXPECT_TRUE(B.Contains(183, 1));
  EXPECT_FALSE(B.Contains(187, 2));
  EXPECT_TRUE(B.Contains(192, 3));
  int L, T, R, Bo;
  B.Bounds(L, T, R, Bo);
  EXPECT_EQ(L, 183);
  EXPECT_EQ(T, 1);
  EXPECT_EQ(R, 193);
  EXPECT_EQ(Bo, 4);
  EXPECT_TRUE(A.Intersect(TRegion()).Empty());
}
