// The base of the tests run against the real Tiny Tiny RSS server that tests/sync/ttrss-server
// starts around the program: its addresses from the environment (the program fails without them,
// never skips), SQL run on the server's database and the article ids of a view there.
#pragma once

#include "platform/JsonPostSoup.h"
#include "sync/TtrssClient.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace vesk::test {

class TTtrssServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Url = Env("VESK_TTRSS_URL");
    Feeds = Env("VESK_TTRSS_FEEDS");
    FeedUrl = Env("VESK_TTRSS_FEED_URL");
    DbPort = Env("VESK_TTRSS_DB_PORT");
    ASSERT_TRUE(!Url.empty() && !Feeds.empty() && !FeedUrl.empty() && !DbPort.empty())
        << "run this program through tests/sync/ttrss-server (as root, after scripts/setup)";
  }

  static std::string Env(const char *Name) {
    const char *Value = std::getenv(Name);
    return Value ? Value : "";
  }

  // Runs SQL on the server's database.
  void Sql(const std::string &Statement) {
    const char *Argv[] = {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p", DbPort.c_str(),
                          "-U", "postgres", "-d", "ttrss", "-c", Statement.c_str(), nullptr};
    gchar *Out = nullptr, *Err = nullptr;
    gint Status = -1;
    GError *Error = nullptr;
    const bool Ran = g_spawn_sync(nullptr, const_cast<gchar **>(Argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  &Out, &Err, &Status, &Error);
    const std::string Why = Error ? Error->message : (Err ? Err : "");
    g_free(Out);
    g_free(Err);
    if (Error)
      g_error_free(Error);
    ASSERT_TRUE(Ran && g_spawn_check_wait_status(Status, nullptr)) << Statement << ": " << Why;
  }

  // The server's article ids of a view ("unread", "marked", "all_articles") of every feed.
  std::set<long long> ServerIds(const std::string &View) {
    TJsonPostSoup Post(Url);
    TTtrssClient Client(Post, "admin", "admin-pass-1");
    THeadlineQuery Q;
    Q.ViewMode = View;
    std::vector<TSyncHeadline> H;
    const TSyncError E = Client.GetHeadlines(Q, H);
    EXPECT_FALSE(E) << E.Text;
    std::set<long long> Ids;
    for (const TSyncHeadline &One : H)
      Ids.insert(One.Id);
    return Ids;
  }

  std::string Url, Feeds, FeedUrl, DbPort; // the API's address, the feeds' folder and address, the database's port
};

} // namespace vesk::test
