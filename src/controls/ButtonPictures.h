// The title-strip buttons' pictures, compiled into the program as PNG bytes: the build embeds
// resources/buttons/*.png (drawn by resources/buttons/make-pictures) and writes the table.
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
