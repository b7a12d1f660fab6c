// Both windows for screen-reader and keyboard users: every control's role, name and action (and
// what the action does) read in-process through ATK; no control of either window without a name;
// and real keys through xdotool: the Tab order, Enter or Space on a feed downloading it from a
// loopback server (and nothing while a download runs), Delete, Ctrl+1 and Ctrl+2, Enter on an
// item, the content window's keys, and where the keyboard focus goes when pages come and go.
#include "MainFormTestKit.h"

#include "app/MainForm.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "controls/Accessible.h"
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <atomic>
#include <cstdlib>
#include <set>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;

const std::string FeedBody = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Keyed</title>"
                             "<link>http://127.0.0.1/</link><description>Channel text</description>"
                             "<item><title>One</title><description>First item</description></item>"
                             "<item><title>Two</title><description>Second item</description></item>"
                             "</channel></rss>\n";

// Answers of "/held" and "/slowpage" wait for this (at most 20 s).
std::atomic<bool> Released{false};

TLoopbackServer::TRoute Held(const std::string &Body, const std::string &Type) {
  return [Body, Type](int Fd, const test::THttpRequest &) {
    for (int I = 0; I < 400 && !Released; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    TLoopbackServer::Reply(Fd, 200, "OK", Body, "Content-Type: " + Type + "\r\n");
  };
}

TLoopbackServer &Server() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    Srv->Route("/feed", TLoopbackServer::Fixed(200, "OK", FeedBody));
    Srv->Route("/held", Held(FeedBody, "text/xml"));
    Srv->Route("/p1", TLoopbackServer::Fixed(200, "OK", "<html><body><p>page one</p></body></html>", "text/html"));
    Srv->Route("/p2", TLoopbackServer::Fixed(200, "OK", "<html><body><p>page two</p></body></html>", "text/html"));
    Srv->Route("/slowpage", Held("<html><body>slow</body></html>", "text/html"));
    return Srv;
  }();
  return *S;
}

// The feeds' rows, below the library's views.
enum { rowFirst = TMainForm::FirstFeedRow, rowHeld, rowThird };

std::string NameOf(AtkObject *Object) {
  const char *Name = atk_object_get_name(Object);
  return Name ? Name : "";
}

std::vector<std::string> ActionNames(AtkObject *Object) {
  std::vector<std::string> Names;
  if (ATK_IS_ACTION(Object))
    for (int I = 0; I < atk_action_get_n_actions(ATK_ACTION(Object)); ++I)
      Names.push_back(atk_action_get_name(ATK_ACTION(Object), I));
  return Names;
}

// Roles of the things a user reads or works: each needs a name of its own.
bool IsControlRole(AtkRole Role) {
  static const std::set<AtkRole> Roles{
      ATK_ROLE_PUSH_BUTTON, ATK_ROLE_TOGGLE_BUTTON, ATK_ROLE_CHECK_BOX, ATK_ROLE_RADIO_BUTTON, ATK_ROLE_PAGE_TAB,
      ATK_ROLE_TABLE,       ATK_ROLE_TREE_TABLE,    ATK_ROLE_LIST,      ATK_ROLE_PROGRESS_BAR, ATK_ROLE_SLIDER,
      ATK_ROLE_ENTRY,       ATK_ROLE_TEXT,          ATK_ROLE_STATUSBAR, ATK_ROLE_DRAWING_AREA, ATK_ROLE_UNKNOWN,
      ATK_ROLE_COMBO_BOX,   ATK_ROLE_SPIN_BUTTON,   ATK_ROLE_MENU_ITEM, ATK_ROLE_ALERT};
  return Roles.count(Role) > 0;
}

// The controls below Root that have no name ("role at depth"), and the number of controls seen.
// A list's rows are its data, named by their own texts: the walk stops at the list.
void FindUnnamed(AtkObject *Object, int Depth, std::vector<std::string> &Unnamed, int &Controls) {
  const AtkRole Role = atk_object_get_role(Object);
  const bool Acts = ATK_IS_ACTION(Object) && atk_action_get_n_actions(ATK_ACTION(Object)) > 0;
  if (IsControlRole(Role) || Acts || ATK_IS_VALUE(Object)) {
    ++Controls;
    if (NameOf(Object).empty())
      Unnamed.push_back(std::string(atk_role_get_name(Role)) + " at depth " + std::to_string(Depth));
  }
  if (Role == ATK_ROLE_TABLE || Role == ATK_ROLE_TREE_TABLE)
    return;
  for (int I = 0; I < atk_object_get_n_accessible_children(Object); ++I) {
    AtkObject *Child = atk_object_ref_accessible_child(Object, I);
    if (!Child)
      continue;
    AtkStateSet *States = atk_object_ref_state_set(Child);
    const bool Showing = atk_state_set_contains_state(States, ATK_STATE_VISIBLE);
    g_object_unref(States);
    if (Showing)
      FindUnnamed(Child, Depth + 1, Unnamed, Controls);
    g_object_unref(Child);
  }
}

AtkObject *FindByRole(AtkObject *Object, AtkRole Role) {
  if (atk_object_get_role(Object) == Role)
    return Object;
  for (int I = 0; I < atk_object_get_n_accessible_children(Object); ++I) {
    AtkObject *Child = atk_object_ref_accessible_child(Object, I);
    AtkObject *Hit = Child ? FindByRole(Child, Role) : nullptr;
    if (Child)
      g_object_unref(Child); // the widget keeps its accessible
    if (Hit)
      return Hit;
  }
  return nullptr;
}

// Cancels the print dialog as soon as it shows; true once it has.
struct TPrintDialogWatch {
  bool Seen = false;
  guint Source = 0;
  TPrintDialogWatch() {
    Source = g_timeout_add(
        50,
        [](gpointer P) -> gboolean {
          auto *Self = static_cast<TPrintDialogWatch *>(P);
          GList *Windows = gtk_window_list_toplevels();
          for (GList *W = Windows; W; W = W->next)
            if (GTK_IS_PRINT_UNIX_DIALOG(W->data) && gtk_widget_get_visible(GTK_WIDGET(W->data))) {
              Self->Seen = true;
              gtk_dialog_response(GTK_DIALOG(W->data), GTK_RESPONSE_CANCEL);
            }
          g_list_free(Windows);
          if (Self->Seen)
            Self->Source = 0;
          return Self->Seen ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        this);
  }
  ~TPrintDialogWatch() {
    if (Source)
      g_source_remove(Source);
  }
};

class MainFormAccess : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null")) << "xdotool is needed for the keys";
    test::StartGtkWithPrivateFolders();
    Released = false;
    Form = std::make_unique<TMainForm>(Dialogs);
    test::WriteCurrentSettings(
        {{"First", Server().Url("/feed")}, {"Held", Server().Url("/held")}, {"Third", Server().Url("/feed")}});
    Form->SetTempFolder(Downloads.Path() + "/");
    Content = std::make_unique<TContentForm>();
    Form->SetContentForm(Content.get());
    Form->move(40, 40);
    Form->show();
    test::PumpFor(50);
  }
  void TearDown() override {
    Released = true;
    if (Form)
      test::PumpUntil([&] { return !Form->ChainRunning(); }, 20000);
    Form.reset();
    Content.reset();
    test::PumpFor(20);
  }

  // Real keys through the X server to the window that has the keyboard.
  void Keys(const std::string &Names) {
    ASSERT_EQ(0, std::system(("xdotool key --delay 60 " + Names).c_str())) << Names;
    test::PumpFor(150);
  }
  // Gives Window the keyboard (no window manager: the program asks the X server itself).
  static bool Activate(Gtk::Window &Window) {
    Window.present();
    return test::PumpUntil([&] { return Window.is_active(); }, 5000);
  }
  void CursorOn(Gtk::TreeView &List, int Row) {
    List.grab_focus();
    List.set_cursor(Gtk::TreeModel::Path(std::to_string(Row)));
    test::PumpFor(30);
  }
  bool Download(int Row, const std::string &Key) {
    Form->PageControl.set_current_page(0);
    CursorOn(Form->Sites().List, Row);
    const int Before = Server().Requests("/feed");
    Keys(Key);
    return test::PumpUntil([&] { return Server().Requests("/feed") > Before; }, 10000) &&
           test::PumpUntil([&] { return !Form->ChainRunning() && Form->ItemsLabel.get_text() == "2 items ready"; },
                           20000);
  }
  bool PageShows(const std::string &Text) {
    return test::PumpUntil(
        [&] { return test::PageHtml(Content->WebBrowser().Native()).find(Text) != std::string::npos; }, 15000);
  }
  // Runs Start and waits until the browser has finished the load it starts and Done() holds.
  bool Loaded(
      const std::function<void()> &Start, const std::function<bool()> &Done = [] { return true; }) {
    int Completes = 0;
    sigc::connection Counting = Content->WebBrowser().signal_download_complete().connect([&] { ++Completes; });
    Start();
    const bool Ok = test::PumpUntil([&] { return Completes > 0 && !Content->DownloadRunning() && Done(); }, 15000);
    Counting.disconnect();
    return Ok;
  }
  bool LoadPage(const std::string &Path) {
    return Loaded([&] { Content->WebBrowser().LoadUri(Server().Url(Path)); },
                  [&] { return Content->WebBrowser().Uri() == Server().Url(Path); });
  }
  // The about page shown in the content window and loaded.
  bool ShowAbout() {
    return Loaded([&] { Form->AboutBtClick(); }, [&] { return Content->get_visible(); });
  }

  test::TTempDir Downloads;
  test::TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TContentForm> Content;
};

TEST_F(MainFormAccess, EveryControlHasItsRoleNameAndAction) {
  struct TCase {
    const char *What;
    Gtk::Widget *Widget;
    AtkRole Role;
    std::string Name;
    bool Clicks;
  } Cases[] = {
      {"MinimizeBt", &Form->MinimizeBt, ATK_ROLE_PUSH_BUTTON, "Minimize", true},
      {"ExitBt", &Form->ExitBt, ATK_ROLE_PUSH_BUTTON, "Exit", true},
      {"DownloadBt", &Form->DownloadBt, ATK_ROLE_PUSH_BUTTON, "Download", true},
      {"AddBt", &Form->AddBt, ATK_ROLE_PUSH_BUTTON, "Add", true},
      {"EditBt", &Form->EditBt, ATK_ROLE_PUSH_BUTTON, "Edit", true},
      {"DeleteBt", &Form->DeleteBt, ATK_ROLE_PUSH_BUTTON, "Delete", true},
      {"AboutBt", &Form->AboutBt, ATK_ROLE_PUSH_BUTTON, "About...", true},
      {"SiteList", &Form->Sites().List, ATK_ROLE_TABLE, "Sites", false},
      {"ItemList", &Form->Items().List, ATK_ROLE_TABLE, "Items", false},
      {"ProgressBar", &Form->ProgressBar, ATK_ROLE_PROGRESS_BAR, "Progress", false},
      {"ItemsLabel", &Form->ItemsLabel, ATK_ROLE_STATUSBAR, "Status", false},
      {"CloseBt", &Content->CloseBt, ATK_ROLE_PUSH_BUTTON, "Close", true},
      {"BackBt", &Content->BackBt, ATK_ROLE_PUSH_BUTTON, "Backward", true},
      {"ForBt", &Content->ForBt, ATK_ROLE_PUSH_BUTTON, "Forward", true},
      {"StopBt", &Content->StopBt, ATK_ROLE_PUSH_BUTTON, "Stop", true},
      {"HomeBt", &Content->HomeBt, ATK_ROLE_PUSH_BUTTON, "Home", true},
      {"PrintBt", &Content->PrintBt, ATK_ROLE_PUSH_BUTTON, "Print", true},
      {"content ProgressBar", &Content->ProgressBar, ATK_ROLE_PROGRESS_BAR, "Progress", false},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.What);
    AtkObject *A = AccessibleOf(*C.Widget);
    EXPECT_EQ(atk_role_get_name(atk_object_get_role(A)), std::string(atk_role_get_name(C.Role)));
    EXPECT_EQ(NameOf(A), C.Name);
    EXPECT_EQ(ActionNames(A), C.Clicks ? std::vector<std::string>{"click"} : std::vector<std::string>{});
  }
  AtkObject *ContentStatus = FindByRole(AccessibleOf(*Content), ATK_ROLE_STATUSBAR);
  ASSERT_TRUE(ContentStatus);
  EXPECT_EQ(NameOf(ContentStatus), "Status");
  EXPECT_TRUE(ATK_IS_VALUE(AccessibleOf(Form->ProgressBar)));
  Form->ProgressBar.SetPosition(40);
  gdouble Value = 0;
  atk_value_get_value_and_text(ATK_VALUE(AccessibleOf(Form->ProgressBar)), &Value, nullptr);
  EXPECT_EQ(Value, 40);
  Form->ProgressBar.SetPosition(0);

  // The actions do what a click does.
  auto Click = [](Gtk::Widget &W) { return atk_action_do_action(ATK_ACTION(AccessibleOf(W)), 0); };
  EXPECT_TRUE(Click(Form->EditBt));
  EXPECT_TRUE(Click(Form->DeleteBt));
  EXPECT_EQ(Dialogs.Texts(TBoxKind::Information),
            (std::vector<std::string>{"Please select a feed from the list.", "Please select a feed from the list."}));
  EXPECT_TRUE(Click(Form->AddBt));
  ASSERT_FALSE(Dialogs.Shown.empty());
  EXPECT_EQ(Dialogs.Shown.back().Caption, "Creating new RSS feed");
  int Minimized = 0;
  Form->MinimizeBt.signal_click().connect([&] { ++Minimized; });
  EXPECT_TRUE(Click(Form->MinimizeBt));
  EXPECT_EQ(Minimized, 1);

  EXPECT_TRUE(Loaded([&] { EXPECT_TRUE(Click(Form->AboutBt)); }, [&] { return Content->get_visible(); }));
  int Homes = 0;
  Content->signal_home_request().connect([&] { ++Homes; });
  EXPECT_TRUE(Loaded([&] { EXPECT_TRUE(Click(Content->HomeBt)); })); // the channel page comes
  EXPECT_EQ(Homes, 1);
  {
    TPrintDialogWatch Watch;
    EXPECT_TRUE(Click(Content->PrintBt));
    EXPECT_TRUE(Watch.Seen);
  }
  EXPECT_FALSE(Click(Content->StopBt)) << "disabled while no download runs";
  EXPECT_TRUE(Click(Content->CloseBt));
  EXPECT_FALSE(Content->get_visible());

  Form->Sites().Select(rowFirst);
  const int Before = Server().Requests("/feed");
  EXPECT_TRUE(Click(Form->DownloadBt));
  ASSERT_TRUE(
      test::PumpUntil([&] { return !Form->ChainRunning() && Form->ItemsLabel.get_text() == "2 items ready"; }, 20000));
  EXPECT_EQ(Server().Requests("/feed"), Before + 1);
  // The item list is a named table again once its rows are in.
  EXPECT_EQ(atk_object_get_role(AccessibleOf(Form->Items().List)), ATK_ROLE_TABLE);
  EXPECT_EQ(NameOf(AccessibleOf(Form->Items().List)), "Items");

  // Back and forward move in the browser's history.
  ASSERT_TRUE(LoadPage("/p1"));
  ASSERT_TRUE(LoadPage("/p2"));
  ASSERT_TRUE(test::PumpUntil([&] { return Content->BackBt.get_sensitive(); }, 5000));
  EXPECT_TRUE(Click(Content->BackBt));
  EXPECT_TRUE(test::PumpUntil([&] { return Content->WebBrowser().Uri() == Server().Url("/p1"); }, 10000));
  ASSERT_TRUE(test::PumpUntil([&] { return Content->ForBt.get_sensitive() && !Content->DownloadRunning(); }, 5000));
  EXPECT_TRUE(Click(Content->ForBt));
  EXPECT_TRUE(test::PumpUntil([&] { return Content->WebBrowser().Uri() == Server().Url("/p2"); }, 10000));
  test::PumpUntil([&] { return !Content->DownloadRunning(); }, 10000);
  Content->WebBrowser().LoadUri(Server().Url("/slowpage"));
  ASSERT_TRUE(test::PumpUntil([&] { return Content->StopBt.get_sensitive(); }, 10000));
  EXPECT_TRUE(Click(Content->StopBt));
  EXPECT_TRUE(test::PumpUntil([&] { return !Content->DownloadRunning(); }, 10000));
  Released = true;

  // Exit last: the window closes and saves its settings.
  EXPECT_TRUE(Click(Form->ExitBt));
  test::PumpFor(50);
  EXPECT_FALSE(Form->get_visible());
  EXPECT_NE(TIniFile(Form->SettingsPath()).ReadInteger("Positions", "MainX", -1), -1);
}

TEST_F(MainFormAccess, NoControlOfEitherWindowIsWithoutAName) {
  ASSERT_TRUE(ShowAbout());
  test::PumpFor(200);
  // Sites shown: both strip buttons, two tabs, Download, the bar, the status, the list, its two
  // scroll bars and the four buttons below. Content: Close, four of the five buttons at least
  // (Stop is hidden from Tab but still there), the status text.
  struct {
    Gtk::Window *Window;
    int AtLeast;
  } Windows[] = {{Form.get(), 14}, {Content.get(), 7}};
  for (const auto &W : Windows) {
    SCOPED_TRACE(W.Window->get_title());
    std::vector<std::string> Unnamed;
    int Controls = 0;
    FindUnnamed(AccessibleOf(*W.Window), 0, Unnamed, Controls);
    EXPECT_TRUE(Unnamed.empty()) << ::testing::PrintToString(Unnamed);
    EXPECT_GE(Controls, W.AtLeast); // the walk reached the controls
  }
  // On the "Items" tab too.
  Form->PageControl.set_current_page(1);
  test::PumpFor(100);
  std::vector<std::string> Unnamed;
  int Controls = 0;
  FindUnnamed(AccessibleOf(*Form), 0, Unnamed, Controls);
  EXPECT_TRUE(Unnamed.empty()) << ::testing::PrintToString(Unnamed);
}

// Tab from each control of Ring lands on the next one. Each step starts from its control afresh:
// the browser may take the keyboard back once after a load, which says nothing about the order.
void ExpectTabRing(Gtk::Window &Window, const std::vector<Gtk::Widget *> &Ring) {
  for (size_t I = 0; I + 1 < Ring.size(); ++I) {
    Gtk::Widget *From = Ring[I], *To = Ring[I + 1];
    ASSERT_TRUE(test::PumpUntil(
        [&] {
          if (Window.get_focus() != From)
            From->grab_focus();
          test::PumpFor(100);
          return Window.get_focus() == From && Window.is_active();
        },
        5000))
        << NameOf(AccessibleOf(*From));
    ASSERT_EQ(0, std::system("xdotool key Tab"));
    EXPECT_TRUE(test::PumpUntil([&] { return Window.get_focus() == To; }, 3000))
        << "from " << NameOf(AccessibleOf(*From)) << " expected " << NameOf(AccessibleOf(*To)) << ", have "
        << (Window.get_focus() ? NameOf(AccessibleOf(*Window.get_focus())) : "none");
  }
}

TEST_F(MainFormAccess, TabVisitsEveryControlInOrder) {
  ASSERT_TRUE(Activate(*Form));
  // The keyboard starts on the tabs, as it always has.
  EXPECT_EQ(Form->get_focus(), &Form->PageControl);
  Form->Sites().Select(rowFirst);
  ExpectTabRing(*Form, {&Form->Sites().List, &Form->AddBt, &Form->EditBt, &Form->DeleteBt, &Form->AboutBt,
                        &Form->MinimizeBt, &Form->ExitBt, &Form->PageControl, &Form->DownloadBt, &Form->Sites().List});
  // On a view's row Edit and Delete are off, and Tab passes them.
  Form->Sites().Select(0);
  ExpectTabRing(*Form, {&Form->Sites().List, &Form->AddBt, &Form->AboutBt});
  // Enter on a focused strip button clicks it.
  int Minimized = 0;
  Form->MinimizeBt.signal_click().connect([&] { ++Minimized; });
  Form->MinimizeBt.grab_focus();
  Keys("Return");
  EXPECT_EQ(Minimized, 1);

  // The content window: strip button, enabled navigation buttons, then the page.
  ASSERT_TRUE(ShowAbout());
  // A page from memory is no history entry: the browser reports nowhere to go back or forward to
  // (a button disabled under the keyboard hands it to the page).
  ASSERT_TRUE(
      test::PumpUntil([&] { return !Content->BackBt.get_sensitive() && !Content->ForBt.get_sensitive(); }, 10000));
  ASSERT_TRUE(Activate(*Content));
  std::vector<Gtk::Widget *> Ring{&Content->CloseBt};
  for (Gtk::Button *B : {&Content->BackBt, &Content->ForBt, &Content->StopBt, &Content->HomeBt, &Content->PrintBt})
    if (B->get_sensitive())
      Ring.push_back(B);
  Ring.push_back(&Content->WebBrowser().Widget());
  ExpectTabRing(*Content, Ring);
}

TEST_F(MainFormAccess, EnterOrSpaceOnAFeedDownloadsItAsADoubleClickDoes) {
  ASSERT_TRUE(Activate(*Form));
  for (const char *Key : {"Return", "KP_Enter", "space"}) {
    SCOPED_TRACE(Key);
    EXPECT_TRUE(Download(Key == std::string("space") ? rowThird : rowFirst, Key));
    EXPECT_EQ(Form->PageControl.get_current_page(), 1);
    // The channel page came up beside; the keyboard stayed in the main window's lists.
    ASSERT_TRUE(test::PumpUntil([&] { return Content->get_visible(); }, 5000));
    test::PumpFor(300);
    EXPECT_TRUE(Form->is_active());
    EXPECT_FALSE(Content->is_active());
    EXPECT_TRUE(Form->Items().List.has_focus() || Form->Sites().List.has_focus());
  }

  // While a download runs, Enter on any feed starts nothing.
  Form->PageControl.set_current_page(0);
  CursorOn(Form->Sites().List, rowHeld);
  Keys("Return");
  ASSERT_TRUE(test::PumpUntil([&] { return Server().Requests("/held") == 1; }, 10000));
  ASSERT_TRUE(Form->ChainRunning());
  const int Feeds = Server().Requests("/feed");
  Keys("Return");
  CursorOn(Form->Sites().List, rowFirst);
  Keys("Return space");
  test::PumpFor(500);
  EXPECT_EQ(Server().Requests("/held"), 1);
  EXPECT_EQ(Server().Requests("/feed"), Feeds);
  Released = true;
  EXPECT_TRUE(test::PumpUntil([&] { return !Form->ChainRunning(); }, 20000));
  EXPECT_EQ(Form->ItemsLabel.get_text(), "2 items ready");
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormAccess, DeleteCtrlDigitsAndEnterOnAnItem) {
  ASSERT_TRUE(Activate(*Form));
  // Delete on a feed asks about that feed (No keeps it).
  CursorOn(Form->Sites().List, rowThird);
  Keys("Delete");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TBoxKind::Confirm);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Feed \"Third\" will be deleted, continue?");
  EXPECT_EQ(Form->Sites().Count(), test::FeedRow(3));
  Dialogs.Confirmations.push_back(true);
  Keys("Delete");
  EXPECT_EQ(Form->Sites().Count(), test::FeedRow(2));

  Keys("ctrl+2");
  EXPECT_EQ(Form->PageControl.get_current_page(), 1);
  Keys("ctrl+1");
  EXPECT_EQ(Form->PageControl.get_current_page(), 0);

  // Enter on an item shows its page again after the content window was closed.
  ASSERT_TRUE(Download(rowFirst, "Return"));
  CursorOn(Form->Items().List, 1);
  ASSERT_TRUE(PageShows("Second item"));
  Content->Close();
  ASSERT_FALSE(Content->get_visible());
  Keys("Return");
  EXPECT_TRUE(test::PumpUntil([&] { return Content->get_visible(); }, 5000));
  EXPECT_TRUE(PageShows("Second item"));
  test::PumpFor(300);
  EXPECT_TRUE(Form->is_active());
  EXPECT_TRUE(Form->Items().List.has_focus());
}

TEST_F(MainFormAccess, ContentWindowKeys) {
  ASSERT_TRUE(ShowAbout());
  ASSERT_TRUE(LoadPage("/p1"));
  ASSERT_TRUE(LoadPage("/p2"));
  ASSERT_TRUE(Activate(*Content));

  Keys("alt+Left");
  EXPECT_TRUE(test::PumpUntil([&] { return Content->WebBrowser().Uri() == Server().Url("/p1"); }, 10000));
  test::PumpUntil([&] { return !Content->DownloadRunning(); }, 10000);
  // Back from the first followed page returns to the about page it was followed from.
  Keys("alt+Left");
  EXPECT_TRUE(test::PumpUntil([&] { return Content->WebBrowser().Uri() == TWebView::BuiltPageBase; }, 10000));
  test::PumpUntil([&] { return !Content->DownloadRunning() && !Content->BackBt.get_sensitive(); }, 5000);
  // At the first page Back is disabled: the key does nothing.
  ASSERT_FALSE(Content->BackBt.get_sensitive());
  Keys("alt+Left");
  test::PumpFor(500);
  EXPECT_EQ(Content->WebBrowser().Uri(), TWebView::BuiltPageBase);
  Keys("alt+Right");
  EXPECT_TRUE(test::PumpUntil([&] { return Content->WebBrowser().Uri() == Server().Url("/p1"); }, 10000));
  test::PumpUntil([&] { return !Content->DownloadRunning(); }, 10000);
  Keys("alt+Right");
  EXPECT_TRUE(test::PumpUntil([&] { return Content->WebBrowser().Uri() == Server().Url("/p2"); }, 10000));
  test::PumpUntil([&] { return !Content->DownloadRunning(); }, 10000);

  // Escape stops a download and the window stays.
  Content->WebBrowser().LoadUri(Server().Url("/slowpage"));
  ASSERT_TRUE(test::PumpUntil([&] { return Content->DownloadRunning(); }, 10000));
  Keys("Escape");
  EXPECT_TRUE(test::PumpUntil([&] { return !Content->DownloadRunning(); }, 10000));
  EXPECT_TRUE(Content->get_visible());
  Released = true;

  int Homes = 0;
  Content->signal_home_request().connect([&] { ++Homes; });
  EXPECT_TRUE(Loaded([&] { Keys("alt+Home"); })); // the channel page comes
  EXPECT_EQ(Homes, 1);
  {
    TPrintDialogWatch Watch;
    Keys("ctrl+p");
    EXPECT_TRUE(test::PumpUntil([&] { return Watch.Seen; }, 10000));
  }

  // Escape on an idle page hides the window; the keyboard goes back to the main window.
  ASSERT_TRUE(Activate(*Content));
  Keys("Escape");
  EXPECT_TRUE(test::PumpUntil([&] { return !Content->get_visible(); }, 5000));
  EXPECT_TRUE(test::PumpUntil([&] { return Form->is_active(); }, 5000));

  // Ctrl+W hides it as well.
  Form->AboutBtClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Content->get_visible(); }, 5000));
  ASSERT_TRUE(Activate(*Content));
  Keys("ctrl+w");
  EXPECT_TRUE(test::PumpUntil([&] { return !Content->get_visible(); }, 5000));
  EXPECT_TRUE(test::PumpUntil([&] { return Form->is_active(); }, 5000));
}

TEST_F(MainFormAccess, ShowingAPageLeavesTheKeyboardInTheList) {
  ASSERT_TRUE(Activate(*Form));
  CursorOn(Form->Sites().List, rowFirst);
  Form->AboutBtClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Content->get_visible(); }, 5000));
  test::PumpFor(500);
  EXPECT_TRUE(Form->is_active());
  EXPECT_FALSE(Content->is_active());
  EXPECT_TRUE(Form->Sites().List.has_focus());
  // The next key still goes to the list.
  Keys("Down");
  EXPECT_EQ(Form->Sites().Selected(), rowHeld);
}

} // namespace
} // namespace vesk
