// Shared by the main window's window tests: a loopback HTTP server whose answers the test writes
// byte by byte (cut-off bodies, slow bodies, proxies), a name resolver that finds no host, the
// GTK set-up with private configuration folders, and main-loop pumping.
#pragma once

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "platform/IniFile.h"
#include "platform/ScriptedDialogs.h"
#include "support/Globals.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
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

  TLoopbackServer() {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int One = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&A), sizeof A);
    ::listen(FListen, 16);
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
  std::string Url(const std::string &Path) const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }
  void Route(const std::string &Path, TRoute R) {
    std::lock_guard<std::mutex> G(FLock);
    FRoutes[Path] = std::move(R);
  }
  int Requests(const std::string &Path) {
    std::lock_guard<std::mutex> G(FLock);
    return FCounts[Path];
  }

  static void Send(int Fd, const std::string &Bytes) {
    size_t Off = 0;
    while (Off < Bytes.size()) {
      ssize_t N = ::send(Fd, Bytes.data() + Off, Bytes.size() - Off, MSG_NOSIGNAL);
      if (N <= 0)
        return;
      Off += static_cast<size_t>(N);
    }
  }
  static void Reply(int Fd, int Status, const std::string &Reason, const std::string &Body,
                    const std::string &ExtraHeaders = "", bool WithLength = true) {
    std::string H = "HTTP/1.1 " + std::to_string(Status) + " " + Reason + "\r\nConnection: close\r\n";
    if (WithLength)
      H += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    H += ExtraHeaders + "\r\n";
    Send(Fd, H + Body);
  }
  static TRoute Fixed(int Status, const std::string &Reason, const std::string &Body,
                      const std::string &ContentType = "text/xml") {
    return [=](int Fd, const THttpRequest &) {
      Reply(Fd, Status, Reason, Body, "Content-Type: " + ContentType + "\r\n");
    };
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
      ++FCounts[R.Path];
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
    while (::recv(Fd, Buf, sizeof Buf, 0) > 0) {
    }
    ::close(Fd);
  }

  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FAcceptThread;
  std::mutex FLock;
  std::vector<std::thread> FWorkers;
  std::map<std::string, TRoute> FRoutes;
  std::map<std::string, int> FCounts;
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

// ---- A resolver that knows no host name (addresses in numbers need none). ----

extern "C" {
typedef struct {
  GResolver Parent;
} TNoHostResolver;
typedef struct {
  GResolverClass ParentClass;
} TNoHostResolverClass;
}

GType NoHostResolverType();

inline GList *NoHostLookup(GResolver *, const char *Host, GCancellable *, GError **Error) {
  g_set_error(Error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Unknown host %s", Host);
  return nullptr;
}
inline void NoHostLookupAsync(GResolver *Resolver, const char *Host, GCancellable *Cancellable,
                              GAsyncReadyCallback Callback, gpointer Data) {
  GTask *Task = g_task_new(Resolver, Cancellable, Callback, Data);
  g_task_return_new_error(Task, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Unknown host %s", Host);
  g_object_unref(Task);
}
inline void NoHostLookupFlagsAsync(GResolver *Resolver, const char *Host, GResolverNameLookupFlags,
                                   GCancellable *Cancellable, GAsyncReadyCallback Callback, gpointer Data) {
  NoHostLookupAsync(Resolver, Host, Cancellable, Callback, Data);
}
inline GList *NoHostLookupFinish(GResolver *, GAsyncResult *Result, GError **Error) {
  return static_cast<GList *>(g_task_propagate_pointer(G_TASK(Result), Error));
}
inline void NoHostResolverClassInit(gpointer Class, gpointer) {
  auto *R = G_RESOLVER_CLASS(Class);
  R->lookup_by_name = NoHostLookup;
  R->lookup_by_name_async = NoHostLookupAsync;
  R->lookup_by_name_finish = NoHostLookupFinish;
  R->lookup_by_name_with_flags_async = NoHostLookupFlagsAsync;
  R->lookup_by_name_with_flags_finish = NoHostLookupFinish;
}
inline GType NoHostResolverType() {
  static GType Type = g_type_register_static_simple(G_TYPE_RESOLVER, "VeskTestNoHostResolver",
                                                    sizeof(TNoHostResolverClass), NoHostResolverClassInit,
                                                    sizeof(TNoHostResolver), nullptr, GTypeFlags(0));
  return Type;
}
inline void InstallNoHostResolver() {
  GResolver *R = static_cast<GResolver *>(g_object_new(NoHostResolverType(), nullptr));
  g_resolver_set_default(R);
  g_object_unref(R);
}

// ---- GTK with private folders. ----

// Points the user folders at a fresh folder (before GLib reads them) and starts GTK on X11.
inline std::string StartGtkWithPrivateFolders() {
  static std::string Home;
  static std::unique_ptr<Gtk::Main> Kit;
  if (Kit)
    return Home;
  char Pattern[] = "/tmp/vesk-app-gui-XXXXXX";
  Home = ::mkdtemp(Pattern);
  g_setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (Home + "/data").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (Home + "/cache").c_str(), TRUE);
  g_unsetenv("http_proxy");
  g_unsetenv("HTTP_PROXY");
  g_unsetenv("https_proxy");
  g_unsetenv("no_proxy");
  gdk_set_allowed_backends("x11");
  Kit = std::make_unique<Gtk::Main>();
  return Home;
}

// ---- The settings file the window starts from. ----

// A settings file of the current format at SettingsPath holding these feeds, with the proxy taken
// from the file (so the machine's own proxy settings never reach a test).
inline void WriteCurrentSettings(const std::vector<TFeed> &Initial) {
  ::unlink(SettingsPath.c_str());
  TFeedList Feeds;
  for (const TFeed &F : Initial)
    Feeds.push_back(std::make_unique<TFeed>(F));
  SaveFeedList(Feeds, SettingsPath);
  TIniFile Ini(SettingsPath);
  Ini.WriteString(VersionSectionName(), "Version", "021000");
  Ini.WriteBool("Proxy", "Autodetect", false);
}

// The feeds in the settings file, as "Name=Address".
inline std::vector<std::string> StoredFeeds() {
  TFeedList Feeds;
  LoadFeedList(Feeds, SettingsPath);
  std::vector<std::string> R;
  for (const auto &F : Feeds)
    R.push_back(F->Name + "=" + F->Address);
  return R;
}

// ---- Main-loop pumping. ----

inline void PumpFor(int Milliseconds) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (std::chrono::steady_clock::now() < End) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs the main loop until Done() or the time is up; the result of Done() at the end.
inline bool PumpUntil(const std::function<bool()> &Done, int Milliseconds) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End)
      return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The HTML of the page the browser shows now ("" when it can't be had in time).
inline std::string PageHtml(WebKitWebView *View) {
  PumpUntil([View] { return !webkit_web_view_is_loading(View); }, 10000);
  WebKitWebResource *Resource = webkit_web_view_get_main_resource(View);
  if (!Resource)
    return {};
  struct TState {
    bool Done = false;
    std::string Html;
  };
  // Left to the callback when it comes too late, so it never writes into a gone frame.
  auto *State = new TState;
  webkit_web_resource_get_data(
      Resource, nullptr,
      [](GObject *Source, GAsyncResult *Result, gpointer Data) {
        auto *S = static_cast<TState *>(Data);
        gsize Len = 0;
        guchar *Bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(Source), Result, &Len, nullptr);
        if (Bytes)
          S->Html.assign(reinterpret_cast<char *>(Bytes), Len);
        g_free(Bytes);
        S->Done = true;
      },
      State);
  if (!PumpUntil([&] { return State->Done; }, 5000))
    return {};
  std::string Html = State->Html;
  delete State;
  return Html;
}

// ---- A shown main window. ----

// A main window over a settings file of the current format holding one feed, Alpha=http://a/,
// shown, its boxes answered by scripted dialogs; gone (and its events run) after each test.
class TShownMainForm : public ::testing::Test {
protected:
  void SetUp() override {
    StartGtkWithPrivateFolders();
    Form = std::make_unique<TMainForm>(Dialogs);
    WriteCurrentSettings({{"Alpha", "http://a/"}});
    Form->show();
    PumpFor(30);
  }
  void TearDown() override {
    Form.reset();
    PumpFor(10);
  }

  TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
};

// ---- A drag with the real pointer. ----

// A small window beside the main window (whose left top corner is X, Y) offering Targets, with the
// bytes Data gives for each. Drag() moves the real pointer with xdotool from it onto the main
// window and drops there; it returns at once, and the test pumps until the drop has its effect.
class TDragSourceWindow {
public:
  TDragSourceWindow(int X, int Y, const std::vector<std::string> &Targets,
                    std::function<std::string(const std::string &Target)> Data)
      : FX(X), FY(Y) {
    FWindow.set_decorated(false);
    FWindow.set_default_size(80, 80);
    FWindow.move(X + 400, Y);
    FHandle.add(FLabel);
    FWindow.add(FHandle);
    std::vector<Gtk::TargetEntry> Entries;
    for (const std::string &T : Targets)
      Entries.emplace_back(T);
    FHandle.drag_source_set(Entries, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_LINK);
    FHandle.signal_drag_data_get().connect(
        [Data](const Glib::RefPtr<Gdk::DragContext> &, Gtk::SelectionData &Selection, guint, guint) {
          Selection.set(Selection.get_target(), Data(Selection.get_target()));
        });
    FWindow.show_all();
    PumpFor(300);
  }

  void Drag() const {
    const std::string Script = "sh -c 'xdotool mousemove " + std::to_string(FX + 440) + " " +
                               std::to_string(FY + 40) +
                               " mousedown 1; sleep 0.2; for dx in 420 380 300 200 150 120 120; do xdotool mousemove "
                               "$((" + std::to_string(FX) + "+dx-0)) " + std::to_string(FY + 200) +
                               "; sleep 0.15; done; sleep 0.3; xdotool mouseup 1'";
    Glib::spawn_command_line_async(Script);
  }

private:
  int FX, FY;
  Gtk::Window FWindow;
  Gtk::EventBox FHandle;
  Gtk::Label FLabel{"drag"};
};

// Names of the files in a folder.
inline std::vector<std::string> FilesIn(const std::string &Folder) {
  std::vector<std::string> Names;
  if (DIR *D = ::opendir(Folder.c_str())) {
    while (dirent *E = ::readdir(D))
      if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0)
        Names.push_back(E->d_name);
    ::closedir(D);
  }
  return Names;
}

} // namespace vesk::test
