// The refresher's timer over a fake clock: an idle reader with 1,000 feeds asks for one timer at a
// time and never for a wake sooner than ten seconds, every due feed is fetched once, a gone feed
// never, a paused one by no round until resumed, and a round ends with at most one notice. Addresses that can't be asked for fail at once,
// so no network is needed.
#include "refresh/Refresher.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;

namespace {

constexpr TUnixTime T0 = 1'800'000'000;

// Schedules as a store would give them back after a run: due times one second apart.
class TSpreadStore : public TMemoryRefreshStore {
public:
  TFeedSchedule Schedule(const std::string &Address) override {
    TFeedSchedule S;
    const int N = std::stoi(Address.substr(Address.find('#') + 1));
    S.NextDue = T0 + 60 + N * 3;
    S.Discontinued = N == 7;
    return S;
  }
  TRecorded Record(const std::string &Address, TFetchedFeed &Fetched, const TFeedSchedule &S) override {
    Recorded.push_back(Address);
    return TMemoryRefreshStore::Record(Address, Fetched, S);
  }
  std::vector<std::string> Recorded;
};

// A host over a fake clock and timer: the feed list, the clock, the random spread and the timer's
// requests are the test's to set and read.
struct TFakeHost {
  std::vector<std::string> Addresses;
  TUnixTime Now = T0;
  double Random = 0.5;
  std::vector<int64_t> Arms;
  TRefresher::THost Host() {
    TRefresher::THost H;
    H.Addresses = [this] { return Addresses; };
    H.Now = [this] { return Now; };
    H.Random = [this] { return Random; };
    H.ArmTimer = [this](int64_t Seconds) { Arms.push_back(Seconds); };
    return H;
  }
};

TEST(Refresher, AnIdleReaderWakesAtMostOnceEveryTenSeconds) {
  TSpreadStore Store;
  TProxy Proxy;
  const std::string Temp = "/tmp/";
  TFakeHost Fake;
  TUnixTime &Now = Fake.Now;
  std::vector<int64_t> &Arms = Fake.Arms;
  int Notices = 0;
  for (int I = 0; I < 1000; ++I)
    Fake.Addresses.push_back("no address #" + std::to_string(I));
  TRefresher::THost Host = Fake.Host();
  Host.Notify = [&](const TRefreshNotice &) { ++Notices; };
  TRefresher R(Store, Proxy, Temp, Host);
  R.SetInterval(60);
  R.Start();
  ASSERT_FALSE(Arms.empty());
  // An hour of the fake clock, the timer's ends run as the main loop would run them.
  int Wakes = 0;
  while (true) {
    const int64_t Seconds = Arms.back();
    ASSERT_GE(Seconds, MinWakeSeconds);
    if (Now + Seconds > T0 + 3600)
      break;
    Now += Seconds;
    Arms.clear();
    R.Tick();
    ++Wakes;
    ASSERT_FALSE(Arms.empty()) << "the tick armed no timer";
  }
  EXPECT_LE(Wakes, 3600 / MinWakeSeconds);
  // Every feed but the gone one was fetched, each once (failing, so it backs off for hours).
  EXPECT_EQ(Store.Recorded.size(), 999u);
  EXPECT_EQ(std::count(Store.Recorded.begin(), Store.Recorded.end(), "no address #7"), 0);
  EXPECT_EQ(Notices, 0); // failures bring no news
  EXPECT_FALSE(R.RoundRunning());
}

TEST(Refresher, RefreshAllCountsDownAndSaysWhenDone) {
  TMemoryRefreshStore Store;
  TProxy Proxy;
  const std::string Temp = "/tmp/";
  std::vector<std::string> Texts;
  TRefresher::THost Host;
  Host.Addresses = [] { return std::vector<std::string>{"bad one", "bad two"}; };
  Host.Now = [] { return T0; };
  Host.Random = [] { return 0.5; };
  Host.SetStatus = [&](const std::string &T) { Texts.push_back(T); };
  TRefresher R(Store, Proxy, Temp, Host);
  R.RefreshAll();
  EXPECT_EQ(Texts, (std::vector<std::string>{"refreshing... 2 feeds left", "refresh done: 2 feeds, 2 failed"}));
  EXPECT_EQ(R.Schedule("bad one")->FailuresInRow, 1);
  // The next round takes the last one's word away before it says its own.
  Texts.clear();
  R.RefreshFeed("bad one");
  EXPECT_EQ(Texts, (std::vector<std::string>{""}));
}

TEST(Refresher, TheDoneTextCountsTheFailures) {
  struct {
    int Fetched, Failed;
    const char *Text;
  } const Cases[] = {
      {0, 0, "refresh done: 0 feeds"},
      {1, 0, "refresh done: 1 feed"},
      {1, 1, "refresh done: 1 feed, 1 failed"},
      {33, 16, "refresh done: 33 feeds, 16 failed"},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(RefreshDoneText(C.Fetched, C.Failed), C.Text);
}

// Feeds added while the reader runs are due within the first minute, spread; feeds it knew keep
// their schedules.
TEST(Refresher, AddedFeedsAreDueWithinAMinute) {
  TSpreadStore Store;
  TProxy Proxy;
  const std::string Temp = "/tmp/";
  TFakeHost Fake;
  Fake.Addresses = {"no address #1", "no address #2"};
  TUnixTime &Now = Fake.Now;
  std::vector<int64_t> &Arms = Fake.Arms;
  TRefresher R(Store, Proxy, Temp, Fake.Host());
  R.SetInterval(60);
  R.Start();
  Now = T0 + 2;
  const TUnixTime Known = R.Schedule("no address #1")->NextDue;
  // Two feeds whose stored schedules are due already (as a feed the store has never seen is).
  Fake.Addresses.push_back("new #-100");
  Fake.Addresses.push_back("new #-101");
  Fake.Random = 0.999;
  Arms.clear();
  R.FeedsAdded();
  EXPECT_EQ(R.Schedule("no address #1")->NextDue, Known);
  for (const char *Added : {"new #-100", "new #-101"}) {
    ASSERT_NE(R.Schedule(Added), nullptr) << Added;
    EXPECT_GE(R.Schedule(Added)->NextDue, Now) << Added;
    EXPECT_LE(R.Schedule(Added)->NextDue, Now + AddedSpread) << Added;
  }
  // The timer wakes for them, before the known feeds' due times.
  ASSERT_FALSE(Arms.empty());
  EXPECT_LE(Arms.back(), AddedSpread);
  EXPECT_LT(Now + Arms.back(), Known);
}

// A paused feed is left out of the timer's rounds and of Refresh all, and wakes no timer, until it
// is resumed; a fetch asked for it by name still runs. The mark is read from the store at the start.
TEST(Refresher, APausedFeedIsFetchedByNoRoundUntilResumed) {
  TSpreadStore Store;
  ASSERT_TRUE(Store.SetPaused("no address #2", true));
  TProxy Proxy;
  const std::string Temp = "/tmp/";
  TFakeHost Fake;
  Fake.Addresses = {"no address #1", "no address #2"};
  TRefresher R(Store, Proxy, Temp, Fake.Host());
  R.SetInterval(60);
  R.Start();
  EXPECT_TRUE(R.Paused("no address #2"));
  EXPECT_FALSE(R.Paused("no address #1"));
  auto Fetches = [&](const char *Address) { return std::count(Store.Recorded.begin(), Store.Recorded.end(), Address); };
  // Both due within the hour; the timer's rounds and two Refresh alls fetch the first only.
  Fake.Now = T0 + 3600;
  R.Tick();
  R.RefreshAll();
  R.RefreshAll();
  EXPECT_EQ(Fetches("no address #1"), 3);
  EXPECT_EQ(Fetches("no address #2"), 0);
  // Alone and paused, a feed wakes no timer.
  ASSERT_TRUE(R.SetPaused("no address #1", true));
  EXPECT_EQ(Fake.Arms.back(), -1);
  EXPECT_TRUE(Store.Paused("no address #1")) << "the store keeps the mark";
  R.RefreshFeed("no address #1"); // by name, as asked
  EXPECT_EQ(Fetches("no address #1"), 4);
  // Resumed: the next Refresh all fetches it, and the timer wakes for it again.
  ASSERT_TRUE(R.SetPaused("no address #2", false));
  EXPECT_FALSE(Store.Paused("no address #2"));
  EXPECT_GE(Fake.Arms.back(), MinWakeSeconds);
  R.RefreshAll();
  EXPECT_EQ(Fetches("no address #2"), 1);
  EXPECT_EQ(Fetches("no address #1"), 4);
}

} // namespace
