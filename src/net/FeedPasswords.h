// Feeds behind a password: an address typed with "user:password@" split into the address kept and
// the login moved away; what follows when a feed's own server answers 401; and the logins of the
// run over the desktop's keyring, which stays behind an interface so these rules need no keyring.
// A password is never put into an address, the settings file, the store or a message.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vesk {

struct TFeedLogin {
  std::string User;
  std::string Password;
  // The user agreed to send it over plain http, where a Basic answer is readable on the way.
  bool PlainHttpAllowed = false;
};

// An address with its login taken out. Only the part between "://" and the first "/", "?" or "#"
// is looked at; its last "@" ends the login, which is percent-decoded. Addresses without "://", or
// without a login, come back unchanged with Found false.
struct TAddressLogin {
  std::string Address;
  TFeedLogin Login;
  bool Found = false;       // the address had a login part (it is gone from Address)
  bool HasPassword = false; // ...with a password (a user name alone is dropped, nothing to keep)
};
TAddressLogin SplitAddressLogin(const std::string &Address);

// Where a feed's login is kept: the address the feed is asked at (EncodeFeedURL's, so never with
// a login), and its host.
std::string LoginKey(const std::string &Address);
std::string LoginHost(const std::string &Address);

// The desktop's keyring, one login per key.
class IFeedKeyring {
public:
  virtual ~IFeedKeyring() = default;
  // False when none is kept or the keyring does not answer.
  virtual bool Lookup(const std::string &Key, TFeedLogin &Login) = 0;
  // Replaces what is kept for Key; false when the keyring can't take it.
  virtual bool Store(const std::string &Key, const std::string &Host, const TFeedLogin &Login) = 0;
  virtual void Forget(const std::string &Key) = 0;
};

// The logins in use: this run's (typed without Remember) first, else the keyring's (asked once per
// key and run). Keys are the feeds' addresses as given; LoginKey makes them alike.
class TFeedPasswords {
public:
  explicit TFeedPasswords(IFeedKeyring *Keyring) : FKeyring(Keyring) {} // may be null: run only; not owned

  bool Find(const std::string &Address, TFeedLogin &Login);
  // True when the keyring holds a login for the feed.
  bool Kept(const std::string &Address);
  // Remember: into the keyring (false when it can't take it; the login then lasts for the run);
  // otherwise for this run only, and a login the keyring kept for the feed is forgotten.
  bool Keep(const std::string &Address, const TFeedLogin &Login, bool Remember);
  void Forget(const std::string &Address);
  // The feed's address changed (an edit, a move): its login goes with it.
  void Move(const std::string &OldAddress, const std::string &NewAddress);

private:
  std::optional<TFeedLogin> KeyringLogin(const std::string &Key);
  IFeedKeyring *FKeyring;
  std::map<std::string, TFeedLogin> FRun;                  // this run's only
  std::map<std::string, std::optional<TFeedLogin>> FAsked; // the keyring's answers
};

// What a 401 of a request said and what the client did about it.
struct TAuthChallenge {
  bool Asked = false;         // the feed's own server asked for a login (a relocation's other host never counts)
  bool Basic = false;         // its scheme sends the password readable (Basic; Digest does not)
  bool PlainHttp = false;     // asked over http, not https
  bool Sent = false;          // a login was given
  bool Refused = false;       // the login given was refused
  bool WithheldPlain = false; // a login was kept back: Basic over http without the user's yes
  std::string Realm;          // the server's own words: shown as plain text only
};

enum class TAuthStep {
  Fail,         // the answer stands (the download's own box)
  AskPlainHttp, // ask before a password goes readable over http
  AskLogin,     // ask for a user name and password, then try again
  NeedsPassword // the background marks the feed; nobody is asked
};

// A password is asked for at most this often per user action: once, and once more after a refusal.
constexpr int MaxLoginAsks = 2;

// The next step after a request ended with Status. Foreground: the user started it (a double-click),
// so a dialog may come up; LoginsAsked: how often this action asked already; PlainAgreed: the user's
// yes to plain http for this feed, given before.
TAuthStep NextAuthStep(int Status, const TAuthChallenge &Challenge, bool Foreground, int LoginsAsked, bool PlainAgreed);

// The dialog's question and answer.
struct TLoginQuestion {
  std::string Host;     // the feed's host
  std::string Realm;    // the server's words
  bool Refused = false; // the last login was not taken
  TFeedLogin Login;     // the user name offered / the typed answer
  bool Remember = false;
};

// Texts.
constexpr const char *SNeedsPassword = "needs a password";
constexpr const char *SLoginNotKept =
    "The password could not be kept: no keyring answers. It is used until the reader closes.";
std::string PlainHttpQuestion(const std::string &Host);

} // namespace vesk
