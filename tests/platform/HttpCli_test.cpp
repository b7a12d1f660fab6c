// The HTTP client against a SoupServer on 127.0.0.1 started here: bodies with and without a
// length, statuses, relocations, slow bodies, aborts, sinks, headers and cookies.
// Each case runs the GLib main loop until the request is done and checks the events in order.
#include "HttpCliTestKit.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// The number after "begin" is the announced length and the one after "data" is a running total, so
// a 16-byte body in one piece gives 16 for both. Get returns only once OnRequestDone has quit the
// loop, so the whole event list can be compared.
TEST_F(HttpCliTest, GoodBodyWithLength) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "<rss>hello</rss>"); };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/feed"));
  EXPECT_EQ(Run.Events, (Events{"begin 16", "data 16", "end", "done 0"}));
  EXPECT_EQ(Run.Body, "<rss>hello</rss>");
  EXPECT_EQ(Cli.StatusCode(), 200);
  EXPECT_EQ(Cli.ReasonPhrase(), "OK");
  EXPECT_EQ(Cli.RcvdCount(), 16);
  EXPECT_FALSE(Cli.Busy());
}

TEST_F(HttpCliTest, ChunkedBodyAnnouncesNoLength) {
  FRoutes["/chunked"] = [](SoupServerMessage *M) {
    soup_server_message_set_status(M, 200, nullptr);
    SoupMessageHeaders *H = soup_server_message_get_response_headers(M);
    // Chunked encoding sends no Content-Length, which the client reports as a length of -1.
    soup_message_headers_set_encoding(H, SOUP_ENCODING_CHUNKED);
    SoupMessageBody *B = soup_server_message_get_response_body(M);
    soup_message_body_append(B, SOUP_MEMORY_COPY, "abc", 3);
    soup_message_body_append(B, SOUP_MEMORY_COPY, "defg", 4);
    soup_message_body_complete(B);
  };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/chunked"));
  // The two chunks may come as one piece or two, so the number of data events is open and the last
  // three events are counted from the back. This check must come first, as size() - 3 would wrap
  // around on a shorter list. The last total is 3 + 4 = 7 either way.
  ASSERT_GE(Run.Events.size(), 4u);
  EXPECT_EQ(Run.Events.front(), "begin -1");
  EXPECT_EQ(Run.Events[Run.Events.size() - 3], "data 7");
  EXPECT_EQ(Run.Events[Run.Events.size() - 2], "end");
  EXPECT_EQ(Run.Events.back(), "done 0");
  EXPECT_EQ(Run.Body, "abcdefg");
}

TEST_F(HttpCliTest, LargeBodyArrivesInPiecesIntact) {
  // The repeating alphabet makes a lost or swapped piece show in the final comparison, where a
  // body of one letter would hide it. The route holds Big by reference, which works because Get
  // finishes the request before Big goes out of scope.
  std::string Big;
  for (int I = 0; I < 300000; ++I)
    Big += static_cast<char>('A' + I % 26);
  FRoutes["/big"] = [&Big](SoupServerMessage *M) { Respond(M, 200, Big); };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/big"));
  EXPECT_EQ(Run.Events.front(), "begin 300000");
  // One piece would give exactly four events: begin, data, end, done.
  EXPECT_GT(Run.Events.size(), 4u); // more than one piece
  EXPECT_EQ(Run.Events[Run.Events.size() - 3], "data 300000");
  EXPECT_EQ(Run.Events.back(), "done 0");
  EXPECT_EQ(Run.Body, Big);
}

// An HTTP error status is still a finished request: the error code stays 0 and the status is read
// from StatusCode, so a caller has to look at both.
TEST_F(HttpCliTest, StatusesCompleteWithTheirBodies) {
  struct {
    unsigned Status;
    const char *Body;
  } Cases[] = {{404, "gone"}, {500, "broken"}, {200, ""}, {401, "who"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Status);
    std::string B = C.Body;
    unsigned S = C.Status;
    // Status and body are captured by value, as the route stays in FRoutes after this pass and its
    // locals are gone.
    FRoutes["/s"] = [S, B](SoupServerMessage *M) { Respond(M, S, B); };
    THttpCli Cli;
    TRun Run = Get(Cli, Url("/s"));
    Events Want{"begin " + std::to_string(B.size())};
    // An empty body raises no data event at all: the 200 case expects "begin 0", "end", "done 0".
    if (!B.empty())
      Want.push_back("data " + std::to_string(B.size()));
    Want.push_back("end");
    Want.push_back("done 0");
    EXPECT_EQ(Run.Events, Want);
    EXPECT_EQ(Cli.StatusCode(), static_cast<int>(S));
    EXPECT_EQ(Run.Body, B);
  }
}

TEST_F(HttpCliTest, RelocationsFollowedUpToFive) {
  // /r/N relocates to /r/N-1 (relative), /r/0 is the feed.
  for (int N = 0; N <= 6; ++N) {
    FRoutes["/r/" + std::to_string(N)] = [N](SoupServerMessage *M) {
      if (N == 0) {
        Respond(M, 200, "final");
        return;
      }
      soup_server_message_set_status(M, 302, nullptr);
      // The address is a bare number, resolved against the folder of the current path: /r/3
      // answers "2", which leads to /r/2.
      soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location",
                                   std::to_string(N - 1).c_str());
      soup_server_message_set_response(M, "text/html", SOUP_MEMORY_COPY, "moved", 5);
    };
  }
  {
    THttpCli Cli;
    TRun Run = Get(Cli, Url("/r/3"));
    // The hops raise no events of their own, only the final answer does. "moved" and "final" are
    // both five bytes long, so this list can't tell them apart and the check of Body has to.
    EXPECT_EQ(Run.Events, (Events{"begin 5", "data 5", "end", "done 0"}));
    EXPECT_EQ(Run.Body, "final");
    EXPECT_EQ(Cli.StatusCode(), 200);
    EXPECT_EQ(Cli.Location(), Url("/r/0"));
    // Three relocations make four requests: /r/3, /r/2, /r/1 and /r/0. RelocationStatuses keeps
    // one entry for each hop followed, without the final 200.
    EXPECT_EQ(FSeen.size(), 4u);
    EXPECT_EQ(Cli.RelocationStatuses(), (std::vector<int>{302, 302, 302}));
  }
  for (int Start : {5, 6}) {
    SCOPED_TRACE(Start);
    // The server's record grows over the whole test, so it is emptied before the requests of this
    // pass are counted.
    FSeen.clear();
    THttpCli Cli;
    TRun Run = Get(Cli, Url("/r/" + std::to_string(Start)));
    if (Start == 5) {
      EXPECT_EQ(Cli.StatusCode(), 200); // exactly five relocations: still followed
      EXPECT_EQ(Run.Body, "final");
    } else {
      EXPECT_EQ(Cli.StatusCode(), 302); // the sixth is not followed; it completes as it is
      EXPECT_EQ(Run.Body, "moved");
      EXPECT_EQ(Run.Err, 0);
    }
    // Both starts cost six requests. From 5 they run from /r/5 to /r/0; from 6 they run from /r/6
    // to /r/1, whose 302 becomes the answer, and /r/0 is never asked for.
    EXPECT_EQ(FSeen.size(), 6u);
  }
}

TEST_F(HttpCliTest, RelativeAndAbsoluteLocations) {
  FRoutes["/dir/sub/rel"] = [](SoupServerMessage *M) {
    soup_server_message_set_status(M, 301, nullptr);
    // Resolved against /dir/sub/, the two steps up lead to the root, giving /abs?x=1. Record keeps
    // only the path, so the server's list shows "/abs" without the query.
    soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location", "../../abs?x=1");
  };
  std::string Target = Url("/feed");
  FRoutes["/abs"] = [Target](SoupServerMessage *M) {
    soup_server_message_set_status(M, 307, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location", Target.c_str());
  };
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "ok"); };
  // A 302 without a Location leaves nothing to follow, so it must complete with its own status and
  // body.
  FRoutes["/noloc"] = [](SoupServerMessage *M) { Respond(M, 302, "stuck"); };
  // A relocation out of HTTP is not followed either. It ends as a plain 302 with error code 0, not
  // as a failed request.
  FRoutes["/ftp"] = [](SoupServerMessage *M) {
    soup_server_message_set_status(M, 302, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location", "ftp://127.0.0.1/x");
  };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/dir/sub/rel"));
  EXPECT_EQ(Run.Body, "ok");
  EXPECT_EQ(Cli.StatusCode(), 200);
  ASSERT_EQ(FSeen.size(), 3u);
  EXPECT_EQ(FSeen[1].Path, "/abs");

  Run = Get(Cli, Url("/noloc"));
  EXPECT_EQ(Cli.StatusCode(), 302);
  EXPECT_EQ(Run.Body, "stuck");
  Run = Get(Cli, Url("/ftp"));
  EXPECT_EQ(Cli.StatusCode(), 302);
  EXPECT_EQ(Run.Err, 0);
}

TEST_F(HttpCliTest, SlowBodyKeepsTheLoopAnswering) {
  std::unique_ptr<TSlowBody> Slow;
  int Shown = 0; // pieces the client has reported
  FRoutes["/slow"] = [&Slow, &Shown](SoupServerMessage *M) {
    // Passing Shown holds each piece back until the client has reported the ones before it. That
    // makes the exact totals below dependable: 4, 4 + 4 = 8, 8 + 5 = 13.
    Slow = std::make_unique<TSlowBody>(M, std::vector<std::string>{"one ", "two ", "three"}, 120, &Shown);
  };
  int Ticks = 0;
  guint Ticker = g_timeout_add(
      10,
      [](gpointer T) -> gboolean {
        ++*static_cast<int *>(T);
        return G_SOURCE_CONTINUE;
      },
      &Ticks);
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  // This has to come after Attach, which sets its own OnDocData; the replacement logs the same
  // event and also counts the piece for the server side.
  Cli.OnDocData = [&](int64_t Count) {
    Run.Events.push_back("data " + std::to_string(Count));
    ++Shown;
  };
  Cli.URL = Url("/slow");
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  // The ticker writes to the local Ticks, and TearDown runs the main context again after this
  // function has returned, so the source must be gone by then.
  g_source_remove(Ticker);
  EXPECT_EQ(Run.Events, (Events{"begin -1", "data 4", "data 8", "data 13", "end", "done 0"}));
  EXPECT_EQ(Run.Body, "one two three");
  // Three pieces at 120 ms each take at least 360 ms, room for some 36 ticks of 10 ms; the bound
  // of 10 leaves slack for a busy machine.
  EXPECT_GT(Ticks, 10); // other sources ran while the body trickled in
}

TEST_F(HttpCliTest, AbortFromAnEventEndsWithAborted) {
  std::unique_ptr<TSlowBody> Slow;
  FRoutes["/slow"] = [&Slow](SoupServerMessage *M) {
    Slow = std::make_unique<TSlowBody>(M, std::vector<std::string>{"one ", "two ", "three"}, 50);
  };
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  Cli.OnDocData = [&](int64_t Count) {
    Run.Events.push_back("data " + std::to_string(Count));
    // The abort comes from inside one of the client's own events. The request must still finish
    // with a done event, but without "end", which is kept for complete bodies.
    Cli.Abort();
  };
  Cli.URL = Url("/slow");
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  EXPECT_EQ(Run.Events, (Events{"begin -1", "data 4", "done " + std::to_string(HttpErr::Aborted)}));
  EXPECT_FALSE(Cli.Busy());
  // Waiting for the server to notice also gives late client events time to arrive, so the count
  // after it means something.
  ASSERT_TRUE(SpinUntil([&] { return Slow && Slow->Ended(); })) << "the server never saw the client go";
  EXPECT_EQ(Run.Events.size(), 3u); // nothing after the end
}

TEST_F(HttpCliTest, RefusingSinkEndsWithWriteFailed) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "data"); };
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  // The sink refuses the first piece. "begin" has been raised by then, but no data event follows,
  // since a piece counts only once the sink has taken it.
  Cli.RcvdStream = [](const char *, size_t) { return false; };
  Cli.URL = Url("/feed");
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  EXPECT_EQ(Run.Events, (Events{"begin 4", "done " + std::to_string(HttpErr::WriteFailed)}));
}

TEST_F(HttpCliTest, NoSinkDropsTheBodyButCounts) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "data"); };
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  // Attach installs a sink, so it is removed afterwards. A missing sink is no error, unlike one
  // that returns false.
  Cli.RcvdStream = nullptr;
  Cli.URL = Url("/feed");
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  EXPECT_EQ(Run.Events, (Events{"begin 4", "data 4", "end", "done 0"}));
}

TEST_F(HttpCliTest, DestroyingTheClientMidRequestRaisesNothing) {
  std::unique_ptr<TSlowBody> Slow;
  FRoutes["/slow"] = [&Slow](SoupServerMessage *M) {
    Slow = std::make_unique<TSlowBody>(M, std::vector<std::string>{"a", "b", "c"}, 50);
  };
  // Run is declared before the client because the client's handlers refer to it, so it is
  // destroyed after the client.
  TRun Run;
  auto Cli = std::make_unique<THttpCli>();
  Attach(*Cli, Run);
  Cli->OnDocData = [&](int64_t) {
    Run.Events.push_back("data");
    // The handler only quits the loop; the client is destroyed after g_main_loop_run has returned,
    // not inside its own event. With "b" and "c" still to come, the request is then half done.
    g_main_loop_quit(FLoop.get());
  };
  Cli->URL = Url("/slow");
  ASSERT_TRUE(Cli->GetASync());
  g_main_loop_run(FLoop.get());
  Cli.reset();
  ASSERT_TRUE(SpinUntil([&] { return Slow && Slow->Ended(); })) << "the server never saw the client go";
  // Destroying the client is silent: unlike Abort, it raises no done event.
  EXPECT_EQ(Run.Events, (Events{"begin -1", "data"}));
}

TEST_F(HttpCliTest, RequestsThatCannotStart) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "x"); };
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  // Each of these is refused by the return value at once: an empty address, other schemes, a
  // missing host, and text that is no address.
  for (const char *U : {"", "ftp://127.0.0.1/x", "http://", "no url at all", "file:///etc/passwd"}) {
    Cli.URL = U;
    EXPECT_FALSE(Cli.GetASync()) << U;
  }
  Cli.URL = Url("/feed");
  ASSERT_TRUE(Cli.GetASync());
  // The client counts as busy as soon as GetASync returns, before the loop has run.
  EXPECT_TRUE(Cli.Busy());
  EXPECT_FALSE(Cli.GetASync()); // one at a time
  Wait(Run);
  EXPECT_EQ(Run.Events.back(), "done 0");
  // The refused second call must leave the running request alone and add no finish of its own.
  EXPECT_EQ(std::count(Run.Events.begin(), Run.Events.end(), "done 0"), 1);
}

TEST_F(HttpCliTest, HeadersAsSent) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "x"); };
  THttpCli Cli;
  Cli.Agent = "VeskTest/1.0 (test agent)";
  Get(Cli, Url("/feed"));
  ASSERT_EQ(FSeen.size(), 1u);
  const TSeen &S = FSeen[0];
  EXPECT_EQ(S.Header("user-agent"), "VeskTest/1.0 (test agent)");
  EXPECT_EQ(S.Header("accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  // None of these lines may go out unless the caller asks for them. libsoup's content decoder
  // would add accept-encoding by itself if the session used it.
  EXPECT_FALSE(S.Has("referer"));
  EXPECT_FALSE(S.Has("from"));
  EXPECT_FALSE(S.Has("cookie"));
  EXPECT_FALSE(S.Has("authorization"));
  EXPECT_FALSE(S.Has("proxy-authorization"));
  EXPECT_FALSE(S.Has("accept-encoding"));
  EXPECT_FALSE(S.Has("if-modified-since"));
}

TEST_F(HttpCliTest, CookiesKeptForTheirHostOnly) {
  // With both names leading to the same server and port, only the host name can decide which
  // cookies are sent.
  test::TResolverScope Resolver; // a.test and b.test both lead here
  FRoutes["/set"] = [](SoupServerMessage *M) {
    soup_message_headers_append(soup_server_message_get_response_headers(M), "Set-Cookie", "sid=42; Path=/");
    soup_message_headers_append(soup_server_message_get_response_headers(M), "Set-Cookie", "no=1; Path=/");
    Respond(M, 200, "set");
  };
  FRoutes["/use"] = [](SoupServerMessage *M) { Respond(M, 200, "use"); };
  std::string Port = std::to_string(FPort);
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  Cli.OnCookie = [&Run](const std::string &Data, bool &Accept) {
    Run.Events.push_back("cookie " + Data);
    Accept = Data.rfind("sid=", 0) == 0; // the second one is refused
  };
  Cli.URL = "http://a.test:" + Port + "/set";
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  EXPECT_EQ(Run.Events, (Events{"cookie sid=42; Path=/", "cookie no=1; Path=/", "begin 3", "data 3", "end", "done 0"}));

  // The handlers hold a reference to this same object, so assigning a new value empties the record
  // without another Attach. Done must be false again, or Wait would return before the request has
  // run.
  Run = TRun();
  Cli.URL = "http://a.test:" + Port + "/use";
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  Run = TRun();
  Cli.URL = "http://b.test:" + Port + "/use";
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  ASSERT_EQ(FSeen.size(), 3u);
  // Only the name and value go back, not the Path attribute, and the refused "no" cookie is
  // missing.
  EXPECT_EQ(FSeen[1].Header("cookie"), "sid=42");
  EXPECT_FALSE(FSeen[2].Has("cookie"));

  // Another client (another run) starts with no cookies.
  THttpCli Fresh;
  Get(Fresh, "http://a.test:" + Port + "/use");
  EXPECT_FALSE(FSeen.back().Has("cookie"));
}

TEST_F(HttpCliTest, CookieOfARelocationGoesWithTheNextHop) {
  FRoutes["/login"] = [](SoupServerMessage *M) {
    SoupMessageHeaders *H = soup_server_message_get_response_headers(M);
    soup_message_headers_append(H, "Set-Cookie", "session=abc; Path=/");
    soup_message_headers_replace(H, "Location", "/feed");
    soup_server_message_set_status(M, 302, nullptr);
  };
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "feed"); };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/login"));
  // The cookie event comes from the 302, though that hop raises no begin or data. The cookie must
  // be accepted and stored before the next request is built, or /feed would be asked for without
  // it.
  EXPECT_EQ(Run.Events, (Events{"cookie session=abc; Path=/", "begin 4", "data 4", "end", "done 0"}));
  ASSERT_EQ(FSeen.size(), 2u);
  EXPECT_FALSE(FSeen[0].Has("cookie"));
  EXPECT_EQ(FSeen[1].Header("cookie"), "session=abc");
}

// Extra request lines go with the request and with every hop, replacing the client's own line of
// that name; the final answer's lines can be read by name in any letter case, and the statuses of
// the hops followed are kept. A new request starts with none of the last one's answer.
TEST_F(HttpCliTest, ExtraRequestHeadersAndTheAnswersHeaders) {
  FRoutes["/moved"] = [](SoupServerMessage *M) {
    soup_server_message_set_status(M, 301, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location", "/feed");
  };
  FRoutes["/feed"] = [](SoupServerMessage *M) {
    SoupMessageHeaders *H = soup_server_message_get_response_headers(M);
    soup_message_headers_append(H, "ETag", "\"v1\"");
    soup_message_headers_append(H, "Last-Modified", "Mon, 14 Dec 2026 10:00:00 GMT");
    soup_message_headers_append(H, "X-Twice", "one");
    soup_message_headers_append(H, "X-Twice", "two");
    Respond(M, 200, "feed");
  };
  THttpCli Cli;
  Cli.RequestHeaders.Add("If-None-Match", "\"v0\"");
  Cli.RequestHeaders.Add("Accept", "application/rss+xml");
  TRun Run = Get(Cli, Url("/moved"));
  EXPECT_EQ(Run.Body, "feed");
  ASSERT_EQ(FSeen.size(), 2u);
  for (const TSeen &S : FSeen) {
    EXPECT_EQ(S.Header("if-none-match"), "\"v0\"");
    EXPECT_EQ(S.Header("accept"), "application/rss+xml");
  }
  EXPECT_EQ(Cli.RelocationStatuses(), (std::vector<int>{301}));
  EXPECT_EQ(Cli.ResponseHeader("etag"), "\"v1\"");
  EXPECT_EQ(Cli.ResponseHeader("LAST-MODIFIED"), "Mon, 14 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(Cli.ResponseHeader("Location"), "") << "the hop's own lines are not the answer's";
  EXPECT_FALSE(Cli.ResponseHeaders().Has("X-Missing"));
  EXPECT_TRUE(Cli.ResponseHeaders().Has("x-twice"));

  Cli.RequestHeaders.Clear();
  FSeen.clear();
  // No route exists for this path, so the fixture answers 404 without an ETag. Whatever the client
  // still reported from the earlier answer would show here.
  Get(Cli, Url("/nowhere"));
  ASSERT_EQ(FSeen.size(), 1u);
  EXPECT_FALSE(FSeen[0].Has("if-none-match"));
  EXPECT_EQ(Cli.StatusCode(), 404);
  EXPECT_TRUE(Cli.RelocationStatuses().empty());
  EXPECT_EQ(Cli.ResponseHeader("ETag"), "");
}

} // namespace
