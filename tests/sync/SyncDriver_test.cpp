// Sync's driver over a stand-in server (common/FakeSync.h) on the real worker thread and GLib's
// main loop: nothing runs without an account, a whole sync sends the queue before it pulls, its
// outcome and faults reach the host, removing the account stops everything, marks are sent at
// once past the batch size, a Check answers off the main thread, and the quit's wait is bounded.
#include "sync/SyncDriver.h"

#include "common/FakeSync.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>

using namespace vesk;
using vesk::test::TFakeSyncBackend;
using vesk::test::TFakeSyncServer;

namespace {

bool PumpUntil(const std::function<bool()> &Done, int Milliseconds = 5000) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End)
      return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(1000);
  }
  return true;
}

class SyncDriverTest : public ::testing::Test {
protected:
  std::shared_ptr<TFakeSyncServer> Server = std::make_shared<TFakeSyncServer>();
  std::vector<TSyncOutcome> Applied;
  std::vector<std::string> Faults;
  int64_t Armed = -2;
  int64_t Clock = 1000000;
  std::unique_ptr<TSyncDriver> Driver;

  SyncDriverTest() {
    TSyncDriver::THost Host;
    Host.LocalFeeds = [] { return std::vector<TLocalFeed>{{"http://a/", "A"}, {"http://b/", "B"}}; };
    Host.Apply = [this](const TSyncOutcome &O) { Applied.push_back(O); };
    Host.ShowFault = [this](const std::string &Text) { Faults.push_back(Text); };
    Host.ArmTimer = [this](int64_t Ms) { Armed = Ms; };
    Host.Now = [this] { return Clock; };
    Driver = std::make_unique<TSyncDriver>(std::make_shared<TFakeSyncBackend>(Server), std::move(Host));
  }
  ~SyncDriverTest() override {
    Server->Release(); // a hung call ends, so its thread does
  }
  bool Idle() { return !Driver->Schedule().Running(); }
  static TSyncAccount Account() { return {"https://tt.example/", "me", "pw"}; }
};

} // namespace

TEST_F(SyncDriverTest, WithoutAnAccountNothingRuns) {
  Driver->SetInterval(30);
  Driver->SyncNow();
  Driver->MarksChanged();
  Driver->Tick();
  Driver->FeedAdded("http://c/");
  Driver->FeedDeleted("http://a/");
  Driver->Quit(0.2);
  g_usleep(50000);
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(Server->TakeCalls().empty()); // not even the store's queue is turned on
  EXPECT_TRUE(Applied.empty());
  EXPECT_FALSE(Driver->On());
}

// Refresh all asks for the reconciliation of every id; the start's and the interval's syncs do not.
TEST_F(SyncDriverTest, RefreshAllAsksForTheWholeReconciliation) {
  Driver->SetInterval(30);
  Driver->SetAccount(Account());
  ASSERT_TRUE(PumpUntil([&] { return Applied.size() == 1 && Idle(); }));
  EXPECT_EQ(Server->SyncsAsked, 0);
  Clock += 30 * 60 * 1000;
  Driver->Tick();
  ASSERT_TRUE(PumpUntil([&] { return Applied.size() == 2 && Idle(); }));
  EXPECT_EQ(Server->SyncsAsked, 0);
  Driver->SyncNow();
  ASSERT_TRUE(PumpUntil([&] { return Applied.size() == 3 && Idle(); }));
  EXPECT_EQ(Server->SyncsAsked, 1);
}

TEST_F(SyncDriverTest, AnAccountSyncsQueueFirstAndTheOutcomeReachesTheWindow) {
  Server->Outcome.FeedsToAdd = {{"http://c/", "C"}};
  Server->Keys = {"http://c/"};
  Driver->SetAccount(Account());
  ASSERT_TRUE(PumpUntil([&] { return !Applied.empty() && Idle(); }));
  EXPECT_EQ((std::vector<std::string>{"on", "send", "sync 2"}), Server->TakeCalls());
  ASSERT_EQ(1u, Applied[0].FeedsToAdd.size());
  EXPECT_EQ("C", Applied[0].FeedsToAdd[0].Name);
  EXPECT_EQ(1u, Driver->ServerKeys().count("http://c/"));
  EXPECT_TRUE(Faults.empty());
  EXPECT_EQ(-1, Armed); // no interval, no queue: nothing to wake for
  // Feeds added and deleted here go to the store's queue for the server.
  Driver->FeedAdded("http://d/");
  Driver->FeedDeleted("http://a/");
  EXPECT_EQ((std::vector<std::string>{"subscribe http://d/", "unsubscribe http://a/"}), Server->TakeCalls());
}

TEST_F(SyncDriverTest, AFaultIsOneSentenceUntilAGoodSync) {
  Server->Fault = {TSyncFault::Unreachable, "The sync server can't be reached."};
  Driver->SetAccount(Account());
  ASSERT_TRUE(PumpUntil([&] { return !Faults.empty() && Idle(); }));
  // The failed queue stops the sync: nothing is pulled over marks not sent.
  EXPECT_EQ((std::vector<std::string>{"on", "send"}), Server->TakeCalls());
  EXPECT_EQ((std::vector<std::string>{"The sync server can't be reached."}), Faults);
  EXPECT_EQ("The sync server can't be reached.", Driver->LastFault());
  EXPECT_TRUE(Applied.empty());
  Server->Fault = {};
  Driver->SyncNow();
  ASSERT_TRUE(PumpUntil([&] { return Faults.size() == 2 && Idle(); }));
  EXPECT_EQ("", Faults[1]);
  EXPECT_EQ("", Driver->LastFault());
  EXPECT_EQ(1u, Applied.size());
}

TEST_F(SyncDriverTest, RemovingTheAccountStopsSync) {
  Driver->SetAccount(Account());
  ASSERT_TRUE(PumpUntil([&] { return !Applied.empty() && Idle(); }));
  Server->TakeCalls();
  Driver->SetAccount(TSyncAccount{"", "me", "pw"});
  EXPECT_FALSE(Driver->On());
  Driver->SyncNow();
  Server->Pending = 500;
  Driver->MarksChanged();
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ((std::vector<std::string>{"off"}), Server->TakeCalls());
  EXPECT_EQ(-1, Armed);
}

TEST_F(SyncDriverTest, MarksGoAtOnceOverTheBatchSizeElseWithinAMinute) {
  Driver->SetAccount(Account());
  ASSERT_TRUE(PumpUntil([&] { return !Applied.empty() && Idle(); }));
  Server->TakeCalls();
  Server->Pending = 3;
  Driver->MarksChanged();
  EXPECT_EQ(MarkBatchSeconds * 1000, Armed);
  EXPECT_FALSE(Driver->Schedule().Running());
  Clock += MarkBatchSeconds * 1000;
  Driver->Tick();
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  EXPECT_EQ((std::vector<std::string>{"send"}), Server->TakeCalls());
  Server->Pending = MarkBatchAtOnce + 1;
  Driver->MarksChanged();
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  EXPECT_EQ((std::vector<std::string>{"send"}), Server->TakeCalls());
}

TEST_F(SyncDriverTest, CheckAnswersOnTheMainLoopWithTheAccountTyped) {
  std::string Answer;
  Driver->Check({"https://other/", "you", "typed"}, [&](const TSyncError &E) { Answer = E.Text; });
  EXPECT_EQ("", Answer); // never from inside the call
  ASSERT_TRUE(PumpUntil([&] { return !Answer.empty(); }));
  EXPECT_EQ("Logged in to https://other/ as you.", Answer);
  EXPECT_EQ((std::vector<std::string>{"check you:typed@https://other/"}), Server->TakeCalls());
}

TEST_F(SyncDriverTest, QuitSendsTheQueueButNeverWaitsPastItsBound) {
  Driver->SetAccount(Account());
  ASSERT_TRUE(PumpUntil([&] { return !Applied.empty() && Idle(); }));
  Server->TakeCalls();
  {
    // Nothing queued: the quit does not wait at all.
    const auto Start = std::chrono::steady_clock::now();
    Driver->Quit(5);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
  }
  Server->Pending = 2;
  Driver->Quit(2);
  EXPECT_EQ((std::vector<std::string>{"send by deadline"}), Server->TakeCalls());
  // A server that never answers: the quit returns once its bound has passed.
  Server->Pending = 2;
  Server->Hang = true;
  const auto Start = std::chrono::steady_clock::now();
  Driver->Quit(0.3);
  const auto Took = std::chrono::steady_clock::now() - Start;
  EXPECT_GE(Took, std::chrono::milliseconds(290));
  EXPECT_LT(Took, std::chrono::milliseconds(1500));
}
