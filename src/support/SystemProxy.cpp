#include "support/SystemProxy.h"

namespace vesk {

namespace {

bool EnableFlag(const TProxyValue &V) {
  switch (V.Kind) {
  case TProxyValue::pvDWord: return V.DWord == 1;
  case TProxyValue::pvBinary: {
    // Read as a little-endian 32-bit integer; shorter data is padded with zeros.
    uint32_t N = 0;
    for (size_t I = 0; I < 4 && I < V.Data.size(); ++I)
      N |= static_cast<uint32_t>(static_cast<unsigned char>(V.Data[I])) << (8 * I);
    return N != 0;
  }
  default: return false;
  }
}

std::string TextOf(const TProxyValue &V) { return V.Kind == TProxyValue::pvString ? V.Data : std::string(); }

} // namespace

bool DetectSystemProxy(ISystemProxySource &Source, const std::string &Scheme, std::string &Host, std::string &Port) {
  if (!Source.Open())
    return false;
  bool Flag = EnableFlag(Source.ReadValue("ProxyEnable"));
  std::string List = TextOf(Source.ReadValue("ProxyServer"));
  // With no server list the bypass list stands in; only an entry for the scheme in it counts.
  if (List.empty())
    List = TextOf(Source.ReadValue("ProxyOverride"));
  Source.Close();

  if (List.empty()) {
    Host.clear();
    Port.clear();
    return Flag;
  }
  size_t At = List.find(Scheme + "=");
  if (At == std::string::npos)
    return Flag;
  std::string Rest = List.substr(At + Scheme.size() + 1);
  size_t Colon = Rest.find(':');
  if (Colon == std::string::npos) {
    Host.clear();
  } else {
    Host = Rest.substr(0, Colon);
    Rest = Rest.substr(Colon + 1);
  }
  size_t Semi = Rest.find(';');
  Port = Semi == std::string::npos ? Rest : Rest.substr(0, Semi);
  return Flag;
}

} // namespace vesk
