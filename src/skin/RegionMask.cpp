// Region building and tests over sorted row spans.
#include "skin/RegionMask.h"

#include <algorithm>

namespace vesk {

TRegion TRegion::FromMask(const TRgbImage &Mask, TColor RegionColor) {
  TRegion Result;
  // Color() leaves the high byte clear, so no pixel could equal a system colour and the scan can
  // be skipped.
  if (IsSystemColor(RegionColor))
    return Result;
  for (int Y = 0; Y < Mask.Height(); ++Y) {
    int X = 0;
    while (X < Mask.Width()) {
      TRgb C = Mask.Pixel(X, Y);
      // Extends the run to the first differing pixel: colours P P Q give [0,2) and then [2,3).
      // Neighbouring runs thus differ in colour, which keeps stored spans from touching.
      int End = X + 1;
      while (End < Mask.Width() && Mask.Pixel(End, Y) == C)
        ++End;
      if (C.Color() == RegionColor)
        Result.FSpans.push_back(TRegionSpan{Y, X, End});
      X = End;
    }
  }
  return Result;
}

TRegion TRegion::Rectangle(int Left, int Top, int Right, int Bottom) {
  TRegion Result;
  if (Right > Left)
    for (int Y = Top; Y < Bottom; ++Y)
      Result.FSpans.push_back(TRegionSpan{Y, Left, Right});
  return Result;
}

bool TRegion::Contains(int X, int Y) const {
  // The binary search relies on the row order of FSpans; it lands on the first span of row Y, if
  // there is one.
  auto It = std::lower_bound(FSpans.begin(), FSpans.end(), Y, [](const TRegionSpan &S, int Row) { return S.Y < Row; });
  for (; It != FSpans.end() && It->Y == Y; ++It)
    if (X >= It->X0 && X < It->X1)
      return true;
  return false;
}

void TRegion::Offset(int Dx, int Dy) {
  for (TRegionSpan &S : FSpans) {
    S.Y += Dy;
    S.X0 += Dx;
    S.X1 += Dx;
  }
}

TRegion TRegion::Intersect(const TRegion &Other) const {
  TRegion Result;
  size_t I = 0, J = 0;
  const auto &A = FSpans, &B = Other.FSpans;
  while (I < A.size() && J < B.size()) {
    if (A[I].Y != B[J].Y) {
      if (A[I].Y < B[J].Y)
        ++I;
      else
        ++J;
      continue;
    }
    int X0 = std::max(A[I].X0, B[J].X0), X1 = std::min(A[I].X1, B[J].X1);
    if (X0 < X1)
      Result.FSpans.push_back(TRegionSpan{A[I].Y, X0, X1});
    // The span that ends first is done, while the longer one may still meet the next span. With
    // [0,5) and [3,8), [3,5) is stored and A moves on.
    if (A[I].X1 < B[J].X1)
      ++I;
    else
      ++J;
  }
  return Result;
}

int TRegion::Area() const {
  int Sum = 0;
  for (const TRegionSpan &S : FSpans)
    Sum += S.X1 - S.X0;
  return Sum;
}

void TRegion::Bounds(int &Left, int &Top, int &Right, int &Bottom) const {
  Left = Top = Right = Bottom = 0;
  if (FSpans.empty())
    return;
  Top = FSpans.front().Y;
  // One past the last row, matching the exclusive X1.
  Bottom = FSpans.back().Y + 1;
  Left = FSpans.front().X0;
  Right = FSpans.front().X1;
  // Row order gives top and bottom directly, but the column limits can sit in any row.
  for (const TRegionSpan &S : FSpans) {
    Left = std::min(Left, S.X0);
    Right = std::max(Right, S.X1);
  }
}

} // namespace vesk
