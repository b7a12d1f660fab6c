// A background fetch of a feed behind a password, against a SoupServer on 127.0.0.1 (libsoup's
// Basic and Digest auth domains): a kept login is given and the feed read; without one, with a
// refused one, or with a Basic one over plain http the user never agreed to send, the fetch ends as
// "needs a password" and nobody is asked.
#include "refresh/BackgroundFetch.h"

#include "common/LoginServer.h"
#include "common/MemoryKeyring.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

const char *const FeedText = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Locked</title>"
                             "<item><title>One</title></item><item><title>Two</title></item></channel></rss>";

struct TFetchCase {
  const char *Name;
  TLoginScheme Scheme;
  bool Kept;            // a login is kept for the feed
  const char *Password; // ...with this password
  bool PlainAllowed;    // ...and the yes to plain http
  bool Good;
  int Checks; // logins the server was given
};

TEST(BackgroundFetchLogin, UsesTheKeptLoginAndOtherwiseMarksTheFeed) {
  const TFetchCase Cases[] = {
      {"digest, kept", TLoginScheme::Digest, true, "secret", false, true, 1},
      {"digest, none kept", TLoginScheme::Digest, false, "", false, false, 0},
      {"digest, kept but refused", TLoginScheme::Digest, true, "old", false, false, 1},
      {"basic over http, agreed", TLoginScheme::Basic, true, "secret", true, true, 1},
      {"basic over http, never agreed", TLoginScheme::Basic, true, "secret", false, false, 0},
  };
  for (const TFetchCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TLoginFeedServer Server(C.Scheme, FeedText);
    ASSERT_TRUE(Server.Listening);
    const std::string Url = Server.Url();

    TMemoryKeyring Ring;
    if (C.Kept)
      Ring.Items[LoginKey(Url)] = {"ann", C.Password, C.PlainAllowed};
    TFeedPasswords Passwords(&Ring);
    TTempDir Temp;
    const std::string Folder = Temp.Path() + "/";
    TProxy Proxy;
    TBackgroundFetch Fetch(Proxy, Folder);
    Fetch.SetPasswords(&Passwords);
    bool Done = false;
    TFetchResult Result;
    size_t Items = 0;
    ASSERT_TRUE(Fetch.Start(Url, {}, TFeedFormats{}, [&](TFetchedFeed &F) {
      Done = true;
      Result = F.Result;
      Items = F.Items ? F.Items->size() : 0;
    }));
    const gint64 End = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!Done && g_get_monotonic_time() < End)
      if (!g_main_context_iteration(nullptr, FALSE))
        g_usleep(1000);
    ASSERT_TRUE(Done);
    EXPECT_EQ(C.Good, Result.Good());
    EXPECT_EQ(C.Good ? 2u : 0u, Items);
    EXPECT_EQ(C.Good ? "" : SNeedsPassword, Result.ErrorText);
    EXPECT_EQ(C.Good ? 200 : 401, Result.Status);
    EXPECT_EQ(C.Checks, Server.Account.Checks);
  }
}

} // namespace
