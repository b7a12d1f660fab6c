// Sizes and progress counts of any 64-bit value.
#include "FuzzSupport.h"
#include "support/Support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  // Zeros fill in whatever a short input lacks: with 8 bytes or fewer, Values[1] stays 0 and the
  // position must be -1.
  int64_t Values[2] = {0, 0};
  std::memcpy(Values, Data, Size < sizeof Values ? Size : sizeof Values);
  const std::string Text = SizeText(Values[0]);
  VESK_FUZZ_CHECK(!Text.empty() && Text.size() < 32);
  const int Position = ProgressPosition(Values[0], Values[1]);
  VESK_FUZZ_CHECK(Values[1] <= 0 ? Position == -1 : (Position >= 0 && Position <= 100));
  return 0;
}
