// Feed logins in the desktop's keyring (the Secret Service through libsecret), one item per feed
// under a schema of ours, "org.vesk.RssReader.FeedLogin": the attributes name the feed's address,
// its host and the user name (not secrets); the password is the item's secret. Nothing here logs
// or shows a password. Without a session bus nothing is asked, and nothing is kept.
#pragma once

#include "net/FeedPasswords.h"

namespace vesk {

class TSecretFeedKeyring : public IFeedKeyring {
public:
  bool Lookup(const std::string &Key, TFeedLogin &Login) override;
  bool Store(const std::string &Key, const std::string &Host, const TFeedLogin &Login) override;
  void Forget(const std::string &Key) override;
};

} // namespace vesk
