// The libsoup carrier of the sync client against loopback servers started here: where requests
// go (<server>/api/), what a POST carries, and each fault: an HTTP error status, a relocation
// (never followed), a server that is gone or silent, an answer past the size limit.
#include "platform/JsonPostSoup.h"

#include "common/LoopbackHttp.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::TLoopbackServer;

// The API address is the server's path plus "api/", with exactly one slash between, whether or not
// the address ends in one. Query and fragment are dropped: "/tt-rss/?user=x#top" becomes
// "/tt-rss/api/". An address without http or https gives an empty result.
TEST(JsonPostSoup, TheApiLivesBelowTheServersAddress) {
  const std::pair<const char *, const char *> Cases[] = {
      {"https://rss.example.org", "https://rss.example.org/api/"},
      {"https://rss.example.org/", "https://rss.example.org/api/"},
      {"http://127.0.0.1:8080/tt-rss", "http://127.0.0.1:8080/tt-rss/api/"},
      {"http://h.example/tt-rss/?user=x#top", "http://h.example/tt-rss/api/"},
      {"ftp://h.example/", ""},
      {"file:///etc/passwd", ""},
      {"rss.example.org", ""},
      {"", ""},
  };
  for (const auto &[Server, Api] : Cases)
    EXPECT_EQ(TJsonPostSoup(Server).ApiUrl(), Api) << Server;
}

TEST(JsonPostSoup, PostsTheJsonAndReturnsTheAnswer) {
  TLoopbackServer Server;
  Server.Route("/tt/api/", TLoopbackServer::Fixed(200, "OK", R"({"status":0})", "text/json"));
  TJsonPostSoup Post(Server.Url("/tt"));
  const TJsonPostAnswer A = Post.Post(R"({"op":"getApiLevel"})");
  EXPECT_EQ(A.Fault, TJsonPostFault::None);
  EXPECT_EQ(A.Status, 200);
  EXPECT_EQ(A.Body, R"({"status":0})");
  ASSERT_EQ(Server.RequestLines().size(), 1u);
  EXPECT_EQ(Server.RequestLines()[0], "POST /tt/api/ HTTP/1.1");
  const std::string Headers = Server.HeadersOf("/tt/api/").at(0);
  EXPECT_NE(Headers.find("Content-Type: application/json"), std::string::npos) << Headers;
  // The length is that of the JSON as passed in: {"op":"getApiLevel"} is 20 bytes, so nothing was
  // added or rewritten on the way.
  EXPECT_NE(Headers.find("Content-Length: 20"), std::string::npos) << Headers;
}

TEST(JsonPostSoup, AnErrorStatusComesBackAsItIs) {
  TLoopbackServer Server;
  Server.Route("/api/", TLoopbackServer::Fixed(503, "Service Unavailable", "down for maintenance", "text/plain"));
  const TJsonPostAnswer A = TJsonPostSoup(Server.Url("/")).Post("{}");
  // Fault stays None because an answer did arrive; a caller must check Status as well before using
  // the body.
  EXPECT_EQ(A.Fault, TJsonPostFault::None);
  EXPECT_EQ(A.Status, 503);
}

TEST(JsonPostSoup, ARelocationIsNeverFollowed) {
  TLoopbackServer Server, Other("127.0.0.2");
  Other.Route("/steal", TLoopbackServer::Fixed(200, "OK", R"({"status":0})"));
  // One target is on another host and one on the same server, as neither may be followed. The
  // request counts below prove that the POST was not sent on.
  for (const std::string &Target : {Other.Url("/steal"), Server.Url("/api/again")}) {
    Server.Route("/api/", TLoopbackServer::Redirect(Target));
    const TJsonPostAnswer A = TJsonPostSoup(Server.Url("/")).Post("{}");
    EXPECT_EQ(A.Fault, TJsonPostFault::Relocated) << Target;
  }
  EXPECT_EQ(Other.RequestLines().size(), 0u);
  EXPECT_EQ(Server.Requests("/api/again"), 0);
}

TEST(JsonPostSoup, AServerThatIsGoneIsUnreachable) {
  const TJsonPostAnswer A =
      TJsonPostSoup("http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/").Post("{}");
  EXPECT_EQ(A.Fault, TJsonPostFault::Unreachable);
  // Text that gives no API address ends in the same fault as a refused connection, so callers have
  // one case to handle.
  EXPECT_EQ(TJsonPostSoup("not an address").Post("{}").Fault, TJsonPostFault::Unreachable);
}

TEST(JsonPostSoup, ASilentServerTimesOut) {
  TLoopbackServer Server;
  // The request is accepted but never answered, so the connection itself succeeds and only Timeout
  // can end the call.
  Server.Route("/api/", [](int Fd, const test::THttpRequest &) { TLoopbackServer::WaitForClose(Fd); });
  TJsonPostSoup Post(Server.Url("/"));
  Post.Timeout = 1;
  EXPECT_EQ(Post.Post("{}").Fault, TJsonPostFault::TimedOut);
}

TEST(JsonPostSoup, AnAnswerPastTheLimitIsCutOff) {
  TLoopbackServer Server;
  Server.Route("/api/", TLoopbackServer::Fixed(200, "OK", std::string(200000, 'x')));
  TJsonPostSoup Post(Server.Url("/"));
  Post.MaxAnswer = 100000;
  const TJsonPostAnswer A = Post.Post("{}");
  EXPECT_EQ(A.Fault, TJsonPostFault::TooLarge);
  // The part already received is dropped, so a caller never gets a truncated answer.
  EXPECT_TRUE(A.Body.empty());
  // The limit is inclusive: an answer of exactly 200000 bytes passes. The same object is used
  // again, so an earlier fault must not stick to it.
  Post.MaxAnswer = 200000;
  EXPECT_EQ(Post.Post("{}").Body.size(), 200000u);
}

} // namespace
} // namespace vesk
