// The Internet Settings values (ProxyEnable, ProxyServer, ProxyOverride) produced from the
// desktop's proxy configuration: GNOME's org.gnome.system.proxy settings when that schema is
// installed (mode "none" meaning no proxy), else the http_proxy / https_proxy / no_proxy variables.
#pragma once

#include "support/SystemProxy.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// The values as name -> value; what a reader hands to DetectSystemProxy.
using TProxyValues = std::map<std::string, TProxyValue>;

// GNOME's proxy settings, as read from GSettings.
struct TGnomeProxySettings {
  std::string Mode; // "none", "manual" or "auto"
  std::string HttpHost;
  int HttpPort = 0;
  std::string HttpsHost;
  int HttpsPort = 0;
  std::vector<std::string> IgnoreHosts;
};

// Manual mode gives ProxyEnable 1 and the server list "http=host:port;https=host:port" (entries
// without a host left out, a port of 0 left empty); other modes ProxyEnable 0. The ignored hosts
// become ProxyOverride, ";"-separated.
TProxyValues ProxyValuesFromGnome(const TGnomeProxySettings &Settings);

// From the variables (the lower-case name first): http_proxy and https_proxy as
// "[http://][user:password@]host[:port][/...]" (port 80 when absent; other schemes left out),
// no_proxy as ProxyOverride. ProxyEnable is 1 when a server entry results, else 0.
TProxyValues ProxyValuesFromEnvironment(const std::function<std::string(const char *)> &GetEnv);

// Reads GNOME's settings; false when the schema is not installed.
bool ReadGnomeProxySettings(TGnomeProxySettings &Settings);

// The reader the program uses. Open() takes a fresh snapshot of the values.
class TSystemProxyReader : public ISystemProxySource {
public:
  bool Open() override;
  TProxyValue ReadValue(const std::string &Name) override;

private:
  TProxyValues FValues;
};

} // namespace vesk
