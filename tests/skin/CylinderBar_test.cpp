// The cylinder bar's pixels and rules without a display: the main window's instance (colours of
// the brightest and lowest rows, the empty part, the fill's end), percentages and texts, Min/Max,
// refused values, the repaint guard and OnProgressDone, frames, bevels, flat and vertical bars.
#include "skin/CylinderBar.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

const TColor Page = RGBColor(255, 230, 217);

// The main window's ProgressBar: 150 x 14 with the form's settings.
void MainWindowLook(TCylinderBar &Bar) {
  Bar.SetBounds(150, 14);
  Bar.SetBackBorderColor(clGray);
  Bar.SetBackColor(Page);
  Bar.SetBevelColor(Page);
  Bar.SetColor(Page);
  Bar.SetForeLineColor(Page);
  Bar.SetForeColor(RGBColor(255, 102, 0));
  Bar.SetBevelInner(bvNone);
  Bar.SetBevelOuter(bvNone);
  Bar.SetBevelWidth(1);
  Bar.SetBorderWidth(0);
  Bar.SetCylinderEffect(ceMaximum);
  Bar.SetFontEffect(feShadowBottomRight);
  Bar.SetFontShadowColor(clSilver);
  Bar.SetShowText(false);
}

TRgbImage Paint(TCylinderBar &Bar) {
  TRgbImage Image;
  EXPECT_TRUE(Bar.PaintBar(Image));
  return Image;
}

std::string Str(TRgb C) { return std::to_string(C.R) + "," + std::to_string(C.G) + "," + std::to_string(C.B); }

} // namespace

TEST(CylinderPaint, MainWindowGeometry) {
  TCylinderBar Bar;
  MainWindowLook(Bar);
  EXPECT_EQ(Bar.BarRect().Left, 2);
  EXPECT_EQ(Bar.BarRect().Width(), 146);
  EXPECT_EQ(Bar.BarRect().Height(), 10);
  EXPECT_EQ(Bar.RowStep(), 25.0f);
  EXPECT_FLOAT_EQ(Bar.ForeFactors()[0], 1.0f);
  EXPECT_FLOAT_EQ(Bar.ForeFactors()[1], 0.55f);
  EXPECT_FLOAT_EQ(Bar.ForeFactors()[2], 0.25f);
}

TEST(CylinderPaint, MainWindowRowsAndEmptyPart) {
  TCylinderBar Bar;
  MainWindowLook(Bar);
  Bar.SetPosition(50);
  TRgbImage Image = Paint(Bar);
  const int Top = 2; // bar area's first row
  // The brightest row of the filled part is the bar area's fourth row (distance 0).
  EXPECT_EQ(Str(Image.Pixel(10, Top + 3)), "255,140,63");
  // The lowest row inside the frame is the bar area's ninth (distance 5).
  EXPECT_EQ(Str(Image.Pixel(10, Top + 8)), "130,71,32");
  // The empty part's brightest row.
  EXPECT_EQ(Str(Image.Pixel(100, Top + 3)), "255,236,226");
  // Within a row the filled part shares one colour, and so does the empty part.
  for (int X = 3; X < 75; ++X)
    ASSERT_EQ(Image.Pixel(X, Top + 5), Image.Pixel(3, Top + 5)) << X;
  for (int X = 76; X < 147; ++X)
    ASSERT_EQ(Image.Pixel(X, Top + 5), Image.Pixel(146, Top + 5)) << X;
  // The fill's end column carries the line colour (the page colour, shaded).
  EXPECT_EQ(Str(Image.Pixel(75, Top + 3)), "255,236,226");
  // Frame: a grey ring around the bar area; outside it the control's colour (no bevels).
  EXPECT_EQ(Image.Pixel(2, 2), TRgb::Of(clGray));
  EXPECT_EQ(Image.Pixel(147, 11), TRgb::Of(clGray));
  EXPECT_EQ(Image.Pixel(60, 11), TRgb::Of(clGray));
  EXPECT_EQ(Image.Pixel(0, 0), TRgb::Of(Page));
  EXPECT_EQ(Image.Pixel(1, 7), TRgb::Of(Page));
  EXPECT_EQ(Image.Pixel(149, 13), TRgb::Of(Page));
}

TEST(CylinderPaint, FillEndAtZeroHalfAndFull) {
  TCylinderBar Bar;
  MainWindowLook(Bar);
  struct {
    int Position, FillEnd;
  } Cases[] = {{0, 3}, {50, 75}, {100, 148}, {1, 3}, {99, 146}, {2, 5}, {3, 6}};
  for (const auto &C : Cases) {
    Bar.SetPosition(C.Position);
    EXPECT_EQ(Bar.FillEnd(), C.FillEnd) << "position " << C.Position;
  }
}

TEST(CylinderPaint, PercentTexts) {
  TCylinderBar Bar;
  struct {
    int Min, Max, Position;
    const char *Text;
  } Cases[] = {
      {0, 8, 1, "12%"},          // 12.5 rounds to the even 12
      {0, 8, 3, "38%"},          // 37.5 rounds to the even 38
      {0, 200, 199, "complete"}, // 99.5 rounds to 100
      {0, 200, 1, "0%"},         // 0.5 rounds to 0
      {0, 100, 45, "45%"},       {-50, 50, 0, "50%"}, {0, 100, 100, "complete"},
  };
  for (const auto &C : Cases) {
    Bar.SetMax(1000);
    Bar.SetMin(C.Min);
    Bar.SetMax(C.Max);
    Bar.SetPosition(C.Position);
    EXPECT_EQ(Bar.DisplayText(), C.Text) << C.Min << ".." << C.Max << " at " << C.Position;
  }
  Bar.SetTextDone("");
  EXPECT_EQ(Bar.DisplayText(), "100%");
  Bar.SetText(" percent");
  EXPECT_EQ(Bar.DisplayText(), "100 percent");
}

TEST(CylinderPaint, MinMaxRules) {
  TCylinderBar Bar;
  Bar.SetMax(0); // equal to Min: becomes Min + 1
  EXPECT_EQ(Bar.Max(), 1);
  Bar.SetMax(100);
  Bar.SetMin(100); // equal to Max: becomes Max - 1
  EXPECT_EQ(Bar.Min(), 99);
  Bar.SetMin(200); // still not below Max: refused
  EXPECT_EQ(Bar.Min(), 99);
  Bar.SetMin(0);
  Bar.SetMax(-5); // not above Min: refused
  EXPECT_EQ(Bar.Max(), 100);

  Bar.SetPosition(150);
  EXPECT_EQ(Bar.Position(), 100);
  Bar.SetPosition(-3);
  EXPECT_EQ(Bar.Position(), 0);
  Bar.SetPosition(80);
  Bar.SetMax(50); // Position is pulled into the range
  EXPECT_EQ(Bar.Position(), 50);
  Bar.SetMin(40);
  Bar.SetPosition(10);
  EXPECT_EQ(Bar.Position(), 40);
  EXPECT_EQ(Bar.Percent(), 0);
}

TEST(CylinderPaint, RepaintGuardAndProgressDone) {
  TCylinderBar Bar;
  MainWindowLook(Bar);
  int Repaints = 0, Done = 0;
  Bar.OnRepaint = [&] { ++Repaints; };
  Bar.OnProgressDone = [&] { ++Done; };

  Bar.SetPosition(40);
  EXPECT_EQ(Repaints, 1);
  Bar.SetPosition(40); // same value: nothing
  EXPECT_EQ(Repaints, 1);
  Bar.SetPosition(100);
  EXPECT_EQ(Done, 1);
  EXPECT_EQ(Repaints, 2);
  Bar.SetPosition(100); // already there: no event
  Bar.SetPosition(250); // clamped to where it is: no event
  EXPECT_EQ(Done, 1);
  EXPECT_EQ(Repaints, 2);
  Bar.SetPosition(0);
  Bar.SetPosition(100); // reaching Max again fires again
  EXPECT_EQ(Done, 2);
  Bar.SetBounds(200, 14); // a resize at Max that moves the fill's end fires again
  EXPECT_EQ(Done, 3);
}

TEST(CylinderPaint, FlatEffectGivesAFlatBar) {
  TCylinderBar Bar;
  MainWindowLook(Bar);
  Bar.SetCylinderEffect(ceFlat);
  EXPECT_EQ(Bar.RowStep(), 0.0f);
  Bar.SetPosition(50);
  TRgbImage Image = Paint(Bar);
  // Every row of the filled part: ColorRGB 255 times the factors.
  for (int Y = 3; Y <= 10; ++Y) {
    ASSERT_EQ(Str(Image.Pixel(20, Y)), "255,140,63") << Y;
    ASSERT_EQ(Str(Image.Pixel(120, Y)), "255,236,226") << Y;
  }
}

TEST(CylinderPaint, DefaultLookFramesAndBevels) {
  // Defaults: 150 x 22, outer bevel lowered, inner raised, width 1, border 2 on button face.
  TCylinderBar Bar;
  EXPECT_EQ(Bar.BarRect().Left, 4);
  EXPECT_EQ(Bar.BevelRect().Left, 3);
  TRgbImage Image = Paint(Bar);
  const TRgb Face = TRgb::Of(clBtnFace), Shadow = TRgb::Of(clBtnShadow), Light = TRgb::Of(clBtnHighlight);
  // Outer ring: top and left shadow, bottom and right highlight (the far corners too).
  EXPECT_EQ(Image.Pixel(0, 0), Shadow);
  EXPECT_EQ(Image.Pixel(148, 0), Shadow);
  EXPECT_EQ(Image.Pixel(149, 0), Light);
  EXPECT_EQ(Image.Pixel(0, 20), Shadow);
  EXPECT_EQ(Image.Pixel(0, 21), Light);
  EXPECT_EQ(Image.Pixel(149, 21), Light);
  // The border gap keeps the control's colour.
  EXPECT_EQ(Image.Pixel(1, 10), Face);
  EXPECT_EQ(Image.Pixel(2, 10), Face);
  // Inner ring (raised): highlight top-left, shadow bottom-right.
  EXPECT_EQ(Image.Pixel(3, 3), Light);
  EXPECT_EQ(Image.Pixel(146, 18), Shadow);
  // Bar frame in the back border colour, black.
  EXPECT_EQ(Image.Pixel(4, 4), TRgb::Of(clBlack));
  EXPECT_EQ(Image.Pixel(145, 17), TRgb::Of(clBlack));
}

TEST(CylinderPaint, BevelColoursFromAnRgbBevelColour) {
  TCylinderBar Bar;
  Bar.SetBevelColor(RGBColor(100, 30, 250));
  Bar.SetBevelOuter(bvRaised);
  Bar.SetBevelInner(bvRaised);
  Bar.SetBorderWidth(0);
  // Highlight is each channel + 64, shadow - 64, clamped; raised pairs with no border use the
  // light and dark shadow (equal to them here).
  EXPECT_EQ(Str(Bar.OuterTopLeft()), "164,94,255");
  EXPECT_EQ(Str(Bar.OuterBottomRight()), "36,0,186");
  EXPECT_EQ(Str(Bar.InnerTopLeft()), "164,94,255");
  EXPECT_EQ(Str(Bar.InnerBottomRight()), "36,0,186");
  Bar.SetBevelInner(bvSpace);
  EXPECT_EQ(Bar.InnerTopLeft(), TRgb::Of(clBtnFace));
  EXPECT_EQ(Bar.InnerBottomRight(), TRgb::Of(clBtnFace));
}

TEST(CylinderPaint, RefusedValuesKeepTheOldOnes) {
  TCylinderBar Bar;
  TPCColorStyle &S = Bar.ForeStyle();
  S.SetIntensity(0);
  S.SetRangeRGB(0);
  S.SetLightAngle(0);
  EXPECT_EQ(S.Intensity(), 4.0f);
  EXPECT_EQ(S.RangeRGB(), 255);
  EXPECT_EQ(S.LightAngle(), -3.0f);
  // A bevel width that leaves no room in 150 x 22 is refused; so is a border too wide.
  Bar.SetBevelWidth(8);
  EXPECT_EQ(Bar.BevelWidth(), 1);
  Bar.SetBorderWidth(9);
  EXPECT_EQ(Bar.BorderWidth(), 2);
  Bar.SetBorderWidth(5);
  EXPECT_EQ(Bar.BorderWidth(), 5);
}

TEST(CylinderPaint, TooSmallDrawsNothing) {
  TCylinderBar Bar;
  Bar.SetBounds(8, 8); // inner inset 4 on each side leaves nothing
  TRgbImage Image;
  EXPECT_FALSE(Bar.PaintBar(Image));
  EXPECT_TRUE(Image.Empty());
}

TEST(CylinderPaint, StyleChangeRecomputesFactors) {
  TCylinderBar Bar;
  int Repaints = 0;
  Bar.OnRepaint = [&] { ++Repaints; };
  Bar.SetForeColor(RGBColor(0, 0, 0));
  EXPECT_FLOAT_EQ(Bar.ForeFactors()[0], 0.25f); // (255 / 4) / 255
  TPCColorStyle Other;
  Other.SetIntensity(2.0f);
  Repaints = 0;
  Bar.SetForeStyle(Other);
  EXPECT_FLOAT_EQ(Bar.ForeFactors()[0], 0.5f);
  EXPECT_GE(Repaints, 1);
  EXPECT_EQ(Bar.ForeStyle().Intensity(), 2.0f);
}

TEST(CylinderPaint, VerticalBarFillsFromTheBottom) {
  TCylinderBar Bar;
  MainWindowLook(Bar);
  Bar.SetBounds(14, 150);
  Bar.SetOrientation(pbVertical);
  EXPECT_EQ(Bar.FontOrientation(), foBottomToTop);
  EXPECT_EQ(Bar.ColumnStep(), 25.0f);
  Bar.SetPosition(50);
  // Mark = 75 + 4 - 2 = 77; fill end = (150 - 2) - (77 - 4) = 75.
  EXPECT_EQ(Bar.FillEnd(), 75);
  TRgbImage Image = Paint(Bar);
  // Column 3 of the bar area is the brightest; the fore part is below the end row.
  EXPECT_EQ(Str(Image.Pixel(2 + 3, 100)), "255,140,63");
  EXPECT_EQ(Str(Image.Pixel(2 + 3, 40)), "255,236,226");
  Bar.SetPosition(0);
  EXPECT_EQ(Bar.FillEnd(), 148); // below the bar area: nothing drawn outside the picture
  Paint(Bar);
}

TEST(CylinderPaint, TextPlacementByOrientation) {
  TTextPlacement P = PlaceText(foLeftToRight, 150, 22, 40, 15);
  EXPECT_EQ(P.Escapement, 1);
  EXPECT_EQ(P.X, 55);
  EXPECT_EQ(P.Y, 4);
  P = PlaceText(foTopToBottom, 22, 150, 40, 15);
  EXPECT_EQ(P.Escapement, 2700);
  EXPECT_EQ(P.X, 15 + 3 - 1);
  EXPECT_EQ(P.Y, 55);
  P = PlaceText(foBottomToTop, 22, 150, 40, 15);
  EXPECT_EQ(P.Escapement, 900);
  EXPECT_EQ(P.X, 3 + 1);
  EXPECT_EQ(P.Y, 40 + 55);
  // Wider text than the control: div truncates toward zero.
  P = PlaceText(foLeftToRight, 10, 10, 15, 13);
  EXPECT_EQ(P.X, -2);
  EXPECT_EQ(P.Y, -1 + 1);
}

TEST(CylinderPaint, XorAndShadowOffset) {
  TRgbImage A(2, 1), T(2, 1);
  A.SetPixel(0, 0, TRgb{255, 140, 63});
  A.SetPixel(1, 0, TRgb{1, 2, 3});
  T.SetPixel(0, 0, TRgb{255, 255, 255});
  XorImage(A, T);
  EXPECT_EQ(Str(A.Pixel(0, 0)), "0,115,192");
  EXPECT_EQ(Str(A.Pixel(1, 0)), "1,2,3");

  TCylinderBar Bar;
  EXPECT_EQ(Bar.ShadowOffset(), 1);
  Bar.SetFontEffect(feShadowTopLeft);
  EXPECT_EQ(Bar.ShadowOffset(), -1);
  Bar.SetFontEffect(feInvert);
  EXPECT_EQ(Bar.ShadowOffset(), 0);
}

TEST(CylinderPaint, FillEndBeyondThePictureDrawsNothingOutside) {
  TCylinderBar Bar;
  Bar.SetBevelWidth(0);
  Bar.SetBorderWidth(0);
  ASSERT_EQ(Bar.BevelWidth(), 0);
  ASSERT_EQ(Bar.BorderWidth(), 0);
  Bar.SetPosition(100);
  EXPECT_EQ(Bar.FillEnd(), 150); // one past the last column
  TRgbImage Image = Paint(Bar);
  EXPECT_EQ(Image.Width(), 150);
  Bar.SetOrientation(pbVertical);
  Bar.SetPosition(0);
  EXPECT_EQ(Bar.FillEnd(), 22); // one below the last row
  Image = Paint(Bar);
  EXPECT_EQ(Image.Height(), 22);
}
