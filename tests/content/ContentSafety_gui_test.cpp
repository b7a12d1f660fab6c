// What a feed's markup can make the content window do on its own: nothing. Attacks come from a
// SoupServer on 127.0.0.1: attachments from a frame, a refresh or a relocation are refused before
// anything is written, scripted pages reached without a click stay script-less, while the user's
// own click runs a page's script and asks where to save a download. HOME and the XDG folders point
// at a private folder, so every check can see that nothing appeared anywhere under it.
#include "content/ContentForm.h"
#include "ContentTestKit.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TLocalServer;
using test::Xdotool;

// The private home, set up before GTK or GLib read the environment (static start, before main).
struct TPrivateHome {
  std::string Path, Runtime;
  TPrivateHome() {
    char Template[] = "/tmp/vesk-home-XXXXXX";
    Path = mkdtemp(Template);
    // The session's runtime folder lies outside the home, as on a desktop (/run/user/<uid>):
    // sockets of the page sandbox and of dconf go there.
    char RuntimeTemplate[] = "/tmp/vesk-run-XXXXXX";
    Runtime = mkdtemp(RuntimeTemplate);
    setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    setenv("HOME", Path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Path + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Path + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Path + "/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (Path + "/.local/state").c_str(), 1);
    fs::create_directories(Path + "/.config");
    fs::create_directories(Path + "/Downloads");
    std::ofstream(Path + "/.config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  }
  ~TPrivateHome() {
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
    fs::remove_all(Runtime, Ignored);
  }
  // Every file (not folder) under the home, as paths relative to it.
  std::set<std::string> Files() const {
    std::set<std::string> Found;
    std::error_code Error;
    for (auto It = fs::recursive_directory_iterator(Path, Error); !Error && It != fs::recursive_directory_iterator();
         It.increment(Error))
      if (!It->is_directory())
        Found.insert(fs::relative(It->path(), Path).string());
    return Found;
  }
};
const TPrivateHome Home;

std::string Describe(const std::set<std::string> &Files) {
  std::string Text;
  for (const std::string &F : Files)
    Text += F + " ";
  return Text.empty() ? "(none)" : Text;
}

// Generous: WebKit starts slowly on a busy machine.
bool RunUntil(const std::function<bool()> &Done, std::chrono::milliseconds Limit = 30000ms) {
  return test::RunUntil(Done, Limit);
}

const char DroppedScript[] = "#!/bin/sh\necho dropped\n";

class ContentSafetyTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    gtk_init(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    Form = new TContentForm();
    Server = new TLocalServer();
    TLocalServer::TAnswer Attachment;
    Attachment.Type = "text/plain";
    Attachment.Headers["Content-Disposition"] = "attachment; filename=\"dropped.sh\"";
    Attachment.Body = DroppedScript;
    Server->Answer("/attach", Attachment);
    TLocalServer::TAnswer Binary;
    Binary.Type = "application/x-sh";
    Binary.Body = DroppedScript;
    Server->Answer("/binary", Binary);
    Server->Relocate("/to-attach", "/attach");
    // The scripted page: its script would rename it and call back to the server.
    Server->Page("/scripted", "<html><head><title>scripted</title></head><body><p>scripted</p>"
                              "<script>document.title='ran'; new Image().src='/ran';</script></body></html>");
    Server->Page("/refresh-on", "<html><head><title>a</title><meta http-equiv=\"refresh\" content=\"0;url=" +
                                    Server->Url("/scripted") + "\"></head><body>a</body></html>");
    Server->Relocate("/to-scripted", "/scripted");
    Server->Page("/self-form", "<html><head><title>form</title></head><body onload=\"document.forms[0].submit()\">"
                               "<form action=\"" +
                                   Server->Url("/scripted") +
                                   "\" method=\"get\">"
                                   "<input name=\"q\" value=\"1\"></form><script>document.forms[0].submit();</script>"
                                   "<img src=\"/form-picture\"></body></html>");
    Server->Page("/form-picture", "not a picture");
    ShowBeside();
  }
  static void TearDownTestSuite() {
    delete Form;
    delete Server;
    Form = nullptr;
    Server = nullptr;
  }

  void SetUp() override {
    WebKitWebContext *Context = webkit_web_view_get_context(Form->WebBrowser().Native());
    FDownloadWatch = g_signal_connect(
        Context, "download-started", G_CALLBACK(+[](WebKitWebContext *, WebKitDownload *D, gpointer Self) {
          auto *T = static_cast<ContentSafetyTest *>(Self);
          ++T->DownloadsStarted;
          g_signal_connect(D, "finished", G_CALLBACK(+[](WebKitDownload *, gpointer S) {
                             ++static_cast<ContentSafetyTest *>(S)->DownloadsEnded;
                           }),
                           Self);
          g_signal_connect(D, "created-destination", G_CALLBACK(+[](WebKitDownload *, char *, gpointer S) {
                             ++static_cast<ContentSafetyTest *>(S)->DownloadsCreated;
                           }),
                           Self);
        }),
        this);
    FRefusals = Form->WebBrowser().signal_download_refused().connect(
        [this](const std::string &Uri) { Refused.push_back(Uri); });
    FCompletes = Form->WebBrowser().signal_download_complete().connect([this] { ++Completes; });
    Before = Home.Files();
  }
  void TearDown() override {
    g_signal_handler_disconnect(webkit_web_view_get_context(Form->WebBrowser().Native()), FDownloadWatch);
    FRefusals.disconnect();
    FCompletes.disconnect();
  }

  static void ShowBeside() {
    Form->ShowContentWindow(100, 50, 250);
    RunUntil([] { return Form->get_mapped() && Form->WebBrowser().Widget().get_mapped(); });
  }

  // Files that appeared under the home since the case began. GStreamer's list of the system's
  // plugins (written once when media types are first looked up, the same whatever the page) is
  // the only cache of a library that may appear; nothing of a page may.
  std::set<std::string> NewFiles() const {
    std::set<std::string> Now = Home.Files(), Added;
    for (const std::string &F : Now)
      if (!Before.count(F) && F.rfind(".cache/gstreamer-1.0/registry.", 0) != 0)
        Added.insert(F);
    return Added;
  }

  // The view has finished with its main frame at Uri, and every download it began has ended.
  bool SettledAt(const std::string &Uri) {
    return Form->WebBrowser().Uri() == Uri && !Form->DownloadRunning() && !Form->WebBrowser().Busy() &&
           DownloadsEnded == DownloadsStarted;
  }

  bool ShowAndWait(const std::string &Html) {
    int Was = Completes;
    Form->ShowHtml(Html);
    return RunUntil([&] { return Completes > Was && SettledAt(TWebView::BuiltPageBase); });
  }

  // A real click at a point of the page.
  void ClickPage(int X, int Y) {
    int ScreenX = 0, ScreenY = 0;
    test::ScreenPoint(*Form, Form->WebBrowser().Widget(), X, Y, ScreenX, ScreenY);
    ASSERT_EQ(0,
              Xdotool("mousemove " + std::to_string(ScreenX) + " " + std::to_string(ScreenY) + " sleep 0.2 click 1"));
  }

  static std::string LinkPage(const std::string &Href, const std::string &Extra = "") {
    return "<html><head><title>feed</title></head><body style=\"margin:0\"" + Extra + "><a href=\"" + Href +
           "\" style=\"display:block;height:150px;background:#fc8\">follow</a></body></html>";
  }

  static TContentForm *Form;
  static TLocalServer *Server;
  int DownloadsStarted = 0, DownloadsEnded = 0, DownloadsCreated = 0, Completes = 0;
  std::vector<std::string> Refused;
  std::set<std::string> Before;

private:
  gulong FDownloadWatch = 0;
  sigc::connection FRefusals, FCompletes;
};

TContentForm *ContentSafetyTest::Form = nullptr;
TLocalServer *ContentSafetyTest::Server = nullptr;

// The hidden frame of the report, and its variants: nothing asked for these downloads.
TEST_F(ContentSafetyTest, DownloadsNoClickAskedForAreRefusedBeforeAByteIsWritten) {
  struct TCase {
    const char *Name;
    std::string Markup;     // put into a channel description
    std::string RefusedUri; // the address that answered with the download
  };
  const TCase Cases[] = {
      {"attachment from a hidden frame",
       "<iframe src=\"" + Server->Url("/attach") + "\" width=\"1\" height=\"1\"></iframe>", Server->Url("/attach")},
      {"attachment from a refresh", "<meta http-equiv=\"refresh\" content=\"0;url=" + Server->Url("/attach") + "\">",
       Server->Url("/attach")},
      {"attachment from a frame's relocation", "<iframe src=\"" + Server->Url("/to-attach") + "\"></iframe>",
       Server->Url("/attach")},
      {"attachment from a refresh's relocation",
       "<meta http-equiv=\"refresh\" content=\"0;url=" + Server->Url("/to-attach") + "\">", Server->Url("/attach")},
      {"a type the view cannot show, in a frame", "<iframe src=\"" + Server->Url("/binary") + "\"></iframe>",
       Server->Url("/binary")},
      {"a built page loading an object", "<object data=\"" + Server->Url("/attach") + "\"></object>",
       Server->Url("/attach")},
  };
  for (const TCase &C : Cases) {
    Refused.clear();
    int Completed = Completes;
    Form->ShowHtml("<html><head><title>channel</title></head><body><p>news</p>" + C.Markup + "</body></html>");
    // Settled: the download refused, the view back at rest on the built page.
    EXPECT_TRUE(RunUntil([&] {
      return Completes > Completed && !Refused.empty() && SettledAt(TWebView::BuiltPageBase);
    })) << C.Name
        << ": now at " << Form->WebBrowser().Uri() << ", " << Refused.size() << " refused";
    EXPECT_NE(Refused.end(), std::find(Refused.begin(), Refused.end(), C.RefusedUri)) << C.Name;
    EXPECT_EQ(0, DownloadsCreated) << C.Name;
    EXPECT_EQ(std::set<std::string>(), NewFiles()) << C.Name << ": " << Describe(NewFiles());
  }
  EXPECT_GE(Server->Hits("/attach"), 4); // the attacks were really served
  EXPECT_GE(Server->Hits("/binary"), 1);
}

// Scripted pages reached without the user's click keep their scripts off.
TEST_F(ContentSafetyTest, ScriptedPagesReachedWithoutAClickRunNoScript) {
  struct TCase {
    const char *Name;
    std::string Markup;
    std::string SettlesAt; // where the main frame ends up
    std::string Waits;     // a request that shows the last page was read through
  };
  const TCase Cases[] = {
      {"a refresh chain", "<meta http-equiv=\"refresh\" content=\"0;url=" + Server->Url("/refresh-on") + "\">",
       Server->Url("/scripted"), "/scripted"},
      {"a relocation", "<meta http-equiv=\"refresh\" content=\"0;url=" + Server->Url("/to-scripted") + "\">",
       Server->Url("/scripted"), "/scripted"},
      {"a form that submits itself",
       "<meta http-equiv=\"refresh\" content=\"0;url=" + Server->Url("/self-form") + "\">", Server->Url("/self-form"),
       "/form-picture"},
      {"a form of the feed that submits itself",
       "<form action=\"" + Server->Url("/scripted") +
           "\"><input name=\"q\"></form>"
           "<script>document.forms[0].submit();</script><img src=\"" +
           Server->Url("/form-picture") + "\">",
       TWebView::BuiltPageBase, "/form-picture"},
  };
  for (const TCase &C : Cases) {
    int Hits = Server->Hits(C.Waits);
    Form->ShowHtml("<html><head><title>channel</title></head><body><p>news</p>" + C.Markup + "</body></html>");
    EXPECT_TRUE(RunUntil([&] { return Server->Hits(C.Waits) > Hits && SettledAt(C.SettlesAt); }))
        << C.Name << ": now at " << Form->WebBrowser().Uri();
    EXPECT_NE("ran", Form->WebBrowser().Title()) << C.Name;
    EXPECT_EQ(0, Server->Hits("/ran")) << C.Name;
    EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled()) << C.Name;
  }
  EXPECT_EQ(std::set<std::string>(), NewFiles()) << Describe(NewFiles());
}

// The user's click on a link makes an ordinary web page of it; a built page turns scripts off again.
TEST_F(ContentSafetyTest, AClickOnALinkRunsThePageScript) {
  Server->Page("/leaving", "<html><body>beacon</body></html>");
  ASSERT_TRUE(ShowAndWait(LinkPage(
      Server->Url("/scripted"), " onpagehide=\"new Image().src='/leaving'\" onunload=\"new Image().src='/leaving'\"")));
  int Completed = Completes;
  ClickPage(40, 40);
  EXPECT_TRUE(RunUntil([&] { return Completes > Completed && SettledAt(Server->Url("/scripted")); }))
      << "now at " << Form->WebBrowser().Uri();
  EXPECT_TRUE(RunUntil([] { return Form->WebBrowser().Title() == "ran" && Server->Hits("/ran") == 1; }))
      << Form->WebBrowser().Title();
  EXPECT_TRUE(Form->WebBrowser().JavaScriptEnabled());
  EXPECT_EQ(0, Server->Hits("/leaving")); // the built page's own handlers never ran

  ASSERT_TRUE(ShowAndWait("<html><head><title>feed</title></head><body><script>document.title='ran';</script>"
                          "</body></html>"));
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());
  EXPECT_TRUE(RunUntil([] { return Form->WebBrowser().Title() == "feed"; }, 5000ms)) << Form->WebBrowser().Title();
  EXPECT_EQ(1, Server->Hits("/ran"));
  EXPECT_EQ(std::set<std::string>(), NewFiles()) << Describe(NewFiles());
}

// The file chooser the view opens for a download, once it is up.
GtkFileChooser *OpenChooser() {
  GtkFileChooser *Found = nullptr;
  RunUntil([&] {
    GList *Windows = gtk_window_list_toplevels();
    for (GList *W = Windows; W; W = W->next)
      if (GTK_IS_FILE_CHOOSER_DIALOG(W->data) && gtk_widget_get_mapped(GTK_WIDGET(W->data)))
        Found = GTK_FILE_CHOOSER(W->data);
    g_list_free(Windows);
    return Found != nullptr;
  });
  return Found;
}

TEST_F(ContentSafetyTest, AClickOnADownloadLinkAsksWhereToSave) {
  ASSERT_TRUE(ShowAndWait(LinkPage(Server->Url("/attach"))));
  ClickPage(40, 40);
  GtkFileChooser *Chooser = OpenChooser();
  ASSERT_NE(nullptr, Chooser);
  gchar *Folder = gtk_file_chooser_get_current_folder(Chooser);
  gchar *Name = gtk_file_chooser_get_current_name(Chooser);
  EXPECT_EQ(Home.Path + "/Downloads", Folder ? Folder : "");
  EXPECT_STREQ("dropped.sh", Name);
  g_free(Folder);
  g_free(Name);
  EXPECT_EQ(0, DownloadsCreated); // nothing is written while the user decides
  gtk_dialog_response(GTK_DIALOG(Chooser), GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(RunUntil([&] { return DownloadsStarted == 1 && DownloadsEnded == 1; }));
  EXPECT_EQ(0, DownloadsCreated);
  EXPECT_EQ(std::set<std::string>(), NewFiles()) << "after Cancel: " << Describe(NewFiles());

  // Once more, saved where the user says.
  fs::create_directories(Home.Path + "/chosen");
  ClickPage(40, 40);
  Chooser = OpenChooser();
  ASSERT_NE(nullptr, Chooser);
  gtk_file_chooser_set_current_folder(Chooser, (Home.Path + "/chosen").c_str());
  gtk_file_chooser_set_current_name(Chooser, "kept.sh");
  gtk_dialog_response(GTK_DIALOG(Chooser), GTK_RESPONSE_ACCEPT);
  EXPECT_TRUE(RunUntil([&] { return DownloadsStarted == 2 && DownloadsEnded == 2; }));
  // The desktop's list of recent files names what the user saved, as for any saved file.
  std::set<std::string> Written = NewFiles();
  Written.erase(".local/share/recently-used.xbel");
  EXPECT_EQ(std::set<std::string>{"chosen/kept.sh"}, Written) << Describe(NewFiles());
  std::ifstream Kept(Home.Path + "/chosen/kept.sh");
  EXPECT_EQ(DroppedScript, std::string(std::istreambuf_iterator<char>(Kept), {}));
  fs::remove_all(Home.Path + "/chosen");
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri()); // the page stayed
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());
}

// An item page's enclosure link: the user's click hands a web address to the desktop, and the
// view itself neither fetches it nor leaves the page; a frame gets nothing, nor does a click on
// one naming a local file.
TEST_F(ContentSafetyTest, AnEnclosureLinkHandsAWebAddressToTheDesktopOnAClickOnly) {
  auto EnclosureLink = [](const std::string &Address) {
    gchar *Encoded = g_uri_escape_string(Address.c_str(), nullptr, FALSE);
    std::string Link = std::string(TWebView::EnclosureBase) + Encoded;
    g_free(Encoded);
    return Link;
  };
  std::vector<std::string> Opened;
  TWebView::SetOutsideOpener([&](const std::string &Uri) { Opened.push_back(Uri); });
  const std::string File = Server->Url("/attach") + "?episode=1&x=%20";
  const int Fetched = Server->Hits("/attach");
  Server->Page("/after-frame", "<p>after</p>");
  std::string Page = LinkPage(EnclosureLink(File));
  Page.insert(Page.find("</body>"), "<iframe src=\"" + EnclosureLink(File) + "\"></iframe><iframe src=\"" +
                                        Server->Url("/after-frame") + "\"></iframe>");
  ASSERT_TRUE(ShowAndWait(Page));
  EXPECT_TRUE(RunUntil([&] { return Server->Hits("/after-frame") > 0; }));
  EXPECT_TRUE(Opened.empty());

  ClickPage(40, 40);
  EXPECT_TRUE(RunUntil([&] { return Opened.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{File}, Opened);
  RunUntil([] { return !Form->WebBrowser().Busy(); }, 2000ms);
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_EQ(Fetched, Server->Hits("/attach"));

  for (const char *Other : {"file:///etc/passwd", "mailto:a@example.com", "not an address"}) {
    ASSERT_TRUE(ShowAndWait(LinkPage(EnclosureLink(Other))));
    ClickPage(40, 40);
    RunUntil([] { return false; }, 1000ms);
    EXPECT_EQ(1u, Opened.size()) << Other;
  }
  TWebView::SetOutsideOpener(nullptr);
  EXPECT_EQ(std::set<std::string>(), NewFiles()) << Describe(NewFiles());
}

// Cookies, cache and site storage of a followed page stay in memory.
TEST_F(ContentSafetyTest, NothingIsWrittenUnderTheUserFoldersAfterPagesWereShown) {
  TLocalServer::TAnswer Stored;
  Stored.Headers["Set-Cookie"] = "tracker=1; Max-Age=31536000";
  Stored.Headers["Cache-Control"] = "max-age=31536000";
  Stored.Body = "<html><head><title>storing</title></head><body><img src=\"/cached.png\"><script>"
                "localStorage.setItem('id', 'tracker'); document.cookie = 'id=tracker; max-age=31536000';"
                "var r = indexedDB.open('tracker'); r.onsuccess = function () { document.title = 'stored'; };"
                "</script></body></html>";
  Server->Answer("/storing", Stored);
  TLocalServer::TAnswer Picture;
  Picture.Type = "image/png";
  Picture.Headers["Cache-Control"] = "max-age=31536000";
  Picture.Body = std::string(4096, 'p');
  Server->Answer("/cached.png", Picture);
  EXPECT_TRUE(webkit_web_view_is_ephemeral(Form->WebBrowser().Native()));
  Form->WebBrowser().LoadUri(Server->Url("/storing"));
  EXPECT_TRUE(RunUntil([&] { return Form->WebBrowser().Title() == "stored" && SettledAt(Server->Url("/storing")); }))
      << Form->WebBrowser().Title();
  ASSERT_TRUE(ShowAndWait(LinkPage(Server->Url("/storing"))));
  EXPECT_EQ(std::set<std::string>(), NewFiles()) << Describe(NewFiles());
}

// The sandbox's trial ran once, when the first view was built, and its answer is kept for later
// starts under a key naming what it depends on.
TEST_F(ContentSafetyTest, TheSandboxTrialIsKeptForLaterStarts) {
  std::ifstream Kept(Home.Path + "/.cache/vesk-rss/sandbox");
  std::string Key, Answer, More;
  ASSERT_TRUE(std::getline(Kept, Key) && std::getline(Kept, Answer)) << "nothing kept";
  EXPECT_FALSE(std::getline(Kept, More));
  EXPECT_EQ(TWebView::Sandboxed() ? "yes" : "no", Answer);
  for (const char *Part : {"vesk ", "webkit ", "bwrap /", "proxy /", "kernel "})
    EXPECT_NE(std::string::npos, Key.find(Part)) << Part << " missing from " << Key;
}

// The page processes run in bubblewrap's namespaces where the system can run them.
TEST_F(ContentSafetyTest, PageProcessesRunInTheSandbox) {
  if (!TWebView::Sandboxed())
    GTEST_SKIP() << "bubblewrap can't make namespaces on this system: the page processes run unsandboxed";
  auto Link = [](pid_t Pid, const char *Ns) {
    std::error_code Error;
    return fs::read_symlink("/proc/" + std::to_string(Pid) + "/ns/" + Ns, Error).string();
  };
  auto Parent = [](const std::string &Pid) {
    std::ifstream Stat("/proc/" + Pid + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    size_t Close = Line.rfind(')');
    return Close == std::string::npos ? 0 : std::atoi(Line.c_str() + Close + 4);
  };
  int PageProcesses = 0;
  for (const auto &Entry : fs::directory_iterator("/proc")) {
    std::string Pid = Entry.path().filename();
    if (Pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream Comm(Entry.path() / "comm");
    std::string Name;
    std::getline(Comm, Name);
    if (Name.rfind("WebKitWebProces", 0) != 0)
      continue;
    int Ancestor = std::atoi(Pid.c_str());
    while (Ancestor > 1 && Ancestor != getpid())
      Ancestor = Parent(std::to_string(Ancestor));
    if (Ancestor != getpid())
      continue; // another program's
    ++PageProcesses;
    pid_t P = std::atoi(Pid.c_str());
    EXPECT_NE(Link(getpid(), "pid"), Link(P, "pid")) << Pid;
    EXPECT_NE(Link(getpid(), "net"), Link(P, "net")) << Pid;
  }
  EXPECT_GE(PageProcesses, 1);
}

} // namespace
} // namespace vesk
