// The HTTP client's failures and limits against servers on 127.0.0.1 started here: network errors
// through the test resolver of common/LoopbackHttp.h, bodies cut off, the feed size limit, silent
// servers, a fake proxy that demands credentials, and TLS servers with certificates made with
// openssl (self-signed, or signed by a test authority trusted for that test only).
#include "HttpCliTestKit.h"

using namespace vesk;
using namespace vesk::test;

namespace {

TEST_F(HttpCliTest, NetworkErrorsMapToTheirNumbers) {
  // A port that nothing listens on: bind one, then let it go.
  int Closed;
  {
    TGPtr<GSocketListener> L(g_socket_listener_new());
    TGPtr<GInetAddress> A(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    TGPtr<GSocketAddress> SA(g_inet_socket_address_new(A.get(), 0));
    GSocketAddress *Eff = nullptr;
    GError *E = nullptr;
    ASSERT_TRUE(g_socket_listener_add_address(L.get(), SA.get(), G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                              &Eff, &E))
        << ErrText(E);
    Closed = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(Eff));
    g_object_unref(Eff);
    g_socket_listener_close(L.get());
  }
  THttpCli Cli;
  TRun Run = Get(Cli, "http://127.0.0.1:" + std::to_string(Closed) + "/feed");
  EXPECT_EQ(Run.Events, (Events{"done 10061"}));

  test::TResolverScope Resolver;
  Run = Get(Cli, "http://nowhere.invalid/feed");
  EXPECT_EQ(Run.Events, (Events{"done 11001"}));
  // Offline, a lookup fails "temporarily": for the person that is a host not found as well.
  Run = Get(Cli, "http://feeds.offline/feed");
  EXPECT_EQ(Run.Events, (Events{"done 11001"}));
}

// A raw server that announces 1000 bytes, sends 100 and closes; with and without "Connection: close",
// which libsoup on its own would report as a complete body.
TEST_F(HttpCliTest, BodyCutOffEndsWithConnectionLost) {
  for (const std::string &Resp :
       {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'),
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x')}) {
    SCOPED_TRACE(Resp.substr(0, 40));
    // The answer goes out as written, then the server closes the connection without waiting
    // for the client (which is not read while the test waits for the server to stop).
    test::TLoopbackServer Server;
    Server.Route("/feed", [Resp](int Fd, const test::THttpRequest &) {
      test::TLoopbackServer::Send(Fd, Resp);
      ::shutdown(Fd, SHUT_RDWR);
    });
    THttpCli Cli;
    TRun Run = Get(Cli, Server.Url("/feed"));
    ASSERT_GE(Run.Events.size(), 2u);
    EXPECT_EQ(Run.Events.front(), "begin 1000");
    EXPECT_EQ(Run.Events.back(), "done " + std::to_string(HttpErr::ConnLost));
    EXPECT_EQ(std::count(Run.Events.begin(), Run.Events.end(), "end"), 0); // no document end for a cut body
    EXPECT_EQ(Run.Body, std::string(100, 'x'));
  }
}

// The 256 MiB limit, from a raw server: a body announced at the limit begins as usual, one
// announced a byte over it ends at once, and one that announces nothing ends when the piece that
// would cross the limit arrives (the sink never sees a byte past it).
TEST_F(HttpCliTest, FeedsLargerThanTheLimitEndWithTooLarge) {
  struct TCase {
    const char *Name;
    std::string Head;
    bool Endless; // keep sending until the client hangs up
    std::string FirstEvent;
  };
  const TCase Cases[] = {
      {"announced at the limit", "Content-Length: " + std::to_string(MaxFeedSize), false,
       "begin " + std::to_string(MaxFeedSize)},
      {"announced over the limit", "Content-Length: " + std::to_string(MaxFeedSize + 1), false,
       "done " + std::to_string(HttpErr::TooLarge)},
      {"sent over the limit", "Connection: close", true, "begin -1"},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Head = "HTTP/1.1 200 OK\r\n" + C.Head + "\r\n\r\n";
    test::TLoopbackServer Server;
    Server.Route("/feed", [&](int Fd, const test::THttpRequest &) {
      // A client that stopped reading without closing must not hold the server forever.
      const timeval Patience{3, 0};
      ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &Patience, sizeof Patience);
      const std::string Piece(1024 * 1024, 'x');
      bool Open = test::TLoopbackServer::Send(Fd, Head) && test::TLoopbackServer::Send(Fd, Piece);
      while (Open && C.Endless)
        Open = test::TLoopbackServer::Send(Fd, Piece);
      ::shutdown(Fd, SHUT_RDWR);
    });
    THttpCli Cli;
    TRun Run;
    Attach(Cli, Run);
    int64_t SinkTook = 0;
    Cli.RcvdStream = [&SinkTook](const char *, size_t Len) {
      SinkTook += static_cast<int64_t>(Len);
      return true;
    };
    Cli.URL = Server.Url("/feed");
    ASSERT_TRUE(Cli.GetASync());
    Wait(Run, 60000);
    ASSERT_FALSE(Run.Events.empty());
    EXPECT_EQ(Run.Events.front(), C.FirstEvent);
    if (C.Endless) {
      EXPECT_EQ(Run.Err, HttpErr::TooLarge);
      EXPECT_LE(SinkTook, MaxFeedSize);
      EXPECT_GT(SinkTook, MaxFeedSize - 1024 * 1024); // it really took the feed up to the limit
      EXPECT_EQ(Cli.RcvdCount(), SinkTook);
    } else if (C.FirstEvent.rfind("begin", 0) == 0) {
      EXPECT_EQ(Run.Err, HttpErr::ConnLost); // the server sent only a little of it
    } else {
      EXPECT_EQ(Run.Events.size(), 1u);
      EXPECT_EQ(SinkTook, 0);
    }
  }
}

// A server that takes the request and then says nothing more, before its headers or halfway
// through the body: the client's time limit (short here) ends the request as timed out, with no
// document end.
TEST_F(HttpCliTest, SilentServerEndsWithTimedOut) {
  struct {
    const char *Name;
    std::string Says;
    Events Want;
  } Cases[] = {
      {"before the headers", "", Events{"done " + std::to_string(HttpErr::TimedOut)}},
      {"mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'),
       Events{"begin 1000", "data 100", "done " + std::to_string(HttpErr::TimedOut)}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    test::TLoopbackServer Server;
    Server.Route("/feed", [&C](int Fd, const test::THttpRequest &) {
      // Silent until the client hangs up; a client that never does must not hold the server.
      const timeval Patience{10, 0};
      ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Patience, sizeof Patience);
      test::TLoopbackServer::Send(Fd, C.Says);
      test::TLoopbackServer::WaitForClose(Fd);
    });
    THttpCli Cli;
    Cli.Timeout = 1;
    TRun Run = Get(Cli, Server.Url("/feed"));
    EXPECT_EQ(Run.Events, C.Want);
    EXPECT_EQ(Run.Body, C.Says.empty() ? "" : std::string(100, 'x'));
    EXPECT_FALSE(Cli.Busy());
    EXPECT_EQ(Server.Requests("/feed"), 1) << "the request never reached the server";
  }
}

// A fake proxy: answers every request itself, demanding Basic credentials user/secret.
TEST_F(HttpCliTest, ProxyCredentialsOnlyWhenGivenAndOnlyOnce) {
  TGPtr<SoupServer> ProxyServer(soup_server_new(nullptr, nullptr));
  GError *E = nullptr;
  ASSERT_TRUE(soup_server_listen_local(ProxyServer.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &E)) << ErrText(E);
  std::vector<TSeen> Seen;
  soup_server_add_handler(
      ProxyServer.get(), nullptr,
      [](SoupServer *, SoupServerMessage *M, const char *, GHashTable *, gpointer D) {
        auto *Seen = static_cast<std::vector<TSeen> *>(D);
        TSeen S = Record(M);
        char *Whole = g_uri_to_string(soup_server_message_get_uri(M));
        S.Path = Whole;
        g_free(Whole);
        Seen->push_back(S);
        char *Want = g_base64_encode(reinterpret_cast<const guchar *>("user:secret"), 11);
        bool Ok = S.Header("proxy-authorization") == std::string("Basic ") + Want;
        g_free(Want);
        if (Ok) {
          Respond(M, 200, "via proxy");
        } else {
          soup_message_headers_replace(soup_server_message_get_response_headers(M), "Proxy-Authenticate",
                                       "Basic realm=\"proxy\"");
          Respond(M, 407, "credentials");
        }
      },
      &Seen, nullptr);
  std::string Port = std::to_string(PortOf(ProxyServer.get()));

  struct {
    const char *User, *Pass;
    int Status;
    size_t Requests;
  } Cases[] = {{"user", "secret", 200, 2}, {"", "secret", 407, 1}, {"user", "wrong", 407, 2}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.User + std::string("/") + C.Pass);
    Seen.clear();
    THttpCli Cli;
    Cli.Proxy = "127.0.0.1";
    Cli.ProxyPort = Port;
    Cli.ProxyUsername = C.User;
    Cli.ProxyPassword = C.Pass;
    // The feed's host is never looked up: the proxy gets the whole address.
    TRun Run = Get(Cli, "http://feeds.invalid/rss?x=1");
    EXPECT_EQ(Run.Err, 0);
    EXPECT_EQ(Cli.StatusCode(), C.Status);
    ASSERT_EQ(Seen.size(), C.Requests);
    EXPECT_EQ(Seen[0].Path, "http://feeds.invalid/rss?x=1");
    EXPECT_FALSE(Seen[0].Has("proxy-authorization")); // nothing sent before the proxy asks
    if (C.Status == 200) {
      EXPECT_EQ(Run.Body, "via proxy");
    }
  }
  EXPECT_TRUE(FSeen.empty()); // the origin server was never contacted directly
  soup_server_disconnect(ProxyServer.get());
}

TEST_F(HttpCliTest, NoProxyMeansDirectEvenWithProxyVariables) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "direct"); };
  g_setenv("http_proxy", "http://127.0.0.1:1", TRUE);
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/feed"));
  g_unsetenv("http_proxy");
  EXPECT_EQ(Run.Body, "direct");
}

// Makes a certificate for 127.0.0.1 with openssl: self-signed, or signed by a test authority whose
// certificate is left in ca.pem. Empty when openssl failed.
std::string MakeCertificate(const test::TTempDir &Dir, bool WithAuthority) {
  const std::string Cert = Dir.File("cert.pem"), Key = Dir.File("key.pem"), Ca = Dir.File("ca.pem");
  const std::string NewKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  std::string Cmd;
  if (!WithAuthority) {
    Cmd = "openssl req -x509" + NewKey + "-days 1 -subj /CN=127.0.0.1 -keyout '" + Key + "' -out '" + Cert + "'";
  } else {
    test::WriteFileBytes(Dir.File("ext.cnf"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                              "extendedKeyUsage=serverAuth\n");
    Cmd = "openssl req -x509" + NewKey + "-days 1 -subj '/CN=Vesk test authority' -keyout '" + Dir.File("ca.key") +
          "' -out '" + Ca + "' && openssl req" + NewKey + "-subj /CN=127.0.0.1 -keyout '" + Key + "' -out '" +
          Dir.File("cert.csr") + "' && openssl x509 -req -days 1 -in '" + Dir.File("cert.csr") + "' -CA '" + Ca +
          "' -CAkey '" + Dir.File("ca.key") + "' -CAcreateserial -extfile '" + Dir.File("ext.cnf") + "' -out '" + Cert +
          "'";
  }
  return std::system(("(" + Cmd + ") >/dev/null 2>&1").c_str()) == 0 ? Cert : std::string();
}

// An HTTPS SoupServer on 127.0.0.1 with a certificate made as above; counts what it serves.
// Null (with the failure reported) when it could not start.
TGPtr<SoupServer> StartTlsServer(const test::TTempDir &Dir, bool WithAuthority, int &Served) {
  const std::string Cert = MakeCertificate(Dir, WithAuthority);
  if (Cert.empty()) {
    ADD_FAILURE() << "openssl could not make a test certificate";
    return nullptr;
  }
  GError *E = nullptr;
  TGPtr<GTlsCertificate> Tls(g_tls_certificate_new_from_files(Cert.c_str(), Dir.File("key.pem").c_str(), &E));
  if (!Tls) {
    ADD_FAILURE() << ErrText(E);
    return nullptr;
  }
  TGPtr<SoupServer> Secure(soup_server_new("tls-certificate", Tls.get(), nullptr));
  if (!soup_server_listen_local(
          Secure.get(), 0,
          static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY), &E)) {
    ADD_FAILURE() << ErrText(E);
    return nullptr;
  }
  soup_server_add_handler(
      Secure.get(), nullptr,
      [](SoupServer *, SoupServerMessage *M, const char *, GHashTable *, gpointer D) {
        ++*static_cast<int *>(D);
        Respond(M, 200, "secret feed");
      },
      &Served, nullptr);
  return Secure;
}

// Trusts the certificates of one file, besides nothing else, for one scope: the TLS backend's
// default database, which every new session reads when it first connects.
class TTrustScope {
public:
  explicit TTrustScope(const std::string &CaFile) {
    GError *E = nullptr;
    TGPtr<GTlsDatabase> Db(g_tls_file_database_new(CaFile.c_str(), &E));
    if (!Db) {
      ADD_FAILURE() << ErrText(E);
      return;
    }
    g_tls_backend_set_default_database(g_tls_backend_get_default(), Db.get());
  }
  ~TTrustScope() { g_tls_backend_set_default_database(g_tls_backend_get_default(), nullptr); }
};

TEST_F(HttpCliTest, SelfSignedCertificateIsRefused) {
  test::TTempDir Dir;
  int Served = 0;
  TGPtr<SoupServer> Secure = StartTlsServer(Dir, false, Served);
  ASSERT_TRUE(Secure);
  THttpCli Cli;
  TRun Run = Get(Cli, "https://127.0.0.1:" + std::to_string(PortOf(Secure.get())) + "/feed");
  EXPECT_EQ(Run.Events, (Events{"done " + std::to_string(HttpErr::Certificate)}));
  EXPECT_EQ(Served, 0);
  soup_server_disconnect(Secure.get());
}

TEST_F(HttpCliTest, HttpsWithATrustedCertificateDownloads) {
  test::TTempDir Dir;
  int Served = 0;
  TGPtr<SoupServer> Secure = StartTlsServer(Dir, true, Served);
  ASSERT_TRUE(Secure);
  const std::string Url = "https://127.0.0.1:" + std::to_string(PortOf(Secure.get())) + "/feed";
  {
    TTrustScope Trust(Dir.File("ca.pem"));
    THttpCli Cli;
    TRun Run = Get(Cli, Url);
    EXPECT_EQ(Run.Events, (Events{"begin 11", "data 11", "end", "done 0"}));
    EXPECT_EQ(Run.Body, "secret feed");
    EXPECT_EQ(Cli.StatusCode(), 200);
    EXPECT_EQ(Served, 1);
  }
  // The same server once the test authority is no longer trusted: refused, nothing served.
  THttpCli Cli;
  TRun Run = Get(Cli, Url);
  EXPECT_EQ(Run.Events, (Events{"done " + std::to_string(HttpErr::Certificate)}));
  EXPECT_EQ(Served, 1);
  soup_server_disconnect(Secure.get());
}

} // namespace
