// The Tiny Tiny RSS client over a fake carrier that plays back answers and keeps the requests:
// what each call sends, the new login and single retry on NOT_LOGGED_IN, paging and batching, and
// a fault value with a sentence (never the password, never an exception) for every bad answer.
#include "sync/TtrssAnswer.h"
#include "sync/TtrssClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>

namespace vesk {
namespace {

using nlohmann::json;

// ExpectFault searches every fault sentence for this exact text, so it must stay a string that no
// sentence would contain by chance.
const char *const Password = "Pa55-w0rd-secret";

// Answers are handed out front first, one for each Post, whatever the request asks. A test
// therefore queues them in the order it expects the client to send its requests, logins included.
class TFakePost : public TJsonPost {
public:
  std::deque<TJsonPostAnswer> Answers;
  std::vector<json> Requests;

  TJsonPostAnswer Post(const std::string &Body) override {
    // The request is kept before the queue is looked at, so one that finds no answer still counts.
    // A body that is not JSON makes parse throw and fails the test.
    Requests.push_back(json::parse(Body));
    // front() on an empty deque is undefined. Instead a request the test did not plan for meets an
    // unreachable server, which the client reports as a fault.
    if (Answers.empty())
      return {TJsonPostFault::Unreachable, 0, {}};
    TJsonPostAnswer A = Answers.front();
    Answers.pop_front();
    return A;
  }
  void Ok(const json &Content) { Answers.push_back({TJsonPostFault::None, 200, json{{"seq", 0}, {"status", 0}, {"content", Content}}.dump()}); }
  // A refusal comes with HTTP status 200; only the envelope's own status of 1 and the error name
  // in its content tell it from a good answer.
  void Error(const std::string &Name) {
    Answers.push_back({TJsonPostFault::None, 200, json{{"seq", 0}, {"status", 1}, {"content", {{"error", Name}}}}.dump()});
  }
  void Raw(const std::string &Body, int Status = 200) { Answers.push_back({TJsonPostFault::None, Status, Body}); }
  void LoginOk(const std::string &Sid) { Ok({{"session_id", Sid}, {"api_level", 15}}); }
};

// Client starts without a session, and a call made before Login logs in by itself. That is why
// tests that never call Login still queue a LoginOk first.
struct TFixture : ::testing::Test {
  TFakePost Post;
  // Must stay declared after Post, because members are built in declaration order and the client
  // is given Post here.
  TTtrssClient Client{Post, "reader", Password};
};

// Uses EXPECT rather than ASSERT, so a table of cases reports each failing check and goes on to
// the next case.
void ExpectFault(const TSyncError &E, TSyncFault Fault) {
  EXPECT_EQ(E.Fault, Fault) << E.Text;
  EXPECT_FALSE(E.Text.empty());
  EXPECT_EQ(E.Text.back(), '.') << E.Text;
  EXPECT_EQ(E.Text.find(Password), std::string::npos) << E.Text;
}

TEST_F(TFixture, LoginSendsTheAccountAndKeepsTheSession) {
  Post.LoginOk("s1");
  Post.Ok(json::array());
  // A TSyncError converts to true when it holds a fault, so ASSERT_FALSE on a call means that it
  // succeeded.
  ASSERT_FALSE(Client.Login());
  EXPECT_EQ(Client.ApiLevel(), 15);
  std::vector<TSyncFeed> Feeds;
  ASSERT_FALSE(Client.GetFeeds(Feeds));
  ASSERT_EQ(Post.Requests.size(), 2u);
  EXPECT_EQ(Post.Requests[0], (json{{"op", "login"}, {"user", "reader"}, {"password", Password}}));
  // Comparing whole objects also fails on an extra or missing field, while the order of keys does
  // not matter. The sid is the one the login answer gave.
  EXPECT_EQ(Post.Requests[1], (json{{"op", "getFeeds"}, {"cat_id", -3}, {"sid", "s1"}}));
}

// Login answers and carrier faults, each to its fault.
struct TLoginCase {
  const char *Name;
  TJsonPostAnswer Answer;
  TSyncFault Fault;
};

// Joins text instead of building json, so Content goes in as it stands. The table below needs this
// for invalid UTF-8, which json's dump() would refuse with an exception.
std::string Envelope(const std::string &Content, int Status = 0) {
  return "{\"seq\":0,\"status\":" + std::to_string(Status) + ",\"content\":" + Content + "}";
}

// Status 1 with a readable error name is a refusal, and with a missing or non-text name it is
// malformed. The 404 case carries a usable session, so it passes only if the HTTP status outranks
// the body. "password echoed" has the server send the password back as its error name, which must
// not reach the sentence.
TEST_F(TFixture, EveryBadLoginAnswerIsAFaultWithASentence) {
  // Well-formed JSON nested 100000 levels deep. It serves once as the whole answer and once beside
  // a good session_id, so depth alone must be enough to reject it.
  const std::string Deep = std::string(100000, '[') + std::string(100000, ']');
  const TLoginCase Cases[] = {
      {"wrong password", {TJsonPostFault::None, 200, Envelope("{\"error\":\"LOGIN_ERROR\"}", 1)}, TSyncFault::LoginRefused},
      {"api off", {TJsonPostFault::None, 200, Envelope("{\"error\":\"API_DISABLED\"}", 1)}, TSyncFault::ApiDisabled},
      {"other error", {TJsonPostFault::None, 200, Envelope("{\"error\":\"INCORRECT_USAGE\"}", 1)}, TSyncFault::ServerRefused},
      {"password echoed", {TJsonPostFault::None, 200, Envelope(std::string("{\"error\":\"") + Password + "\"}", 1)},
       TSyncFault::ServerRefused},
      {"http 500", {TJsonPostFault::None, 500, "<html>oops</html>"}, TSyncFault::HttpStatus},
      {"http 404", {TJsonPostFault::None, 404, Envelope("{\"session_id\":\"x\"}")}, TSyncFault::HttpStatus},
      {"timeout", {TJsonPostFault::TimedOut, 0, ""}, TSyncFault::TimedOut},
      {"down", {TJsonPostFault::Unreachable, 0, ""}, TSyncFault::Unreachable},
      {"certificate", {TJsonPostFault::Certificate, 0, ""}, TSyncFault::Certificate},
      {"relocated", {TJsonPostFault::Relocated, 302, ""}, TSyncFault::Relocated},
      {"too large", {TJsonPostFault::TooLarge, 200, ""}, TSyncFault::Malformed},
      {"empty", {TJsonPostFault::None, 200, ""}, TSyncFault::Malformed},
      {"html", {TJsonPostFault::None, 200, "<html><body>Login</body></html>"}, TSyncFault::Malformed},
      {"cut off", {TJsonPostFault::None, 200, "{\"seq\":0,\"status\":0,\"content\":{\"session_id\":\"ab"}, TSyncFault::Malformed},
      {"array", {TJsonPostFault::None, 200, "[1,2,3]"}, TSyncFault::Malformed},
      {"no status", {TJsonPostFault::None, 200, "{\"content\":{\"session_id\":\"x\"}}"}, TSyncFault::Malformed},
      {"status text", {TJsonPostFault::None, 200, "{\"status\":\"0\",\"content\":{\"session_id\":\"x\"}}"}, TSyncFault::Malformed},
      {"status 7", {TJsonPostFault::None, 200, Envelope("{\"session_id\":\"x\"}", 7)}, TSyncFault::Malformed},
      {"error unnamed", {TJsonPostFault::None, 200, Envelope("{}", 1)}, TSyncFault::Malformed},
      {"error number", {TJsonPostFault::None, 200, Envelope("{\"error\":5}", 1)}, TSyncFault::Malformed},
      {"no session", {TJsonPostFault::None, 200, Envelope("{\"api_level\":15}")}, TSyncFault::Malformed},
      {"session number", {TJsonPostFault::None, 200, Envelope("{\"session_id\":12}")}, TSyncFault::Malformed},
      {"content list", {TJsonPostFault::None, 200, Envelope("[\"x\"]")}, TSyncFault::Malformed},
      {"deep", {TJsonPostFault::None, 200, Deep}, TSyncFault::Malformed},
      {"deep inside", {TJsonPostFault::None, 200, Envelope("{\"session_id\":\"x\",\"more\":" + Deep + "}")}, TSyncFault::Malformed},
      {"huge", {TJsonPostFault::None, 200, Envelope("{\"session_id\":\"" + std::string(ttrss::MaxAnswerSize, 'a') + "\"}")},
       TSyncFault::Malformed},
      {"bad utf-8", {TJsonPostFault::None, 200, Envelope("{\"session_id\":\"\xff\xfe\"}")}, TSyncFault::Malformed},
  };
  for (const TLoginCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh carrier and client for each case, so no session or leftover answer passes from one
    // to the next.
    TFakePost One;
    One.Answers.push_back(C.Answer);
    TTtrssClient Client(One, "reader", Password);
    ExpectFault(Client.Login(), C.Fault);
    EXPECT_FALSE(Client.HasSession());
    // A failed login is not repeated, not even after a timeout.
    EXPECT_EQ(One.Requests.size(), 1u);
  }
}

TEST_F(TFixture, AForgottenSessionGetsOneNewLoginAndOneRetry) {
  Post.LoginOk("s1");
  Post.Error("NOT_LOGGED_IN");
  Post.LoginOk("s2");
  Post.Ok({{"status", "OK"}});
  ASSERT_FALSE(Client.Login());
  // Sends updateFeed with s1, is told NOT_LOGGED_IN, logs in for s2 and sends the same call again:
  // requests 1, 2 and 3, after the login at 0.
  ASSERT_FALSE(Client.UpdateFeed(7));
  ASSERT_EQ(Post.Requests.size(), 4u);
  EXPECT_EQ(Post.Requests[1]["sid"], "s1");
  EXPECT_EQ(Post.Requests[2]["op"], "login");
  EXPECT_EQ(Post.Requests[3], (json{{"op", "updateFeed"}, {"feed_id", 7}, {"sid", "s2"}}));
}

TEST_F(TFixture, ASecondNotLoggedInEndsTheCall) {
  Post.LoginOk("s1");
  Post.Error("NOT_LOGGED_IN");
  Post.LoginOk("s2");
  Post.Error("NOT_LOGGED_IN");
  Post.LoginOk("s3"); // never asked for
  std::vector<TSyncFeed> Feeds;
  ExpectFault(Client.GetFeeds(Feeds), TSyncFault::NotLoggedIn);
  // Login, getFeeds, login, getFeeds. A fifth request would mean a second retry and would use up
  // s3.
  EXPECT_EQ(Post.Requests.size(), 4u);
}

TEST_F(TFixture, ARefusedNewLoginIsTheCallsFault) {
  Post.LoginOk("s1");
  Post.Error("NOT_LOGGED_IN");
  Post.Error("LOGIN_ERROR");
  // The fault is that of the new login, not the NOT_LOGGED_IN that led to it, and the unsubscribe
  // is not sent again: three requests in all.
  ExpectFault(Client.UnsubscribeFeed(3), TSyncFault::LoginRefused);
  EXPECT_EQ(Post.Requests.size(), 3u);
}

TEST_F(TFixture, AnAccountWithoutUserSendsNothing) {
  TTtrssClient NoUser(Post, "", Password);
  // The missing user is found before the carrier is used; otherwise the empty queue would give
  // Unreachable.
  ExpectFault(NoUser.Login(), TSyncFault::NoAccount);
  EXPECT_TRUE(Post.Requests.empty());
}

// A headline the client accepts. Its feed_id is text while its id is a number, and the paging test
// expects that text to be read as 4.
json Headline(long long Id) {
  return {{"id", Id},       {"guid", "g" + std::to_string(Id)}, {"unread", true},          {"marked", false},
          {"updated", 1700000000 + Id}, {"title", "T"},          {"link", "http://a/" + std::to_string(Id)},
          {"feed_id", "4"}, {"tags", {""}},                     {"labels", json::array()}, {"author", nullptr}};
}

TEST_F(TFixture, HeadlinesComeInPagesOf200) {
  Post.LoginOk("s1");
  // Ids run on across the pages: 1000 to 1199, 1200 to 1399, then 1400 to 1412, which makes 200 +
  // 200 + 13 = 413 headlines.
  for (long long Page : {0, 1, 2}) {
    json Items = json::array();
    for (long long I = 0; I < (Page < 2 ? 200 : 13); ++I)
      Items.push_back(Headline(1000 + Page * 200 + I));
    Post.Ok(Items);
  }
  THeadlineQuery Query;
  Query.FeedId = 4;
  Query.SinceId = 999;
  Query.WithContent = true;
  std::vector<TSyncHeadline> Headlines;
  ASSERT_FALSE(Client.GetHeadlines(Query, Headlines));
  ASSERT_EQ(Headlines.size(), 413u);
  EXPECT_EQ(Headlines[412].Id, 1412);
  EXPECT_EQ(Headlines[0].FeedId, 4);
  EXPECT_EQ(Headlines[0].Link, "http://a/1000");
  EXPECT_TRUE(Headlines[0].Unread);
  // One login and three pages. The page of 13 is shorter than the limit and ends the paging;
  // another request would find the queue empty.
  ASSERT_EQ(Post.Requests.size(), 4u);
  for (int I = 1; I <= 3; ++I) {
    EXPECT_EQ(Post.Requests[I]["op"], "getHeadlines");
    EXPECT_EQ(Post.Requests[I]["feed_id"], 4);
    EXPECT_EQ(Post.Requests[I]["since_id"], 999);
    EXPECT_EQ(Post.Requests[I]["limit"], 200);
    // Paging moves by skip alone, 0, 200 and 400, while since_id stays at 999 on each page.
    EXPECT_EQ(Post.Requests[I]["skip"], (I - 1) * 200);
    EXPECT_EQ(Post.Requests[I]["show_content"], true);
  }
}

// A good headline with one field changed or taken out.
json With(const char *Field, const json &Value) {
  json H = Headline(1);
  H[Field] = Value;
  return H;
}
json Without(const char *Field) {
  json H = Headline(1);
  H.erase(Field);
  return H;
}

// Apart from the two wrong shapes at the top, each case is a good headline with one field spoiled,
// so that field alone causes the fault. "id huge" has twenty digits, more than 64 bits can hold.
TEST_F(TFixture, EveryBadHeadlineIsAFault) {
  const std::vector<std::pair<const char *, json>> Cases = {
      {"not a list", json{{"id", 1}}},
      {"not an object", json::array({5})},
      {"id text", json::array({With("id", "12a")})},
      {"id negative", json::array({With("id", -3)})},
      {"id fraction", json::array({With("id", 1.5)})},
      {"id huge", json::array({With("id", "99999999999999999999")})},
      {"id missing", json::array({Without("id")})},
      {"id null", json::array({With("id", nullptr)})},
      {"unread text", json::array({With("unread", "yes")})},
      {"unread missing", json::array({Without("unread")})},
      {"marked 2", json::array({With("marked", 2)})},
      {"title number", json::array({With("title", 5)})},
      {"content object", json::array({With("content", json::object())})},
      {"feed id text", json::array({With("feed_id", "four")})},
  };
  for (const auto &[Name, Content] : Cases) {
    SCOPED_TRACE(Name);
    TFakePost One;
    // GetHeadlines logs in first, so the bad content has to be the second answer.
    One.LoginOk("s");
    One.Ok(Content);
    TTtrssClient Client(One, "reader", Password);
    std::vector<TSyncHeadline> Headlines;
    ExpectFault(Client.GetHeadlines({}, Headlines), TSyncFault::Malformed);
    EXPECT_TRUE(Headlines.empty());
  }
}

TEST_F(TFixture, MarksGoIn200IdsARequest) {
  Post.LoginOk("s1");
  for (int I = 0; I < 3; ++I)
    Post.Ok({{"status", "OK"}, {"updated", 1}});
  std::vector<long long> Ids;
  for (long long I = 1; I <= 450; ++I)
    Ids.push_back(I);
  // 450 ids make requests of 200, 200 and 50; with the login that is four.
  ASSERT_FALSE(Client.UpdateArticles(Ids, TSyncMark::Unread, false));
  ASSERT_EQ(Post.Requests.size(), 4u);
  EXPECT_EQ(Post.Requests[1]["field"], 2);
  EXPECT_EQ(Post.Requests[1]["mode"], 0);
  // This conversion throws unless article_ids is a JSON string, so it also checks that the ids
  // travel as text, not as a list.
  const std::string Last = Post.Requests[3]["article_ids"];
  EXPECT_EQ(Last.substr(0, 8), "401,402,");
  EXPECT_EQ(Last.substr(Last.size() - 4), ",450");
  std::string First = Post.Requests[1]["article_ids"];
  // 199 commas separate 200 ids, with none trailing.
  EXPECT_EQ(std::count(First.begin(), First.end(), ','), 199);
}

TEST_F(TFixture, AMarkNotConfirmedIsAFault) {
  Post.LoginOk("s1");
  // The envelope itself reports success here; only the status inside the content withholds the
  // confirmation.
  Post.Ok({{"status", "ERR"}});
  ExpectFault(Client.UpdateArticles({5}, TSyncMark::Starred, true), TSyncFault::Malformed);
  EXPECT_EQ(Post.Requests[1]["field"], 0);
  EXPECT_EQ(Post.Requests[1]["mode"], 1);
}

// Codes 0 and 1 succeed but need a feed id, as a number or as text. Codes 2 to 5 are refusals, and
// a code given as text or a status that is no object is malformed.
TEST_F(TFixture, SubscribeResultsByCode) {
  struct TCase {
    json Status;
    TSyncFault Fault;
    long long Id;
  } Cases[] = {
      {{{"code", 1}, {"feed_id", 9}}, TSyncFault::None, 9},
      {{{"code", 0}, {"feed_id", "8"}}, TSyncFault::None, 8},
      {{{"code", 1}}, TSyncFault::Malformed, 0},
      {{{"code", 2}}, TSyncFault::ServerRefused, 0},
      {{{"code", 3}}, TSyncFault::ServerRefused, 0},
      {{{"code", 4}, {"feeds", {"a", "b"}}}, TSyncFault::ServerRefused, 0},
      {{{"code", 5}, {"message", "HTTP 404"}}, TSyncFault::ServerRefused, 0},
      {{{"code", "1"}}, TSyncFault::Malformed, 0},
      {json(7), TSyncFault::Malformed, 0},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Status.dump());
    TFakePost One;
    One.LoginOk("s");
    One.Ok({{"status", C.Status}});
    TTtrssClient Client(One, "reader", Password);
    // Starts at -1 so that the 0 expected on a fault shows the call itself set it.
    long long Id = -1;
    const TSyncError E = Client.SubscribeToFeed("http://example.com/feed", Id);
    // Success has its own branch because ExpectFault demands a sentence.
    if (C.Fault == TSyncFault::None)
      EXPECT_FALSE(E) << E.Text;
    else
      ExpectFault(E, C.Fault);
    EXPECT_EQ(Id, C.Id);
    EXPECT_EQ(One.Requests[1]["feed_url"], "http://example.com/feed");
  }
}

TEST_F(TFixture, FeedsSkipCategoriesAndReadIdsGivenAsText) {
  Post.LoginOk("s1");
  Post.Ok(json::array({{{"id", -1}, {"title", "Starred"}, {"unread", 0}, {"cat_id", -1}},
                       {{"feed_url", "http://a/rss"}, {"title", "A"}, {"id", "12"}, {"unread", 3}, {"cat_id", 0}},
                       {{"feed_url", "http://b/rss"}, {"title", nullptr}, {"id", 13}, {"unread", 0}}}));
  std::vector<TSyncFeed> Feeds;
  // The first entry, with a negative id and no feed_url, is left out, so two remain. A null title
  // reads as empty, and a missing cat_id does no harm.
  ASSERT_FALSE(Client.GetFeeds(Feeds));
  ASSERT_EQ(Feeds.size(), 2u);
  EXPECT_EQ(Feeds[0].Id, 12);
  EXPECT_EQ(Feeds[0].Url, "http://a/rss");
  EXPECT_EQ(Feeds[0].Unread, 3);
  EXPECT_EQ(Feeds[1].Title, "");

  // The session is still open, so no login is queued. Feeds holds two entries from the call
  // before, and the fault must leave it empty.
  Post.Ok(json::array({{{"feed_url", "http://a/rss"}, {"id", "x12"}}}));
  ExpectFault(Client.GetFeeds(Feeds), TSyncFault::Malformed);
  EXPECT_TRUE(Feeds.empty());
}

TEST_F(TFixture, LogoutEndsTheSessionEvenWhenTheServerForgotIt) {
  Post.LoginOk("s1");
  Post.Error("NOT_LOGGED_IN");
  ASSERT_FALSE(Client.Login());
  // NOT_LOGGED_IN counts as success here and brings no new login, for which no answer is queued.
  EXPECT_FALSE(Client.Logout());
  EXPECT_FALSE(Client.HasSession());
  EXPECT_EQ(Post.Requests[1], (json{{"op", "logout"}, {"sid", "s1"}}));
}

TEST(TtrssAnswer, DepthCountsOnlyOutsideStrings) {
  // The object, the array and the inner object make 3; the brackets inside the string add nothing.
  EXPECT_EQ(ttrss::JsonDepth(R"({"a":[1,{"b":"[[[{{{"}]})", 100), 3);
  // The escaped quote does not end the string, so the brackets after it still do not count.
  EXPECT_EQ(ttrss::JsonDepth(R"(["\"[[["])", 100), 1);
  // Counting stops at the first level past the limit: 11 for a limit of 10, not 50.
  EXPECT_EQ(ttrss::JsonDepth(std::string(50, '['), 10), 11);
}

} // namespace
} // namespace vesk
