// The background refresh in the window, against loopback servers on two hosts (127.0.0.1 and
// 127.0.0.2) and a stand-in notification service on a private session bus: Refresh all sets the
// counts and leaves the item list alone and says how many feeds failed, a 429 keeps its host quiet
// while the other host is fetched, no cookie is sent, one notification per round reaches the
// service, a failed mark outlives a restart, a move's status gives way to the next round, a paused
// feed gets no request until resumed, and the Preferences dialog saves the [Reader] keys in one write.
#include "app/MainFormTestKit.h"

#include "content/ContentForm.h"
#include "common/TestSupport.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace vesk;

namespace {

// org.freedesktop.Notifications on its own connection: records every Notify and CloseNotification.
class TNotificationService {
public:
  struct TNotice {
    std::string Summary, Body;
  };
  std::vector<TNotice> Shown;
  int Closed = 0;

  bool Start() {
    GError *Err = nullptr;
    gchar *Address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &Err);
    if (!Address) {
      g_clear_error(&Err);
      return false;
    }
    FConnection = g_dbus_connection_new_for_address_sync(
        Address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &Err);
    g_free(Address);
    if (!FConnection) {
      g_clear_error(&Err);
      return false;
    }
    static const char Xml[] = R"(<node><interface name="org.freedesktop.Notifications">
      <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
        <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
        <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
        <arg type="u" direction="out"/></method>
      <method name="CloseNotification"><arg type="u" direction="in"/></method>
      <method name="GetCapabilities"><arg type="as" direction="out"/></method>
      <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
        <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
      <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
      <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    </interface></node>)";
    GDBusNodeInfo *Node = g_dbus_node_info_new_for_xml(Xml, nullptr);
    static const GDBusInterfaceVTable VTable = {&TNotificationService::Call, nullptr, nullptr, {}};
    FRegistration = g_dbus_connection_register_object(FConnection, "/org/freedesktop/Notifications",
                                                      Node->interfaces[0], &VTable, this, nullptr, nullptr);
    g_dbus_node_info_unref(Node);
    GVariant *Reply = g_dbus_connection_call_sync(
        FConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &Err);
    if (!Reply) {
      g_clear_error(&Err);
      return false;
    }
    g_variant_unref(Reply);
    return FRegistration != 0;
  }
  // A click on the last notification, as the desktop reports it.
  void Click() {
    g_dbus_connection_emit_signal(FConnection, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", FLastId, "default"), nullptr);
  }
  ~TNotificationService() {
    if (FConnection) {
      if (FRegistration)
        g_dbus_connection_unregister_object(FConnection, FRegistration);
      g_dbus_connection_close_sync(FConnection, nullptr, nullptr);
      g_object_unref(FConnection);
    }
  }

private:
  static void Call(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *Method,
                   GVariant *Parameters, GDBusMethodInvocation *Invocation, gpointer Data) {
    auto *Self = static_cast<TNotificationService *>(Data);
    if (g_strcmp0(Method, "Notify") == 0) {
      const gchar *Summary = nullptr, *Body = nullptr;
      g_variant_get_child(Parameters, 3, "&s", &Summary);
      g_variant_get_child(Parameters, 4, "&s", &Body);
      Self->Shown.push_back({Summary, Body});
      g_dbus_method_invocation_return_value(Invocation, g_variant_new("(u)", ++Self->FLastId));
    } else if (g_strcmp0(Method, "CloseNotification") == 0) {
      ++Self->Closed;
      g_dbus_method_invocation_return_value(Invocation, nullptr);
    } else if (g_strcmp0(Method, "GetCapabilities") == 0) {
      const gchar *Caps[] = {"body", "actions", nullptr};
      g_dbus_method_invocation_return_value(Invocation, g_variant_new("(^as)", Caps));
    } else {
      g_dbus_method_invocation_return_value(Invocation, g_variant_new("(ssss)", "stand-in", "vesk", "1", "1.2"));
    }
  }
  GDBusConnection *FConnection = nullptr;
  guint FRegistration = 0;
  guint32 FLastId = 0;
};

std::string FeedXml(const std::vector<std::string> &Titles) { return test::RssWithItems(Titles); }

class MainFormRefresh : public test::TWindowTest {
protected:
  static void SetUpTestSuite() {
    // The private bus first: GLib reads its address once.
    // The private bus takes DISPLAY away (so a test can't reach the desktop's bus through X): the
    // test's own display comes back.
    const std::string Display = g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "";
    Bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(Bus);
    if (!Display.empty())
      g_setenv("DISPLAY", Display.c_str(), TRUE);
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(Bus);
    g_object_unref(Bus);
  }

  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    ASSERT_TRUE(Service.Start()) << "no stand-in notification service";
    std::string Error;
    ASSERT_TRUE(Notifier.Start(Error)) << Error;

    A.Route("/a", [this](int Fd, const test::THttpRequest &) {
      test::TLoopbackServer::Reply(Fd, 200, "OK", FeedXml(ATitles), "Set-Cookie: visit=1\r\n");
    });
    A.Route("/b", [](int Fd, const test::THttpRequest &R) {
      if (R.HasHeader("If-None-Match: \"v1\""))
        test::TLoopbackServer::Reply(Fd, 304, "Not Modified", "", "ETag: \"v1\"\r\n", false);
      else
        test::TLoopbackServer::Reply(Fd, 200, "OK", FeedXml({"b1"}), "ETag: \"v1\"\r\n");
    });
    B.Route("/a", [](int Fd, const test::THttpRequest &) {
      test::TLoopbackServer::Reply(Fd, 429, "Too Many Requests", "slow down", "Retry-After: 120\r\n");
    });
    B.Route("/b", test::TLoopbackServer::Fixed(200, "OK", FeedXml({"x"})));

    // Each test starts with an empty store: cool-downs and schedules of an earlier test stay there.
    test::TWindowStart With;
    With.FreshStore = true;
    With.Feeds = {{"Alpha <b>one</b>", A.Url("/a")}, {"Alpha two", A.Url("/b")}, {"Beta one", B.Url("/a")}, {"Beta two", B.Url("/b")}};
    With.Content = false;
    With.Before = [this](TMainForm &F) { F.SetNotifier(&Notifier); };
    Notifier.OnActivate = [this] { ++Activated; };
    Start(With);
    ASSERT_EQ(Form->Sites().Count(), test::FeedRow(4));
  }
  // The window again, as a new run of the reader sees the settings and the store (no notifier).
  void StartAgain() {
    test::TWindowStart Again;
    Again.Feeds.reset();
    Again.Content = false;
    Start(Again);
  }

  void RefreshAllAndWait() {
    Form->RefreshAllClick();
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000)) << "the round never ended";
    test::PumpFor(100); // the notification's call reaches the stand-in
  }

  static GTestDBus *Bus;
  test::TLoopbackServer A{"127.0.0.1"};
  test::TLoopbackServer B{"127.0.0.2"};
  std::vector<std::string> ATitles{"a1", "a2", "a3"};
  TNotificationService Service;
  TDesktopNotifier Notifier;
  int Activated = 0;
};

GTestDBus *MainFormRefresh::Bus = nullptr;

TEST_F(MainFormRefresh, RefreshAllCountsWithoutTouchingTheItemList) {
  // An item list from a feed read before.
  const std::string File = Downloads.Path() + "/shown.xml";
  std::ofstream(File) << FeedXml({"shown one", "shown two"});
  ASSERT_TRUE(Form->LoadDownloadedFile(File));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 10000));
  ASSERT_EQ(Form->Items().Count(), 2);
  const int Page = Form->PageControl.get_current_page();

  std::vector<std::string> Labels;
  Form->ItemsLabel.property_label().signal_changed().connect([&] { Labels.push_back(Form->ItemsLabel.get_text()); });
  RefreshAllAndWait();

  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(0)), 3);
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(1)), 1);
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(2)), 0); // the busy host
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(3)), 0); // its other feed waits for the cool-down
  ASSERT_EQ(Form->Items().Count(), 2);
  EXPECT_EQ(Form->Items().Cell(0, 0), "shown one");
  EXPECT_EQ(Form->PageControl.get_current_page(), Page);
  EXPECT_EQ(Form->ProgressBar.Position(), 0);
  ASSERT_FALSE(Labels.empty());
  EXPECT_EQ(Labels.front(), "refreshing... 4 feeds left");
  EXPECT_EQ(Labels.back(), "refresh done: 3 feeds, 1 failed"); // the busy host's 429
  // A feed's first fetch is no news.
  EXPECT_TRUE(Service.Shown.empty());
}

// A double-click on a feed being fetched in the background waits for that fetch and lists what it
// brought: the server is asked once, and the visible chain shows no box.
TEST_F(MainFormRefresh, ADoubleClickOnAFeedBeingRefreshedWaitsForThatFetch) {
  std::atomic<bool> Release{false};
  A.Route("/a", [&](int Fd, const test::THttpRequest &) {
    for (int I = 0; I < 1000 && !Release; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    test::TLoopbackServer::Reply(Fd, 200, "OK", FeedXml({"s1", "s2"}), "ETag: \"s\"\r\n");
  });
  Form->Refresher().RefreshFeed(A.Url("/a"));
  ASSERT_TRUE(test::PumpUntil([&] { return A.Requests("/a") == 1; }, 10000));
  ASSERT_TRUE(Form->Refresher().Refreshing(A.Url("/a")));
  Form->Sites().Select(test::FeedRow(0));
  Form->DownloadBtClick();
  test::PumpFor(200);
  EXPECT_FALSE(Form->DownloadBt.get_sensitive()); // waiting for the fetch
  EXPECT_EQ(Form->Items().Count(), 0);
  Release = true;
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Items().Count() == 2 && !Form->Loader().ChainRunning(); }, 20000));
  EXPECT_EQ(Form->Items().Cell(0, 0), "s1");
  EXPECT_EQ(A.Requests("/a"), 1);
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
}

TEST_F(MainFormRefresh, ABusyHostStaysQuietWhileTheOtherIsFetched) {
  RefreshAllAndWait();
  EXPECT_EQ(B.Requests("/a"), 1);
  EXPECT_EQ(B.Requests("/b"), 0);
  const TUnixTime Now = g_get_real_time() / G_USEC_PER_SEC;
  EXPECT_TRUE(Form->Refresher().CoolDowns().Cooling("127.0.0.2", Now));
  EXPECT_FALSE(Form->Refresher().CoolDowns().Cooling("127.0.0.2", Now + 125));
  const TFeedSchedule *Busy = Form->Refresher().Schedule(B.Url("/a"));
  ASSERT_NE(Busy, nullptr);
  EXPECT_EQ(Busy->FailuresInRow, 0);

  RefreshAllAndWait();
  EXPECT_EQ(A.Requests("/a"), 2);
  EXPECT_EQ(A.Requests("/b"), 2);
  EXPECT_EQ(B.Requests("/a"), 1);
  EXPECT_EQ(B.Requests("/b"), 0);
  // The row of the busy host's feed says its last fetch failed.
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(2)), "The last refresh failed: Error, cannot download (code 429)");
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(0)), "");
  // A screen reader hears it too, in the name cell's name and description.
  std::string Description;
  EXPECT_EQ(test::CellTextName(Form->Sites().List, test::FeedRow(2), 0, &Description),
            Form->Sites().Cell(test::FeedRow(2), 0) + ", The last refresh failed: Error, cannot download (code 429)");
  EXPECT_EQ(Description, "The last refresh failed: Error, cannot download (code 429)");
  EXPECT_EQ(test::CellTextName(Form->Sites().List, test::FeedRow(0), 0, &Description), Form->Sites().Cell(test::FeedRow(0), 0));
  EXPECT_EQ(Description, "");
  // The second fetch of a feed with a kept copy is conditional; its 304 keeps the count.
  const auto BHeaders = A.HeadersOf("/b");
  ASSERT_EQ(BHeaders.size(), 2u);
  EXPECT_EQ(BHeaders[0].find("If-None-Match"), std::string::npos);
  EXPECT_NE(BHeaders[1].find("If-None-Match: \"v1\""), std::string::npos);
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(1)), 1);
  // Background fetches send no cookie, though the server set one.
  for (const std::string &Headers : A.HeadersOf("/a"))
    EXPECT_EQ(Headers.find("Cookie:"), std::string::npos) << Headers;
}

TEST_F(MainFormRefresh, OneNotificationPerRoundWithNewItems) {
  RefreshAllAndWait();
  EXPECT_TRUE(Service.Shown.empty());
  ATitles.push_back("a4");
  ATitles.push_back("a5");
  RefreshAllAndWait();
  ASSERT_EQ(Service.Shown.size(), 1u);
  EXPECT_EQ(Service.Shown[0].Summary, "2 new items");
  EXPECT_EQ(Service.Shown[0].Body, "Alpha one");
  // Nothing new: nothing shown.
  RefreshAllAndWait();
  EXPECT_EQ(Service.Shown.size(), 1u);
  // Once everything is read, it is withdrawn.
  Form->Memory().MarkAllRead(TReaderMemory::FeedKey(A.Url("/b")));
  EXPECT_EQ(Service.Closed, 0);
  Form->Sites().Select(test::FeedRow(0));
  Form->MarkAllReadClick();
  EXPECT_TRUE(test::PumpUntil([&] { return Service.Closed == 1; }, 5000));
  // The next round's notification, clicked, brings the window forward.
  ATitles.push_back("a6");
  RefreshAllAndWait();
  ASSERT_EQ(Service.Shown.size(), 2u);
  EXPECT_EQ(Service.Shown[1].Summary, "1 new item");
  Service.Click();
  EXPECT_TRUE(test::PumpUntil([&] { return Activated == 1; }, 5000));
}

// A feed whose whole relocation chain is permanent on three fetches in a row moves: the sites file
// holds the final address, the status line says so and the feed's memory follows it. A chain with a
// temporary hop, alone or among permanent ones, never moves it.
TEST_F(MainFormRefresh, AFeedMovesAfterThreeWholePermanentChainsOnly) {
  A.Route("/final", test::TLoopbackServer::Fixed(200, "OK", FeedXml({"m1", "m2", "m3"})));
  const std::string Old = A.Url("/b"), Final = A.Url("/final");
  // /b, then /hop1, /hop2, ... answer with these statuses, the last hop leading to /final.
  auto Chain = [&](const std::vector<int> &Statuses) {
    for (size_t I = 0; I < Statuses.size(); ++I) {
      const std::string To = I + 1 < Statuses.size() ? A.Url("/hop" + std::to_string(I + 1)) : Final;
      A.Route(I == 0 ? "/b" : "/hop" + std::to_string(I), [Status = Statuses[I], To](int Fd, const test::THttpRequest &) {
        test::TLoopbackServer::Reply(Fd, Status, "Moved", "", "Location: " + To + "\r\n");
      });
    }
  };
  auto Fetch = [&](int Times) {
    for (int I = 0; I < Times; ++I) {
      Form->Refresher().RefreshFeed(Form->Sites().Cell(test::FeedRow(1), 1));
      ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000));
    }
  };
  for (const std::vector<int> &Statuses : {std::vector<int>{302}, std::vector<int>{301, 307, 308}}) {
    SCOPED_TRACE(Statuses.size());
    Chain(Statuses);
    ASSERT_NO_FATAL_FAILURE(Fetch(3));
    EXPECT_EQ(test::StoredFeeds()[1], "Alpha two=" + Old);
    EXPECT_EQ(Form->Sites().Cell(test::FeedRow(1), 1), Old);
  }
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(1)), 3);
  TRssItem Read;
  Read.Link = "http://example.com/m1";
  Form->Memory().MarkRead(TReaderMemory::FeedKey(Old), Read);

  Chain({301, 308});
  ASSERT_NO_FATAL_FAILURE(Fetch(2));
  EXPECT_EQ(Form->Sites().Cell(test::FeedRow(1), 1), Old) << "moved before the third fetch";
  ASSERT_NO_FATAL_FAILURE(Fetch(1));
  EXPECT_EQ(test::StoredFeeds(), (std::vector<std::string>{"Alpha <b>one</b>=" + A.Url("/a"), "Alpha two=" + Final,
                                                           "Beta one=" + B.Url("/a"), "Beta two=" + B.Url("/b")}));
  EXPECT_EQ(Form->Sites().Cell(test::FeedRow(1), 1), Final);
  EXPECT_EQ(Form->ItemsLabel.get_text(), "Alpha two has moved to " + Final);
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(1)), 2) << "the read mark stayed behind";
  EXPECT_EQ(Form->Memory().UnreadCount(TReaderMemory::FeedKey(Old)), 0);
  EXPECT_FALSE(Form->Memory().KeptCopy(TReaderMemory::FeedKey(Final)).empty());
  // From now on the final address is asked directly.
  const int Asked = A.Requests("/b");
  ASSERT_NO_FATAL_FAILURE(Fetch(1));
  EXPECT_EQ(A.Requests("/b"), Asked);
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(1)), 2);
  // The next round's start took the move's word off the status line.
  EXPECT_EQ(Form->ItemsLabel.get_text(), "");
}

// A fetch the store can't record keeps nothing and says so once on the status line.
TEST_F(MainFormRefresh, ARecordThatCantBeWrittenIsToldOnce) {
  ASSERT_TRUE(Form->Memory().Store());
  TStatement(Form->Memory().Store()->Handle(),
             "CREATE TRIGGER refuse BEFORE INSERT ON item BEGIN SELECT RAISE(ABORT, 'disk full'); END")
      .Run();
  std::vector<std::string> Labels;
  Form->ItemsLabel.property_label().signal_changed().connect([&] { Labels.push_back(Form->ItemsLabel.get_text()); });
  RefreshAllAndWait();
  RefreshAllAndWait();
  EXPECT_EQ(std::count(Labels.begin(), Labels.end(), SStoreNotWritable), 1);
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(0)), 0);
  EXPECT_EQ(Form->Memory().UnreadCount(TReaderMemory::FeedKey(A.Url("/a"))), 0);
  EXPECT_TRUE(Form->Memory().Validators(TReaderMemory::FeedKey(A.Url("/b"))).ETag.empty());
}

// A feed's failed mark (its picture, hint and what a screen reader hears) is kept with its memory
// over a restart, until its next good fetch.
TEST_F(MainFormRefresh, AFailedMarkOutlivesARestartUntilTheNextGoodFetch) {
  RefreshAllAndWait();
  const std::string Failed = "The last refresh failed: Error, cannot download (code 429)";
  ASSERT_EQ(Form->Sites().Hint(test::FeedRow(2)), Failed);

  StartAgain();
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(2)), Failed);
  EXPECT_EQ(test::CellTextName(Form->Sites().List, test::FeedRow(2), 0), Form->Sites().Cell(test::FeedRow(2), 0) + ", " + Failed);
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(0)), "");

  B.Route("/a", test::TLoopbackServer::Fixed(200, "OK", FeedXml({"x"})));
  Form->Refresher().ForgetCoolDowns();
  Form->Refresher().RefreshFeed(B.Url("/a"));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000));
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(2)), "");
  EXPECT_EQ(test::CellTextName(Form->Sites().List, test::FeedRow(2), 0), Form->Sites().Cell(test::FeedRow(2), 0));
}

TEST_F(MainFormRefresh, AGoneFeedIsMarkedAndLeftAlone) {
  B.Route("/b", test::TLoopbackServer::Fixed(410, "Gone", "gone"));
  RefreshAllAndWait(); // the busy host's other feed waits for its cool-down
  EXPECT_EQ(B.Requests("/b"), 0);
  const TFeedSchedule *Gone = Form->Refresher().Schedule(B.Url("/b"));
  ASSERT_NE(Gone, nullptr);
  EXPECT_FALSE(Gone->Discontinued);
  // Once the host may be asked again, the 410 marks the feed; Refresh all leaves it out after that.
  B.Route("/a", test::TLoopbackServer::Fixed(200, "OK", FeedXml({"x"})));
  Form->Refresher().ForgetCoolDowns();
  RefreshAllAndWait();
  EXPECT_EQ(B.Requests("/b"), 1);
  EXPECT_TRUE(Form->Refresher().Schedule(B.Url("/b"))->Discontinued);
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(3)).rfind("Discontinued: the server says this feed is gone.", 0), 0u);
  RefreshAllAndWait();
  EXPECT_EQ(B.Requests("/b"), 1);
}

// "Pause updates" in the Sites menu: the paused feed gets no request in two Refresh all rounds, its
// row says so (to screen readers too) across a restart, its items leave the views, a double-click
// still downloads it, and "Resume updates" brings it back into the rounds.
TEST_F(MainFormRefresh, APausedFeedGetsNoRequestUntilResumed) {
  // The entry of the Sites menu with this label, as the menu shows it for the selected row.
  auto Entry = [&](const std::string &Label) -> Gtk::MenuItem * {
    bool Handled = false;
    g_signal_emit_by_name(Form->Sites().List.gobj(), "popup-menu", &Handled);
    test::PumpFor(20);
    Gtk::MenuItem *Found = nullptr;
    for (Gtk::Widget *W : Form->Sites().Menu.get_children())
      if (auto *Item = dynamic_cast<Gtk::MenuItem *>(W))
        if (Item->get_label() == Label && Item->get_sensitive())
          Found = Item;
    Form->Sites().Menu.popdown();
    return Found;
  };
  const int Paused = test::FeedRow(0);
  Form->Sites().Select(0); // a view's row has nothing to pause
  EXPECT_FALSE(Entry("Pause updates"));
  Form->Sites().Select(Paused);
  ASSERT_FALSE(Entry("Resume updates"));
  ASSERT_TRUE(Entry("Pause updates"));
  Entry("Pause updates")->activate();
  EXPECT_TRUE(Form->Sites().Paused(Paused));
  EXPECT_FALSE(Form->Sites().Paused(test::FeedRow(1)));
  RefreshAllAndWait();
  RefreshAllAndWait();
  EXPECT_EQ(A.Requests("/a"), 0);
  EXPECT_EQ(A.Requests("/b"), 2);
  EXPECT_EQ(Form->Sites().NewCell(0), "1"); // "All unread": the other feed's item

  // Across a restart: still paused, and heard so.
  StartAgain();
  EXPECT_TRUE(Form->Sites().Paused(Paused));
  EXPECT_EQ(Form->Sites().Hint(Paused), "paused");
  std::string Description;
  EXPECT_EQ(test::CellTextName(Form->Sites().List, Paused, 0, &Description), Form->Sites().Cell(Paused, 0) + ", paused");
  EXPECT_EQ(Description, "paused");
  RefreshAllAndWait();
  EXPECT_EQ(A.Requests("/a"), 0);

  // A double-click still downloads it; what it brings stays out of the views.
  Form->Sites().Select(Paused);
  Form->SiteListDblClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Items().Count() == 3 && !Form->Loader().ChainRunning(); }, 20000));
  EXPECT_EQ(A.Requests("/a"), 1);
  EXPECT_EQ(Form->Sites().NewCell(Paused), "3");
  EXPECT_EQ(Form->Sites().NewCell(0), "1");

  // Resumed: in the views and the rounds again.
  Form->PageControl.set_current_page(0);
  Form->Sites().Select(Paused);
  ASSERT_TRUE(Entry("Resume updates"));
  Entry("Resume updates")->activate();
  EXPECT_FALSE(Form->Sites().Paused(Paused));
  EXPECT_EQ(Form->Sites().Hint(Paused), "");
  EXPECT_EQ(Form->Sites().NewCell(0), "4");
  RefreshAllAndWait();
  EXPECT_EQ(A.Requests("/a"), 2);
  EXPECT_TRUE(Dialogs.Shown.empty());

  // Paused, deleted and added back: a new feed, not paused.
  ASSERT_TRUE(Entry("Pause updates"));
  Entry("Pause updates")->activate();
  ASSERT_TRUE(Form->Sites().Paused(Paused));
  Dialogs.Confirmations.push_back(true);
  Form->DeleteBtClick();
  Dialogs.Answers = {std::string("Alpha again"), A.Url("/a")};
  Form->AddBtClick();
  ASSERT_EQ(Form->Sites().Cell(test::FeedRow(3), 1), A.Url("/a"));
  EXPECT_FALSE(Form->Sites().Paused(test::FeedRow(3)));
}

TEST_F(MainFormRefresh, PreferencesAreSavedInOneWrite) {
  struct TAnswer : IPreferencesDialog {
    bool Edit(TReaderSettings &S) override {
      Seen = S;
      S.RefreshMinutes = 240;
      S.Notify = false;
      S.Formats = FormatsWithMore(S.Formats, true);
      S.Discover = true;
      S.PageStyle = TPageStyle::System;
      return true;
    }
    TReaderSettings Seen;
  } Answer;
  Form->SetPreferencesDialog(&Answer);
  // Ctrl+comma opens it.
  GdkEvent *Key = gdk_event_new(GDK_KEY_PRESS);
  Key->key.window = GDK_WINDOW(g_object_ref(Form->get_window()->gobj()));
  Key->key.keyval = GDK_KEY_comma;
  Key->key.state = GDK_CONTROL_MASK;
  gtk_widget_event(GTK_WIDGET(Form->gobj()), Key);
  gdk_event_free(Key);
  EXPECT_EQ(Answer.Seen.RefreshMinutes, 0); // as the test's settings file says
  const TIniText Ini = TIniFile(Form->SettingsPath()).Load();
  EXPECT_EQ(Ini.ReadString("Reader", "RefreshMinutes", ""), "240");
  EXPECT_EQ(Ini.ReadString("Reader", "Notify", ""), "0");
  EXPECT_EQ(Ini.ReadString("Reader", "Formats", ""), "rss,atom,rdf");
  EXPECT_EQ(Ini.ReadString("Reader", "Discover", ""), "1");
  EXPECT_EQ(Ini.ReadString("Reader", "PageStyle", ""), "system");
  EXPECT_EQ(Answer.Seen.PageStyle, TPageStyle::Design);
  EXPECT_EQ(Form->Reader().RefreshMinutes, 240);
  // The feeds and the rest of the file are as they were.
  EXPECT_EQ(test::StoredFeeds().size(), 4u);
}

TEST_F(MainFormRefresh, TheDialogShowsTheSettingsAndNamesItsControls) {
  TGtkPreferencesDialog Dialog(Form.get());
  std::vector<std::string> Names;
  bool PageStyleShown = true, JsonShown = true;
  Dialog.Answer = [&](Gtk::Dialog &D) {
    std::function<void(Gtk::Widget &)> Walk = [&](Gtk::Widget &W) {
      if (auto *Check = dynamic_cast<Gtk::CheckButton *>(&W)) {
        Names.push_back(Check->get_accessible()->get_name());
        if (Check->get_label() == SFormatsLabel)
          Check->set_active(false);
        if (Check->get_label() == SJsonFormatLabel) {
          JsonShown = Check->get_active();
          Check->set_active(true);
        }
        if (Check->get_label() == SPageStyleLabel) {
          PageStyleShown = Check->get_active();
          Check->set_active(true);
        }
      } else if (auto *Combo = dynamic_cast<Gtk::ComboBoxText *>(&W)) {
        Names.push_back(Combo->get_accessible()->get_name());
        Combo->set_active(3); // Off, 30 minutes, 45 minutes, 1 hour
      }
      if (auto *C = dynamic_cast<Gtk::Container *>(&W))
        for (Gtk::Widget *Child : C->get_children())
          Walk(*Child);
    };
    Walk(D);
    return static_cast<int>(Gtk::RESPONSE_OK);
  };
  TReaderSettings S;
  S.RefreshMinutes = 45; // typed into the file: offered as it is
  S.Formats = "rss,atom";
  ASSERT_TRUE(Dialog.Edit(S));
  EXPECT_EQ(Names, (std::vector<std::string>{"Refresh interval", SNotifyLabel, SFormatsLabel, SJsonFormatLabel,
                                             SDiscoverLabel, SPageStyleLabel, SLocalDatesLabel}));
  EXPECT_EQ(S.RefreshMinutes, 60);
  EXPECT_FALSE(JsonShown); // JSON feeds are not read by default
  EXPECT_EQ(S.Formats, "rss,json");
  EXPECT_FALSE(PageStyleShown); // the design's pages by default
  EXPECT_EQ(S.PageStyle, TPageStyle::System);
}

} // namespace
