// Built pages and a dark desktop on the real windows: with PageStyle=system and GTK_THEME asking
// for Adwaita's dark variant, the colours the browser computes for every text of the channel,
// item, about and not-found pages (links and a feed's own colours included) meet 4.5:1 against
// their backgrounds; with the design's style the page bytes are today's; a stand-in settings
// portal on the private session bus decides alone, its change reaching the next page shown and
// web pages' prefers-color-scheme.
#include "MainFormTestKit.h"

#include "app/MainForm.h"
#include "common/Contrast.h"
#include "content/ContentForm.h"
#include "feedtext/PageBuilder.h"
#include "platform/DesktopLook.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace vesk {
namespace {

using test::TLoopbackServer;

// A description bringing colours of its own: black on white, and a grey link.
const char HostileDescription[] =
    "&lt;font color=\"#000000\" style=\"background-color:#FFFFFF\"&gt;Black on white&lt;/font&gt; and "
    "&lt;a href=\"http://127.0.0.1/x\" style=\"color:#333333\"&gt;a grey link&lt;/a&gt;";

std::string Feed() {
  return std::string("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Night Channel</title>"
                     "<link>http://127.0.0.1/</link><description>Channel text</description>"
                     "<language>en-us</language><copyright>Someone</copyright>\n"
                     "<item><title>Night item</title><link>http://127.0.0.1/item</link><description>") +
         HostileDescription + "</description><pubDate>Tue, 02 Jan 2024</pubDate></item>\n</channel></rss>\n";
}

TLoopbackServer &Server() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    Srv->Route("/feed", TLoopbackServer::Fixed(200, "OK", Feed()));
    Srv->Route("/web", TLoopbackServer::Fixed(200, "OK", "<html><body><p>A web page</p></body></html>", "text/html"));
    return Srv;
  }();
  return *S;
}

// Runs Script in an isolated world of the view and gives its result as text; nothing when it
// fails or does not answer in time. WebKit runs no script at all in a view with scripts off (as
// built pages are shown), so they are on for this one call; the page's own scripts have run (or
// not) already.
std::optional<std::string> RunScript(WebKitWebView *View, const std::string &Script) {
  WebKitSettings *Settings = webkit_web_view_get_settings(View);
  const gboolean WasOn = webkit_settings_get_enable_javascript(Settings);
  webkit_settings_set_enable_javascript(Settings, TRUE);
  struct TGiveBack {
    WebKitSettings *Settings;
    gboolean On;
    ~TGiveBack() { webkit_settings_set_enable_javascript(Settings, On); }
  } GiveBack{Settings, WasOn};
  struct TState {
    bool Done = false;
    std::optional<std::string> Text;
  };
  auto *State = new TState; // left to the callback when it comes too late
  webkit_web_view_evaluate_javascript(
      View, Script.c_str(), -1, "vesk-test", nullptr, nullptr,
      [](GObject *Source, GAsyncResult *Result, gpointer Data) {
        auto *S = static_cast<TState *>(Data);
        GError *Error = nullptr;
        JSCValue *Value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(Source), Result, &Error);
        if (Value) {
          gchar *Text = jsc_value_to_string(Value);
          S->Text = Text;
          g_free(Text);
          g_object_unref(Value);
        } else {
          ADD_FAILURE() << "script failed: " << (Error ? Error->message : "?");
          g_clear_error(&Error);
        }
        S->Done = true;
      },
      State);
  if (!test::PumpUntil([&] { return State->Done; }, 10000))
    return std::nullopt;
  std::optional<std::string> Text = State->Text;
  delete State;
  return Text;
}

// Every element holding text of its own, with its computed colour and the first opaque
// background behind it: "TAG|color|background" lines, the body's first.
const char ColoursScript[] = R"js(
(() => {
  const opaque = c => c && c !== 'transparent' && !/^rgba\(.*,\s*0\)$/.test(c);
  const back = e => {
    for (; e; e = e.parentElement) {
      const c = getComputedStyle(e).backgroundColor;
      if (opaque(c)) return c;
    }
    return 'rgb(255, 255, 255)';
  };
  const lines = ['BODY|' + getComputedStyle(document.body).color + '|' + back(document.body)];
  for (const e of document.body.querySelectorAll('*')) {
    if (![...e.childNodes].some(n => n.nodeType === 3 && n.textContent.trim())) continue;
    lines.push(e.tagName + '|' + getComputedStyle(e).color + '|' + back(e));
  }
  return lines.join('\n');
})())js";

struct TTextColour {
  std::string Tag;
  test::TRgb Text, Back;
};

std::vector<TTextColour> ComputedColours(WebKitWebView *View) {
  test::PumpUntil([View] { return !webkit_web_view_is_loading(View); }, 10000);
  std::vector<TTextColour> Found;
  const std::optional<std::string> Lines = RunScript(View, ColoursScript);
  if (!Lines)
    return Found;
  std::istringstream In(*Lines);
  for (std::string Line; std::getline(In, Line);) {
    const size_t A = Line.find('|'), B = Line.rfind('|');
    const auto Text = test::ParseColour(Line.substr(A + 1, B - A - 1)), Back = test::ParseColour(Line.substr(B + 1));
    EXPECT_TRUE(Text && Back) << Line;
    if (Text && Back)
      Found.push_back({Line.substr(0, A), *Text, *Back});
  }
  return Found;
}

// The page shown: dark, with every text at 4.5:1 or more against what lies behind it.
void ExpectReadableDarkPage(TContentForm &Content, const char *What, size_t AtLeast) {
  SCOPED_TRACE(What);
  const std::vector<TTextColour> Found = ComputedColours(Content.WebBrowser().Native());
  ASSERT_GE(Found.size(), AtLeast);
  EXPECT_LT(test::RelativeLuminance(Found[0].Back), 0.05) << test::ColourText(Found[0].Back);
  for (const TTextColour &C : Found)
    EXPECT_GE(test::ContrastRatio(C.Text, C.Back), 4.5)
        << C.Tag << ": " << test::ColourText(C.Text) << " on " << test::ColourText(C.Back);
}

bool PrefersDarkInGtk() {
  gboolean Dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &Dark, nullptr);
  return Dark;
}

class MainFormPageStyle : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The desktop of a user who asked GTK for the dark variant (read when GTK starts).
    g_setenv("GTK_THEME", "Adwaita:dark", TRUE);
    test::StartGtkWithPrivateFolders();
  }

  void Start(const char *PageStyle) {
    Form = std::make_unique<TMainForm>(Dialogs);
    test::WriteCurrentSettings({{"Night", Server().Url("/feed")}});
    if (PageStyle)
      TIniFile(GetSettingsPath()).WriteString("Reader", "PageStyle", PageStyle);
    Form->SetTempFolder(Downloads.Path() + "/");
    Content = std::make_unique<TContentForm>();
    Form->SetContentForm(Content.get());
    Form->show();
    test::PumpFor(50);
  }
  void TearDown() override {
    Form.reset();
    Content.reset();
    test::PumpFor(20);
    g_setenv("GTK_THEME", "Adwaita:dark", TRUE);
  }

  void RunChain() {
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(test::FeedRow(0));
    Form->DownloadBtClick();
    ASSERT_TRUE(test::PumpUntil([&] { return Form->ChainRunning(); }, 5000));
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->ChainRunning(); }, 30000));
    test::PumpFor(50);
  }
  std::string Shown() { return test::PageHtml(Content->WebBrowser().Native()); }

  test::TTempDir Downloads;
  test::TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TContentForm> Content;
};

TEST_F(MainFormPageStyle, SystemStyleOnADarkDesktopGivesReadableDarkPages) {
  Start("system");
  RunChain();
  ASSERT_TRUE(Content->get_visible());
  EXPECT_NE(Shown().find("Night Channel"), std::string::npos);
  ExpectReadableDarkPage(*Content, "channel page", 5);

  Form->Items().Select(0);
  ASSERT_NE(Shown().find("Black on white"), std::string::npos);
  ExpectReadableDarkPage(*Content, "item page", 5);
  // The feed's own black-on-white text and grey link were among those read.
  const std::vector<TTextColour> Item = ComputedColours(Content->WebBrowser().Native());
  int Feeds = 0;
  for (const TTextColour &C : Item)
    Feeds += (C.Tag == "FONT" || C.Tag == "A") ? 1 : 0;
  EXPECT_GE(Feeds, 4); // title, the feed's font and link, [+]

  Form->AboutBtClick();
  ASSERT_NE(Shown().find("e-mail"), std::string::npos);
  ExpectReadableDarkPage(*Content, "about page", 4);

  Content->WebBrowser().LoadUri("vesk://about/nothing-here");
  ASSERT_TRUE(test::PumpUntil([&] { return Shown().find("not part of this program") != std::string::npos; }, 10000));
  ExpectReadableDarkPage(*Content, "not-found page", 1);
  // GTK draws dark already: nothing was lent.
  ASSERT_NE(Form->DesktopLook(), nullptr);
  EXPECT_FALSE(Form->DesktopLook()->Lending());
}

TEST_F(MainFormPageStyle, DesignStyleKeepsTodaysBytesOnADarkDesktop) {
  Start(nullptr);
  RunChain();
  EXPECT_EQ(Shown(), BuildChannelPage(Form->RssHead()));
  Form->Items().Select(0);
  const std::string Item = Shown();
  ASSERT_NE(Form->RssItems(), nullptr);
  EXPECT_EQ(Item, BuildItemPage(*(*Form->RssItems())[0], Form->RssHead()));
  // Today's item page, as stored here.
  EXPECT_EQ(Item, "<head><meta http-equiv=\"Content-Language\" content=\"en-us\"></head>"
                  "<body bgcolor=\"#FFF2EC\"><p align=\"center\"><b><font face=\"Verdana\" size=\"2\" "
                  "color=\"#000080\">Night item</font></b></p><p><font face=\"Verdana\" size=\"2\"><font "
                  "color=\"#000000\" style=\"background-color:#FFFFFF\">Black on white</font> and <a "
                  "href=\"http://127.0.0.1/x\" style=\"color:#333333\">a grey link</a></font></p><p><font "
                  "face=\"Verdana\" size=\"2\"><a href=\"http://127.0.0.1/item\">[+]</a></font></p><p><font "
                  "face=\"Verdana\" size=\"1\">Published date: Tue, 02 Jan 2024</font></p></body>");
  const std::vector<TTextColour> Found = ComputedColours(Content->WebBrowser().Native());
  ASSERT_FALSE(Found.empty());
  EXPECT_EQ(Found[0].Back, (test::TRgb{0xFF, 0xF2, 0xEC}));
  Form->AboutBtClick();
  EXPECT_EQ(Shown(), BuildAboutPage(Form->Popups()));
  // The reader never asked the desktop.
  EXPECT_EQ(Form->DesktopLook(), nullptr);
}

// A stand-in for the settings portal on the private session bus, served from a thread of its own
// (the reader's first question waits for its answer on the main thread).
class TPortalStandIn {
public:
  explicit TPortalStandIn(guint32 Scheme) : FScheme(Scheme) {
    FThread = std::thread([this] { Run(); });
    while (!FReady)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TPortalStandIn() {
    g_main_loop_quit(FLoop);
    FThread.join();
  }
  // Changes the value and says so, as the portal does.
  void Set(guint32 Scheme) {
    FScheme = Scheme;
    g_main_context_invoke(
        FContext,
        [](gpointer Self) -> gboolean {
          auto *P = static_cast<TPortalStandIn *>(Self);
          g_dbus_connection_emit_signal(P->FBus, nullptr, SPortalObjectPath, SPortalSettings, "SettingChanged",
                                        g_variant_new("(ssv)", SAppearanceNamespace, SColorSchemeKey,
                                                      g_variant_new_uint32(P->FScheme)),
                                        nullptr);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  bool Owned() const { return FOwned; }

private:
  void Run() {
    FContext = g_main_context_new();
    g_main_context_push_thread_default(FContext);
    FLoop = g_main_loop_new(FContext, FALSE);
    gchar *Address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    FBus = g_dbus_connection_new_for_address_sync(
        Address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(Address);
    static const char Xml[] = "<node><interface name='org.freedesktop.portal.Settings'>"
                              "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                              "<arg type='v' direction='out'/></method>"
                              "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
                              "</interface></node>";
    GDBusNodeInfo *Info = g_dbus_node_info_new_for_xml(Xml, nullptr);
    static const GDBusInterfaceVTable VTable = {
        [](GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *, GVariant *,
           GDBusMethodInvocation *Call, gpointer Self) {
          auto *P = static_cast<TPortalStandIn *>(Self);
          ++P->FReads;
          g_dbus_method_invocation_return_value(Call, g_variant_new("(v)", g_variant_new_uint32(P->FScheme)));
        },
        nullptr, nullptr, {}};
    if (FBus) {
      g_dbus_connection_register_object(FBus, SPortalObjectPath, Info->interfaces[0], &VTable, this, nullptr, nullptr);
      g_bus_own_name_on_connection(
          FBus, SPortalBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection *, const gchar *, gpointer Self) { static_cast<TPortalStandIn *>(Self)->FOwned = true; },
          nullptr, this, nullptr);
    }
    g_dbus_node_info_unref(Info);
    FReady = true;
    g_main_loop_run(FLoop);
    if (FBus) {
      g_dbus_connection_close_sync(FBus, nullptr, nullptr);
      g_object_unref(FBus);
    }
    g_main_loop_unref(FLoop);
    g_main_context_pop_thread_default(FContext);
    g_main_context_unref(FContext);
  }

  std::atomic<guint32> FScheme;
  std::atomic<bool> FReady{false}, FOwned{false};
  std::atomic<int> FReads{0};
  std::thread FThread;
  GMainContext *FContext = nullptr;
  GMainLoop *FLoop = nullptr;
  GDBusConnection *FBus = nullptr;
};

TEST_F(MainFormPageStyle, ThePortalDecidesAndItsChangeReachesTheNextPage) {
  // GTK's theme says nothing of dark from here on: the portal alone decides.
  g_unsetenv("GTK_THEME");
  ASSERT_FALSE(PrefersDarkInGtk());
  TPortalStandIn Portal(PortalPreferDark);
  ASSERT_TRUE(test::PumpUntil([&] { return Portal.Owned(); }, 5000)) << "no private session bus";
  Start("system");
  RunChain();
  ExpectReadableDarkPage(*Content, "channel page, portal dark", 5);
  EXPECT_EQ(Form->DesktopLook()->PortalColorScheme(), PortalPreferDark);
  // Web pages are told too.
  EXPECT_TRUE(Form->DesktopLook()->Lending());
  EXPECT_TRUE(PrefersDarkInGtk());
  Content->WebBrowser().LoadUri(Server().Url("/web"));
  ASSERT_TRUE(test::PumpUntil([&] { return Shown().find("A web page") != std::string::npos; }, 10000));
  EXPECT_EQ(RunScript(Content->WebBrowser().Native(), "matchMedia('(prefers-color-scheme: dark)').matches"),
            std::optional<std::string>("true"));

  // The desktop turns light: the next page is the design's, and web pages see light again.
  Portal.Set(PortalPreferLight);
  ASSERT_TRUE(test::PumpUntil([&] { return Form->DesktopLook()->PortalColorScheme() == PortalPreferLight; }, 5000));
  Form->Items().Select(0);
  EXPECT_EQ(Shown(), BuildItemPage(*(*Form->RssItems())[0], Form->RssHead()));
  EXPECT_FALSE(Form->DesktopLook()->Lending());
  EXPECT_FALSE(PrefersDarkInGtk());
  Content->WebBrowser().LoadUri(Server().Url("/web"));
  ASSERT_TRUE(test::PumpUntil([&] { return Shown().find("A web page") != std::string::npos; }, 10000));
  EXPECT_EQ(RunScript(Content->WebBrowser().Native(), "matchMedia('(prefers-color-scheme: dark)').matches"),
            std::optional<std::string>("false"));

  // And dark again for the page after.
  Portal.Set(PortalPreferDark);
  ASSERT_TRUE(test::PumpUntil([&] { return Form->DesktopLook()->PortalColorScheme() == PortalPreferDark; }, 5000));
  Form->AboutBtClick();
  ExpectReadableDarkPage(*Content, "about page, portal dark again", 4);
  Form.reset(); // gives the lent setting back
  EXPECT_FALSE(PrefersDarkInGtk());
}

} // namespace
} // namespace vesk
