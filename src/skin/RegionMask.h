// Regions built from mask pictures: the pixels of one colour, row by row, as one-pixel-high spans.
// Used for the skinned buttons' hot and clip shapes; point tests are one lookup per mouse move.
#pragma once

#include <vector>

#include "skin/RgbImage.h"

namespace vesk {

struct TRegionSpan {
  int Y = 0;
  int X0 = 0; // first column
  int X1 = 0; // one past the last column
  bool operator==(const TRegionSpan &O) const { return Y == O.Y && X0 == O.X0 && X1 == O.X1; }
};

class TRegion {
public:
  TRegion() = default;

  // The pixels of Mask whose colour (red + 256 green + 65536 blue) equals RegionColor: for each row,
  // top to bottom, the maximal runs of one colour, left to right, that have that colour. A system
  // colour matches nothing.
  static TRegion FromMask(const TRgbImage &Mask, TColor RegionColor);
  static TRegion Rectangle(int Left, int Top, int Right, int Bottom);

  bool Empty() const { return FSpans.empty(); }
  bool Contains(int X, int Y) const;
  void Offset(int Dx, int Dy);
  TRegion Intersect(const TRegion &Other) const;
  int Area() const;
  // The smallest rectangle holding the region (all zero when empty).
  void Bounds(int &Left, int &Top, int &Right, int &Bottom) const;
  // Spans sorted by row, then column; no two overlap or touch within a row.
  const std::vector<TRegionSpan> &Spans() const { return FSpans; }

  bool operator==(const TRegion &O) const { return FSpans == O.FSpans; }

private:
  std::vector<TRegionSpan> FSpans;
};

} // namespace vesk
