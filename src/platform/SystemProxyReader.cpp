/*
 * Turns the desktop's proxy settings into the named values that ReadValue hands out. Open tries
 * GNOME's settings first and falls back to the environment when they can't be read or give an
 * empty mode; either way it replaces the whole FValues map. Both conversions build their server
 * list through Entry and JoinEntries. ReadValue only looks into the map, so before the first Open
 * every name is absent, and a later change on the desktop shows after the next Open.
 */
#include "platform/SystemProxyReader.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace vesk {

namespace {

template <typename T> using TGObject = std::unique_ptr<T, decltype(&g_object_unref)>;

// One "scheme=host:port" entry; none for a host the list can't carry (an IPv6 address has colons of
// its own, which the list's reader would take for the port's).
std::string Entry(const char *Scheme, const std::string &Host, int Port) {
  // The list puts ';' between entries and '=' after the scheme, so a host holding either would
  // break it too. A port of 0 leaves the colon bare: proxy.lan gives "http=proxy.lan:".
  if (Host.empty() || Host.find_first_of(":;=") != std::string::npos)
    return std::string();
  return std::string(Scheme) + "=" + Host + ":" + (Port > 0 ? std::to_string(Port) : std::string());
}

std::string JoinEntries(const std::string &A, const std::string &B) {
  // An empty side adds no separator, so a left-out entry leaves no stray ';' and a loop can start
  // from an empty string.
  if (A.empty())
    return B;
  if (B.empty())
    return A;
  return A + ";" + B;
}

// host and port of a proxy variable's value; false when it names no http proxy.
bool ParseProxyVariable(std::string Value, std::string &Host, int &Port) {
  size_t Scheme = Value.find("://");
  if (Scheme != std::string::npos) {
    std::string Name = Value.substr(0, Scheme);
    for (char &C : Name)
      C = static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
    if (Name != "http")
      return false;
    Value = Value.substr(Scheme + 3);
  }
  size_t Slash = Value.find('/');
  if (Slash != std::string::npos)
    Value.resize(Slash);
  size_t At = Value.rfind('@');
  if (At != std::string::npos)
    Value = Value.substr(At + 1);
  Port = 80;
  size_t Colon = Value.rfind(':');
  if (Colon != std::string::npos) {
    std::string P = Value.substr(Colon + 1);
    Value.resize(Colon);
    char *End = nullptr;
    long N = P.empty() ? -1 : std::strtol(P.c_str(), &End, 10);
    // With nothing after the colon N is -1 and End is still null; testing N first keeps *End from
    // being read. 70000 and 80a both refuse the whole value.
    if (N <= 0 || N > 65535 || *End != '\0')
      return false;
    Port = static_cast<int>(N);
  }
  Host = Value;
  // Refuses IPv6 addresses: [::1]:8080 splits into [::1] and 8080, and fails on its brackets.
  return !Host.empty() && Host.find_first_of(":;=[]") == std::string::npos;
}

std::string FirstVariable(const std::function<std::string(const char *)> &GetEnv, const char *Lower,
                          const char *Upper) {
  std::string V = GetEnv(Lower);
  return V.empty() ? GetEnv(Upper) : V;
}

} // namespace

TProxyValues ProxyValuesFromGnome(const TGnomeProxySettings &Settings) {
  TProxyValues Values;
  bool Manual = Settings.Mode == "manual";
  Values["ProxyEnable"] = TProxyValue::Number(Manual ? 1 : 0);
  if (Manual) {
    std::string List = JoinEntries(Entry("http", Settings.HttpHost, Settings.HttpPort),
                                   Entry("https", Settings.HttpsHost, Settings.HttpsPort));
    if (!List.empty())
      Values["ProxyServer"] = TProxyValue::Text(List);
  }
  // Built in every mode, so ProxyOverride can be present while ProxyEnable is 0.
  std::string Override;
  for (const std::string &H : Settings.IgnoreHosts)
    Override = JoinEntries(Override, H);
  if (!Override.empty())
    Values["ProxyOverride"] = TProxyValue::Text(Override);
  return Values;
}

TProxyValues ProxyValuesFromEnvironment(const std::function<std::string(const char *)> &GetEnv) {
  TProxyValues Values;
  std::string List;
  std::string Host;
  int Port = 0;
  if (ParseProxyVariable(FirstVariable(GetEnv, "http_proxy", "HTTP_PROXY"), Host, Port))
    List = JoinEntries(List, Entry("http", Host, Port));
  if (ParseProxyVariable(FirstVariable(GetEnv, "https_proxy", "HTTPS_PROXY"), Host, Port))
    List = JoinEntries(List, Entry("https", Host, Port));
  // Follows the parsed list, not the variables: one that is set but refused by ParseProxyVariable
  // doesn't switch the proxy on.
  Values["ProxyEnable"] = TProxyValue::Number(List.empty() ? 0 : 1);
  if (!List.empty())
    Values["ProxyServer"] = TProxyValue::Text(List);
  std::string NoProxy = FirstVariable(GetEnv, "no_proxy", "NO_PROXY");
  for (char &C : NoProxy)
    if (C == ',')
      C = ';';
  if (!NoProxy.empty())
    Values["ProxyOverride"] = TProxyValue::Text(NoProxy);
  return Values;
}

bool ReadGnomeProxySettings(TGnomeProxySettings &Settings) {
  GSettingsSchemaSource *Source = g_settings_schema_source_get_default(); // not owned
  if (!Source)
    return false;
  // g_settings_new ends the program when its schema is not installed, so all three are looked up
  // before any is opened. Settings stays untouched when this returns false.
  for (const char *Id : {"org.gnome.system.proxy", "org.gnome.system.proxy.http", "org.gnome.system.proxy.https"}) {
    GSettingsSchema *Schema = g_settings_schema_source_lookup(Source, Id, TRUE);
    if (!Schema)
      return false;
    g_settings_schema_unref(Schema);
  }
  TGObject<GSettings> Proxy(g_settings_new("org.gnome.system.proxy"), g_object_unref);
  TGObject<GSettings> Http(g_settings_new("org.gnome.system.proxy.http"), g_object_unref);
  TGObject<GSettings> Https(g_settings_new("org.gnome.system.proxy.https"), g_object_unref);

  auto Text = [](GSettings *S, const char *Key) {
    std::unique_ptr<gchar, decltype(&g_free)> V(g_settings_get_string(S, Key), g_free);
    return std::string(V ? V.get() : "");
  };
  Settings.Mode = Text(Proxy.get(), "mode");
  Settings.HttpHost = Text(Http.get(), "host");
  Settings.HttpPort = g_settings_get_int(Http.get(), "port");
  Settings.HttpsHost = Text(Https.get(), "host");
  Settings.HttpsPort = g_settings_get_int(Https.get(), "port");
  Settings.IgnoreHosts.clear();
  std::unique_ptr<gchar *, decltype(&g_strfreev)> Ignore(g_settings_get_strv(Proxy.get(), "ignore-hosts"), g_strfreev);
  for (gchar **P = Ignore.get(); P && *P; ++P)
    Settings.IgnoreHosts.emplace_back(*P);
  return true;
}

bool TSystemProxyReader::Open() {
  TGnomeProxySettings Gnome;
  // Mode "none" is the desktop saying "no proxy" (as GLib's own resolver takes it): the variables
  // are then not asked.
  if (ReadGnomeProxySettings(Gnome) && !Gnome.Mode.empty())
    FValues = ProxyValuesFromGnome(Gnome);
  else
    FValues = ProxyValuesFromEnvironment([](const char *Name) {
      const char *V = std::getenv(Name);
      return std::string(V ? V : "");
    });
  return true;
}

TProxyValue TSystemProxyReader::ReadValue(const std::string &Name) {
  auto It = FValues.find(Name);
  return It == FValues.end() ? TProxyValue::Absent() : It->second;
}

} // namespace vesk
