// A keyring in memory standing for the desktop's, for the tests of feeds behind a password.
#pragma once

#include "net/FeedPasswords.h"

#include <map>
#include <string>

namespace vesk::test {

class TMemoryKeyring : public IFeedKeyring {
public:
  std::map<std::string, TFeedLogin> Items; // by key
  bool Lookup(const std::string &Key, TFeedLogin &Login) override {
    auto It = Items.find(Key);
    if (It == Items.end())
      return false;
    Login = It->second;
    return true;
  }
  bool Store(const std::string &Key, const std::string &, const TFeedLogin &Login) override {
    Items[Key] = Login;
    return true;
  }
  void Forget(const std::string &Key) override { Items.erase(Key); }
};

} // namespace vesk::test
