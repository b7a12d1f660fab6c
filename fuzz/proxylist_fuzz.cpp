// System proxy values of any bytes through DetectSystemProxy: the first byte picks the kinds of the
// three values, the rest is split into the server list and the bypass list.
#include "FuzzSupport.h"
#include "support/SystemProxy.h"

namespace {

class TFuzzSource : public vesk::ISystemProxySource {
public:
  vesk::TProxyValue Enable, Server, Override;
  bool Open() override { return true; }
  vesk::TProxyValue ReadValue(const std::string &Name) override {
    if (Name == "ProxyEnable")
      return Enable;
    if (Name == "ProxyServer")
      return Server;
    if (Name == "ProxyOverride")
      return Override;
    return {};
  }
};

vesk::TProxyValue ValueOfKind(int Kind, const std::string &Data) {
  switch (Kind % 4) {
  case 0: return vesk::TProxyValue::Absent();
  case 1: return vesk::TProxyValue::Text(Data);
  case 2: return vesk::TProxyValue::Bytes(Data);
  default: return vesk::TProxyValue::Number(Data.empty() ? 0u : static_cast<unsigned char>(Data[0]));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  if (Size == 0)
    return 0;
  const int Kinds = Data[0];
  const std::string Rest = fuzz::Text(Data + 1, Size - 1);
  const size_t Cut = Rest.find('\n');
  const std::string ServerList = Rest.substr(0, Cut);
  const std::string Bypass = Cut == std::string::npos ? std::string() : Rest.substr(Cut + 1);

  TFuzzSource Source;
  Source.Enable = ValueOfKind(Kinds, Rest.substr(0, 4));
  Source.Server = ValueOfKind(Kinds >> 2, ServerList);
  Source.Override = ValueOfKind(Kinds >> 4, Bypass);
  std::string Host = "h", Port = "p";
  DetectSystemProxy(Source, "http", Host, Port);
  // Host and port come out of the server list (or stay as they were); never longer than the input.
  VESK_FUZZ_CHECK(Host.size() <= Rest.size() + 1 && Port.size() <= Rest.size() + 1);
  return 0;
}
