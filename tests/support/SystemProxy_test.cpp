// System proxy detection over a table of Internet Settings values given by a fake source: the
// ProxyEnable type rules, the per-scheme server list, the bypass list standing in for an empty
// server list, and what is left untouched when nothing is found.
#include "support/SystemProxy.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk;

namespace {

// Runs the proxy detection against settings held in a map instead of a real system. Each table row
// is loaded into the fake source, DetectSystemProxy is called for "http", and the returned flag,
// the host, the port and the number of Close calls are compared. A name missing from the map
// answers as an absent value. The last test asks for another scheme.
class TFakeSource : public ISystemProxySource {
public:
  bool Opens = true;
  std::map<std::string, TProxyValue> Values;
  int Closed = 0;
  bool Open() override { return Opens; }
  TProxyValue ReadValue(const std::string &Name) override {
    auto It = Values.find(Name);
    return It == Values.end() ? TProxyValue::Absent() : It->second;
  }
  void Close() override { ++Closed; }
};

struct TCase {
  const char *Name;
  bool Opens;
  TProxyValue Enable;
  TProxyValue Server;
  TProxyValue Override;
  // The expected return value, which follows ProxyEnable and not whether a host was found: a row
  // can expect true with host and port kept, or false with both filled in.
  bool Flag;
  const char *Host; // "(kept)" when host and port must stay as they were
  const char *Port;
};

// Has to stand above the table, whose rows copy it: objects in one source file are initialised
// from top to bottom.
const TProxyValue Absent = TProxyValue::Absent();
TProxyValue Num(uint32_t V) { return TProxyValue::Number(V); }
TProxyValue Str(const char *S) { return TProxyValue::Text(S); }
// Takes a std::string because binary values contain zero bytes, which would cut a C string short.
TProxyValue Bin(std::string B) { return TProxyValue::Bytes(std::move(B)); }

// A number enables the proxy only when it is 1, a binary value when one of its bytes isn't zero,
// and a text doesn't. The host runs from the scheme's entry to the next colon and the port from
// there to the next semicolon, so "http=a:1;http=b:2" gives "a" and "1". The bypass list is
// searched only when the server list yields no text. With both empty, host and port are cleared; a
// text without the entry leaves them alone.
const TCase Cases[] = {
    {"settings can't be opened", false, Num(1), Str("http=h:1"), Absent, false, "(kept)", ""},
    {"well-formed http entry", true, Num(1), Str("http=proxy.lan:3128;https=proxy.lan:3129"), Absent, true, "proxy.lan",
     "3128"},
    {"entry not first", true, Num(1), Str("ftp=f:21;http=h:8080"), Absent, true, "h", "8080"},
    {"ProxyEnable 0", true, Num(0), Str("http=h:80"), Absent, false, "h", "80"},
    {"ProxyEnable 2 is not 1", true, Num(2), Str("http=h:80"), Absent, false, "h", "80"},
    {"ProxyEnable absent", true, Absent, Str("http=h:80"), Absent, false, "h", "80"},
    {"ProxyEnable binary non-zero", true, Bin(std::string("\x02\x00\x00\x00", 4)), Str("http=h:80"), Absent, true, "h",
     "80"},
    {"ProxyEnable binary high byte", true, Bin(std::string("\x00\x00\x00\x01", 4)), Str("http=h:80"), Absent, true, "h",
     "80"},
    {"ProxyEnable binary zero", true, Bin(std::string(4, '\0')), Str("http=h:80"), Absent, false, "h", "80"},
    {"ProxyEnable as text", true, Str("1"), Str("http=h:80"), Absent, false, "h", "80"},
    {"single proxy for all schemes", true, Num(1), Str("proxy.lan:8080"), Absent, true, "(kept)", ""},
    {"scheme name is case-sensitive", true, Num(1), Str("HTTP=h:80"), Absent, true, "(kept)", ""},
    {"no colon after the entry at all", true, Num(1), Str("http=hostonly"), Absent, true, "", "hostonly"},
    {"no colon, then another entry", true, Num(1), Str("http=hostonly;ftp=f"), Absent, true, "", "hostonly"},
    {"http entry without port, later entry with one", true, Num(1), Str("http=h1;https=h2:443"), Absent, true,
     "h1;https=h2", "443"},
    {"empty port", true, Num(1), Str("http=h:;https=x:1"), Absent, true, "h", ""},
    {"https entry only, http found inside it", true, Num(1), Str("https=h:443"), Absent, true, "(kept)", ""},
    {"first occurrence wins", true, Num(1), Str("http=a:1;http=b:2"), Absent, true, "a", "1"},
    {"empty server list, no bypass list", true, Num(1), Str(""), Absent, true, "", ""},
    {"absent server list, bypass list without entry", true, Num(1), Absent, Str("localhost;*.lan"), true, "(kept)", ""},
    {"absent server list, bypass list with an http entry", true, Num(1), Absent, Str("<local>;http=b:81"), true, "b",
     "81"},
    {"server list wins over the bypass list", true, Num(1), Str("http=s:80"), Str("http=b:81"), true, "s", "80"},
    {"server list of another type", true, Num(1), Num(5), Absent, true, "", ""},
};

// Adds nothing to the base class; it gives TEST_P a fixture that carries one table row.
class SystemProxyTest : public ::testing::TestWithParam<TCase> {};

} // namespace

TEST_P(SystemProxyTest, Detects) {
  const TCase &C = GetParam();
  TFakeSource Source;
  Source.Opens = C.Opens;
  Source.Values["ProxyEnable"] = C.Enable;
  Source.Values["ProxyServer"] = C.Server;
  Source.Values["ProxyOverride"] = C.Override;
  // Filled beforehand so that "left alone" and "set to empty" can be told apart.
  std::string Host = "was-host", Port = "was-port";
  EXPECT_EQ(C.Flag, DetectSystemProxy(Source, "http", Host, Port));
  if (std::string(C.Host) == "(kept)") {
    EXPECT_EQ("was-host", Host);
    EXPECT_EQ("was-port", Port);
  } else {
    EXPECT_EQ(C.Host, Host);
    EXPECT_EQ(C.Port, Port);
  }
  // A source that opened is closed exactly once, also when no entry was found; one that failed to
  // open must not be closed.
  EXPECT_EQ(C.Opens ? 1 : 0, Source.Closed);
}

INSTANTIATE_TEST_SUITE_P(Table, SystemProxyTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase> &Info) {
                           std::string N;
                           // Test names may hold only letters, digits and underscores, so other
                           // characters are replaced. Two case names that differ only in such
                           // characters would become the same name, which GoogleTest rejects.
                           for (const char *P = Info.param.Name; *P; ++P)
                             N += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
                           return N;
                         });

TEST(SystemProxy, OtherScheme) {
  TFakeSource Source;
  // ProxyOverride is left out of the map, so the fake answers Absent for it. The port "443" ends
  // with the text, without a semicolon after it.
  Source.Values["ProxyEnable"] = Num(1);
  Source.Values["ProxyServer"] = Str("http=h:80;https=s:443");
  std::string Host, Port;
  EXPECT_TRUE(DetectSystemProxy(Source, "https", Host, Port));
  EXPECT_EQ("s", Host);
  EXPECT_EQ("443", Port);
}
