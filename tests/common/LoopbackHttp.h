// HTTP on 127.0.0.1 (or another loopback address) for the tests: a loopback server whose answers the test writes byte by byte
// (cut-off bodies, slow bodies, proxies), a port where nobody listens, and one test resolver that
// either knows no host at all or leads every name but "*.invalid" and "*.offline" to 127.0.0.1.
#pragma once

#include <gio/gio.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

// ---- A loopback HTTP server: one thread per connection, answers written by the route. ----

struct THttpRequest {
  std::string Method;
  std::string Target; // as sent: a path, or an absolute URI when sent to a proxy
  std::string Path;   // the path part of Target
  std::string Headers;
  bool HasHeader(const std::string &Line) const { return Headers.find(Line) != std::string::npos; }
};

class TLoopbackServer {
public:
  using TRoute = std::function<void(int Fd, const THttpRequest &Request)>;

  // Address: any address of the loopback network (127.0.0.2 stands for a second host).
  explicit TLoopbackServer(const std::string &Address = "127.0.0.1") : FAddress(Address) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int One = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    ::inet_pton(AF_INET, FAddress.c_str(), &A.sin_addr);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&A), sizeof A);
    ::listen(FListen, 64);
    socklen_t L = sizeof A;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&A), &L);
    FPort = ntohs(A.sin_port);
    FAcceptThread = std::thread([this] { AcceptLoop(); });
  }
  ~TLoopbackServer() {
    FStop = true;
    FAcceptThread.join();
    ::close(FListen);
    std::lock_guard<std::mutex> G(FLock);
    for (auto &T : FWorkers)
      T.join();
  }

  int Port() const { return FPort; }
  std::string Url(const std::string &Path) const { return "http://" + FAddress + ":" + std::to_string(FPort) + Path; }
  // The headers of every request to Path, in arrival order.
  std::vector<std::string> HeadersOf(const std::string &Path) {
    std::lock_guard<std::mutex> G(FLock);
    return FHeaders[Path];
  }
  void Route(const std::string &Path, TRoute R) {
    std::lock_guard<std::mutex> G(FLock);
    FRoutes[Path] = std::move(R);
  }
  int Requests(const std::string &Path) {
    std::lock_guard<std::mutex> G(FLock);
    return FCounts[Path];
  }
  // The first line of every request in arrival order ("(connected, sent nothing)" for a silent one).
  std::vector<std::string> RequestLines() {
    std::lock_guard<std::mutex> G(FLock);
    return FLines;
  }

  // Sends all of Bytes; false once the client has gone.
  static bool Send(int Fd, const std::string &Bytes) {
    size_t Off = 0;
    while (Off < Bytes.size()) {
      ssize_t N = ::send(Fd, Bytes.data() + Off, Bytes.size() - Off, MSG_NOSIGNAL);
      if (N <= 0)
        return false;
      Off += static_cast<size_t>(N);
    }
    return true;
  }
  static void Reply(int Fd, int Status, const std::string &Reason, const std::string &Body,
                    const std::string &ExtraHeaders = "", bool WithLength = true) {
    std::string H = "HTTP/1.1 " + std::to_string(Status) + " " + Reason + "\r\nConnection: close\r\n";
    if (WithLength)
      H += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    H += ExtraHeaders + "\r\n";
    Send(Fd, H + Body);
  }
  // Blocks until the client closes its end of the connection (a route that goes silent).
  static void WaitForClose(int Fd) {
    char Buf[256];
    while (::recv(Fd, Buf, sizeof Buf, 0) > 0) {
    }
  }
  static TRoute Fixed(int Status, const std::string &Reason, const std::string &Body,
                      const std::string &ContentType = "text/xml") {
    return
        [=](int Fd, const THttpRequest &) { Reply(Fd, Status, Reason, Body, "Content-Type: " + ContentType + "\r\n"); };
  }
  static TRoute Redirect(const std::string &Location) {
    return [=](int Fd, const THttpRequest &) { Reply(Fd, 302, "Found", "", "Location: " + Location + "\r\n"); };
  }

private:
  void AcceptLoop() {
    while (!FStop) {
      pollfd P{FListen, POLLIN, 0};
      if (::poll(&P, 1, 50) <= 0)
        continue;
      int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (Fd < 0)
        continue;
      std::lock_guard<std::mutex> G(FLock);
      FWorkers.emplace_back([this, Fd] { Serve(Fd); });
    }
  }
  void Serve(int Fd) {
    std::string In;
    char Buf[4096];
    while (In.find("\r\n\r\n") == std::string::npos) {
      ssize_t N = ::recv(Fd, Buf, sizeof Buf, 0);
      if (N <= 0)
        break;
      In.append(Buf, static_cast<size_t>(N));
    }
    THttpRequest R;
    const size_t LineEnd = In.find("\r\n");
    const std::string Line = In.substr(0, LineEnd);
    const size_t S1 = Line.find(' '), S2 = Line.rfind(' ');
    if (S1 != std::string::npos && S2 > S1) {
      R.Method = Line.substr(0, S1);
      R.Target = Line.substr(S1 + 1, S2 - S1 - 1);
    }
    R.Path = R.Target;
    if (R.Path.rfind("http://", 0) == 0) {
      const size_t Slash = R.Path.find('/', 7);
      R.Path = Slash == std::string::npos ? "/" : R.Path.substr(Slash);
    }
    R.Headers = LineEnd == std::string::npos ? "" : In.substr(LineEnd + 2);
    TRoute Route;
    {
      std::lock_guard<std::mutex> G(FLock);
      FLines.push_back(In.empty() ? "(connected, sent nothing)" : Line);
      ++FCounts[R.Path];
      FHeaders[R.Path].push_back(R.Headers);
      auto It = FRoutes.find(R.Path);
      if (It != FRoutes.end())
        Route = It->second;
    }
    if (Route)
      Route(Fd, R);
    else
      Reply(Fd, 404, "Not Found", "no such page");
    ::shutdown(Fd, SHUT_WR);
    // Let the client read everything before the socket goes.
    WaitForClose(Fd);
    ::close(Fd);
  }

  std::string FAddress;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FAcceptThread;
  std::mutex FLock;
  std::vector<std::thread> FWorkers;
  std::map<std::string, TRoute> FRoutes;
  std::map<std::string, int> FCounts;
  std::map<std::string, std::vector<std::string>> FHeaders;
  std::vector<std::string> FLines;
};

// A port on 127.0.0.1 where nobody listens.
inline int RefusedPort() {
  int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A);
  socklen_t L = sizeof A;
  ::getsockname(Fd, reinterpret_cast<sockaddr *>(&A), &L);
  ::close(Fd);
  return ntohs(A.sin_port);
}

// ---- The test resolver (addresses in numbers need none). ----

enum class TTestNames {
  None,              // no host name is known
  LoopbackButInvalid // "*.invalid" (and IPv6-only lookups) unknown, "*.offline" fails as with no
                     // network, every other name is 127.0.0.1
};

extern "C" {
typedef struct {
  GResolver Parent;
  TTestNames Names;
} TTestResolver;
typedef struct {
  GResolverClass Parent;
} TTestResolverClass;
}

inline GList *TestLookup(GResolver *Resolver, const char *Host, GResolverNameLookupFlags Flags, GError **Error) {
  const TTestNames Names = reinterpret_cast<TTestResolver *>(Resolver)->Names;
  if (Names != TTestNames::None && g_str_has_suffix(Host, ".offline")) { // what GLib reports offline
    g_set_error(Error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, "Temporary failure in name resolution");
    return nullptr;
  }
  if (Names == TTestNames::None || g_str_has_suffix(Host, ".invalid") ||
      (Flags & G_RESOLVER_NAME_LOOKUP_FLAGS_IPV6_ONLY)) {
    g_set_error(Error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Unknown host %s", Host);
    return nullptr;
  }
  return g_list_append(nullptr, g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
}
inline GList *TestLookupWithFlags(GResolver *Resolver, const gchar *Host, GResolverNameLookupFlags Flags,
                                  GCancellable *, GError **Error) {
  return TestLookup(Resolver, Host, Flags, Error);
}
inline GList *TestLookupPlain(GResolver *Resolver, const gchar *Host, GCancellable *, GError **Error) {
  return TestLookup(Resolver, Host, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, Error);
}
inline void TestLookupWithFlagsAsync(GResolver *Resolver, const gchar *Host, GResolverNameLookupFlags Flags,
                                     GCancellable *Cancellable, GAsyncReadyCallback Callback, gpointer Data) {
  GTask *Task = g_task_new(Resolver, Cancellable, Callback, Data);
  GError *Error = nullptr;
  GList *Found = TestLookup(Resolver, Host, Flags, &Error);
  if (Found)
    g_task_return_pointer(Task, Found, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
  else
    g_task_return_error(Task, Error);
  g_object_unref(Task);
}
inline void TestLookupPlainAsync(GResolver *Resolver, const gchar *Host, GCancellable *Cancellable,
                                 GAsyncReadyCallback Callback, gpointer Data) {
  TestLookupWithFlagsAsync(Resolver, Host, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, Cancellable, Callback, Data);
}
inline GList *TestLookupFinish(GResolver *, GAsyncResult *Result, GError **Error) {
  return static_cast<GList *>(g_task_propagate_pointer(G_TASK(Result), Error));
}
inline void TestResolverClassInit(gpointer Class, gpointer) {
  auto *R = G_RESOLVER_CLASS(Class);
  R->lookup_by_name = TestLookupPlain;
  R->lookup_by_name_async = TestLookupPlainAsync;
  R->lookup_by_name_finish = TestLookupFinish;
  R->lookup_by_name_with_flags = TestLookupWithFlags;
  R->lookup_by_name_with_flags_async = TestLookupWithFlagsAsync;
  R->lookup_by_name_with_flags_finish = TestLookupFinish;
}
inline GType TestResolverType() {
  static GType Type =
      g_type_register_static_simple(G_TYPE_RESOLVER, "VeskTestResolver", sizeof(TTestResolverClass),
                                    TestResolverClassInit, sizeof(TTestResolver), nullptr, static_cast<GTypeFlags>(0));
  return Type;
}
// A new test resolver (one reference, the caller's).
inline GResolver *NewTestResolver(TTestNames Names) {
  auto *R = static_cast<GResolver *>(g_object_new(TestResolverType(), nullptr));
  reinterpret_cast<TTestResolver *>(R)->Names = Names;
  return R;
}

// Makes the resolver that knows no host the default for the rest of the run.
inline void InstallNoHostResolver() {
  GResolver *R = NewTestResolver(TTestNames::None);
  g_resolver_set_default(R);
  g_object_unref(R);
}

// The test resolver as the default for one scope.
class TResolverScope {
public:
  explicit TResolverScope(TTestNames Names = TTestNames::LoopbackButInvalid) : FSaved(g_resolver_get_default()) {
    GResolver *R = NewTestResolver(Names);
    g_resolver_set_default(R);
    g_object_unref(R);
  }
  ~TResolverScope() {
    g_resolver_set_default(FSaved);
    g_object_unref(FSaved);
  }
  TResolverScope(const TResolverScope &) = delete;
  TResolverScope &operator=(const TResolverScope &) = delete;

private:
  GResolver *FSaved;
};

} // namespace vesk::test
