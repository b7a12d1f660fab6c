// The Linux proxy reader: GNOME's proxy settings and the proxy variables turned into the
// Internet Settings values, and the whole path through DetectSystemProxy. GSettings runs on its
// in-memory backend here, so the machine's own settings are neither read nor changed.
#include "platform/SystemProxyReader.h"

#include <gtest/gtest.h>
#include <gio/gio.h>

#include <cstdlib>
#include <map>

using namespace vesk;

namespace {

// Chosen before anything in this program touches GSettings.
const bool MemoryBackend = [] {
  // The initializer runs before main, so the variable is set ahead of the first test body;
  // GSettings picks its default backend once, and setting this later would have no effect. The
  // last argument replaces a value inherited from the shell.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  return true;
}();

// A missing name and a value of another kind both read as "<absent>", which keeps them apart from
// a string that is present but empty.
std::string Text(const TProxyValues &V, const char *Name) {
  auto It = V.find(Name);
  return It == V.end() || It->second.Kind != TProxyValue::pvString ? std::string("<absent>") : It->second.Data;
}

uint32_t Enable(const TProxyValues &V) {
  auto It = V.find("ProxyEnable");
  EXPECT_TRUE(It != V.end() && It->second.Kind == TProxyValue::pvDWord);
  // The check above doesn't stop the function, so a missing value must not be dereferenced here;
  // 99 is neither 0 nor 1 and fails the caller's comparison too.
  return It == V.end() ? 99 : It->second.DWord;
}

// g_settings_new ends the whole process when its schema is missing, so the test looks the schema
// up first. The default source can itself be null where no schemas are installed.
bool SchemaInstalled() {
  GSettingsSchemaSource *Source = g_settings_schema_source_get_default();
  GSettingsSchema *Schema = Source ? g_settings_schema_source_lookup(Source, "org.gnome.system.proxy", TRUE) : nullptr;
  if (Schema)
    g_settings_schema_unref(Schema);
  return Schema != nullptr;
}

} // namespace

TEST(SystemProxyReader, FromGnome) {
  TGnomeProxySettings S;
  S.Mode = "manual";
  S.HttpHost = "proxy.lan";
  S.HttpPort = 3128;
  S.HttpsHost = "secure.lan";
  // Port 0 leaves the port text empty but keeps the colon, hence "https=secure.lan:" below.
  S.HttpsPort = 0;
  S.IgnoreHosts = {"localhost", "127.0.0.0/8"};
  TProxyValues V = ProxyValuesFromGnome(S);
  EXPECT_EQ(1u, Enable(V));
  EXPECT_EQ("http=proxy.lan:3128;https=secure.lan:", Text(V, "ProxyServer"));
  EXPECT_EQ("localhost;127.0.0.0/8", Text(V, "ProxyOverride"));

  // A host that contains colons drops out of the list just as an empty one does, and the https
  // entry stays.
  S.HttpHost = "fe80::1";
  EXPECT_EQ("https=secure.lan:", Text(ProxyValuesFromGnome(S), "ProxyServer"));
  S.HttpHost.clear();
  EXPECT_EQ("https=secure.lan:", Text(ProxyValuesFromGnome(S), "ProxyServer"));
  S.HttpsHost.clear();
  EXPECT_EQ("<absent>", Text(ProxyValuesFromGnome(S), "ProxyServer"));

  // The host is filled in again, so it is the mode alone that turns the proxy off here.
  S.Mode = "auto";
  S.HttpHost = "proxy.lan";
  V = ProxyValuesFromGnome(S);
  EXPECT_EQ(0u, Enable(V));
  EXPECT_EQ("<absent>", Text(V, "ProxyServer"));
}

TEST(SystemProxyReader, FromEnvironment) {
  struct TCase {
    std::map<std::string, std::string> Env;
    uint32_t Enable;
    const char *Server;
    const char *Override;
  };
  // The rows pin these rules: the lower-case name wins over the upper-case one, user and password
  // are cut off, a missing port becomes 80, another scheme or a port that is no number gives no
  // proxy, and the commas of no_proxy become semicolons.
  const TCase Cases[] = {
      {{}, 0, "<absent>", "<absent>"},
      {{{"http_proxy", "http://proxy.lan:3128/"}}, 1, "http=proxy.lan:3128", "<absent>"},
      {{{"HTTP_PROXY", "proxy.lan:8080"}}, 1, "http=proxy.lan:8080", "<absent>"},
      {{{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://b:2"}}, 1, "http=a:1", "<absent>"},
      {{{"http_proxy", "http://user:pw@proxy.lan:3128"}}, 1, "http=proxy.lan:3128", "<absent>"},
      {{{"http_proxy", "http://proxy.lan"}}, 1, "http=proxy.lan:80", "<absent>"},
      {{{"http_proxy", "socks5://proxy.lan:1080"}}, 0, "<absent>", "<absent>"},
      {{{"http_proxy", "http://proxy.lan:notaport"}}, 0, "<absent>", "<absent>"},
      {{{"https_proxy", "http://s.lan:443"}, {"no_proxy", "localhost,.lan"}}, 1, "https=s.lan:443", "localhost;.lan"},
      {{{"http_proxy", "http://h:1"}, {"HTTPS_PROXY", "http://s:2"}}, 1, "http=h:1;https=s:2", "<absent>"},
      {{{"http_proxy", "http://[::1]:3128"}}, 0, "<absent>", "<absent>"}, // the list can't carry it
  };
  for (const TCase &C : Cases) {
    // The map stands in for the process environment, and an unset variable is passed on as an
    // empty string.
    TProxyValues V = ProxyValuesFromEnvironment([&](const char *Name) {
      auto It = C.Env.find(Name);
      return It == C.Env.end() ? std::string() : It->second;
    });
    SCOPED_TRACE(C.Server);
    EXPECT_EQ(C.Enable, Enable(V));
    EXPECT_EQ(C.Server, Text(V, "ProxyServer"));
    EXPECT_EQ(C.Override, Text(V, "ProxyOverride"));
  }
}

TEST(SystemProxyReader, GnomeSettingsThroughDetection) {
  ASSERT_TRUE(MemoryBackend);
  if (!SchemaInstalled()) {
    // Without the schema the reader must fall back to the variables and not abort.
    TGnomeProxySettings S;
    EXPECT_FALSE(ReadGnomeProxySettings(S));
    GTEST_SKIP() << "org.gnome.system.proxy is not installed; only the fallback was checked";
  }
  // With both spellings gone, a proxy found below can only come from the settings.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  GSettings *Proxy = g_settings_new("org.gnome.system.proxy");
  GSettings *Http = g_settings_new("org.gnome.system.proxy.http");
  g_settings_set_string(Proxy, "mode", "manual");
  g_settings_set_string(Http, "host", "gnome.lan");
  g_settings_set_int(Http, "port", 8081);

  // The same reader serves all three detections, so each call has to see the settings as they are
  // at that moment.
  TSystemProxyReader Reader;
  std::string Host, Port;
  EXPECT_TRUE(DetectSystemProxy(Reader, "http", Host, Port));
  EXPECT_EQ("gnome.lan", Host);
  EXPECT_EQ("8081", Port);

  // Mode "none": the desktop says no proxy, so the variables are not asked either.
  g_settings_set_string(Proxy, "mode", "none");
  setenv("http_proxy", "http://env.lan:3128", 1);
  Host.clear();
  Port.clear();
  EXPECT_FALSE(DetectSystemProxy(Reader, "http", Host, Port));
  EXPECT_EQ("", Host);
  EXPECT_EQ("", Port);
  unsetenv("http_proxy");
  // A list holding only its terminator is an empty one; it replaces the schema's default ignored
  // hosts.
  const gchar *NoHosts[] = {nullptr};
  g_settings_set_strv(Proxy, "ignore-hosts", NoHosts);
  // Filled beforehand, so that empty strings afterwards prove the call cleared them.
  Host = Port = "x";
  EXPECT_FALSE(DetectSystemProxy(Reader, "http", Host, Port));
  EXPECT_EQ("", Host); // no server list at all: host and port emptied
  EXPECT_EQ("", Port);

  g_object_unref(Http);
  g_object_unref(Proxy);
}
