// Markup of any bytes to plain text, as item titles and pages go through it.
#include "FuzzSupport.h"
#include "feedtext/HtmlConvert.h"
#include "support/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Text = fuzz::Text(Data, Size);
  try {
    HtmlToText(Text);
  } catch (const EConvertError &) {
    // A refused character reference: the error box's case, not a fault.
  }
  // Whole single references, the way the decoder judges them one by one.
  if (IsWellFormedCharRef(Text)) {
    try {
      const std::u16string Units = CharRefToText(Text);
      VESK_FUZZ_CHECK(!Units.empty() && Units.size() <= 2);
      Utf16ToUtf8(Units);
    } catch (const EConvertError &) {
    }
  }
  return 0;
}
