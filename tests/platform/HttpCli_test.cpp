// The HTTP client against servers on 127.0.0.1 started here: a SoupServer for ordinary answers,
// the loopback server of common/LoopbackHttp.h cutting a body off, a fake proxy that demands
// credentials, a TLS server with a self-signed certificate made with openssl, and the test
// resolver of common/LoopbackHttp.h.
// Each case runs the GLib main loop until the request is done (or a guard time runs out) and
// checks the events in order.
#include "platform/HttpCli.h"
#include "net/Download.h"

#include "common/LoopbackHttp.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vesk;

namespace {

struct TUnref {
  void operator()(gpointer P) const {
    if (P)
      g_object_unref(P);
  }
};
template <class T> using TGPtr = std::unique_ptr<T, TUnref>;

struct TLoopUnref {
  void operator()(GMainLoop *L) const { g_main_loop_unref(L); }
};

std::string ErrText(GError *E) {
  std::string T = E ? E->message : "";
  if (E)
    g_error_free(E);
  return T;
}

// What a request did, event by event.
struct TRun {
  std::vector<std::string> Events;
  std::string Body;
  uint16_t Err = 0xFFFF;
  bool Done = false;
};

// One request seen by a server.
struct TSeen {
  std::string Path;
  std::map<std::string, std::string> Headers; // lower-case names
  std::string Header(const std::string &Name) const {
    auto I = Headers.find(Name);
    return I == Headers.end() ? std::string() : I->second;
  }
  bool Has(const std::string &Name) const { return Headers.count(Name) != 0; }
};

TSeen Record(SoupServerMessage *Msg) {
  TSeen S;
  S.Path = g_uri_get_path(soup_server_message_get_uri(Msg));
  SoupMessageHeadersIter It;
  soup_message_headers_iter_init(&It, soup_server_message_get_request_headers(Msg));
  const char *Name, *Value;
  while (soup_message_headers_iter_next(&It, &Name, &Value)) {
    std::string N = Name;
    for (char &C : N)
      C = static_cast<char>(g_ascii_tolower(C));
    S.Headers[N] = Value;
  }
  return S;
}

void Respond(SoupServerMessage *Msg, unsigned Status, const std::string &Body) {
  soup_server_message_set_status(Msg, Status, nullptr);
  soup_server_message_set_response(Msg, "text/plain", SOUP_MEMORY_COPY, Body.data(), Body.size());
}

// Sends a chunked body in pieces, one piece per tick, from the main loop; stops when the
// client goes away. With Shown, a piece waits for the client to have shown as many pieces as
// were sent before it, so a busy moment can't merge two pieces.
class TSlowBody {
public:
  TSlowBody(SoupServerMessage *M, std::vector<std::string> Pieces, unsigned IntervalMs, const int *Shown = nullptr)
      : FMsg(SOUP_SERVER_MESSAGE(g_object_ref(M))), FPieces(std::move(Pieces)), FShown(Shown) {
    soup_server_message_set_status(M, 200, nullptr);
    soup_message_headers_set_encoding(soup_server_message_get_response_headers(M), SOUP_ENCODING_CHUNKED);
    g_signal_connect_swapped(M, "disconnected", G_CALLBACK(+[](TSlowBody *S) { S->End(); }), this);
    g_signal_connect_swapped(M, "finished", G_CALLBACK(+[](TSlowBody *S) { S->End(); }), this);
    soup_server_message_pause(M);
    FTimer = g_timeout_add(IntervalMs, &TSlowBody::Tick, this);
  }
  ~TSlowBody() {
    Stop();
    g_signal_handlers_disconnect_by_data(FMsg.get(), this);
  }

  // The server is done with the message (sent it all, or the client went away).
  bool Ended() const { return FEnded; }

private:
  void End() {
    FEnded = true;
    Stop();
  }
  void Stop() {
    if (FTimer)
      g_source_remove(FTimer);
    FTimer = 0;
  }
  static gboolean Tick(gpointer Data) {
    auto *S = static_cast<TSlowBody *>(Data);
    if (S->FShown && *S->FShown < static_cast<int>(S->FNext))
      return G_SOURCE_CONTINUE;
    SoupMessageBody *B = soup_server_message_get_response_body(S->FMsg.get());
    bool More = S->FNext < S->FPieces.size();
    if (More) {
      const std::string &P = S->FPieces[S->FNext++];
      soup_message_body_append(B, SOUP_MEMORY_COPY, P.data(), P.size());
    } else {
      soup_message_body_complete(B);
      S->FTimer = 0;
    }
    soup_server_message_unpause(S->FMsg.get());
    return More ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  TGPtr<SoupServerMessage> FMsg;
  std::vector<std::string> FPieces;
  const int *FShown;
  bool FEnded = false;
  size_t FNext = 0;
  guint FTimer = 0;
};

// ---- the fixture ----

class HttpCliTest : public ::testing::Test {
protected:
  void SetUp() override {
    FLoop.reset(g_main_loop_new(nullptr, FALSE));
    FServer.reset(soup_server_new(nullptr, nullptr));
    GError *E = nullptr;
    ASSERT_TRUE(soup_server_listen_local(FServer.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &E)) << ErrText(E);
    FPort = PortOf(FServer.get());
    soup_server_add_handler(FServer.get(), nullptr, &HttpCliTest::Handle, this, nullptr);
  }
  void TearDown() override {
    // Let the client's own closing work finish (a body stream closes asynchronously, on the
    // connection's next turn), so nothing of a request is still pending when the test ends.
    SpinUntil([] { return false; }, 200);
    if (FServer)
      soup_server_disconnect(FServer.get());
  }

  static int PortOf(SoupServer *S) {
    GSList *Uris = soup_server_get_uris(S);
    int Port = Uris ? g_uri_get_port(static_cast<GUri *>(Uris->data)) : 0;
    g_slist_free_full(Uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return Port;
  }

  static void Handle(SoupServer *, SoupServerMessage *Msg, const char *Path, GHashTable *, gpointer Self) {
    auto *T = static_cast<HttpCliTest *>(Self);
    T->FSeen.push_back(Record(Msg));
    auto R = T->FRoutes.find(Path);
    if (R != T->FRoutes.end())
      R->second(Msg);
    else
      Respond(Msg, 404, "no such page");
  }

  std::string Url(const std::string &Path) const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }

  // Connects the client's events to Run and quits the loop when the request is done.
  void Attach(THttpCli &Cli, TRun &Run) {
    Cli.OnDocBegin = [&Run](int64_t Len) { Run.Events.push_back("begin " + std::to_string(Len)); };
    Cli.OnDocData = [&Run](int64_t Count) { Run.Events.push_back("data " + std::to_string(Count)); };
    Cli.OnDocEnd = [&Run] { Run.Events.push_back("end"); };
    Cli.OnCookie = [&Run](const std::string &Data, bool &Accept) {
      Run.Events.push_back("cookie " + Data);
      Accept = true;
    };
    Cli.OnRequestDone = [this, &Run](THttpRequest, uint16_t Err) {
      Run.Events.push_back("done " + std::to_string(Err));
      Run.Err = Err;
      Run.Done = true;
      g_main_loop_quit(FLoop.get());
    };
    Cli.RcvdStream = [&Run](const char *Data, size_t Len) {
      Run.Body.append(Data, Len);
      return true;
    };
  }

  // Runs the main loop until the request is done; fails after the guard time.
  void Wait(TRun &Run, unsigned GuardMs = 15000) {
    bool TimedOut = false;
    std::pair<bool *, GMainLoop *> Ctx{&TimedOut, FLoop.get()};
    guint Guard = g_timeout_add(
        GuardMs,
        [](gpointer D) -> gboolean {
          auto *C = static_cast<std::pair<bool *, GMainLoop *> *>(D);
          *C->first = true;
          g_main_loop_quit(C->second);
          return G_SOURCE_REMOVE;
        },
        &Ctx);
    if (!Run.Done)
      g_main_loop_run(FLoop.get());
    if (!TimedOut)
      g_source_remove(Guard);
    ASSERT_FALSE(TimedOut) << "request did not end";
  }

  TRun Get(THttpCli &Cli, const std::string &U) {
    TRun Run;
    Attach(Cli, Run);
    Cli.URL = U;
    EXPECT_TRUE(Cli.GetASync());
    Wait(Run);
    return Run;
  }

  // Runs the loop until Done() or the guard time is up, then lets what is already waiting run
  // (so late events that must not come would have come); the result of Done().
  bool SpinUntil(const std::function<bool()> &Done, unsigned GuardMs = 15000) {
    bool TimedOut = false;
    guint Guard = g_timeout_add(
        GuardMs,
        [](gpointer T) -> gboolean {
          *static_cast<bool *>(T) = true;
          return G_SOURCE_REMOVE;
        },
        &TimedOut);
    while (!Done() && !TimedOut)
      g_main_context_iteration(nullptr, TRUE);
    if (!TimedOut)
      g_source_remove(Guard);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return Done();
  }

  std::unique_ptr<GMainLoop, TLoopUnref> FLoop;
  TGPtr<SoupServer> FServer;
  int FPort = 0;
  std::map<std::string, std::function<void(SoupServerMessage *)>> FRoutes;
  std::vector<TSeen> FSeen;
};

using Events = std::vector<std::string>;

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
    soup_message_headers_set_encoding(H, SOUP_ENCODING_CHUNKED);
    SoupMessageBody *B = soup_server_message_get_response_body(M);
    soup_message_body_append(B, SOUP_MEMORY_COPY, "abc", 3);
    soup_message_body_append(B, SOUP_MEMORY_COPY, "defg", 4);
    soup_message_body_complete(B);
  };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/chunked"));
  ASSERT_GE(Run.Events.size(), 4u);
  EXPECT_EQ(Run.Events.front(), "begin -1");
  EXPECT_EQ(Run.Events[Run.Events.size() - 3], "data 7");
  EXPECT_EQ(Run.Events[Run.Events.size() - 2], "end");
  EXPECT_EQ(Run.Events.back(), "done 0");
  EXPECT_EQ(Run.Body, "abcdefg");
}

TEST_F(HttpCliTest, LargeBodyArrivesInPiecesIntact) {
  std::string Big;
  for (int I = 0; I < 300000; ++I)
    Big += static_cast<char>('A' + I % 26);
  FRoutes["/big"] = [&Big](SoupServerMessage *M) { Respond(M, 200, Big); };
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/big"));
  EXPECT_EQ(Run.Events.front(), "begin 300000");
  EXPECT_GT(Run.Events.size(), 4u); // more than one piece
  EXPECT_EQ(Run.Events[Run.Events.size() - 3], "data 300000");
  EXPECT_EQ(Run.Events.back(), "done 0");
  EXPECT_EQ(Run.Body, Big);
}

TEST_F(HttpCliTest, StatusesCompleteWithTheirBodies) {
  struct {
    unsigned Status;
    const char *Body;
  } Cases[] = {{404, "gone"}, {500, "broken"}, {200, ""}, {401, "who"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Status);
    std::string B = C.Body;
    unsigned S = C.Status;
    FRoutes["/s"] = [S, B](SoupServerMessage *M) { Respond(M, S, B); };
    THttpCli Cli;
    TRun Run = Get(Cli, Url("/s"));
    Events Want{"begin " + std::to_string(B.size())};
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
      soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location",
                                   std::to_string(N - 1).c_str());
      soup_server_message_set_response(M, "text/html", SOUP_MEMORY_COPY, "moved", 5);
    };
  }
  {
    THttpCli Cli;
    TRun Run = Get(Cli, Url("/r/3"));
    EXPECT_EQ(Run.Events, (Events{"begin 5", "data 5", "end", "done 0"}));
    EXPECT_EQ(Run.Body, "final");
    EXPECT_EQ(Cli.StatusCode(), 200);
    EXPECT_EQ(Cli.Location(), Url("/r/0"));
    EXPECT_EQ(FSeen.size(), 4u);
  }
  for (int Start : {5, 6}) {
    SCOPED_TRACE(Start);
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
    EXPECT_EQ(FSeen.size(), 6u);
  }
}

TEST_F(HttpCliTest, RelativeAndAbsoluteLocations) {
  FRoutes["/dir/sub/rel"] = [](SoupServerMessage *M) {
    soup_server_message_set_status(M, 301, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location", "../../abs?x=1");
  };
  std::string Target = Url("/feed");
  FRoutes["/abs"] = [Target](SoupServerMessage *M) {
    soup_server_message_set_status(M, 307, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(M), "Location", Target.c_str());
  };
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "ok"); };
  FRoutes["/noloc"] = [](SoupServerMessage *M) { Respond(M, 302, "stuck"); };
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
  Cli.OnDocData = [&](int64_t Count) {
    Run.Events.push_back("data " + std::to_string(Count));
    ++Shown;
  };
  Cli.URL = Url("/slow");
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  g_source_remove(Ticker);
  EXPECT_EQ(Run.Events, (Events{"begin -1", "data 4", "data 8", "data 13", "end", "done 0"}));
  EXPECT_EQ(Run.Body, "one two three");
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
    Cli.Abort();
  };
  Cli.URL = Url("/slow");
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  EXPECT_EQ(Run.Events, (Events{"begin -1", "data 4", "done " + std::to_string(HttpErr::Aborted)}));
  EXPECT_FALSE(Cli.Busy());
  ASSERT_TRUE(SpinUntil([&] { return Slow && Slow->Ended(); })) << "the server never saw the client go";
  EXPECT_EQ(Run.Events.size(), 3u); // nothing after the end
}

TEST_F(HttpCliTest, RefusingSinkEndsWithWriteFailed) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "data"); };
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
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
  TRun Run;
  auto Cli = std::make_unique<THttpCli>();
  Attach(*Cli, Run);
  Cli->OnDocData = [&](int64_t) {
    Run.Events.push_back("data");
    g_main_loop_quit(FLoop.get());
  };
  Cli->URL = Url("/slow");
  ASSERT_TRUE(Cli->GetASync());
  g_main_loop_run(FLoop.get());
  Cli.reset();
  ASSERT_TRUE(SpinUntil([&] { return Slow && Slow->Ended(); })) << "the server never saw the client go";
  EXPECT_EQ(Run.Events, (Events{"begin -1", "data"}));
}

TEST_F(HttpCliTest, RequestsThatCannotStart) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "x"); };
  THttpCli Cli;
  TRun Run;
  Attach(Cli, Run);
  for (const char *U : {"", "ftp://127.0.0.1/x", "http://", "no url at all", "file:///etc/passwd"}) {
    Cli.URL = U;
    EXPECT_FALSE(Cli.GetASync()) << U;
  }
  Cli.URL = Url("/feed");
  ASSERT_TRUE(Cli.GetASync());
  EXPECT_TRUE(Cli.Busy());
  EXPECT_FALSE(Cli.GetASync()); // one at a time
  Wait(Run);
  EXPECT_EQ(Run.Events.back(), "done 0");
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
  EXPECT_FALSE(S.Has("referer"));
  EXPECT_FALSE(S.Has("from"));
  EXPECT_FALSE(S.Has("cookie"));
  EXPECT_FALSE(S.Has("authorization"));
  EXPECT_FALSE(S.Has("proxy-authorization"));
  EXPECT_FALSE(S.Has("accept-encoding"));
  EXPECT_FALSE(S.Has("if-modified-since"));
}

TEST_F(HttpCliTest, CookiesKeptForTheirHostOnly) {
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

  Run = TRun();
  Cli.URL = "http://a.test:" + Port + "/use";
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  Run = TRun();
  Cli.URL = "http://b.test:" + Port + "/use";
  ASSERT_TRUE(Cli.GetASync());
  Wait(Run);
  ASSERT_EQ(FSeen.size(), 3u);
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
  EXPECT_EQ(Run.Events, (Events{"cookie session=abc; Path=/", "begin 4", "data 4", "end", "done 0"}));
  ASSERT_EQ(FSeen.size(), 2u);
  EXPECT_FALSE(FSeen[0].Has("cookie"));
  EXPECT_EQ(FSeen[1].Header("cookie"), "session=abc");
}

TEST_F(HttpCliTest, NetworkErrorsMapToTheirNumbers) {
  // A port that nothing listens on: bind one, then let it go.
  int Closed;
  {
    TGPtr<GSocketListener> L(g_socket_listener_new());
    TGPtr<GInetAddress> A(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    TGPtr<GSocketAddress> SA(g_inet_socket_address_new(A.get(), 0));
    GSocketAddress *Eff = nullptr;
    GError *E = nullptr;
    ASSERT_TRUE(g_socket_listener_add_address(L.get(), SA.get(), G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                              &Eff, &E))
        << ErrText(E);
    Closed = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(Eff));
    g_object_unref(Eff);
    g_socket_listener_close(L.get());
  }
  THttpCli Cli;
  TRun Run = Get(Cli, "http://127.0.0.1:" + std::to_string(Closed) + "/feed");
  EXPECT_EQ(Run.Events, (Events{"done 10061"}));

  test::TResolverScope Resolver;
  Run = Get(Cli, "http://nowhere.invalid/feed");
  EXPECT_EQ(Run.Events, (Events{"done 11001"}));
  // Offline, a lookup fails "temporarily": for the person that is a host not found as well.
  Run = Get(Cli, "http://feeds.offline/feed");
  EXPECT_EQ(Run.Events, (Events{"done 11001"}));
}

// A raw server that announces 1000 bytes, sends 100 and closes; with and without "Connection: close",
// which libsoup on its own would report as a complete body.
TEST_F(HttpCliTest, BodyCutOffEndsWithConnectionLost) {
  for (const std::string &Resp :
       {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'),
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x')}) {
    SCOPED_TRACE(Resp.substr(0, 40));
    // The answer goes out as written, then the server closes the connection without waiting
    // for the client (which is not read while the test waits for the server to stop).
    test::TLoopbackServer Server;
    Server.Route("/feed", [Resp](int Fd, const test::THttpRequest &) {
      test::TLoopbackServer::Send(Fd, Resp);
      ::shutdown(Fd, SHUT_RDWR);
    });
    THttpCli Cli;
    TRun Run = Get(Cli, Server.Url("/feed"));
    ASSERT_GE(Run.Events.size(), 2u);
    EXPECT_EQ(Run.Events.front(), "begin 1000");
    EXPECT_EQ(Run.Events.back(), "done " + std::to_string(HttpErr::ConnLost));
    EXPECT_EQ(std::count(Run.Events.begin(), Run.Events.end(), "end"), 0); // no document end for a cut body
    EXPECT_EQ(Run.Body, std::string(100, 'x'));
  }
}

// The 256 MiB limit, from a raw server: a body announced at the limit begins as usual, one
// announced a byte over it ends at once, and one that announces nothing ends when the piece that
// would cross the limit arrives (the sink never sees a byte past it).
TEST_F(HttpCliTest, FeedsLargerThanTheLimitEndWithTooLarge) {
  struct TCase {
    const char *Name;
    std::string Head;
    bool Endless; // keep sending until the client hangs up
    std::string FirstEvent;
  };
  const TCase Cases[] = {
      {"announced at the limit", "Content-Length: " + std::to_string(MaxFeedSize), false,
       "begin " + std::to_string(MaxFeedSize)},
      {"announced over the limit", "Content-Length: " + std::to_string(MaxFeedSize + 1), false,
       "done " + std::to_string(HttpErr::TooLarge)},
      {"sent over the limit", "Connection: close", true, "begin -1"},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Head = "HTTP/1.1 200 OK\r\n" + C.Head + "\r\n\r\n";
    test::TLoopbackServer Server;
    Server.Route("/feed", [&](int Fd, const test::THttpRequest &) {
      // A client that stopped reading without closing must not hold the server forever.
      const timeval Patience{3, 0};
      ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &Patience, sizeof Patience);
      const std::string Piece(1024 * 1024, 'x');
      bool Open = test::TLoopbackServer::Send(Fd, Head) && test::TLoopbackServer::Send(Fd, Piece);
      while (Open && C.Endless)
        Open = test::TLoopbackServer::Send(Fd, Piece);
      ::shutdown(Fd, SHUT_RDWR);
    });
    THttpCli Cli;
    TRun Run;
    Attach(Cli, Run);
    int64_t SinkTook = 0;
    Cli.RcvdStream = [&SinkTook](const char *, size_t Len) {
      SinkTook += static_cast<int64_t>(Len);
      return true;
    };
    Cli.URL = Server.Url("/feed");
    ASSERT_TRUE(Cli.GetASync());
    Wait(Run, 60000);
    ASSERT_FALSE(Run.Events.empty());
    EXPECT_EQ(Run.Events.front(), C.FirstEvent);
    if (C.Endless) {
      EXPECT_EQ(Run.Err, HttpErr::TooLarge);
      EXPECT_LE(SinkTook, MaxFeedSize);
      EXPECT_GT(SinkTook, MaxFeedSize - 1024 * 1024); // it really took the feed up to the limit
      EXPECT_EQ(Cli.RcvdCount(), SinkTook);
    } else if (C.FirstEvent.rfind("begin", 0) == 0) {
      EXPECT_EQ(Run.Err, HttpErr::ConnLost); // the server sent only a little of it
    } else {
      EXPECT_EQ(Run.Events.size(), 1u);
      EXPECT_EQ(SinkTook, 0);
    }
  }
}

// A server that takes the request and then says nothing more, before its headers or halfway
// through the body: the client's time limit (short here) ends the request as timed out, with no
// document end.
TEST_F(HttpCliTest, SilentServerEndsWithTimedOut) {
  struct {
    const char *Name;
    std::string Says;
    Events Want;
  } Cases[] = {
      {"before the headers", "", Events{"done " + std::to_string(HttpErr::TimedOut)}},
      {"mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'),
       Events{"begin 1000", "data 100", "done " + std::to_string(HttpErr::TimedOut)}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    test::TLoopbackServer Server;
    Server.Route("/feed", [&C](int Fd, const test::THttpRequest &) {
      // Silent until the client hangs up; a client that never does must not hold the server.
      const timeval Patience{10, 0};
      ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Patience, sizeof Patience);
      test::TLoopbackServer::Send(Fd, C.Says);
      test::TLoopbackServer::WaitForClose(Fd);
    });
    THttpCli Cli;
    Cli.Timeout = 1;
    TRun Run = Get(Cli, Server.Url("/feed"));
    EXPECT_EQ(Run.Events, C.Want);
    EXPECT_EQ(Run.Body, C.Says.empty() ? "" : std::string(100, 'x'));
    EXPECT_FALSE(Cli.Busy());
    EXPECT_EQ(Server.Requests("/feed"), 1) << "the request never reached the server";
  }
}

// A fake proxy: answers every request itself, demanding Basic credentials user/secret.
TEST_F(HttpCliTest, ProxyCredentialsOnlyWhenGivenAndOnlyOnce) {
  TGPtr<SoupServer> ProxyServer(soup_server_new(nullptr, nullptr));
  GError *E = nullptr;
  ASSERT_TRUE(soup_server_listen_local(ProxyServer.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &E)) << ErrText(E);
  std::vector<TSeen> Seen;
  soup_server_add_handler(
      ProxyServer.get(), nullptr,
      [](SoupServer *, SoupServerMessage *M, const char *, GHashTable *, gpointer D) {
        auto *Seen = static_cast<std::vector<TSeen> *>(D);
        TSeen S = Record(M);
        char *Whole = g_uri_to_string(soup_server_message_get_uri(M));
        S.Path = Whole;
        g_free(Whole);
        Seen->push_back(S);
        char *Want = g_base64_encode(reinterpret_cast<const guchar *>("user:secret"), 11);
        bool Ok = S.Header("proxy-authorization") == std::string("Basic ") + Want;
        g_free(Want);
        if (Ok) {
          Respond(M, 200, "via proxy");
        } else {
          soup_message_headers_replace(soup_server_message_get_response_headers(M), "Proxy-Authenticate",
                                       "Basic realm=\"proxy\"");
          Respond(M, 407, "credentials");
        }
      },
      &Seen, nullptr);
  std::string Port = std::to_string(PortOf(ProxyServer.get()));

  struct {
    const char *User, *Pass;
    int Status;
    size_t Requests;
  } Cases[] = {{"user", "secret", 200, 2}, {"", "secret", 407, 1}, {"user", "wrong", 407, 2}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.User + std::string("/") + C.Pass);
    Seen.clear();
    THttpCli Cli;
    Cli.Proxy = "127.0.0.1";
    Cli.ProxyPort = Port;
    Cli.ProxyUsername = C.User;
    Cli.ProxyPassword = C.Pass;
    // The feed's host is never looked up: the proxy gets the whole address.
    TRun Run = Get(Cli, "http://feeds.invalid/rss?x=1");
    EXPECT_EQ(Run.Err, 0);
    EXPECT_EQ(Cli.StatusCode(), C.Status);
    ASSERT_EQ(Seen.size(), C.Requests);
    EXPECT_EQ(Seen[0].Path, "http://feeds.invalid/rss?x=1");
    EXPECT_FALSE(Seen[0].Has("proxy-authorization")); // nothing sent before the proxy asks
    if (C.Status == 200) {
      EXPECT_EQ(Run.Body, "via proxy");
    }
  }
  EXPECT_TRUE(FSeen.empty()); // the origin server was never contacted directly
  soup_server_disconnect(ProxyServer.get());
}

TEST_F(HttpCliTest, NoProxyMeansDirectEvenWithProxyVariables) {
  FRoutes["/feed"] = [](SoupServerMessage *M) { Respond(M, 200, "direct"); };
  g_setenv("http_proxy", "http://127.0.0.1:1", TRUE);
  THttpCli Cli;
  TRun Run = Get(Cli, Url("/feed"));
  g_unsetenv("http_proxy");
  EXPECT_EQ(Run.Body, "direct");
}

// Makes a certificate for 127.0.0.1 with openssl: self-signed, or signed by a test authority whose
// certificate is left in ca.pem. Empty when openssl failed.
std::string MakeCertificate(const test::TTempDir &Dir, bool WithAuthority) {
  const std::string Cert = Dir.File("cert.pem"), Key = Dir.File("key.pem"), Ca = Dir.File("ca.pem");
  const std::string NewKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  std::string Cmd;
  if (!WithAuthority) {
    Cmd = "openssl req -x509" + NewKey + "-days 1 -subj /CN=127.0.0.1 -keyout '" + Key + "' -out '" + Cert + "'";
  } else {
    test::WriteFileBytes(Dir.File("ext.cnf"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                              "extendedKeyUsage=serverAuth\n");
    Cmd = "openssl req -x509" + NewKey + "-days 1 -subj '/CN=Vesk test authority' -keyout '" + Dir.File("ca.key") +
          "' -out '" + Ca + "' && openssl req" + NewKey + "-subj /CN=127.0.0.1 -keyout '" + Key + "' -out '" +
          Dir.File("cert.csr") + "' && openssl x509 -req -days 1 -in '" + Dir.File("cert.csr") + "' -CA '" + Ca +
          "' -CAkey '" + Dir.File("ca.key") + "' -CAcreateserial -extfile '" + Dir.File("ext.cnf") + "' -out '" + Cert +
          "'";
  }
  return std::system(("(" + Cmd + ") >/dev/null 2>&1").c_str()) == 0 ? Cert : std::string();
}

// An HTTPS SoupServer on 127.0.0.1 with a certificate made as above; counts what it serves.
// Null (with the failure reported) when it could not start.
TGPtr<SoupServer> StartTlsServer(const test::TTempDir &Dir, bool WithAuthority, int &Served) {
  const std::string Cert = MakeCertificate(Dir, WithAuthority);
  if (Cert.empty()) {
    ADD_FAILURE() << "openssl could not make a test certificate";
    return nullptr;
  }
  GError *E = nullptr;
  TGPtr<GTlsCertificate> Tls(g_tls_certificate_new_from_files(Cert.c_str(), Dir.File("key.pem").c_str(), &E));
  if (!Tls) {
    ADD_FAILURE() << ErrText(E);
    return nullptr;
  }
  TGPtr<SoupServer> Secure(soup_server_new("tls-certificate", Tls.get(), nullptr));
  if (!soup_server_listen_local(
          Secure.get(), 0,
          static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY), &E)) {
    ADD_FAILURE() << ErrText(E);
    return nullptr;
  }
  soup_server_add_handler(
      Secure.get(), nullptr,
      [](SoupServer *, SoupServerMessage *M, const char *, GHashTable *, gpointer D) {
        ++*static_cast<int *>(D);
        Respond(M, 200, "secret feed");
      },
      &Served, nullptr);
  return Secure;
}

// Trusts the certificates of one file, besides nothing else, for one scope: the TLS backend's
// default database, which every new session reads when it first connects.
class TTrustScope {
public:
  explicit TTrustScope(const std::string &CaFile) {
    GError *E = nullptr;
    TGPtr<GTlsDatabase> Db(g_tls_file_database_new(CaFile.c_str(), &E));
    if (!Db) {
      ADD_FAILURE() << ErrText(E);
      return;
    }
    g_tls_backend_set_default_database(g_tls_backend_get_default(), Db.get());
  }
  ~TTrustScope() { g_tls_backend_set_default_database(g_tls_backend_get_default(), nullptr); }
};

TEST_F(HttpCliTest, SelfSignedCertificateIsRefused) {
  test::TTempDir Dir;
  int Served = 0;
  TGPtr<SoupServer> Secure = StartTlsServer(Dir, false, Served);
  ASSERT_TRUE(Secure);
  THttpCli Cli;
  TRun Run = Get(Cli, "https://127.0.0.1:" + std::to_string(PortOf(Secure.get())) + "/feed");
  EXPECT_EQ(Run.Events, (Events{"done " + std::to_string(HttpErr::Certificate)}));
  EXPECT_EQ(Served, 0);
  soup_server_disconnect(Secure.get());
}

TEST_F(HttpCliTest, HttpsWithATrustedCertificateDownloads) {
  test::TTempDir Dir;
  int Served = 0;
  TGPtr<SoupServer> Secure = StartTlsServer(Dir, true, Served);
  ASSERT_TRUE(Secure);
  const std::string Url = "https://127.0.0.1:" + std::to_string(PortOf(Secure.get())) + "/feed";
  {
    TTrustScope Trust(Dir.File("ca.pem"));
    THttpCli Cli;
    TRun Run = Get(Cli, Url);
    EXPECT_EQ(Run.Events, (Events{"begin 11", "data 11", "end", "done 0"}));
    EXPECT_EQ(Run.Body, "secret feed");
    EXPECT_EQ(Cli.StatusCode(), 200);
    EXPECT_EQ(Served, 1);
  }
  // The same server once the test authority is no longer trusted: refused, nothing served.
  THttpCli Cli;
  TRun Run = Get(Cli, Url);
  EXPECT_EQ(Run.Events, (Events{"done " + std::to_string(HttpErr::Certificate)}));
  EXPECT_EQ(Served, 1);
  soup_server_disconnect(Secure.get());
}

} // namespace
