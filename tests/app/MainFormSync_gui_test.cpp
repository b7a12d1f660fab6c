// Sync in the main window over a stand-in server (common/FakeSync.h): without an account nothing
// of sync runs; with one, the server's feeds join and leave the Sites list and are left out of the
// background refresh, F5 sends the queue before it syncs, a mark nudges the queue, feeds added or
// deleted here go to the server, a fault's sentence reaches the status line, the quit's wait for a
// silent server is bounded, and the Preferences section saves the account (password sealed apart,
// never in the settings file), removes it, and shows a Check's sentence while the window runs on;
// feeds kept because the server lists none any more are said and leave only on the user's word.
#include "app/MainFormTestKit.h"

#include "common/FakeSync.h"
#include "platform/PasswordSeal.h"
#include "platform/SealedSecretFile.h"
#include "sync/SyncFeeds.h"

#include <algorithm>
#include <chrono>

using namespace vesk;
using vesk::test::TFakeSyncBackend;
using vesk::test::TFakeSyncServer;

namespace {

// Feeds on a closed local port: a background fetch fails at once, and nothing leaves the machine.
const std::string LocalA = "http://127.0.0.1:9/a";
const std::string LocalB = "http://127.0.0.1:9/b";
const std::string ServerFeed = "http://127.0.0.1:9/server";

class MainFormSync : public test::TWindowTest {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    for (const char *Suffix : {"", "-wal", "-shm"})
      ::unlink((GetStorePath() + Suffix).c_str());
    ::unlink(SyncSecretFileName().c_str());
  }
  void TearDown() override {
    Server->Release(); // a call a test left hanging ends, so its thread does
    TWindowTest::TearDown();
  }

  // The window from a settings file holding Feeds, with the sync account when Account.
  void Open(const std::vector<TFeed> &Feeds, bool Account) {
    test::TWindowStart With;
    With.Feeds = Feeds;
    if (Account)
      With.Keys = {{"Sync", "Server", "https://tt.example/"}, {"Sync", "User", "me"}};
    With.Content = false;
    With.Before = [this](TMainForm &F) {
      F.SetSyncBackend(std::make_shared<TFakeSyncBackend>(Server));
      F.SetSyncSeal([this] { return NewSeal(); });
    };
    Start(With);
  }
  // The sync password's seal keeps its key in the test's folder: no keyring is asked.
  std::unique_ptr<IPasswordSeal> NewSeal() {
    return std::make_unique<TPasswordSeal>(std::make_unique<TKeyFileStore>(Downloads.File("seal.key")));
  }
  bool SyncIdle() { return Form->Sync() && !Form->Sync()->Schedule().Running(); }
  // Waits for the calls to reach Count and the driver to rest.
  std::vector<std::string> CallsAfter(size_t Count) {
    test::PumpUntil(
        [&] {
          std::lock_guard<std::mutex> G(Server->Lock);
          return Server->Calls.size() >= Count;
        },
        5000);
    test::PumpUntil([&] { return SyncIdle(); }, 5000);
    test::PumpFor(20);
    return Server->TakeCalls();
  }
  std::vector<std::string> SiteNames() {
    std::vector<std::string> Names;
    for (int Row = test::FeedRow(0); Row < Form->Sites().Count(); ++Row)
      Names.push_back(Form->Sites().Cell(Row, 0));
    return Names;
  }
  void PressF5() {
    GdkEvent *Key = gdk_event_new(GDK_KEY_PRESS);
    Key->key.window = GDK_WINDOW(g_object_ref(Form->get_window()->gobj()));
    Key->key.keyval = GDK_KEY_F5;
    gtk_widget_event(GTK_WIDGET(Form->gobj()), Key);
    gdk_event_free(Key);
  }

  std::shared_ptr<TFakeSyncServer> Server = std::make_shared<TFakeSyncServer>();
};

} // namespace

TEST_F(MainFormSync, WithoutAnAccountNothingOfSyncRuns) {
  Open({{"A", LocalA}}, false);
  PressF5();
  Dialogs.Confirmations.push_back(true);
  Form->Sites().Select(test::FeedRow(0));
  Form->DeleteBtClick();
  test::PumpFor(100);
  EXPECT_TRUE(Server->TakeCalls().empty());
  EXPECT_EQ(std::string::npos, test::ReadFileBytes(GetSettingsPath()).find("[Sync]"));
}

TEST_F(MainFormSync, TheServersFeedsJoinAndLeaveTheListAndAreLeftToSync) {
  Server->Outcome.FeedsToAdd = {{ServerFeed, "From the server"}, {"http://127.0.0.1:9/x\ny", "Broken"}};
  Server->Outcome.FeedsToRemove = {LocalB};
  Server->Keys = {TReaderMemory::FeedKey(ServerFeed)};
  Open({{"A", LocalA}, {"B", LocalB}}, true);
  // At start: the store's queue on, the queue sent, then the sync with the Sites list.
  EXPECT_EQ((std::vector<std::string>{"on", "send", "sync 2"}), CallsAfter(3));
  EXPECT_EQ((std::vector<std::string>{"A", "From the server"}), SiteNames());
  EXPECT_EQ((std::vector<std::string>{"A=" + LocalA, "From the server=" + ServerFeed}), test::StoredFeeds());
  // The server's own changes are not sent back to it as subscriptions of ours.
  EXPECT_TRUE(Server->TakeCalls().empty());
  // The background refresh leaves the server's feed to sync: F5 fetches A alone.
  Server->Outcome = {};
  Form->Refresher().ForgetCoolDowns();
  PressF5();
  EXPECT_TRUE(Form->Refresher().Refreshing(LocalA));
  EXPECT_FALSE(Form->Refresher().Refreshing(ServerFeed));
  // F5 syncs at once: the queue first, then the server's feeds and states.
  EXPECT_EQ((std::vector<std::string>{"send", "sync 2"}), CallsAfter(2));
}

TEST_F(MainFormSync, FeedsAddedOrDeletedHereGoToTheServer) {
  Open({{"A", LocalA}, {"B", LocalB}}, true);
  CallsAfter(3);
  Dialogs.Answers = {std::string("New"), std::string("http://127.0.0.1:9/new")};
  Form->AddBtClick();
  EXPECT_EQ((std::vector<std::string>{"subscribe http://127.0.0.1:9/new"}), Server->TakeCalls());
  // No to the question: nothing leaves.
  Form->Sites().Select(test::FeedRow(0));
  Dialogs.Confirmations = {false};
  Form->DeleteBtClick();
  EXPECT_TRUE(Server->TakeCalls().empty());
  Form->Sites().Select(test::FeedRow(0));
  Dialogs.Confirmations = {true};
  Form->DeleteBtClick();
  EXPECT_EQ((std::vector<std::string>{"unsubscribe " + LocalA}), Server->TakeCalls());
}

TEST_F(MainFormSync, AMarkNudgesTheQueue) {
  Open({{"A", LocalA}}, true);
  CallsAfter(3);
  {
    std::lock_guard<std::mutex> G(Server->Lock);
    Server->Pending = MarkBatchAtOnce + 1; // as the store counts after the mark below
  }
  Form->Sites().Select(test::FeedRow(0));
  Form->MarkAllReadClick();
  EXPECT_EQ((std::vector<std::string>{"send"}), CallsAfter(1));
}

TEST_F(MainFormSync, AFaultIsOneSentenceOnTheStatusLine) {
  Server->Fault = {TSyncFault::LoginRefused, "The sync server refused the user name or password."};
  Open({{"A", LocalA}}, true);
  CallsAfter(2);
  EXPECT_EQ("The sync server refused the user name or password.", std::string(Form->ItemsLabel.get_text()));
  EXPECT_EQ(test::StoredFeeds(), (std::vector<std::string>{"A=" + LocalA})); // nothing local changed
  // A good sync takes the sentence away.
  Server->Fault = {};
  Form->RefreshAllClick();
  CallsAfter(2);
  EXPECT_NE("The sync server refused the user name or password.", std::string(Form->ItemsLabel.get_text()));
  EXPECT_EQ("", Form->Sync()->LastFault());
}

TEST_F(MainFormSync, QuitWithASilentServerReturnsWithinTheBound) {
  Open({{"A", LocalA}}, true);
  CallsAfter(3);
  {
    std::lock_guard<std::mutex> G(Server->Lock);
    Server->Pending = 4;
    Server->Hang = true;
  }
  Form->SetSyncQuitSeconds(0.4);
  const auto Start = std::chrono::steady_clock::now();
  Form->FormClose();
  const auto Took = std::chrono::steady_clock::now() - Start;
  EXPECT_LT(Took, std::chrono::milliseconds(1500));
  EXPECT_GE(Took, std::chrono::milliseconds(390)); // it did wait for the queue
  EXPECT_EQ((std::vector<std::string>{"send by deadline"}), Server->TakeCalls());
}

TEST_F(MainFormSync, PreferencesSaveTheAccountAndCheckAnswersWhileTheWindowRuns) {
  Open({{"A", LocalA}}, false);
  TGtkPreferencesDialog Dialog(Form.get());
  Form->SetPreferencesDialog(&Dialog);
  std::string Shown, WhileChecking, FaultShown;
  std::vector<std::string> Names;
  struct TTyping {
    const char *Server, *User, *Password;
    bool Check;
  } Typing{"https://tt.example/", "me", "s3cret pw", true};
  Dialog.Answer = [&](Gtk::Dialog &D) {
    Gtk::Entry *Server = nullptr, *User = nullptr, *Password = nullptr;
    Gtk::Button *Check = nullptr;
    std::vector<Gtk::Label *> Labels;
    std::function<void(Gtk::Widget &)> Walk = [&](Gtk::Widget &W) {
      auto *E = dynamic_cast<Gtk::Entry *>(&W);
      if (E && std::string(E->get_accessible()->get_name()).rfind("Sync ", 0) == 0) {
        // The sync section's entries (the dialog has others, such as the words that hide items).
        const std::string Name = E->get_accessible()->get_name();
        Names.push_back(Name);
        (Name == "Sync server address" ? Server : Name == "Sync user" ? User : Password) = E;
      } else if (auto *B = dynamic_cast<Gtk::Button *>(&W); B && B->get_label() == SSyncCheckLabel) {
        Check = B;
      } else if (auto *L = dynamic_cast<Gtk::Label *>(&W)) {
        Labels.push_back(L);
      }
      if (auto *C = dynamic_cast<Gtk::Container *>(&W))
        for (Gtk::Widget *Child : C->get_children())
          Walk(*Child);
    };
    Walk(D);
    if (!Server || !User || !Password || !Check)
      return static_cast<int>(Gtk::RESPONSE_CANCEL);
    EXPECT_FALSE(Password->get_visibility());
    for (Gtk::Label *L : Labels)
      if (std::string(L->get_text()).rfind(SSyncLastFault, 0) == 0 && L->get_visible())
        FaultShown = L->get_text();
    Server->set_text(Typing.Server);
    User->set_text(Typing.User);
    Password->set_text(Typing.Password);
    if (Typing.Check) {
      {
        std::lock_guard<std::mutex> G(this->Server->Lock);
        this->Server->Hang = true; // a slow server: the main loop keeps running meanwhile
      }
      Check->clicked();
      test::PumpFor(100);
      for (Gtk::Label *L : Labels)
        if (std::string(L->get_text()) == SSyncChecking)
          WhileChecking = L->get_text();
      this->Server->Release();
      test::PumpUntil(
          [&] {
            for (Gtk::Label *L : Labels)
              if (std::string(L->get_text()).rfind("Logged in", 0) == 0)
                return true;
            return false;
          },
          5000);
      for (Gtk::Label *L : Labels)
        if (std::string(L->get_text()).rfind("Logged in", 0) == 0)
          Shown = L->get_text();
    }
    return static_cast<int>(Gtk::RESPONSE_OK);
  };
  Form->PreferencesClick();
  std::sort(Names.begin(), Names.end()); // the grid lists its children in no order of ours
  EXPECT_EQ((std::vector<std::string>{"Sync password", "Sync server address", "Sync user"}), Names);
  EXPECT_EQ(SSyncChecking, WhileChecking);
  EXPECT_EQ("Logged in to https://tt.example/ as me.", Shown);
  // Saved: the two keys in the file, the password sealed apart and never in the file.
  const std::string File = test::ReadFileBytes(GetSettingsPath());
  EXPECT_NE(std::string::npos, File.find("[Sync]\nServer=https://tt.example/\nUser=me\n"));
  EXPECT_EQ(std::string::npos, File.find("s3cret"));
  auto Seal = NewSeal();
  EXPECT_EQ("s3cret pw", TSealedSecretFile(*Seal, SyncSecretFileName()).Read());
  EXPECT_EQ(std::string::npos, test::ReadFileBytes(SyncSecretFileName()).find("s3cret"));
  // The account in force: the check, then the store's queue on and a first sync with it.
  EXPECT_EQ((std::vector<std::string>{"check me:s3cret pw@https://tt.example/", "on", "send", "sync 1"}), CallsAfter(4));
  EXPECT_EQ("s3cret pw", Form->Sync()->Account().Password);

  // A fault of the last sync shows in the dialog; emptying the user removes the account.
  Server->Fault = {TSyncFault::Unreachable, "The sync server can't be reached."};
  Form->RefreshAllClick();
  CallsAfter(1);
  Server->Fault = {};
  Typing = {"https://tt.example/", "", "", false};
  Form->PreferencesClick();
  EXPECT_EQ(std::string(SSyncLastFault) + "The sync server can't be reached.", FaultShown);
  EXPECT_EQ(std::string::npos, test::ReadFileBytes(GetSettingsPath()).find("[Sync]"));
  EXPECT_FALSE(g_file_test(SyncSecretFileName().c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(Form->Sync()->On());
  EXPECT_EQ((std::vector<std::string>{"off"}), CallsAfter(1));
  EXPECT_EQ(test::StoredFeeds(), (std::vector<std::string>{"A=" + LocalA})); // everything local stays
}

TEST_F(MainFormSync, TheAccountIsReadAtStartWithItsSealedPassword) {
  auto Seal = NewSeal();
  ASSERT_TRUE(TSealedSecretFile(*Seal, SyncSecretFileName()).Write("kept pw"));
  Open({{"A", LocalA}}, true);
  ASSERT_TRUE(Form->Sync());
  EXPECT_TRUE(Form->Sync()->On());
  EXPECT_EQ("https://tt.example/", Form->Sync()->Account().Server);
  EXPECT_EQ("me", Form->Sync()->Account().User);
  EXPECT_EQ("kept pw", Form->Sync()->Account().Password);
  EXPECT_EQ((std::vector<std::string>{"on", "send", "sync 1"}), CallsAfter(3));
}

namespace {
const std::string LocalC = "http://127.0.0.1:9/c";
}

TEST_F(MainFormSync, FeedsKeptFromAServerListingNoneAreSaidAndLeaveOnlyOnRequest) {
  Server->Outcome.FeedsKept = {LocalA, LocalB};
  Open({{"A", LocalA}, {"B", LocalB}, {"C", LocalC}}, true);
  EXPECT_EQ((std::vector<std::string>{"on", "send", "sync 3"}), CallsAfter(3));
  EXPECT_EQ(KeptFeedsSentence(2), std::string(Form->ItemsLabel.get_text()));
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), SiteNames()) << "nothing leaves on the server's word";
  // The store's mark of the kept feeds, as the sync left it.
  for (const std::string &Address : {LocalA, LocalB})
    TStatement(Form->Memory().Store()->Handle(), "INSERT INTO feed (address, server_known) VALUES (?1, 3) "
                                                 "ON CONFLICT (address) DO UPDATE SET server_known = 3")
        .Bind(1, TReaderMemory::FeedKey(Address))
        .Run();

  TGtkPreferencesDialog Dialog(Form.get());
  Form->SetPreferencesDialog(&Dialog);
  std::string Said;
  bool Clicked = false;
  Dialog.Answer = [&](Gtk::Dialog &D) {
    std::function<void(Gtk::Widget &)> Walk = [&](Gtk::Widget &W) {
      if (auto *L = dynamic_cast<Gtk::Label *>(&W); L && L->get_visible() && L->get_text() == KeptFeedsSentence(2))
        Said = L->get_text();
      if (auto *B = dynamic_cast<Gtk::Button *>(&W); B && B->get_visible() && B->get_label() == SRemoveKeptFeeds) {
        B->clicked();
        Clicked = true;
        return;
      }
      if (auto *C = dynamic_cast<Gtk::Container *>(&W))
        for (Gtk::Widget *Child : C->get_children())
          Walk(*Child);
    };
    D.show_all();
    Walk(D);
    return static_cast<int>(Gtk::RESPONSE_CANCEL);
  };
  Form->PreferencesClick();
  EXPECT_EQ(KeptFeedsSentence(2), Said);
  ASSERT_TRUE(Clicked);
  EXPECT_EQ((std::vector<std::string>{"C"}), SiteNames());
  EXPECT_EQ((std::vector<std::string>{"C=" + LocalC}), test::StoredFeeds());
  EXPECT_TRUE(KeptFeedKeys(*Form->Memory().Store()).empty());
  EXPECT_NE(KeptFeedsSentence(2), std::string(Form->ItemsLabel.get_text()));
  for (const std::string &Call : Server->TakeCalls())
    EXPECT_NE(0u, Call.rfind("unsubscribe", 0)) << "they are no server's feeds: nothing to unsubscribe";
}
