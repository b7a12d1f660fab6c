// Feed addresses of any bytes through EncodeFeedURL and the parser's pieces.
#include "FuzzSupport.h"
#include "net/URI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  const std::string Address = fuzz::Text(Data, Size);
  const std::string Url = EncodeFeedURL(Address);
  // The parts EncodeFeedURL joins.
  TIdURI Parts = uri_detail::SplitURL(Address);
  Parts.Path = uri_detail::EncodePath(Parts.Path);
  Parts.Document = uri_detail::EncodePath(Parts.Document);
  Parts.Query = uri_detail::EncodeQuery(Parts.Query);
  // A result is either nothing or a whole address with a scheme and a host.
  if (!Url.empty()) {
    VESK_FUZZ_CHECK(Url.find("://") != std::string::npos);
    VESK_FUZZ_CHECK(!Parts.Scheme.empty() && !Parts.Host.empty());
  }
  // With every option, the joined address is never shorter than the plain one.
  const auto Full = uri_detail::JoinURL(Parts, uri_detail::joUserInfo | uri_detail::joFragment);
  VESK_FUZZ_CHECK(Full.has_value() == !Url.empty() || Address.empty());
  if (Full)
    VESK_FUZZ_CHECK(Full->size() >= Url.size());

  // The escaped texts hold no space and no byte below 0x20 or from 0x81 on.
  for (const std::string &Escaped : {uri_detail::EncodePath(Address), uri_detail::EncodeQuery(Address)})
    for (const char Ch : Escaped) {
      const auto Byte = static_cast<unsigned char>(Ch);
      VESK_FUZZ_CHECK(Byte > 0x20 && Byte <= 0x80);
    }

  // LastPos with the input split in two, from a start taken from the input.
  if (Size >= 2) {
    const size_t Half = Data[0] % Size;
    const std::string Sub = Address.substr(0, Half), Text = Address.substr(Half);
    const int64_t Start = static_cast<int8_t>(Data[1]) * 3;
    const int64_t At = uri_detail::LastPos(Sub, Text, Start);
    VESK_FUZZ_CHECK(At >= 0 && At <= static_cast<int64_t>(Text.size()));
    if (At > 0)
      VESK_FUZZ_CHECK(static_cast<size_t>(At - 1) + Sub.size() <= Text.size());
  }
  return 0;
}
