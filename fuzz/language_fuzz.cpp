// Language tags of any bytes to display names.
#include "FuzzSupport.h"
#include "support/Languages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Tag = fuzz::Text(Data, Size);
  const std::string Name = LanguageName(Tag);
  VESK_FUZZ_CHECK(Name.empty() == Tag.empty());
  VESK_FUZZ_CHECK(Name.size() < 100);
  LanguageCodeName(Tag);
  CountryCodeName(Tag);
  return 0;
}
