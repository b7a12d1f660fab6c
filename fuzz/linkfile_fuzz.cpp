// Dropped link files of any bytes through the ".url" and ".desktop" line rules.
#include "FuzzSupport.h"
#include "support/LinkFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Text = fuzz::Text(Data, Size);
  std::string Link = "unchanged";
  // A link found is always the rest of one line: no line break in it, never longer than the text.
  if (FindUrlInShortcutText(Text, Link)) {
    VESK_FUZZ_CHECK(Link.find_first_of("\r\n") == std::string::npos);
    VESK_FUZZ_CHECK(Link.size() + 4 <= Text.size());
  } else {
    VESK_FUZZ_CHECK(Link == "unchanged");
  }
  std::string Name;
  if (FindLinkInDesktopText(Text, Link, Name)) {
    VESK_FUZZ_CHECK(Link.find_first_of("\r\n") == std::string::npos);
    VESK_FUZZ_CHECK(Name.find_first_of("\r\n") == std::string::npos);
  }
  return 0;
}
