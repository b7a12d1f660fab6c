// Shared by the content window's tests: main-loop runs bounded by a time, xdotool for real
// pointer events, a web server on 127.0.0.1, and one window shared by a program's cases.
#pragma once

#include "content/ContentForm.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace vesk::test {

using namespace std::chrono_literals;

// Runs the main loop until Done() holds or the time is up; returns Done().
inline bool RunUntil(const std::function<bool()> &Done, std::chrono::milliseconds Limit = 15000ms) {
  auto End = std::chrono::steady_clock::now() + Limit;
  guint Tick = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!Done() && std::chrono::steady_clock::now() < End)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(Tick);
  return Done();
}

inline void RunFor(std::chrono::milliseconds Span) {
  auto End = std::chrono::steady_clock::now() + Span;
  RunUntil([&] { return std::chrono::steady_clock::now() >= End; }, Span + 1000ms);
}

// Runs xdotool with the given arguments (real pointer events through XTest) and keeps the
// main loop turning until it has finished; returns its exit status, -1 when it could not start.
inline int Xdotool(const std::string &Arguments) {
  gchar **Argv = nullptr;
  if (!g_shell_parse_argv(("xdotool " + Arguments).c_str(), nullptr, &Argv, nullptr))
    return -1;
  GPid Pid = 0;
  bool Started =
      g_spawn_async(nullptr, Argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                    nullptr, nullptr, &Pid, nullptr);
  g_strfreev(Argv);
  if (!Started)
    return -1;
  struct TExit {
    bool Done = false;
    int Status = -1;
  } Exit;
  g_child_watch_add(
      Pid,
      [](GPid P, gint Status, gpointer E) {
        static_cast<TExit *>(E)->Status = Status;
        static_cast<TExit *>(E)->Done = true;
        g_spawn_close_pid(P);
      },
      &Exit);
  RunUntil([&] { return Exit.Done; });
  return Exit.Done ? Exit.Status : -1;
}

// Screen position of a point inside a widget of the form.
inline void ScreenPoint(Gtk::Window &Form, Gtk::Widget &Widget, int X, int Y, int &ScreenX, int &ScreenY) {
  int FormX = 0, FormY = 0, InFormX = 0, InFormY = 0;
  Form.get_window()->get_origin(FormX, FormY);
  Widget.translate_coordinates(Form, X, Y, InFormX, InFormY);
  ScreenX = FormX + InFormX;
  ScreenY = FormY + InFormY;
}

// A small web server on 127.0.0.1: answers by path (a page, or any status, type, headers and
// body), a count of requests per path, and "/slow" held open until released.
class TLocalServer {
public:
  // With a certificate the server speaks HTTPS only.
  explicit TLocalServer(GTlsCertificate *Certificate = nullptr) : FScheme(Certificate ? "https" : "http") {
    FServer = soup_server_new("server-header", "vesk-test", "tls-certificate", Certificate, nullptr);
    soup_server_add_handler(FServer, nullptr, Handle, this, nullptr);
    GError *Error = nullptr;
    auto Options = static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                        (Certificate ? SOUP_SERVER_LISTEN_HTTPS : 0));
    if (!soup_server_listen_local(FServer, 0, Options, &Error)) {
      ADD_FAILURE() << "server: " << Error->message;
      g_error_free(Error);
      return;
    }
    GSList *Uris = soup_server_get_uris(FServer);
    FPort = g_uri_get_port(static_cast<GUri *>(Uris->data));
    g_slist_free_full(Uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~TLocalServer() {
    Release();
    soup_server_disconnect(FServer);
    g_object_unref(FServer);
  }

  std::string Url(const std::string &Path) const { return FScheme + "://127.0.0.1:" + std::to_string(FPort) + Path; }
  struct TAnswer {
    int Status = 200;
    std::string Type = "text/html";
    std::map<std::string, std::string> Headers;
    std::string Body;
  };
  // A stylesheet goes out as one, so the view applies it.
  void Page(const std::string &Path, const std::string &Html) {
    const char *Type = g_str_has_suffix(Path.c_str(), ".css") ? "text/css" : "text/html";
    FAnswers[Path] = TAnswer{200, Type, {}, Html};
  }
  void Answer(const std::string &Path, TAnswer A) { FAnswers[Path] = std::move(A); }
  void Relocate(const std::string &Path, const std::string &To) {
    FAnswers[Path] = TAnswer{302, "text/html", {{"Location", Url(To)}}, ""};
  }
  int Hits(const std::string &Path) const {
    auto It = FHits.find(Path);
    return It == FHits.end() ? 0 : It->second;
  }
  bool Holding() const { return FHeld != nullptr; }
  void Release() {
    if (!FHeld)
      return;
    soup_server_message_set_status(FHeld, 200, nullptr);
    soup_server_message_set_response(FHeld, "text/html", SOUP_MEMORY_COPY, "<p>slow</p>", 11);
    soup_server_message_unpause(FHeld);
    FHeld = nullptr;
  }

private:
  static void Handle(SoupServer *, SoupServerMessage *Msg, const char *Path, GHashTable *, gpointer Data) {
    auto *Self = static_cast<TLocalServer *>(Data);
    ++Self->FHits[Path];
    if (std::string(Path) == "/slow") {
      Self->Release();
      Self->FHeld = Msg;
      soup_server_message_pause(Msg);
      return;
    }
    auto It = Self->FAnswers.find(Path);
    if (It == Self->FAnswers.end()) {
      soup_server_message_set_status(Msg, 404, nullptr);
      return;
    }
    const TAnswer &A = It->second;
    soup_server_message_set_status(Msg, static_cast<guint>(A.Status), nullptr);
    SoupMessageHeaders *Headers = soup_server_message_get_response_headers(Msg);
    for (const auto &[Name, Value] : A.Headers)
      soup_message_headers_replace(Headers, Name.c_str(), Value.c_str());
    soup_server_message_set_response(Msg, A.Type.c_str(), SOUP_MEMORY_COPY, A.Body.data(), A.Body.size());
  }

  std::string FScheme;
  SoupServer *FServer = nullptr;
  guint FPort = 0;
  std::map<std::string, TAnswer> FAnswers;
  std::map<std::string, int> FHits;
  SoupServerMessage *FHeld = nullptr;
};

// WebKit's processes (page, network; the page processes may run inside bubblewrap) this test
// program has started.
inline int WebKitChildren() {
  int Count = 0;
  GDir *Proc = g_dir_open("/proc", 0, nullptr);
  if (!Proc)
    return -1;
  const std::string Self = std::to_string(getpid());
  while (const char *Pid = g_dir_read_name(Proc)) {
    gchar *Stat = nullptr;
    if (!g_file_get_contents(("/proc/" + std::string(Pid) + "/stat").c_str(), &Stat, nullptr, nullptr))
      continue;
    // "pid (comm) state ppid ...": the name may hold blanks, so the fields after it are read from
    // its closing parenthesis.
    std::string Line(Stat);
    g_free(Stat);
    size_t Open = Line.find('('), Close = Line.rfind(')');
    if (Open == std::string::npos || Close == std::string::npos || Close + 4 > Line.size())
      continue;
    std::string Name = Line.substr(Open + 1, Close - Open - 1);
    std::string Parent = Line.substr(Close + 4, Line.find(' ', Close + 4) - (Close + 4));
    if (Parent == Self && (Name.rfind("WebKit", 0) == 0 || Name == "bwrap"))
      ++Count;
  }
  g_dir_close(Proc);
  return Count;
}

// ---- One content window shared by the cases of a test program, in order (WebKit is slow to
// start), with a web server beside it. ----

class ContentFormTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool Initialised = false;
    if (!Initialised) {
      gtk_init(nullptr, nullptr);
      Gtk::Main::init_gtkmm_internals();
      Initialised = true;
    }
    Form = new TContentForm();
    Server = new TLocalServer();
    Initial.Visible = Form->get_visible();
    Initial.BackEnabled = Form->BackBt.get_sensitive();
    Initial.ForEnabled = Form->ForBt.get_sensitive();
    Initial.WrkFrame = Form->WrkFrameIndex();
    Initial.BrowserBuilt = Form->WebBrowserBuilt();
    Initial.WebKitProcesses = WebKitChildren();
  }
  static void TearDownTestSuite() {
    delete Form;
    delete Server;
    Form = nullptr;
    Server = nullptr;
  }

  void SetUp() override {
    Begins = Completes = 0;
    FCounting = Form->WebBrowser().signal_download_begin().connect([this] { ++Begins; });
    FCountingEnd = Form->WebBrowser().signal_download_complete().connect([this] { ++Completes; });
  }
  void TearDown() override {
    FCounting.disconnect();
    FCountingEnd.disconnect();
    Server->Release();
    RunUntil([] { return !Form->DownloadRunning(); }, 5000ms);
  }

  // Hands a page over and waits for the browser to finish loading it.
  bool ShowAndWait(const std::string &Html) {
    int Before = Completes;
    Form->ShowHtml(Html);
    return RunUntil([&] { return Completes > Before && !Form->DownloadRunning(); });
  }

  bool LoadAndWait(const std::string &Uri) {
    int Before = Completes;
    Form->WebBrowser().LoadUri(Uri);
    return RunUntil([&] { return Completes > Before && !Form->DownloadRunning(); });
  }

  // The bytes of the page the browser now holds, as it received them.
  static std::string MainResourceData() {
    WebKitWebResource *Resource = webkit_web_view_get_main_resource(Form->WebBrowser().Native());
    if (!Resource)
      return "<no resource>";
    struct TResult {
      bool Done = false;
      std::string Data;
    } Result;
    webkit_web_resource_get_data(
        Resource, nullptr,
        [](GObject *Source, GAsyncResult *Res, gpointer P) {
          auto *R = static_cast<TResult *>(P);
          gsize Length = 0;
          GError *Error = nullptr;
          guchar *Bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(Source), Res, &Length, &Error);
          if (Bytes)
            R->Data.assign(reinterpret_cast<const char *>(Bytes), Length);
          else
            R->Data = std::string("<error: ") + (Error ? Error->message : "?") + ">";
          g_clear_error(&Error);
          g_free(Bytes);
          R->Done = true;
        },
        &Result);
    RunUntil([&] { return Result.Done; });
    return Result.Data;
  }

  // The window's bounds as the X server has them.
  static Gdk::Rectangle Bounds() {
    int X = 0, Y = 0;
    Form->get_window()->get_root_origin(X, Y);
    return Gdk::Rectangle(X, Y, Form->get_window()->get_width(), Form->get_window()->get_height());
  }
  static bool BoundsAre(int X, int Y, int W, int H) {
    return RunUntil(
        [&] {
          if (!Form->get_window())
            return false;
          Gdk::Rectangle B = Bounds();
          return B.get_x() == X && B.get_y() == Y && B.get_width() == W && B.get_height() == H;
        },
        5000ms);
  }
  static std::string Describe(const Gdk::Rectangle &B) {
    return std::to_string(B.get_x()) + "," + std::to_string(B.get_y()) + " " + std::to_string(B.get_width()) + "x" +
           std::to_string(B.get_height());
  }

  static void ShowBeside(int MainLeft, int MainTop, int MainWidth) {
    Form->ShowContentWindow(MainLeft, MainTop, MainWidth);
    RunUntil([] { return Form->get_mapped(); });
  }

  static inline TContentForm *Form = nullptr;
  static inline TLocalServer *Server = nullptr;
  struct TInitial {
    bool Visible, BackEnabled, ForEnabled;
    int WrkFrame;
    bool BrowserBuilt;
    int WebKitProcesses;
  };
  static inline TInitial Initial{};
  int Begins = 0, Completes = 0;

private:
  sigc::connection FCounting, FCountingEnd;
};

inline std::string ChannelPage(const std::string &Title, const std::string &Description) {
  return "<html><head><title>" + Title +
         "</title></head><body bgcolor=\"#FFF2EC\"><br><p><font face=\"Arial\" size=\"4\"><b>" + Title +
         "</b></font></p><p><font face=\"Arial\" size=\"2\">" + Description + "</font></p></body></html>";
}

} // namespace vesk::test
