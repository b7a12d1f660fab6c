#include "platform/FeedKeyring.h"

#include "platform/PasswordSeal.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <cstring>
#include <memory>

namespace vesk {

namespace {

const SecretSchema *LoginSchema() {
  static SecretSchema Schema = [] {
    SecretSchema S;
    std::memset(&S, 0, sizeof S);
    S.name = "org.vesk.RssReader.FeedLogin";
    S.flags = SECRET_SCHEMA_NONE;
    const char *Names[] = {"application", "address", "host", "user", "plain-http"};
    for (size_t I = 0; I < 5; ++I) {
      S.attributes[I].name = Names[I];
      S.attributes[I].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    }
    return S;
  }();
  return &Schema;
}

using THashTable = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

// The attributes that find the feed's item. The table holds the texts it is given, not copies.
THashTable FeedAttributes(const std::string &Key) {
  THashTable A(g_hash_table_new(g_str_hash, g_str_equal), g_hash_table_unref);
  g_hash_table_insert(A.get(), const_cast<char *>("application"), const_cast<char *>("vesk-rss"));
  g_hash_table_insert(A.get(), const_cast<char *>("address"), const_cast<char *>(Key.c_str()));
  return A;
}

// Lets go of libsecret's service proxy, and with it of the session bus, after each call: the calls
// are rare (once per feed and run, and when a login changes), and a connection held for the run
// would keep a bus alive that the reader no longer uses.
struct TServiceRelease {
  ~TServiceRelease() { secret_service_disconnect(); }
};

void Wipe(std::string &S) {
  if (!S.empty())
    sodium_memzero(&S[0], S.size());
  S.clear();
}

} // namespace

bool TSecretFeedKeyring::Lookup(const std::string &Key, TFeedLogin &Login) {
  if (!SessionBusKnown())
    return false;
  TServiceRelease Release;
  THashTable Attributes = FeedAttributes(Key);
  GError *Error = nullptr;
  GList *Found = secret_password_searchv_sync(
      LoginSchema(), Attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &Error);
  if (Error) {
    // No answer (no service, locked and no prompt): the feed is asked as one without a kept login.
    g_error_free(Error);
    return false;
  }
  bool Ok = false;
  if (Found) {
    auto *Item = static_cast<SecretRetrievable *>(Found->data);
    GError *SecretError = nullptr;
    SecretValue *Value = secret_retrievable_retrieve_secret_sync(Item, nullptr, &SecretError);
    if (SecretError)
      g_error_free(SecretError); // the same as no login kept
    if (Value) {
      gsize Len = 0;
      const gchar *Bytes = secret_value_get(Value, &Len);
      GHashTable *Attrs = secret_retrievable_get_attributes(Item);
      const char *User = static_cast<const char *>(g_hash_table_lookup(Attrs, "user"));
      const char *Plain = static_cast<const char *>(g_hash_table_lookup(Attrs, "plain-http"));
      Login.User = User ? User : "";
      Login.Password.assign(Bytes, Len);
      Login.PlainHttpAllowed = Plain && std::strcmp(Plain, "yes") == 0;
      g_hash_table_unref(Attrs);
      secret_value_unref(Value);
      Ok = true;
    }
  }
  g_list_free_full(Found, g_object_unref);
  return Ok;
}

bool TSecretFeedKeyring::Store(const std::string &Key, const std::string &Host, const TFeedLogin &Login) {
  if (!SessionBusKnown())
    return false;
  // One item per feed: a new user name makes other attributes, so the old item goes first.
  Forget(Key);
  TServiceRelease Release;
  THashTable Attributes = FeedAttributes(Key);
  g_hash_table_insert(Attributes.get(), const_cast<char *>("host"), const_cast<char *>(Host.c_str()));
  g_hash_table_insert(Attributes.get(), const_cast<char *>("user"), const_cast<char *>(Login.User.c_str()));
  g_hash_table_insert(Attributes.get(), const_cast<char *>("plain-http"),
                      const_cast<char *>(Login.PlainHttpAllowed ? "yes" : "no"));
  const std::string Label = "Vesk RSS News Reader feed password for " + Host;
  GError *Error = nullptr;
  std::string Password = Login.Password;
  gboolean Ok = secret_password_storev_sync(LoginSchema(), Attributes.get(), SECRET_COLLECTION_DEFAULT, Label.c_str(),
                                            Password.c_str(), nullptr, &Error);
  Wipe(Password);
  if (Error) {
    // Mapped to "could not keep it": the login then lasts for the run, and the caller says so.
    g_error_free(Error);
    return false;
  }
  return Ok;
}

void TSecretFeedKeyring::Forget(const std::string &Key) {
  if (!SessionBusKnown())
    return;
  TServiceRelease Release;
  THashTable Attributes = FeedAttributes(Key);
  GError *Error = nullptr;
  secret_password_clearv_sync(LoginSchema(), Attributes.get(), nullptr, &Error);
  if (Error)
    g_error_free(Error); // nothing kept, or no answer: nothing more to forget here
}

} // namespace vesk
