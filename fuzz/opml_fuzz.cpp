// OPML subscription lists of any bytes: refused with a fixed text, or read into feeds that the
// list can hold and that an export of them gives back unchanged.
#include "FuzzSupport.h"
#include "feedtext/Opml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  TOpmlOutlines Outlines;
  try {
    Outlines = ParseOpml(fuzz::Text(Data, Size));
  } catch (const EOpmlError &) {
    return 0;
  }
  VESK_FUZZ_CHECK(!Outlines.Feeds.empty());
  const TOpmlMerge Merge = MergeOpmlFeeds({}, Outlines);
  VESK_FUZZ_CHECK(Merge.Added.size() + Merge.AlreadyListed == Outlines.Feeds.size());
  for (const TOpmlFeed &Feed : Merge.Added) {
    // Nothing the settings file would refuse or cut.
    VESK_FUZZ_CHECK(!Feed.Name.empty() && Feed.Name.find_first_of("\r\n") == std::string::npos);
    VESK_FUZZ_CHECK(!Feed.Address.empty() && Feed.Address.find_first_of("\r\n") == std::string::npos);
    VESK_FUZZ_CHECK(Feed.Name.size() <= OpmlMaxNameBytes + 24 && Feed.Address.size() <= OpmlMaxAddressBytes);
  }
  // Exported and read back into an empty list: the same feeds, none refused or renamed (names
  // at the length cut may lose part of their " (n)").
  const TOpmlMerge Back = MergeOpmlFeeds({}, ParseOpml(BuildOpml(Merge.Added, 0)));
  VESK_FUZZ_CHECK(Back.Added.size() == Merge.Added.size() && Back.AlreadyListed == 0 && Back.WithoutAddress == 0);
  for (size_t I = 0; I < Back.Added.size(); ++I) {
    VESK_FUZZ_CHECK(Back.Added[I].Address == Merge.Added[I].Address);
    if (Merge.Added[I].Name.size() <= OpmlMaxNameBytes)
      VESK_FUZZ_CHECK(Back.Added[I].Name == Merge.Added[I].Name);
  }
  return 0;
}
