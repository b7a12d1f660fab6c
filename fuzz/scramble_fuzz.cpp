// Any bytes unscrambled, and scrambled then unscrambled: the round trip gives the text back up
// to its first zero character.
#include "FuzzSupport.h"
#include "support/Scrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Input = fuzz::Text(Data, Size);
  const size_t Zero = Input.find('\0');
  const size_t Used = Zero == std::string::npos ? Input.size() : Zero;

  const std::string Plain = UnscrambleText(Input);
  VESK_FUZZ_CHECK(Plain.size() <= Used / 4 * 3);

  const std::string Coded = ScrambleText(Input);
  VESK_FUZZ_CHECK(Coded.size() == 4 * ((Used + 2) / 3));
  VESK_FUZZ_CHECK(UnscrambleText(Coded) == Input.substr(0, Used));
  return 0;
}
