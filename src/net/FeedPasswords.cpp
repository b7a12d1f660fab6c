/*
 * Separates logins from feed addresses, looks them up and decides when to ask for one.
 * TFeedPasswords turns each address into a LoginKey, then consults FRun before the keyring, whose
 * answers, empty ones included, are cached in FAsked. Changes to the keyring must therefore update
 * FAsked as well, or Find and Kept go on giving the old answer. NextAuthStep holds no state: the
 * caller counts the asks and remembers the consent.
 */
#include "net/FeedPasswords.h"

#include "net/URI.h"

#include <glib.h>

namespace vesk {

namespace {

// "%40" becomes "@"; a "%" not followed by two hex digits stays as it is.
std::string PercentDecoded(const std::string &Text) {
  std::string R;
  for (size_t I = 0; I < Text.size(); ++I) {
    // Each escape is decoded once and its result not looked at again: "%2540" gives "%40", not
    // "@".
    if (Text[I] == '%' && I + 2 < Text.size() && g_ascii_xdigit_value(Text[I + 1]) >= 0 &&
        g_ascii_xdigit_value(Text[I + 2]) >= 0) {
      R += static_cast<char>(g_ascii_xdigit_value(Text[I + 1]) * 16 + g_ascii_xdigit_value(Text[I + 2]));
      I += 2;
    } else {
      R += Text[I];
    }
  }
  return R;
}

} // namespace

TAddressLogin SplitAddressLogin(const std::string &Address) {
  TAddressLogin R;
  R.Address = Address;
  const size_t Scheme = Address.find("://");
  if (Scheme == std::string::npos)
    return R;
  const size_t Start = Scheme + 3;
  size_t End = Address.find_first_of("/\\?#", Start);
  if (End == std::string::npos)
    End = Address.size();
  const size_t At = Address.rfind('@', End == 0 ? 0 : End - 1);
  if (At == std::string::npos || At < Start)
    return R;
  const std::string Info = Address.substr(Start, At - Start);
  // The first colon splits, so a password may hold more of them. Splitting comes before decoding,
  // so a "%3A" in the user name stays part of the name.
  const size_t Colon = Info.find(':');
  R.Found = true;
  R.Login.User = PercentDecoded(Info.substr(0, Colon));
  if (Colon != std::string::npos) {
    R.Login.Password = PercentDecoded(Info.substr(Colon + 1));
    R.HasPassword = !R.Login.Password.empty();
  }
  R.Address = Address.substr(0, Start) + Address.substr(At + 1);
  return R;
}

std::string LoginKey(const std::string &Address) { return EncodeFeedURL(SplitAddressLogin(Address).Address); }

std::string LoginHost(const std::string &Address) {
  const std::string Key = LoginKey(Address);
  return Key.empty() ? std::string() : uri_detail::SplitURL(Key).Host;
}

// ---- TFeedPasswords ----

std::optional<TFeedLogin> TFeedPasswords::KeyringLogin(const std::string &Key) {
  auto It = FAsked.find(Key);
  if (It != FAsked.end())
    return It->second;
  std::optional<TFeedLogin> Found;
  TFeedLogin Login;
  if (FKeyring && FKeyring->Lookup(Key, Login))
    Found = Login;
  // An empty entry means asked and nothing found, which spares the keyring a second question.
  FAsked[Key] = Found;
  return Found;
}

bool TFeedPasswords::Find(const std::string &Address, TFeedLogin &Login) {
  const std::string Key = LoginKey(Address);
  if (Key.empty())
    return false;
  auto It = FRun.find(Key);
  if (It != FRun.end()) {
    Login = It->second;
    return true;
  }
  std::optional<TFeedLogin> Kept = KeyringLogin(Key);
  if (!Kept)
    return false;
  Login = *Kept;
  return true;
}

bool TFeedPasswords::Kept(const std::string &Address) {
  const std::string Key = LoginKey(Address);
  return !Key.empty() && KeyringLogin(Key).has_value();
}

bool TFeedPasswords::Keep(const std::string &Address, const TFeedLogin &Login, bool Remember) {
  const std::string Key = LoginKey(Address);
  if (Key.empty())
    return false;
  if (Remember && FKeyring && FKeyring->Store(Key, LoginHost(Address), Login)) {
    // Find looks in FRun first, so an older login left there would hide the one just stored.
    FRun.erase(Key);
    FAsked[Key] = Login;
    return true;
  }
  FRun[Key] = Login;
  // A login found here implies a keyring, since FAsked gets values only from one; hence no null
  // test before Forget.
  if (!Remember && KeyringLogin(Key)) {
    FKeyring->Forget(Key);
    FAsked[Key].reset();
  }
  // False here tells that remembering was wanted but the login lasts for this run only.
  return !Remember;
}

void TFeedPasswords::Forget(const std::string &Address) {
  const std::string Key = LoginKey(Address);
  if (Key.empty())
    return;
  FRun.erase(Key);
  if (FKeyring)
    FKeyring->Forget(Key);
  FAsked[Key].reset();
}

void TFeedPasswords::Move(const std::string &OldAddress, const std::string &NewAddress) {
  const std::string Old = LoginKey(OldAddress), New = LoginKey(NewAddress);
  // With equal keys the closing Forget would delete the login just kept.
  if (Old.empty() || New.empty() || Old == New)
    return;
  TFeedLogin Login;
  if (!Find(OldAddress, Login))
    return;
  const bool Remembered = Kept(OldAddress);
  // Kept under the new key before the old one is forgotten, and in the same place: keyring if it
  // was there, else this run.
  Keep(NewAddress, Login, Remembered);
  Forget(OldAddress);
}

// ---- the asking rules ----

TAuthStep NextAuthStep(int Status, const TAuthChallenge &C, bool Foreground, int LoginsAsked, bool PlainAgreed) {
  if (Status != 401 || !C.Asked)
    return TAuthStep::Fail;
  if (!Foreground)
    return TAuthStep::NeedsPassword;
  // A kept login held back for plain http needs only the yes, not typing again.
  if (C.WithheldPlain && !PlainAgreed)
    return TAuthStep::AskPlainHttp;
  // With a limit of 2, LoginsAsked of 0 or 1 may still ask and 2 gives up. The consent for a
  // withheld login is settled above, so it is not subject to this limit.
  if (LoginsAsked >= MaxLoginAsks)
    return TAuthStep::Fail;
  // Consent comes before typing; once it is given, the next call with PlainAgreed set reaches
  // AskLogin.
  if (C.Basic && C.PlainHttp && !PlainAgreed)
    return TAuthStep::AskPlainHttp;
  return TAuthStep::AskLogin;
}

std::string PlainHttpQuestion(const std::string &Host) {
  return "The feed at " + Host + " is not encrypted (http): its password would be readable on the way. Send it anyway?";
}

} // namespace vesk
