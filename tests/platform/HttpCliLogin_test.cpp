// The HTTP client and a feed's own server that asks for a password: Basic and Digest on a
// SoupServer on 127.0.0.1 (libsoup's auth domains), with the right login, a wrong one and none;
// a Basic answer over plain http kept back without the user's yes; a relocation's other host
// never given the login.
#include "HttpCliTestKit.h"

#include "common/LoginServer.h"

using namespace vesk;
using namespace vesk::test;

namespace {

struct TLoginCase {
  const char *Name;
  TLoginScheme Scheme;
  bool Give; // OnServerLogin gives a login
  const char *Password;
  bool PlainAllowed;
  int Status;
  bool Sent, Refused, Withheld;
};

TEST_F(HttpCliTest, ServerLoginAnsweredOncePerRequest) {
  const TLoginCase Cases[] = {
      {"digest, right", TLoginScheme::Digest, true, "secret", false, 200, true, false, false},
      {"digest, wrong", TLoginScheme::Digest, true, "nope", false, 401, true, true, false},
      {"digest, none", TLoginScheme::Digest, false, "", false, 401, false, false, false},
      {"basic, right, http agreed", TLoginScheme::Basic, true, "secret", true, 200, true, false, false},
      {"basic, wrong, http agreed", TLoginScheme::Basic, true, "nope", true, 401, true, true, false},
      {"basic, right, http not agreed", TLoginScheme::Basic, true, "secret", false, 401, false, false, true},
      {"basic, none", TLoginScheme::Basic, false, "", false, 401, false, false, false},
  };
  for (const TLoginCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    FServer.reset(soup_server_new(nullptr, nullptr));
    GError *E = nullptr;
    ASSERT_TRUE(soup_server_listen_local(FServer.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &E)) << ErrText(E);
    FPort = PortOf(FServer.get());
    soup_server_add_handler(FServer.get(), nullptr, &HttpCliTest::Handle, this, nullptr);
    TLoginAccount Account{"ann", "secret"};
    RequireLogin(FServer.get(), C.Scheme, "/feed", Account);
    FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "<rss/>"); };

    THttpCli Cli;
    int Asked = 0;
    Cli.OnServerLogin = [&](TFeedLogin &Login) {
      ++Asked;
      Login = {"ann", C.Password, C.PlainAllowed};
      return C.Give;
    };
    TRun Run = Get(Cli, Url("/feed"));
    EXPECT_EQ(C.Status, Cli.StatusCode());
    EXPECT_EQ(1, Asked);
    const TAuthChallenge &Ch = Cli.Challenge();
    EXPECT_TRUE(Ch.Asked);
    EXPECT_EQ(C.Scheme == TLoginScheme::Basic, Ch.Basic);
    EXPECT_TRUE(Ch.PlainHttp);
    EXPECT_EQ("Vesk test", Ch.Realm);
    EXPECT_EQ(C.Sent, Ch.Sent);
    EXPECT_EQ(C.Refused, Ch.Refused);
    EXPECT_EQ(C.Withheld, Ch.WithheldPlain);
    // A login kept back never reached the server, and a wrong one was tried once only.
    EXPECT_EQ(C.Sent ? 1 : 0, Account.Checks);
    if (C.Status == 200) {
      EXPECT_EQ("<rss/>", Run.Body);
    }
  }
}

TEST_F(HttpCliTest, ServerLoginNotAskedWithoutChallengeNorForAnotherHost) {
  FRoutes["/open"] = [](SoupServerMessage *M) { Respond(M, 200, "<rss/>"); };
  TLoginAccount Account{"ann", "secret"};
  RequireLogin(FServer.get(), TLoginScheme::Digest, "/locked", Account);
  FRoutes["/locked"] = [](SoupServerMessage *M) { Respond(M, 200, "<rss/>"); };

  // 127.0.0.2 is another host: what it relocates to on 127.0.0.1 asks, and gets no login, as the
  // login belongs to the host asked first.
  TGPtr<SoupServer> Away(soup_server_new(nullptr, nullptr));
  TGPtr<GSocketAddress> At(g_inet_socket_address_new_from_string("127.0.0.2", 0));
  GError *E = nullptr;
  ASSERT_TRUE(soup_server_listen(Away.get(), At.get(), static_cast<SoupServerListenOptions>(0), &E)) << ErrText(E);
  const std::string Locked = Url("/locked");
  soup_server_add_handler(
      Away.get(), nullptr,
      +[](SoupServer *, SoupServerMessage *M, const char *, GHashTable *, gpointer D) {
        soup_server_message_set_redirect(M, 302, static_cast<const std::string *>(D)->c_str());
      },
      const_cast<std::string *>(&Locked), nullptr);
  int Asked = 0;
  THttpCli Cli;
  Cli.OnServerLogin = [&](TFeedLogin &Login) {
    ++Asked;
    Login = {"ann", "secret", true};
    return true;
  };
  Get(Cli, Url("/open"));
  EXPECT_EQ(200, Cli.StatusCode());
  EXPECT_FALSE(Cli.Challenge().Asked);

  Get(Cli, "http://127.0.0.2:" + std::to_string(PortOf(Away.get())) + "/away");
  EXPECT_EQ(401, Cli.StatusCode());
  EXPECT_FALSE(Cli.Challenge().Asked);
  EXPECT_EQ(0, Asked);
  EXPECT_EQ(0, Account.Checks);
  soup_server_disconnect(Away.get());
}

} // namespace
