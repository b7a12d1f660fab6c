// A SoupServer's paths behind a password for the tests: Basic or Digest (libsoup's own auth
// domains), one user, realm "Vesk test". The server answers 401 with its challenge until the
// right login comes.
#pragma once

#include <libsoup/soup.h>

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

} // namespace vesk::test
