// m = cos(x * pi/2 / W) * cos(y * pi/2 / H); each channel Base + m * (Corner - Base), rounded.
#include "skin/TitleStrip.h"

#include <cmath>

namespace vesk {

void PaintTitleStrip(TColor CornerColour, TColor BaseColour, TRgbImage &StripImage) {
  const int W = StripImage.Width(), H = StripImage.Height();
  StripImage.Resize(W, H);
  if (StripImage.Empty())
    return;
  TRgb Base = TRgb::Of(BaseColour), Corner = TRgb::Of(CornerColour);
  // The bytes are promoted to int, so a corner darker than the base gives a negative difference.
  const double DR = Corner.R - Base.R, DG = Corner.G - Base.G, DB = Corner.B - Base.B;
  auto Channel = [](int From, double M, double Delta) {
    double V = std::nearbyint(From + M * Delta);
    return static_cast<uint8_t>(V < 0 ? 0 : (V > 255 ? 255 : V));
  };
  for (int Y = 0; Y < H; ++Y) {
    const double Fy = std::cos(Y * M_PI / 2 / H);
    uint8_t *Row = StripImage.Row(Y);
    for (int X = 0; X < W; ++X) {
      // M is 1 at the top-left pixel, giving the corner colour itself. The angle stays below pi/2:
      // with W = 2, column 1 has cos(pi/4), about 0.71, before the row factor.
      const double M = std::cos(X * M_PI / 2 / W) * Fy;
      Row[X * 3] = Channel(Base.R, M, DR);
      Row[X * 3 + 1] = Channel(Base.G, M, DG);
      Row[X * 3 + 2] = Channel(Base.B, M, DB);
    }
  }
}

} // namespace vesk
