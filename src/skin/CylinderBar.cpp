// The cylinder bar's rules: colour factors and shading in 32-bit floats evaluated in extended
// precision, banker's rounding for the fill's end and the percentage, nested 3D frames.
#include "skin/CylinderBar.h"

#include <cmath>
#include <cstdlib>

namespace vesk {

namespace {

int ClampByte(long double Value) {
  // Truncate toward zero first, then clamp.
  long double T = std::trunc(Value);
  // The limits are tested before the cast, because converting a value outside int's range is
  // undefined.
  if (T < 0)
    return 0;
  if (T > 255)
    return 255;
  return static_cast<int>(T);
}

// Without the clamp the byte would wrap: 230 + 64 would become 38 rather than 255.
uint8_t ClampChannel(int Value) { return static_cast<uint8_t>(Value < 0 ? 0 : (Value > 255 ? 255 : Value)); }

// nearbyintl follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
int RoundHalfEvenL(long double Value) { return static_cast<int>(std::nearbyintl(Value)); }

} // namespace

int RoundHalfEven(double Value) { return RoundHalfEvenL(Value); }

// --- TPCColorStyle ---------------------------------------------------------------------------

void TPCColorStyle::Changed() {
  // A style without an owner just keeps its values.
  if (FOwner)
    FOwner->StyleChanged();
}

void TPCColorStyle::SetIntensityRGB(int Value) {
  if (Value == FIntensityRGB)
    return;
  FIntensityRGB = Value;
  Changed();
}

void TPCColorStyle::SetIntensity(float Value) {
  // Zero is refused because ColorFactorOf divides by the intensity. IntensityFactor, a multiplier,
  // may be zero.
  if (Value == FIntensity || Value == 0)
    return;
  FIntensity = Value;
  Changed();
}

void TPCColorStyle::SetIntensityFactor(float Value) {
  if (Value == FIntensityFactor)
    return;
  FIntensityFactor = Value;
  Changed();
}

void TPCColorStyle::SetRangeRGB(int Value) {
  // Also a divisor in ColorFactorOf, so zero is ignored.
  if (Value == FRangeRGB || Value == 0)
    return;
  FRangeRGB = Value;
  Changed();
}

void TPCColorStyle::SetColorRGB(int Value) {
  if (Value == FColorRGB)
    return;
  FColorRGB = Value;
  Changed();
}

void TPCColorStyle::SetColorFactor(float Value) {
  if (Value == FColorFactor)
    return;
  FColorFactor = Value;
  Changed();
}

void TPCColorStyle::SetLightAngle(float Value) {
  // TruncDiv divides the bar's size by this angle, so zero is ignored. A negative angle is
  // accepted and puts the turning point of the shading inside the bar.
  if (Value == FLightAngle || Value == 0)
    return;
  FLightAngle = Value;
  Changed();
}

// Goes through the setters, so each value that differs notifies the owner separately and the owner
// stays the same.
void TPCColorStyle::Assign(const TPCColorStyle &Source) {
  SetIntensityRGB(Source.IntensityRGB());
  SetIntensity(Source.Intensity());
  SetIntensityFactor(Source.IntensityFactor());
  SetRangeRGB(Source.RangeRGB());
  SetColorRGB(Source.ColorRGB());
  SetColorFactor(Source.ColorFactor());
  SetLightAngle(Source.LightAngle());
}

// --- free rules ------------------------------------------------------------------------------

float ColorFactorOf(int Channel, const TPCColorStyle &Style) {
  long double C = Channel;
  // Computed in long double and rounded to float once, at the end. With channel 100,
  // IntensityFactor 1, IntensityRGB 50, Intensity 2 and RangeRGB 250: (100 + 50) / 2 + 100 = 175,
  // and 175 / 250 = 0.7.
  long double F = ((C * Style.IntensityFactor() + Style.IntensityRGB()) / Style.Intensity() + C) / Style.RangeRGB();
  return static_cast<float>(F);
}

// Distance 10, Step 3, ColorFactor 1, ColorRGB 100 and Factor 0.5 give (30 + 100) * 0.5 = 65. At
// distance 0 only ColorRGB times the factor is left.
int ShadeChannel(const TPCColorStyle &Style, int Distance, float Step, float Factor) {
  long double V = (static_cast<long double>(Distance) * Step * Style.ColorFactor() + Style.ColorRGB()) * Factor;
  return ClampByte(V);
}

void DrawFrame3D(TRgbImage &Image, TIntRect Rect, TRgb TopLeft, TRgb BottomRight, int Rings) {
  // Right and Bottom are exclusive, so R and B are the last pixels inside. The top-right and
  // bottom-left corners take the BottomRight colour: in a 5 by 4 rectangle the top edge covers X 0
  // to 3 and the right edge all of column 4. Each further ring lies one pixel inwards.
  int L = Rect.Left, T = Rect.Top, R = Rect.Right - 1, B = Rect.Bottom - 1;
  for (int Ring = 0; Ring < Rings; ++Ring, ++L, ++T, --R, --B) {
    for (int X = L; X <= R - 1; ++X)
      Image.PutPixel(X, T, TopLeft);
    for (int Y = T; Y <= B - 1; ++Y)
      Image.PutPixel(L, Y, TopLeft);
    for (int Y = T; Y <= B; ++Y)
      Image.PutPixel(R, Y, BottomRight);
    for (int X = L; X <= R; ++X)
      Image.PutPixel(X, B, BottomRight);
  }
}

// Works on the area both images share, three bytes a pixel. Zero bytes in Text leave the image as
// it is, 255 inverts it, and a second call with the same Text restores it.
void XorImage(TRgbImage &Image, const TRgbImage &Text) {
  int W = std::min(Image.Width(), Text.Width());
  int H = std::min(Image.Height(), Text.Height());
  for (int Y = 0; Y < H; ++Y) {
    uint8_t *D = Image.Row(Y);
    const uint8_t *S = Text.Row(Y);
    for (int I = 0; I < W * 3; ++I)
      D[I] ^= S[I];
  }
}

// Tw and Th are the text's size as if written level. In the two upright cases Tw therefore runs
// along the height H and Th along the width W.
TTextPlacement PlaceText(TFontOrientation Orientation, int W, int H, int Tw, int Th) {
  TTextPlacement P;
  switch (Orientation) {
  case foLeftToRight:
    P.Escapement = 1;
    // A 40 by 12 text in a 100 by 20 bar starts at X 30, Y 5.
    P.X = (W - Tw) / 2;
    P.Y = (H - Th) / 2 + 1;
    break;
  case foTopToBottom:
    P.Escapement = 2700;
    // The start point is at the text's right and top: the same text in a 20 by 100 bar starts at X
    // 15, Y 30 and runs down to 70.
    P.X = Th + (W - Th) / 2 - 1;
    P.Y = (H - Tw) / 2;
    break;
  case foBottomToTop:
    P.Escapement = 900;
    // Here the start point is at the text's left and bottom: X 5, Y 70, running up to 30.
    P.X = (W - Th) / 2 + 1;
    P.Y = Tw + (H - Tw) / 2;
    break;
  }
  return P;
}

// --- TCylinderBar ----------------------------------------------------------------------------

TCylinderBar::TCylinderBar() {
  // The fields start at the defaults; derive everything that depends on them, then go live.
  FScale = static_cast<float>(1.0L / (static_cast<long double>(FMax) - FMin));
  FShadowOffset = 1;
  // Needs FScale, since it leads through UpdateBevelColors and UpdateGeometry to SetPosition.
  UpdateColors();
  FLastMark = 0;
  SetPosition(0);
  // Until this is set Repaint is silent and SetBounds only stores the size.
  FReady = true;
}

void TCylinderBar::Repaint() {
  if (FReady && OnRepaint)
    OnRepaint();
}

void TCylinderBar::SetBounds(int Width, int Height) {
  if (Width == FWidth && Height == FHeight)
    return;
  FWidth = Width;
  FHeight = Height;
  // The new size is kept even when it leaves no room for the bar; the derived values then wait for
  // a size that does.
  if (FReady && CheckGeometry()) {
    UpdateGeometry();
    Repaint();
  }
}

void TCylinderBar::SetPosition(int Value) {
  FPosition = Value < FMin ? FMin : (Value > FMax ? FMax : Value);
  FOffset = FPosition - FMin;
  // Exact: offset * 100 / range, ties to even.
  int64_t Range = static_cast<int64_t>(FMax) - FMin;
  // In 64 bits, because an offset above 21474836 times 100 no longer fits an int. Range is at
  // least 1, which SetMin and SetMax see to.
  int64_t Num = static_cast<int64_t>(FOffset) * 100;
  // Offset 1 of 8 is 12.5 percent: Q is 12, an even number, so the tie stays at 12. Offset 3 of 8
  // is 37.5: Q is 37, odd, so it goes up to 38.
  int64_t Q = Num / Range, Rem = Num % Range;
  if (2 * Rem > Range || (2 * Rem == Range && (Q % 2) != 0))
    ++Q;
  FPercent = static_cast<int>(Q);

  int Inner = 2 * FBevelWidth + FBorderWidth;
  long double Scale = FScale;
  int Mark;
  if (FOrientation == pbHorizontal) {
    // Mark runs from 2 * Inner at the minimum to the full width at the maximum. With width 104,
    // Inner 2 and the position halfway, it is 52 + 4 - 2 = 54, so the fill ends at 52. The lower
    // limit of Inner + 1 keeps the end line clear of the bar's one-pixel frame when empty.
    Mark = RoundHalfEvenL(static_cast<long double>(FWidth) * FOffset * Scale) + 2 * Inner -
           RoundHalfEvenL(static_cast<long double>(2 * Inner) * FOffset * Scale);
    FFillEnd = std::max(Mark - Inner, Inner + 1);
  } else {
    Mark = RoundHalfEvenL(static_cast<long double>(FHeight) * FOffset * Scale) + 2 * Inner -
           RoundHalfEvenL(static_cast<long double>(2 * Inner) * FOffset * Scale);
    // The vertical fill grows upwards, so its end falls as the position rises: with height 104 and
    // Inner 2 it is 102 when empty, 77 at a quarter and 2 when full.
    FFillEnd = (FHeight - Inner) - (Mark - 2 * Inner);
  }
  // Small steps that move neither the mark nor the percentage cause no repaint. Setting the
  // maximum again doesn't announce the end twice either, as long as the mark stays put.
  if (Mark == FLastMark && FPercent == FLastPercent)
    return;
  FLastMark = Mark;
  FLastPercent = FPercent;
  if (FPosition == FMax && OnProgressDone)
    OnProgressDone();
  Repaint();
}

void TCylinderBar::SetMin(int Value) {
  if (Value == FMin)
    return;
  int64_t V = Value;
  // Minimum and maximum must differ, or the scale and the percentage would divide by zero. With a
  // maximum of 100, SetMin(100) gives 99 and SetMin(150) changes nothing. V is 64-bit so that one
  // less than the lowest int can be seen and refused.
  if (V == FMax)
    V = static_cast<int64_t>(FMax) - 1;
  if (V < FMax && V >= INT32_MIN) {
    FMin = static_cast<int>(V);
    FScale = static_cast<float>(1.0L / (static_cast<long double>(FMax) - FMin));
    if (FPosition < FMin)
      FPosition = FMin;
  }
  // Leads to SetPosition, which works out the offset, percentage and fill for the new range.
  UpdateGeometry();
}

void TCylinderBar::SetMax(int Value) {
  if (Value == FMax)
    return;
  int64_t V = Value;
  // The mirror of SetMin: with a minimum of 0, SetMax(0) gives 1 and a lower value is refused.
  if (V == FMin)
    V = static_cast<int64_t>(FMin) + 1;
  if (V > FMin && V <= INT32_MAX) {
    FMax = static_cast<int>(V);
    FScale = static_cast<float>(1.0L / (static_cast<long double>(FMax) - FMin));
    if (FPosition > FMax)
      FPosition = FMax;
  }
  UpdateGeometry();
}

void TCylinderBar::SetOrientation(TProgressBarOrientation Value) {
  FOrientation = Value;
  // Overrides the text direction chosen before, so a caller wanting another must set it after the
  // orientation.
  SetFontOrientation(Value == pbVertical ? foBottomToTop : foLeftToRight);
  UpdateGeometry();
  Repaint();
}

void TCylinderBar::SetCylinderEffect(TCylinderEffect Value) {
  FCylinderEffect = Value;
  switch (Value) {
  case ceFlat: FCylIntensity = 1; break;
  case ceUltraLow: FCylIntensity = 51; break;
  case ceLow: FCylIntensity = 102; break;
  case ceMedium: FCylIntensity = 153; break;
  case ceHigh: FCylIntensity = 204; break;
  default: FCylIntensity = 255; break;
  }
  // FCylIntensity is the shading's whole span across the bar; UpdateGeometry turns it into a step
  // for each row and column.
  UpdateGeometry();
  Repaint();
}

// Factors must have room for three values, in the order red, green, blue that Shade reads.
void TCylinderBar::SetFactors(float *Factors, TColor Color, const TPCColorStyle &Style) {
  TRgb C = TRgb::Of(Color);
  Factors[0] = ColorFactorOf(C.R, Style);
  Factors[1] = ColorFactorOf(C.G, Style);
  Factors[2] = ColorFactorOf(C.B, Style);
}

void TCylinderBar::SetColor(TColor Value) {
  FColor = Value;
  // Bevels cut as bvSpace are drawn in FColor, so the edge colours must follow it.
  UpdateBevelColors();
  Repaint();
}

void TCylinderBar::SetBackBorderColor(TColor Value) {
  // Nothing to derive: PaintBar reads this colour directly.
  FBackBorderColor = Value;
  FProEffect = peCustom;
  Repaint();
}

void TCylinderBar::SetBackColor(TColor Value) {
  FBackColor = Value;
  FProEffect = peCustom;
  SetFactors(FBackFactors, FBackColor, FBackStyle);
  Repaint();
}

void TCylinderBar::SetForeColor(TColor Value) {
  FForeColor = Value;
  FProEffect = peCustom;
  SetFactors(FForeFactors, FForeColor, FForeStyle);
  Repaint();
}

void TCylinderBar::SetForeLineColor(TColor Value) {
  FForeLineColor = Value;
  FProEffect = peCustom;
  // The line at the fill's end has its own colour but shares FForeStyle with the fill, so a change
  // of that style must renew both sets of factors.
  SetFactors(FForeLineFactors, FForeLineColor, FForeStyle);
  Repaint();
}

void TCylinderBar::SetBevelColor(TColor Value) {
  FBevelColor = Value;
  FProEffect = peCustom;
  UpdateBevelColors();
  Repaint();
}

void TCylinderBar::SetFontShadowColor(TColor Value) {
  FFontShadowColor = Value;
  FProEffect = peCustom;
  Repaint();
}

void TCylinderBar::UpdateColors() {
  SetFactors(FForeFactors, FForeColor, FForeStyle);
  SetFactors(FForeLineFactors, FForeLineColor, FForeStyle);
  SetFactors(FBackFactors, FBackColor, FBackStyle);
  UpdateBevelColors();
  Repaint();
}

void TCylinderBar::StyleChanged() {
  // The style doesn't say which of its values changed, so everything derived from colours is
  // computed again.
  FProEffect = peCustom;
  UpdateColors();
}

void TCylinderBar::UpdateBevelColors() {
  if (FBevelColor == clBtnFace) {
    FHighlight = TRgb::Of(clBtnHighlight);
    FShadow = TRgb::Of(clBtnShadow);
    FLight = TRgb::Of(cl3DLight);
    FDarkShadow = TRgb::Of(cl3DDkShadow);
  } else {
    TRgb C = TRgb::Of(FBevelColor);
    // Channel 200 gives 255 for the highlight and 136 for the shadow. A custom colour has just
    // these two shades, so the light and dark-shadow variants equal them.
    FHighlight = TRgb{ClampChannel(C.R + 64), ClampChannel(C.G + 64), ClampChannel(C.B + 64)};
    FShadow = TRgb{ClampChannel(C.R - 64), ClampChannel(C.G - 64), ClampChannel(C.B - 64)};
    FLight = FHighlight;
    FDarkShadow = FShadow;
  }
  TRgb Face = TRgb::Of(FColor);
  switch (FBevelInner) {
  case bvSpace: FInnerTopLeft = FInnerBottomRight = Face; break;
  case bvLowered:
    // Two lowered bevels with no border between them touch, so the inner one takes the other pair
    // of shades to stay distinct. Two raised bevels are treated likewise below.
    if (FBevelOuter == bvLowered && FBorderWidth == 0) {
      FInnerTopLeft = FDarkShadow;
      FInnerBottomRight = FLight;
    } else {
      FInnerTopLeft = FShadow;
      FInnerBottomRight = FHighlight;
    }
    break;
  case bvRaised:
    FInnerTopLeft = (FBevelOuter == bvRaised && FBorderWidth == 0) ? FLight : FHighlight;
    FInnerBottomRight = FShadow;
    break;
  case bvNone: break;
  }
  switch (FBevelOuter) {
  case bvSpace: FOuterTopLeft = FOuterBottomRight = Face; break;
  case bvLowered:
    FOuterTopLeft = FShadow;
    FOuterBottomRight = FHighlight;
    break;
  case bvRaised:
    FOuterTopLeft = FHighlight;
    FOuterBottomRight = (FBevelInner == bvRaised && FBorderWidth == 0) ? FDarkShadow : FShadow;
    break;
  case bvNone: break;
  }
  // The callers that change bevel or border widths count on this to renew the rectangles and the
  // fill.
  UpdateGeometry();
}

// Writes the rectangles before judging them, so after a false they can hold a layout that doesn't
// fit. At least one pixel must remain inside: width 10 with bevel 2 and border 1 makes Inner 5 and
// leaves 0, which fails.
bool TCylinderBar::CheckGeometry() {
  if (FWidth <= 0 || FHeight <= 0)
    return false;
  int Edge = FBevelWidth + FBorderWidth;
  int Inner = 2 * FBevelWidth + FBorderWidth;
  FOuterRect = TIntRect{0, 0, FWidth, FHeight};
  FBevelRect = TIntRect{Edge, Edge, FWidth - Edge, FHeight - Edge};
  FBarRect = TIntRect{Inner, Inner, FWidth - Inner, FHeight - Inner};
  return FWidth - 2 * Edge > 0 && FHeight - 2 * Edge > 0 && FWidth - 2 * Inner > 0 && FHeight - 2 * Inner > 0;
}

void TCylinderBar::UpdateGeometry() {
  int Edge = FBevelWidth + FBorderWidth;
  int Inner = 2 * FBevelWidth + FBorderWidth;
  FOuterRect = TIntRect{0, 0, FWidth, FHeight};
  FBevelRect = TIntRect{Edge, Edge, FWidth - Edge, FHeight - Edge};
  FBarRect = TIntRect{Inner, Inner, FWidth - Inner, FHeight - Inner};
  // Guards the division; without room the last step is kept. An intensity of 204 over 51 rows
  // gives a step of 4.
  if (FBarRect.Height() > 0)
    FRowStep = static_cast<float>(FCylIntensity / FBarRect.Height());
  if (FBarRect.Width() > 0)
    FColumnStep = static_cast<float>(FCylIntensity / FBarRect.Width());
  // The fill's end depends on the size and the edge widths, so it is worked out again for the same
  // position.
  SetPosition(FPosition);
}

bool TCylinderBar::TrySetGeometry(int &Field, int Value) {
  if (Field == Value)
    return false;
  int Old = Field;
  // Field is the member that CheckGeometry reads, so the value has to be in place before the check
  // and is put back if it fails. While the bar has no size the check fails and no change sticks.
  Field = Value;
  if (!CheckGeometry())
    Field = Old;
  // Runs after a refusal too, to replace the rectangles CheckGeometry made from the refused value.
  UpdateBevelColors();
  Repaint();
  return Field == Value;
}

void TCylinderBar::SetBevelInner(TBevelCut Value) {
  if (Value == FBevelInner)
    return;
  TBevelCut Old = FBevelInner;
  FBevelInner = Value;
  // The cut plays no part in the check, so the change is undone only when the bar has no room at
  // its present size.
  if (!CheckGeometry())
    FBevelInner = Old;
  FProEffect = peCustom;
  UpdateBevelColors();
  Repaint();
}

void TCylinderBar::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter)
    return;
  TBevelCut Old = FBevelOuter;
  FBevelOuter = Value;
  if (!CheckGeometry())
    FBevelOuter = Old;
  FProEffect = peCustom;
  UpdateBevelColors();
  Repaint();
}

void TCylinderBar::SetBevelWidth(int Value) { TrySetGeometry(FBevelWidth, Value); }

void TCylinderBar::SetBorderWidth(int Value) { TrySetGeometry(FBorderWidth, Value); }

void TCylinderBar::TextLookChanged() {
  FShadowOffset = FFontEffect == feShadowTopLeft ? -1 : (FFontEffect == feShadowBottomRight ? 1 : 0);
  Repaint();
}

void TCylinderBar::SetShowText(bool Value) {
  FShowText = Value;
  TextLookChanged();
}

void TCylinderBar::SetFontEffect(TFontEffect Value) {
  FFontEffect = Value;
  FProEffect = peCustom;
  TextLookChanged();
}

void TCylinderBar::SetFontOrientation(TFontOrientation Value) {
  FFontOrientation = Value;
  TextLookChanged();
}

void TCylinderBar::SetText(const std::string &Value) {
  if (Value == FText)
    return;
  FText = Value;
  Repaint();
}

void TCylinderBar::SetTextDone(const std::string &Value) {
  if (Value == FTextDone)
    return;
  FTextDone = Value;
  Repaint();
}

std::string TCylinderBar::DisplayText() const {
  // FPercent is rounded, so the closing text can appear before the maximum: from offset 995 of
  // 1000. Otherwise 38 with the text " done" reads "38 done".
  if (!FTextDone.empty() && FPercent == 100)
    return FTextDone;
  return std::to_string(FPercent) + FText;
}

bool TCylinderBar::PaintBar(TRgbImage &Image) {
  // Renews the rectangles and leaves the image untouched when nothing fits.
  if (!CheckGeometry())
    return false;
  if (Image.Width() != FWidth || Image.Height() != FHeight)
    Image.Resize(FWidth, FHeight);
  Image.Fill(TRgb::Of(FColor));
  if (FOrientation == pbHorizontal)
    DrawHorizontal(Image);
  else
    DrawVertical(Image);
  TRgb Border = TRgb::Of(FBackBorderColor);
  // Drawn after the shading, over the bar's outermost pixels; the bevels come last, around it.
  DrawFrame3D(Image, FBarRect, Border, Border, 1);
  if (FBevelInner != bvNone)
    DrawFrame3D(Image, FBevelRect, FInnerTopLeft, FInnerBottomRight, FBevelWidth);
  if (FBevelOuter != bvNone)
    DrawFrame3D(Image, FOuterRect, FOuterTopLeft, FOuterBottomRight, FBevelWidth);
  return true;
}

namespace {

// The casts lose nothing, as ShadeChannel stays within 0 to 255.
TRgb Shade(const TPCColorStyle &Style, int Distance, float Step, const float *Factors) {
  return TRgb{static_cast<uint8_t>(ShadeChannel(Style, Distance, Step, Factors[0])),
              static_cast<uint8_t>(ShadeChannel(Style, Distance, Step, Factors[1])),
              static_cast<uint8_t>(ShadeChannel(Style, Distance, Step, Factors[2]))};
}

// Rounds toward zero: 21 over -2 gives -10.
int TruncDiv(int Size, float Angle) { return static_cast<int>(std::trunc(static_cast<long double>(Size) / Angle)); }

} // namespace

void TCylinderBar::DrawHorizontal(TRgbImage &Image) {
  int BarHeight = FBarRect.Height();
  int KFore = TruncDiv(BarHeight, FForeStyle.LightAngle());
  int KBack = TruncDiv(BarHeight, FBackStyle.LightAngle());
  for (int R = 0; R < BarHeight; ++R) {
    int Y = FBarRect.Top + R;
    // The distance is counted from row -KFore, where it is 0. With 20 rows and an angle of -2,
    // KFore is -10: the distance falls from 10 at the top to 0 in row 10 and rises to 9 at the
    // bottom. A positive angle makes it grow all the way down.
    int MFore = std::abs(KFore + R), MBack = std::abs(KBack + R);
    // The shade depends on the row alone, so three colours serve the whole row.
    TRgb Fore = Shade(FForeStyle, MFore, FRowStep, FForeFactors);
    TRgb Line = Shade(FForeStyle, MFore, FRowStep, FForeLineFactors);
    TRgb Back = Shade(FBackStyle, MBack, FRowStep, FBackFactors);
    for (int X = FBarRect.Left; X <= FFillEnd; ++X)
      Image.PutPixel(X, Y, Fore);
    // Replaces the fill's last pixel, so it must follow the loop above.
    Image.PutPixel(FFillEnd, Y, Line);
    for (int X = FFillEnd + 1; X < FBarRect.Right; ++X)
      Image.PutPixel(X, Y, Back);
  }
}

void TCylinderBar::DrawVertical(TRgbImage &Image) {
  int BarWidth = FBarRect.Width();
  int KFore = TruncDiv(BarWidth, FForeStyle.LightAngle());
  int KBack = TruncDiv(BarWidth, FBackStyle.LightAngle());
  for (int C = 0; C < BarWidth; ++C) {
    int X = FBarRect.Left + C;
    // As in DrawHorizontal, but the shading runs across the columns.
    int MFore = std::abs(KFore + C), MBack = std::abs(KBack + C);
    TRgb Fore = Shade(FForeStyle, MFore, FColumnStep, FForeFactors);
    TRgb Line = Shade(FForeStyle, MFore, FColumnStep, FForeLineFactors);
    TRgb Back = Shade(FBackStyle, MBack, FColumnStep, FBackFactors);
    // The background lies above the end and the fill below it, matching the end that SetPosition
    // measures from the top.
    for (int Y = FBarRect.Top; Y <= FFillEnd; ++Y)
      Image.PutPixel(X, Y, Back);
    Image.PutPixel(X, FFillEnd, Line);
    for (int Y = FFillEnd + 1; Y < FBarRect.Bottom; ++Y)
      Image.PutPixel(X, Y, Fore);
  }
}

} // namespace vesk
