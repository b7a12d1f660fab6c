// Feeds behind a password, the plain rules: the login taken out of typed addresses (a table), the
// steps after a 401 (a table), and the run's logins over a keyring double that counts its calls.
#include "net/FeedPasswords.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk;

TEST(SplitAddressLogin, TakesTheLoginOutOfTheAddressOnly) {
  struct TCase {
    const char *Typed, *Address, *User, *Password;
    bool Found, HasPassword;
  };
  const TCase Cases[] = {
      {"http://ann:secret@example.com/feed.xml", "http://example.com/feed.xml", "ann", "secret", true, true},
      {"https://ann:secret@example.com:8443/a?b=c", "https://example.com:8443/a?b=c", "ann", "secret", true, true},
      {"http://ann:se@cret@example.com/", "http://example.com/", "ann", "se@cret", true, true},
      {"http://ann%40mail:p%3Aw%zz@example.com/", "http://example.com/", "ann@mail", "p:w%zz", true, true},
      {"http://ann:pa:ss@[::1]:8080/x", "http://[::1]:8080/x", "ann", "pa:ss", true, true},
      {"feed:http://ann:pw@example.com/rss", "feed:http://example.com/rss", "ann", "pw", true, true},
      {"http://ann@example.com/", "http://example.com/", "ann", "", true, false},
      {"http://ann:@example.com/", "http://example.com/", "ann", "", true, false},
      // An "@" after the host belongs to the path, query or fragment.
      {"http://example.com/a@b", "http://example.com/a@b", "", "", false, false},
      {"http://example.com?to=a:b@c", "http://example.com?to=a:b@c", "", "", false, false},
      {"http://example.com#x:y@z", "http://example.com#x:y@z", "", "", false, false},
      {"http://example.com\\a:b@c", "http://example.com\\a:b@c", "", "", false, false},
      {"example.com/a:b@c", "example.com/a:b@c", "", "", false, false},
      {"ann:pw@example.com/feed", "ann:pw@example.com/feed", "", "", false, false},
      {"", "", "", "", false, false},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Typed);
    const TAddressLogin R = SplitAddressLogin(C.Typed);
    EXPECT_EQ(C.Address, R.Address);
    EXPECT_EQ(C.User, R.Login.User);
    EXPECT_EQ(C.Password, R.Login.Password);
    EXPECT_EQ(C.Found, R.Found);
    EXPECT_EQ(C.HasPassword, R.HasPassword);
  }
}

TEST(LoginKey, IsTheRequestedAddressWithoutLogin) {
  EXPECT_EQ("http://example.com/a%20b", LoginKey("http://ann:pw@example.com/a b"));
  EXPECT_EQ(LoginKey("http://example.com/a b"), LoginKey("http://ann:pw@example.com/a b"));
  EXPECT_EQ("example.com", LoginHost("http://ann:pw@example.com:8080/feed"));
  EXPECT_EQ("", LoginKey("not an address"));
}

TEST(NextAuthStep, AsksOnlyInTheForegroundAndAtMostTwicePerAction) {
  TAuthChallenge Digest;
  Digest.Asked = true;
  TAuthChallenge BasicHttp = Digest;
  BasicHttp.Basic = BasicHttp.PlainHttp = true;
  TAuthChallenge BasicHttps = Digest;
  BasicHttps.Basic = true;
  TAuthChallenge Withheld = BasicHttp;
  Withheld.WithheldPlain = true;
  TAuthChallenge Foreign; // a 401 nobody of the feed's own origin asked with

  struct TCase {
    const char *Name;
    int Status;
    const TAuthChallenge &C;
    bool Foreground;
    int Asked;
    bool Agreed;
    TAuthStep Step;
  };
  const TCase Cases[] = {
      {"not a 401", 403, Digest, true, 0, false, TAuthStep::Fail},
      {"401 without a challenge of the feed's origin", 401, Foreign, true, 0, false, TAuthStep::Fail},
      {"digest, first time", 401, Digest, true, 0, false, TAuthStep::AskLogin},
      {"digest over http needs no yes", 401, Digest, true, 1, false, TAuthStep::AskLogin},
      {"refused twice", 401, Digest, true, 2, false, TAuthStep::Fail},
      {"basic over https", 401, BasicHttps, true, 0, false, TAuthStep::AskLogin},
      {"basic over http, no yes yet", 401, BasicHttp, true, 0, false, TAuthStep::AskPlainHttp},
      {"basic over http, agreed", 401, BasicHttp, true, 0, true, TAuthStep::AskLogin},
      {"kept login withheld", 401, Withheld, true, 0, false, TAuthStep::AskPlainHttp},
      {"kept login withheld, even after two asks", 401, Withheld, true, 2, false, TAuthStep::AskPlainHttp},
      {"background", 401, Digest, false, 0, false, TAuthStep::NeedsPassword},
      {"background, withheld", 401, Withheld, false, 0, false, TAuthStep::NeedsPassword},
      {"background, no challenge", 401, Foreign, false, 0, false, TAuthStep::Fail},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Step, NextAuthStep(C.Status, C.C, C.Foreground, C.Asked, C.Agreed));
  }
}

namespace {

class TFakeKeyring : public IFeedKeyring {
public:
  std::map<std::string, TFeedLogin> Items;
  std::map<std::string, std::string> Hosts;
  int Lookups = 0;
  bool Refuse = false;
  bool Lookup(const std::string &Key, TFeedLogin &Login) override {
    ++Lookups;
    auto It = Items.find(Key);
    if (It == Items.end())
      return false;
    Login = It->second;
    return true;
  }
  bool Store(const std::string &Key, const std::string &Host, const TFeedLogin &Login) override {
    if (Refuse)
      return false;
    Items[Key] = Login;
    Hosts[Key] = Host;
    return true;
  }
  void Forget(const std::string &Key) override {
    Items.erase(Key);
    Hosts.erase(Key);
  }
};

} // namespace

TEST(FeedPasswords, RememberedLoginsGoToTheKeyringOthersLastTheRun) {
  TFakeKeyring Ring;
  TFeedPasswords P(&Ring);
  TFeedLogin Login;
  EXPECT_FALSE(P.Find("http://a.example/feed", Login));
  EXPECT_FALSE(P.Find("http://a.example/feed", Login));
  EXPECT_EQ(1, Ring.Lookups); // the keyring is asked once per feed and run

  ASSERT_TRUE(P.Keep("http://a.example/feed", {"ann", "pw", false}, true));
  EXPECT_EQ("pw", Ring.Items["http://a.example/feed"].Password);
  EXPECT_EQ("a.example", Ring.Hosts["http://a.example/feed"]);
  ASSERT_TRUE(P.Find("http://a.example/feed", Login));
  EXPECT_EQ("ann", Login.User);
  EXPECT_TRUE(P.Kept("http://a.example/feed"));

  // Without Remember: this run only, and the keyring's login for the feed goes.
  ASSERT_TRUE(P.Keep("http://a.example/feed", {"bob", "pw2", false}, false));
  EXPECT_TRUE(Ring.Items.empty());
  ASSERT_TRUE(P.Find("http://a.example/feed", Login));
  EXPECT_EQ("bob", Login.User);
  EXPECT_FALSE(P.Kept("http://a.example/feed"));
  TFeedPasswords NextRun(&Ring);
  EXPECT_FALSE(NextRun.Find("http://a.example/feed", Login));

  // A keyring that refuses: the login still serves this run, and the caller hears of it.
  Ring.Refuse = true;
  EXPECT_FALSE(P.Keep("http://b.example/feed", {"cy", "pw3", false}, true));
  ASSERT_TRUE(P.Find("http://b.example/feed", Login));
  EXPECT_EQ("pw3", Login.Password);
}

TEST(FeedPasswords, LoginsFollowTheAddressAndCanBeForgotten) {
  TFakeKeyring Ring;
  Ring.Items["http://a.example/old"] = {"ann", "pw", true};
  TFeedPasswords P(&Ring);
  P.Move("http://a.example/old", "http://a.example/new");
  TFeedLogin Login;
  EXPECT_FALSE(P.Find("http://a.example/old", Login));
  ASSERT_TRUE(P.Find("http://a.example/new", Login));
  EXPECT_TRUE(Login.PlainHttpAllowed);
  EXPECT_EQ(1u, Ring.Items.count("http://a.example/new"));
  P.Forget("http://a.example/new");
  EXPECT_TRUE(Ring.Items.empty());
  EXPECT_FALSE(P.Find("http://a.example/new", Login));

  // The same feed typed with its login: one key.
  ASSERT_TRUE(P.Keep("http://x:y@a.example/feed", {"ann", "pw", false}, true));
  EXPECT_TRUE(P.Find("http://a.example/feed", Login));
  TFeedPasswords RunOnly(nullptr);
  EXPECT_TRUE(RunOnly.Keep("http://a.example/feed", {"ann", "pw", false}, false));
  EXPECT_FALSE(RunOnly.Keep("http://a.example/other", {"ann", "pw", false}, true));
  EXPECT_TRUE(RunOnly.Find("http://a.example/other", Login));
}
