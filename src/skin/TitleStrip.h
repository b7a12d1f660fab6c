// The title strip's picture: a soft fade from a light corner colour at the top-left pixel into the
// strip's base colour towards the right and bottom edges.
#pragma once

#include "skin/RgbImage.h"

namespace vesk {

// Paints StripImage (its width and height give the size) with the fade from CornerColour into
// BaseColour; both colours have red in the lowest byte.
void PaintTitleStrip(TColor CornerColour, TColor BaseColour, TRgbImage &StripImage);

} // namespace vesk
