// The title-strip buttons' pictures, compiled into the program as PNG bytes
// (resources/buttons/*.png, turned into ButtonPictures.cpp by resources/buttons/make-pictures).
#pragma once

#include <cstddef>
#include <string>

namespace vesk {

struct TButtonPicture {
  const char *Name; // "<Button>-<kind>", e.g. "ExitBt-normal"
  const unsigned char *Data;
  size_t Size;
};

// Null when the program has no picture of that name.
const TButtonPicture *FindButtonPicture(const std::string &Name);

} // namespace vesk
