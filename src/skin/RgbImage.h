// A 24-bit picture of ours: rows of red, green, blue bytes, top row first, no padding.
// Also the colour value of the look: red in the lowest byte, then green, then blue; a value with
// the high byte set names a system colour (resolved by ResolveColor).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vesk {

using TColor = int32_t;

constexpr TColor RGBColor(int R, int G, int B) {
  return static_cast<TColor>((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16));
}
constexpr int RedOf(TColor C) { return C & 0xFF; }
constexpr int GreenOf(TColor C) { return (C >> 8) & 0xFF; }
constexpr int BlueOf(TColor C) { return (C >> 16) & 0xFF; }

// System colours: the high byte marks them, the low byte is the system colour index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clGray = RGBColor(128, 128, 128);
constexpr TColor clSilver = RGBColor(192, 192, 192);
constexpr TColor clBlue = RGBColor(0, 0, 255);
constexpr TColor clFuchsia = RGBColor(255, 0, 255);

constexpr bool IsSystemColor(TColor C) { return (static_cast<uint32_t>(C) & 0xFF000000u) != 0; }

// The RGB value of a colour: system colours take fixed values (the classic light desktop scheme),
// so the drawing does not depend on the desktop theme.
inline TColor ResolveColor(TColor C) {
  if (!IsSystemColor(C))
    return C;
  switch (C & 0xFF) {
  case 13: return RGBColor(51, 153, 255);  // highlight
  case 15: return RGBColor(240, 240, 240); // button face
  case 16: return RGBColor(160, 160, 160); // button shadow
  case 20: return RGBColor(255, 255, 255); // button highlight
  case 21: return RGBColor(105, 105, 105); // 3D dark shadow
  case 22: return RGBColor(227, 227, 227); // 3D light
  default: return RGBColor(0, 0, 0);
  }
}

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb &O) const { return R == O.R && G == O.G && B == O.B; }
  bool operator!=(const TRgb &O) const { return !(*this == O); }
  TColor Color() const { return RGBColor(R, G, B); }
  static TRgb Of(TColor C) {
    C = ResolveColor(C);
    return TRgb{static_cast<uint8_t>(RedOf(C)), static_cast<uint8_t>(GreenOf(C)), static_cast<uint8_t>(BlueOf(C))};
  }
};

class TRgbImage {
public:
  TRgbImage() = default;
  TRgbImage(int Width, int Height) { Resize(Width, Height); }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }

  // New size; the content is undefined afterwards (black when grown).
  void Resize(int Width, int Height) {
    FWidth = std::max(Width, 0);
    FHeight = std::max(Height, 0);
    FData.assign(static_cast<size_t>(FWidth) * FHeight * 3, 0);
  }

  uint8_t *Row(int Y) { return FData.data() + static_cast<size_t>(Y) * FWidth * 3; }
  const uint8_t *Row(int Y) const { return FData.data() + static_cast<size_t>(Y) * FWidth * 3; }

  bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

  TRgb Pixel(int X, int Y) const {
    const uint8_t *P = Row(Y) + X * 3;
    return TRgb{P[0], P[1], P[2]};
  }
  void SetPixel(int X, int Y, TRgb C) {
    uint8_t *P = Row(Y) + X * 3;
    P[0] = C.R;
    P[1] = C.G;
    P[2] = C.B;
  }
  // Does nothing outside the picture.
  void PutPixel(int X, int Y, TRgb C) {
    if (Contains(X, Y))
      SetPixel(X, Y, C);
  }

  void Fill(TRgb C) {
    for (size_t I = 0; I + 2 < FData.size(); I += 3) {
      FData[I] = C.R;
      FData[I + 1] = C.G;
      FData[I + 2] = C.B;
    }
  }

  // Copies Source at (X, Y), cut to this picture.
  void Draw(const TRgbImage &Source, int X, int Y) {
    for (int SY = 0; SY < Source.Height(); ++SY)
      for (int SX = 0; SX < Source.Width(); ++SX)
        PutPixel(X + SX, Y + SY, Source.Pixel(SX, SY));
  }

  bool operator==(const TRgbImage &O) const { return FWidth == O.FWidth && FHeight == O.FHeight && FData == O.FData; }

  std::vector<uint8_t> &Bytes() { return FData; }
  const std::vector<uint8_t> &Bytes() const { return FData; }

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FData;
};

} // namespace vesk
