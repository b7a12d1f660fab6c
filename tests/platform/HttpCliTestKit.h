// What both HTTP client test programs share: a SoupServer fixture on 127.0.0.1 whose routes the
// test writes, a record of each request it saw, and a run of one request through the GLib main
// loop until it is done (or a guard time runs out), event by event.
#pragma once

#include "platform/GlibPtr.h"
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

namespace vesk::test {

using glibptr::TGPtr;

struct TLoopUnref {
  void operator()(GMainLoop *L) const { g_main_loop_unref(L); }
};

inline std::string ErrText(GError *E) {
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

inline TSeen Record(SoupServerMessage *Msg) {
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

inline void Respond(SoupServerMessage *Msg, unsigned Status, const std::string &Body) {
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
    Cli.OnRequestDone = [this, &Run](vesk::THttpRequest, uint16_t Err) {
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

} // namespace vesk::test
