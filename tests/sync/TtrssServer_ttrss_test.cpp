// The sync client and its libsoup carrier against a real Tiny Tiny RSS server that
// tests/sync/ttrss-server starts around this program (CTest label "ttrss"): the login faults, a
// feed's round trip (subscribe, update, headlines, read and starred marks, unsubscribe) and a
// session deleted on the server. Without the server this program fails; it never skips.
#include "platform/JsonPostSoup.h"
#include "sync/TtrssClient.h"

#include "common/TestSupport.h"
#include "sync/TtrssServerTest.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace vesk {
namespace {

using TServer = test::TTtrssServerTest;

// Remembers the bodies of the answers, to see what the server said.
class TRecordingPost : public TJsonPost {
public:
  // Inner is kept by reference, so the wrapped carrier must outlive this object.
  explicit TRecordingPost(TJsonPost &Inner) : FInner(Inner) {}
  // Passes the call through unchanged and keeps a copy of the body. Each call adds one entry, so
  // Answers[0] belongs to the first post, Answers[1] to the second, and so on.
  TJsonPostAnswer Post(const std::string &Body) override {
    TJsonPostAnswer A = FInner.Post(Body);
    Answers.push_back(A.Body);
    return A;
  }
  std::vector<std::string> Answers;

private:
  TJsonPost &FInner;
};

TEST_F(TServer, AWrongPasswordIsRefused) {
  TJsonPostSoup Post(Url);
  TTtrssClient Client(Post, "admin", "not-the-password");
  const TSyncError E = Client.Login();
  EXPECT_EQ(E.Fault, TSyncFault::LoginRefused) << E.Text;
  // The text of the fault must not quote the password that was sent.
  EXPECT_EQ(E.Text.find("not-the-password"), std::string::npos);
  EXPECT_FALSE(Client.HasSession());
}

TEST_F(TServer, AUserWithoutApiAccessIsToldSo) {
  TJsonPostSoup Post(Url);
  TTtrssClient Client(Post, "reader2", "reader2-pass");
  const TSyncError E = Client.Login();
  EXPECT_EQ(E.Fault, TSyncFault::ApiDisabled) << E.Text;
}

TEST_F(TServer, NothingListensIsUnreachable) {
  // The cluster's port speaks PostgreSQL, not HTTP: a garbled answer or a closed connection.
  TJsonPostSoup Post("http://127.0.0.1:" + DbPort + "/");
  TTtrssClient Client(Post, "admin", "admin-pass-1");
  const TSyncError E = Client.Login();
  EXPECT_TRUE(E.Fault == TSyncFault::Unreachable || E.Fault == TSyncFault::Malformed ||
              E.Fault == TSyncFault::HttpStatus)
      << E.Text;
}

TEST_F(TServer, AFeedGoesThroughTheServer) {
  const std::time_t Now = std::time(nullptr);
  std::vector<std::string> Items;
  for (int I = 1; I <= 3; ++I) {
    char Date[64];
    // Dates the stories in the past, oldest first: I = 1 gives three hours ago, I = 3 gives one
    // hour ago.
    const std::time_t When = Now - 3600 * (4 - I);
    // The zone is written as a fixed +0000, so the time must be broken down with gmtime; localtime
    // would shift the dates by the machine's offset.
    std::strftime(Date, sizeof Date, "%a, %d %b %Y %H:%M:%S +0000", std::gmtime(&When));
    Items.push_back("<item><title>Story " + std::to_string(I) + "</title><link>http://example.com/story/" +
                    std::to_string(I) + "</link><guid>story-" + std::to_string(I) + "</guid><pubDate>" + Date +
                    "</pubDate><description>Text " + std::to_string(I) + "</description></item>");
  }
  std::string Rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Sync test</title>"
                    "<link>http://example.com/</link><description>d</description>";
  for (const std::string &Item : Items)
    Rss += Item;
  Rss += "</channel></rss>";
  // The file has to be in place before the server is given its address below.
  test::WriteFileBytes(Feeds + "/news.xml", Rss);
  const std::string NewsUrl = FeedUrl + "news.xml";

  TJsonPostSoup Post(Url);
  TTtrssClient Client(Post, "admin", "admin-pass-1");
  TSyncError E = Client.Login();
  // A TSyncError tests true when it holds a fault, so ASSERT_FALSE means that the call succeeded.
  // The checks below use the same form.
  ASSERT_FALSE(E) << E.Text;
  EXPECT_GE(Client.ApiLevel(), 15);
  bool LoggedIn = false;
  // The error tells whether the call worked; the server's answer itself comes back in LoggedIn.
  ASSERT_FALSE(Client.IsLoggedIn(LoggedIn));
  EXPECT_TRUE(LoggedIn);

  long long FeedId = 0;
  E = Client.SubscribeToFeed(NewsUrl, FeedId);
  ASSERT_FALSE(E) << E.Text;
  ASSERT_GT(FeedId, 0);
  std::vector<TSyncFeed> Subscribed;
  ASSERT_FALSE(Client.GetFeeds(Subscribed));
  // Id and address must match in the same entry, which ties the id that the subscription returned
  // to this feed.
  ASSERT_TRUE(std::any_of(Subscribed.begin(), Subscribed.end(),
                          [&](const TSyncFeed &F) { return F.Id == FeedId && F.Url == NewsUrl; }));

  // The update is asked for here, so the test does not depend on when the server would update
  // feeds by itself.
  E = Client.UpdateFeed(FeedId);
  ASSERT_FALSE(E) << E.Text;
  THeadlineQuery Query;
  Query.FeedId = FeedId;
  Query.WithContent = true;
  std::vector<TSyncHeadline> Headlines;
  E = Client.GetHeadlines(Query, Headlines);
  ASSERT_FALSE(E) << E.Text;
  ASSERT_EQ(Headlines.size(), 3u);
  // Puts Story 1 to Story 3 at indexes 0 to 2 whatever order the server sent. Comparing the links
  // as text works because the numbers have one digit.
  std::sort(Headlines.begin(), Headlines.end(), [](const auto &A, const auto &B) { return A.Link < B.Link; });
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Headlines[I].Title, "Story " + std::to_string(I + 1));
    EXPECT_EQ(Headlines[I].Link, "http://example.com/story/" + std::to_string(I + 1));
    EXPECT_EQ(Headlines[I].FeedId, FeedId);
    EXPECT_NE(Headlines[I].Content.find("Text " + std::to_string(I + 1)), std::string::npos);
    EXPECT_TRUE(Headlines[I].Unread);
    EXPECT_FALSE(Headlines[I].Starred);
  }
  // The ids are copied out because the later GetHeadlines calls fill the same vector again.
  const long long Read = Headlines[0].Id, Starred = Headlines[1].Id, Untouched = Headlines[2].Id;

  // Clearing the Unread mark is how an article is marked read; the starred mark is set on a
  // different article, so a mix-up of the two would show.
  ASSERT_FALSE(Client.UpdateArticles({Read}, TSyncMark::Unread, false));
  ASSERT_FALSE(Client.UpdateArticles({Starred}, TSyncMark::Starred, true));
  Query.WithContent = false;
  ASSERT_FALSE(Client.GetHeadlines(Query, Headlines));
  ASSERT_EQ(Headlines.size(), 3u);
  // Each mark must have changed on its own article only: the read one is the only one not unread,
  // the starred one the only one starred.
  for (const TSyncHeadline &H : Headlines) {
    EXPECT_EQ(H.Unread, H.Id != Read) << H.Title;
    EXPECT_EQ(H.Starred, H.Id == Starred) << H.Title;
  }
  Query.ViewMode = "unread";
  ASSERT_FALSE(Client.GetHeadlines(Query, Headlines));
  std::vector<long long> UnreadIds;
  for (const TSyncHeadline &H : Headlines)
    UnreadIds.push_back(H.Id);
  // Both id lists are sorted, so the comparison does not depend on the order of the answer or of
  // the ids.
  std::sort(UnreadIds.begin(), UnreadIds.end());
  std::vector<long long> Expected{Starred, Untouched};
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(UnreadIds, Expected);
  // Nothing newer than the newest.
  Query.ViewMode = "all_articles";
  // With ids 5, 6 and 7 this asks for articles after 7. The view mode is back at all articles, so
  // the unread filter is not what empties the list.
  Query.SinceId = std::max({Read, Starred, Untouched});
  ASSERT_FALSE(Client.GetHeadlines(Query, Headlines));
  EXPECT_TRUE(Headlines.empty());

  // Marked back.
  ASSERT_FALSE(Client.UpdateArticles({Read, Starred}, TSyncMark::Unread, true));
  // The id limit must be lifted again, or the query would stay empty and say nothing about the
  // marks.
  Query.SinceId = 0;
  Query.ViewMode = "unread";
  ASSERT_FALSE(Client.GetHeadlines(Query, Headlines));
  EXPECT_EQ(Headlines.size(), 3u);

  E = Client.UnsubscribeFeed(FeedId);
  ASSERT_FALSE(E) << E.Text;
  ASSERT_FALSE(Client.GetFeeds(Subscribed));
  EXPECT_TRUE(std::none_of(Subscribed.begin(), Subscribed.end(), [&](const TSyncFeed &F) { return F.Id == FeedId; }));
  // The feed is gone by now, so a second removal has to come back as a refusal by the server, not
  // as a success.
  EXPECT_EQ(Client.UnsubscribeFeed(FeedId).Fault, TSyncFault::ServerRefused);
  EXPECT_FALSE(Client.Logout());
  EXPECT_FALSE(Client.HasSession());
}

TEST_F(TServer, ASessionDeletedOnTheServerIsLoggedInAgain) {
  TJsonPostSoup Soup(Url);
  // Sits between the client and the carrier, so that each answer the client gets is also kept for
  // the checks below.
  TRecordingPost Post(Soup);
  TTtrssClient Client(Post, "admin", "admin-pass-1");
  ASSERT_FALSE(Client.Login());
  std::vector<TSyncFeed> Feeds;
  ASSERT_FALSE(Client.GetFeeds(Feeds));
  // Login and GetFeeds made one request each. This fixes the starting point for the count and the
  // answer indexes below.
  ASSERT_EQ(Client.RequestCount(), 2u);

  // Removes the session rows behind the client's back; the client still holds its old session id
  // and learns of the loss only from the next answer.
  Sql("DELETE FROM ttrss_sessions");
  const TSyncError E = Client.GetFeeds(Feeds);
  ASSERT_FALSE(E) << E.Text;
  ASSERT_EQ(Client.RequestCount(), 5u); // the refused call, a new login, the retry
  // Answers 0 and 1 came before the deletion, so index 2 is the refused call and index 3 the new
  // login. The count asserted above comes first because these indexes rely on it.
  EXPECT_NE(Post.Answers[2].find("NOT_LOGGED_IN"), std::string::npos) << Post.Answers[2];
  EXPECT_NE(Post.Answers[3].find("session_id"), std::string::npos);
  bool LoggedIn = false;
  // Shows that the new session is accepted for later calls too, not just for the retry.
  ASSERT_FALSE(Client.IsLoggedIn(LoggedIn));
  EXPECT_TRUE(LoggedIn);
}

} // namespace
} // namespace vesk
