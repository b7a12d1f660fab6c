// Numeric character references in any bytes decoded, as CDATA sections and the feed text go
// through it.
#include "FuzzSupport.h"
#include "feedtext/RssCheck.h"
#include "support/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Text = fuzz::Text(Data, Size);
  try {
    const std::string Decoded = DecodeCharRefs(Text);
    // Text without "&#" has nothing to decode.
    if (Text.find("&#") == std::string::npos)
      VESK_FUZZ_CHECK(Decoded == Text);
  } catch (const EConvertError &) {
    // A refused reference: the error box's case, not a fault.
  }
  return 0;
}
