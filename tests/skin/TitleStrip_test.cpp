// The title strip picture: exact pixels of the windows' 150 x 18 strip, the corner, the fade's
// direction, and the degenerate sizes and colours.
#include "skin/TitleStrip.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Checks the painted strip by reading pixels back from a new image for each call. Strip makes the
// image at the asked size, paints it from the corner colour towards the base colour and returns
// it, so no state passes between tests. The two default colours share full red, which leaves green
// and blue to show the fade.
const TColor Base = RGBColor(0xFF, 0x77, 0x35);
const TColor Corner = RGBColor(0xFF, 0xA4, 0x48);

TRgbImage Strip(int W, int H, TColor C = Corner, TColor B = Base) {
  TRgbImage Image(W, H);
  PaintTitleStrip(C, B, Image);
  return Image;
}

} // namespace

TEST(TitleStrip, WindowsStripPixels) {
  TRgbImage Image = Strip(150, 18);
  ASSERT_EQ(Image.Width(), 150);
  ASSERT_EQ(Image.Height(), 18);
  // Expected values follow base + (corner - base) * m, rounded to nearest. At (75, 0), m =
  // cos(pi/4) = 0.7071, so green is 119 + 45 * 0.7071 = 150.8 -> 151.
  struct {
    int X, Y;
    TRgb Expected;
  } Cases[] = {
      {0, 0, {255, 164, 72}},  {75, 0, {255, 151, 66}},   {149, 0, {255, 119, 53}},
      {0, 17, {255, 123, 55}}, {149, 17, {255, 119, 53}},
  };
  for (const auto &C : Cases) {
    TRgb P = Image.Pixel(C.X, C.Y);
    EXPECT_EQ(P, C.Expected) << "pixel " << C.X << "," << C.Y << " is " << int(P.R) << "," << int(P.G) << ","
                             << int(P.B);
  }
}

TEST(TitleStrip, RedStaysFullAndTheFadeFallsRightAndDown) {
  TRgbImage Image = Strip(150, 18);
  for (int Y = 0; Y < 18; ++Y)
    for (int X = 0; X < 150; ++X) {
      TRgb P = Image.Pixel(X, Y);
      ASSERT_EQ(P.R, 255);
      ASSERT_GE(P.G, 119);
      ASSERT_LE(P.G, 164);
      ASSERT_GE(P.B, 53);
      ASSERT_LE(P.B, 72);
      // Neighbours may be equal, because rounding spreads 45 green steps over 150 columns.
      if (X > 0) {
        ASSERT_LE(P.G, Image.Pixel(X - 1, Y).G);
      }
      if (Y > 0) {
        ASSERT_LE(P.G, Image.Pixel(X, Y - 1).G);
      }
    }
}

TEST(TitleStrip, EmptySizesGiveEmptyPictures) {
  EXPECT_TRUE(Strip(0, 18).Empty());
  EXPECT_TRUE(Strip(150, 0).Empty());
  EXPECT_TRUE(Strip(0, 0).Bytes().empty());
}

TEST(TitleStrip, EqualColoursGiveAUniformPicture) {
  const TColor C = RGBColor(10, 200, 99);
  // With equal colours the deltas are zero, so position must not matter.
  TRgbImage Image = Strip(37, 5, C, C);
  for (int Y = 0; Y < 5; ++Y)
    for (int X = 0; X < 37; ++X)
      ASSERT_EQ(Image.Pixel(X, Y), (TRgb{10, 200, 99}));
}

TEST(TitleStrip, DarkerCornerFadesUpToTheBase) {
  // A corner darker than the base: the deltas are negative, rounding still goes to nearest.
  TRgbImage Image = Strip(4, 2, RGBColor(0, 0, 0), RGBColor(200, 100, 50));
  EXPECT_EQ(Image.Pixel(0, 0), (TRgb{0, 0, 0}));
  // (1, 0): m = cos(pi/8) = 0.92388 -> 200 - 184.78 = 15.22 -> 15; 100 - 92.39 -> 8; 50 - 46.19 -> 4.
  EXPECT_EQ(Image.Pixel(1, 0), (TRgb{15, 8, 4}));
}
