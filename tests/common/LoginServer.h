// A SoupServer's paths behind a password for the tests: Basic or Digest (libsoup's own auth
// domains), one user, realm "Vesk test". The server answers 401 with its challenge until the
// right login comes.
#pragma once

#include <libsoup/soup.h>

#include <cstring>
#include <memory>
#include <string>

namespace vesk::test {

enum class TLoginScheme { Basic, Digest };

struct TLoginAccount {
  std::string User, Password;
  int Checks = 0; // logins the server was given
};

// Puts Path (and what lies under it) behind Account's login. Account must outlive Server.
inline void RequireLogin(SoupServer *Server, TLoginScheme Scheme, const char *Path, TLoginAccount &Account) {
  SoupAuthDomain *Domain = nullptr;
  if (Scheme == TLoginScheme::Basic) {
    Domain = soup_auth_domain_basic_new("realm", "Vesk test", nullptr);
    soup_auth_domain_basic_set_auth_callback(
        Domain,
        +[](SoupAuthDomain *, SoupServerMessage *, const char *User, const char *Password, gpointer Data) -> gboolean {
          auto *A = static_cast<TLoginAccount *>(Data);
          ++A->Checks;
          return A->User == User && A->Password == Password;
        },
        &Account, nullptr);
  } else {
    Domain = soup_auth_domain_digest_new("realm", "Vesk test", nullptr);
    soup_auth_domain_digest_set_auth_callback(
        Domain,
        +[](SoupAuthDomain *, SoupServerMessage *, const char *User, gpointer Data) -> char * {
          auto *A = static_cast<TLoginAccount *>(Data);
          ++A->Checks;
          if (A->User != User)
            return nullptr;
          return soup_auth_domain_digest_encode_password(User, "Vesk test", A->Password.c_str());
        },
        &Account, nullptr);
  }
  soup_auth_domain_add_path(Domain, Path);
  soup_server_add_auth_domain(Server, Domain);
  g_object_unref(Domain);
}

// A SoupServer on 127.0.0.1 serving Body (static text) at /feed behind Scheme's login, the user
// "ann" with the password "secret".
class TLoginFeedServer {
public:
  TLoginFeedServer(TLoginScheme Scheme, const char *Body) : FServer(soup_server_new(nullptr, nullptr)), FBody(Body) {
    GError *E = nullptr;
    Listening = soup_server_listen_local(FServer, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &E);
    g_clear_error(&E);
    GSList *Uris = soup_server_get_uris(FServer);
    FPort = Uris ? g_uri_get_port(static_cast<GUri *>(Uris->data)) : 0;
    g_slist_free_full(Uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    soup_server_add_handler(
        FServer, "/feed",
        +[](SoupServer *, SoupServerMessage *M, const char *, GHashTable *, gpointer D) {
          auto *Self = static_cast<TLoginFeedServer *>(D);
          ++Self->Served;
          soup_server_message_set_status(M, 200, nullptr);
          soup_server_message_set_response(M, "text/xml", SOUP_MEMORY_STATIC, Self->FBody, std::strlen(Self->FBody));
        },
        this, nullptr);
    RequireLogin(FServer, Scheme, "/feed", Account);
  }
  ~TLoginFeedServer() {
    soup_server_disconnect(FServer);
    g_object_unref(FServer);
  }
  TLoginFeedServer(const TLoginFeedServer &) = delete;
  TLoginFeedServer &operator=(const TLoginFeedServer &) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/feed"; }

  bool Listening = false;
  TLoginAccount Account{"ann", "secret"};
  int Served = 0; // bodies given past the login

private:
  SoupServer *FServer; // owned
  const char *FBody;
  int FPort = 0;
};

} // namespace vesk::test
