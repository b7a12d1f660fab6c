// Links handed over from outside: any bytes as a feed address, and as a local RSS file's text
// read for its self address and title.
#include "FuzzSupport.h"
#include "feedtext/FeedLinks.h"

#include <strings.h>

namespace {

// What may be stored: an http or https address without blanks or control characters.
bool StorableUrl(const std::string &Url) {
  if (strncasecmp(Url.c_str(), "http://", 7) != 0 && strncasecmp(Url.c_str(), "https://", 8) != 0)
    return false;
  for (char C : Url)
    if (static_cast<unsigned char>(C) <= 0x20 || C == 0x7F)
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Text = fuzz::Text(Data, Size);
  std::string Url = "unchanged";
  if (FeedAddressToUrl(Text, Url))
    VESK_FUZZ_CHECK(StorableUrl(Url) && Url.size() <= Text.size());
  else
    VESK_FUZZ_CHECK(Url == "unchanged");
  std::string Title;
  if (FindRssSelfLink(Text, Url, Title)) {
    // The title goes on one line of the settings file, without blanks at either end.
    for (char C : Title)
      VESK_FUZZ_CHECK(static_cast<unsigned char>(C) >= 0x20);
    VESK_FUZZ_CHECK(Title.empty() || (Title.front() != ' ' && Title.back() != ' '));
  } else {
    VESK_FUZZ_CHECK(Url.empty() && Title.empty());
  }
  return 0;
}
