// The refresh round's limits: at most four fetches at once, one per host, none to a cooling host,
// and a Refresh all of many feeds on few hosts drained in order.
#include "net/RefreshRound.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr TUnixTime T0 = 1'800'000'000;

TEST(RefreshRound, FourAtOnceAndOnePerHost) {
  TRefreshRound R;
  THostCoolDowns None;
  // Feeds 0..9 on hosts h0..h4, two each.
  for (int K = 0; K < 10; ++K)
    EXPECT_TRUE(R.Queue(K, "h" + std::to_string(K % 5)));
  EXPECT_FALSE(R.Queue(3, "h3")); // already queued
  EXPECT_EQ(R.StartNext(None, T0), 0);
  EXPECT_EQ(R.StartNext(None, T0), 1);
  EXPECT_EQ(R.StartNext(None, T0), 2);
  EXPECT_EQ(R.StartNext(None, T0), 3);
  EXPECT_EQ(R.StartNext(None, T0), -1); // four run
  EXPECT_FALSE(R.Queue(2, "h2"));       // running
  R.Finished(0);
  EXPECT_EQ(R.StartNext(None, T0), 4); // h4; feed 5 (h0) comes next
  R.Finished(1);
  EXPECT_EQ(R.StartNext(None, T0), 5);
  EXPECT_EQ(R.StartNext(None, T0), -1);
  EXPECT_EQ(R.Left(), 8);
  // Host h2 is still busy with feed 2, so feed 7 waits behind it while feed 6 (h1) may go.
  R.Finished(3);
  EXPECT_EQ(R.StartNext(None, T0), 6);
}

TEST(RefreshRound, CoolingHostsWaitAndCanBeDropped) {
  TRefreshRound R;
  THostCoolDowns Hosts;
  Hosts.CoolDown("busy", T0 + 120);
  R.Queue(1, "busy");
  R.Queue(2, "busy");
  R.Queue(3, "calm");
  EXPECT_EQ(R.StartNext(Hosts, T0), 3);
  EXPECT_EQ(R.StartNext(Hosts, T0 + 119), -1);
  EXPECT_EQ(R.StartNext(Hosts, T0 + 120), 1);
  EXPECT_EQ(R.DropHost("busy"), 1);
  R.Finished(1);
  R.Finished(3);
  EXPECT_TRUE(R.Idle());
}

TEST(RefreshRound, FiveHundredFeedsOnFiveHostsDrainInFullRounds) {
  TRefreshRound R;
  THostCoolDowns None;
  for (int K = 0; K < 500; ++K)
    R.Queue(K, "h" + std::to_string(K % 5));
  int Turns = 0;
  while (!R.Idle()) {
    std::vector<int> Started;
    for (int K; (K = R.StartNext(None, T0)) >= 0;)
      Started.push_back(K);
    ASSERT_FALSE(Started.empty());
    ASSERT_LE(Started.size(), 4u);
    std::set<int> HostsSeen;
    for (int K : Started)
      EXPECT_TRUE(HostsSeen.insert(K % 5).second);
    for (int K : Started)
      R.Finished(K);
    ++Turns;
  }
  EXPECT_EQ(Turns, 125);
}

} // namespace
