// The system's proxy for a scheme, taken from the Internet Settings values: ProxyEnable,
// ProxyServer and, when the server list is empty or absent, ProxyOverride. The values come from
// a source behind ISystemProxySource (the platform layer fills it from the desktop's proxy
// configuration; tests give their own).
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// One value as the settings store holds it: its kind and its data.
struct TProxyValue {
  enum TKind { pvAbsent, pvDWord, pvBinary, pvString, pvOther };
  TKind Kind = pvAbsent;
  uint32_t DWord = 0; // pvDWord
  std::string Data;   // pvBinary: raw bytes; pvString: the text

  static TProxyValue Absent() { return {}; }
  static TProxyValue Number(uint32_t V) { return {pvDWord, V, {}}; }
  static TProxyValue Bytes(std::string B) { return {pvBinary, 0, std::move(B)}; }
  static TProxyValue Text(std::string S) { return {pvString, 0, std::move(S)}; }
};

class ISystemProxySource {
public:
  virtual ~ISystemProxySource() = default;
  // Opens the Internet Settings for reading; false when they can't be had.
  virtual bool Open() = 0;
  // A value by name ("ProxyEnable", "ProxyServer", "ProxyOverride"); pvAbsent when missing.
  virtual TProxyValue ReadValue(const std::string &Name) = 0;
  virtual void Close() {}
};

// The flag is what ProxyEnable says; Host and Port come from the Scheme's entry of a per-scheme
// server list ("http=host:port;https=host:port"). Host and Port are left as they were when the
// settings can't be opened or the list has no entry for Scheme, and set empty when the list is empty.
bool DetectSystemProxy(ISystemProxySource &Source, const std::string &Scheme, std::string &Host, std::string &Port);

} // namespace vesk
