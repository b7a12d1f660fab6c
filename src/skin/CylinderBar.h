// The cylinder-shaded progress bar without a display: its properties, geometry, position rules
// and the pixels of the bar and its frames, drawn into a TRgbImage. The control in
// src/controls/ProgressCyl adds the text (Pango) and puts the picture on screen.
#pragma once

#include <functional>
#include <string>

#include "skin/RgbImage.h"

namespace vesk {

class TCylinderBar;

// Shading parameters of one part of the bar. Zero is refused for Intensity, RangeRGB and LightAngle.
class TPCColorStyle {
public:
  TPCColorStyle() = default;
  explicit TPCColorStyle(TCylinderBar *Owner) : FOwner(Owner) {}

  int IntensityRGB() const { return FIntensityRGB; }
  float Intensity() const { return FIntensity; }
  float IntensityFactor() const { return FIntensityFactor; }
  int RangeRGB() const { return FRangeRGB; }
  int ColorRGB() const { return FColorRGB; }
  float ColorFactor() const { return FColorFactor; }
  float LightAngle() const { return FLightAngle; }

  void SetIntensityRGB(int Value);
  void SetIntensity(float Value);
  void SetIntensityFactor(float Value);
  void SetRangeRGB(int Value);
  void SetColorRGB(int Value);
  void SetColorFactor(float Value);
  void SetLightAngle(float Value);

  // Copies the seven values through the setters, in table order.
  void Assign(const TPCColorStyle &Source);

private:
  void Changed();

  TCylinderBar *FOwner = nullptr; // notified of accepted changes; not owned
  int FIntensityRGB = 255;
  float FIntensity = 4.0f;
  float FIntensityFactor = -1.0f;
  int FRangeRGB = 255;
  int FColorRGB = 255;
  float FColorFactor = -1.0f;
  float FLightAngle = -3.0f;
};

enum TCylinderEffect { ceFlat, ceUltraLow, ceLow, ceMedium, ceHigh, ceMaximum };
enum TFontEffect { feNone, feInvert, feShadowTopLeft, feShadowBottomRight };
enum TFontOrientation { foLeftToRight, foTopToBottom, foBottomToTop };
enum TProEffect { peCustom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TProgressBarOrientation { pbHorizontal, pbVertical };

struct TIntRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// Round to nearest, ties to the even integer.
int RoundHalfEven(double Value);

// The colour factor of one channel value (0..255) for a style, as a 32-bit float.
float ColorFactorOf(int Channel, const TPCColorStyle &Style);

// One channel of a shaded pixel: clamp(trunc((Distance * Step * ColorFactor + ColorRGB) * Factor)).
int ShadeChannel(const TPCColorStyle &Style, int Distance, float Step, float Factor);

// Nested 1-pixel rings inside Rect (right and bottom exclusive), top and left in TopLeft, bottom and
// right in BottomRight, shrinking by one pixel per ring; pixels outside the picture are skipped.
void DrawFrame3D(TRgbImage &Image, TIntRect Rect, TRgb TopLeft, TRgb BottomRight, int Rings);

// Exclusive-or of Text into Image, pixel by pixel (both of the same size; the smaller overlap counts).
void XorImage(TRgbImage &Image, const TRgbImage &Text);

struct TTextPlacement {
  int Escapement = 1; // tenths of a degree, counter-clockwise
  int X = 0;
  int Y = 0;
};

// Where the text goes for a control of W x H and a text of Tw x Th measured unrotated.
TTextPlacement PlaceText(TFontOrientation Orientation, int W, int H, int Tw, int Th);

class TCylinderBar {
public:
  TCylinderBar();
  TCylinderBar(const TCylinderBar &) = delete;
  TCylinderBar &operator=(const TCylinderBar &) = delete;

  // Called when the bar should be drawn again (not during construction).
  std::function<void()> OnRepaint;
  // Called when Position reaches Max after a visible change.
  std::function<void()> OnProgressDone;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetBounds(int Width, int Height); // the control's size changed (Resize)

  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Step = 1;          // stored only
  bool StopAtMax = true; // stored only

  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation Value);
  TCylinderEffect CylinderEffect() const { return FCylinderEffect; }
  void SetCylinderEffect(TCylinderEffect Value);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor BackBorderColor() const { return FBackBorderColor; }
  void SetBackBorderColor(TColor Value);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor Value);
  TColor ForeColor() const { return FForeColor; }
  void SetForeColor(TColor Value);
  TColor ForeLineColor() const { return FForeLineColor; }
  void SetForeLineColor(TColor Value);
  TColor BevelColor() const { return FBevelColor; }
  void SetBevelColor(TColor Value);
  TColor FontShadowColor() const { return FFontShadowColor; }
  void SetFontShadowColor(TColor Value);

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);

  TPCColorStyle &ForeStyle() { return FForeStyle; }
  TPCColorStyle &BackStyle() { return FBackStyle; }
  void SetForeStyle(const TPCColorStyle &Style) { FForeStyle.Assign(Style); }
  void SetBackStyle(const TPCColorStyle &Style) { FBackStyle.Assign(Style); }

  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value);
  TFontEffect FontEffect() const { return FFontEffect; }
  void SetFontEffect(TFontEffect Value);
  TFontOrientation FontOrientation() const { return FFontOrientation; }
  void SetFontOrientation(TFontOrientation Value);
  const std::string &Text() const { return FText; }
  void SetText(const std::string &Value);
  const std::string &TextDone() const { return FTextDone; }
  void SetTextDone(const std::string &Value);
  TProEffect ProEffect() const { return FProEffect; }
  void SetProEffect(TProEffect Value) { FProEffect = Value; }

  // Derived state, read by the control and the tests.
  int Percent() const { return FPercent; }
  int FillEnd() const { return FFillEnd; }
  float RowStep() const { return FRowStep; }
  float ColumnStep() const { return FColumnStep; }
  int ShadowOffset() const { return FShadowOffset; }
  int CylIntensity() const { return FCylIntensity; }
  const TIntRect &OuterRect() const { return FOuterRect; }
  const TIntRect &BevelRect() const { return FBevelRect; }
  const TIntRect &BarRect() const { return FBarRect; }
  const float *ForeFactors() const { return FForeFactors; }
  const float *ForeLineFactors() const { return FForeLineFactors; }
  const float *BackFactors() const { return FBackFactors; }
  TRgb InnerTopLeft() const { return FInnerTopLeft; }
  TRgb InnerBottomRight() const { return FInnerBottomRight; }
  TRgb OuterTopLeft() const { return FOuterTopLeft; }
  TRgb OuterBottomRight() const { return FOuterBottomRight; }

  // True when there is room to draw; sets the three rectangles.
  bool CheckGeometry();
  // The text shown in the bar: TextDone at 100 percent (when set), else the percentage and Text.
  std::string DisplayText() const;
  // Draws the bar and its frames into Image (sized to the control). False, and nothing drawn,
  // when the control is too small.
  bool PaintBar(TRgbImage &Image);

  void UpdateColors();   // after a style change or a system colour change
  void UpdateGeometry(); // after size, orientation, effect, range and bevel changes

private:
  friend class TPCColorStyle;
  void Repaint();
  void StyleChanged();
  void UpdateBevelColors();
  void SetFactors(float *Factors, TColor Color, const TPCColorStyle &Style);
  void TextLookChanged();
  bool TrySetGeometry(int &Field, int Value);
  void DrawHorizontal(TRgbImage &Image);
  void DrawVertical(TRgbImage &Image);

  bool FReady = false;
  int FWidth = 150;
  int FHeight = 22;
  int FPosition = 0;
  int FMin = 0;
  int FMax = 100;
  TProgressBarOrientation FOrientation = pbHorizontal;
  TCylinderEffect FCylinderEffect = ceMaximum;
  int FCylIntensity = 255;
  TColor FColor = clBtnFace;
  TColor FBackBorderColor = clBlack;
  TColor FBackColor = clBtnFace;
  TColor FForeColor = clWhite;
  TColor FForeLineColor = clHighlight;
  TColor FBevelColor = clBtnFace;
  TColor FFontShadowColor = clBtnFace;
  TBevelCut FBevelInner = bvRaised;
  TBevelCut FBevelOuter = bvLowered;
  int FBevelWidth = 1;
  int FBorderWidth = 2;
  TPCColorStyle FForeStyle{this};
  TPCColorStyle FBackStyle{this};
  bool FShowText = true;
  TFontEffect FFontEffect = feShadowBottomRight;
  TFontOrientation FFontOrientation = foLeftToRight;
  std::string FText = "%";
  std::string FTextDone = "complete";
  TProEffect FProEffect = peCustom;

  TIntRect FOuterRect, FBevelRect, FBarRect;
  float FRowStep = 0;
  float FColumnStep = 0;
  float FScale = 0.01f;
  int FOffset = 0;
  int FPercent = 0;
  int FFillEnd = 0;
  int FLastMark = 0;
  int FLastPercent = 0;
  float FForeFactors[3] = {0, 0, 0};
  float FForeLineFactors[3] = {0, 0, 0};
  float FBackFactors[3] = {0, 0, 0};
  TRgb FHighlight, FShadow, FLight, FDarkShadow;
  TRgb FInnerTopLeft, FInnerBottomRight, FOuterTopLeft, FOuterBottomRight;
  int FShadowOffset = 1;
};

} // namespace vesk
