// The subscriptions' three-way plan as a table: each row a feed in or out of the Sites list, the
// last sync's knowledge, the server's list and the changes queued here, and what the plan does.
#include "sync/SyncPlan.h"

#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

enum class TDo { Nothing, Subscribe, Unsubscribe, Add, Remove, Held, Forget };

struct TCase {
  const char *Name;
  bool InLocal;
  TSyncKnown Known;
  bool OnServer;
  int Queued; // 0 none, 1 added here, -1 deleted here
  TDo Expected;
};

TDo What(const TSubscriptionPlan &P) {
  const int Count = static_cast<int>(P.Subscribe.size() + P.Unsubscribe.size() + P.Add.size() + P.Remove.size() +
                                     P.Held.size() + P.Forget.size());
  if (Count > 1)
    ADD_FAILURE() << "one feed, " << Count << " actions";
  if (!P.Subscribe.empty())
    return TDo::Subscribe;
  if (!P.Unsubscribe.empty())
    return TDo::Unsubscribe;
  if (!P.Add.empty())
    return TDo::Add;
  if (!P.Remove.empty())
    return TDo::Remove;
  if (!P.Held.empty())
    return TDo::Held;
  if (!P.Forget.empty())
    return TDo::Forget;
  return TDo::Nothing;
}

TEST(SyncPlan, EveryCombinationHasItsAction) {
  using K = TSyncKnown;
  const TCase Cases[] = {
      {"in both lists", true, K::None, true, 0, TDo::Held},
      {"in both, known", true, K::Both, true, 0, TDo::Held},
      {"in both, deleted then added again here", true, K::Both, true, -1, TDo::Held},
      {"added here", true, K::None, false, 0, TDo::Subscribe},
      {"added here, queued", true, K::None, false, 1, TDo::Subscribe},
      {"unsubscribed elsewhere", true, K::Both, false, 0, TDo::Remove},
      {"offered, then gone from the server", true, K::Offered, false, 0, TDo::Remove},
      {"gone from the server but added here again", true, K::Both, false, 1, TDo::Subscribe},
      {"new on the server", false, K::None, true, 0, TDo::Add},
      {"offered, not yet in the Sites list", false, K::Offered, true, 0, TDo::Add},
      {"deleted here (known)", false, K::Both, true, 0, TDo::Unsubscribe},
      {"deleted here (queued)", false, K::None, true, -1, TDo::Unsubscribe},
      {"offered and deleted here", false, K::Offered, true, -1, TDo::Unsubscribe},
      {"gone from both", false, K::Both, false, 0, TDo::Forget},
      {"offered, gone from both", false, K::Offered, false, 0, TDo::Forget},
      {"deleted here, gone there already", false, K::None, false, -1, TDo::Nothing},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TSubscriptionInput In;
    const std::string Address = "http://example.com/feed.xml";
    const std::string Key = TReaderMemory::FeedKey(Address);
    if (C.InLocal)
      In.Local.push_back({Address, "My name"});
    if (C.Known != K::None)
      In.Known[Key] = {7, C.Known};
    if (C.OnServer)
      In.Server.push_back({7, Address, "Server title", 0, 0});
    if (C.Queued != 0)
      In.Queued[Key] = C.Queued > 0;
    const TSubscriptionPlan P = PlanSubscriptions(In, TReaderMemory::FeedKey);
    EXPECT_EQ(What(P), C.Expected);
    if (!P.Add.empty()) {
      EXPECT_EQ(P.Add[0].Name, "Server title");
      EXPECT_EQ(P.AddIds[0], (TServerFeedRef{Key, 7}));
    }
    if (!P.Subscribe.empty()) {
      EXPECT_EQ(P.Subscribe[0].Address, Address);
    }
    if (!P.Unsubscribe.empty()) {
      EXPECT_EQ(P.Unsubscribe[0], (TServerFeedRef{Key, 7}));
    }
    if (!P.Remove.empty()) {
      EXPECT_EQ(P.Remove[0], Address);
    }
  }
}

TEST(SyncPlan, AddressesMeetAfterTheCleanUpAndNamesStayTheUsers) {
  TSubscriptionInput In;
  In.Local = {{"http://example.com:80/a.xml", "Typed name"}, {"http://example.com/b.xml", "B"}};
  In.Server = {{3, "http://example.com/a.xml", "Server A", 0, 0}, {4, "http://example.com/c.xml", "", 0, 0}};
  const TSubscriptionPlan P = PlanSubscriptions(In, TReaderMemory::FeedKey);
  ASSERT_EQ(P.Held.size(), 1u) << "the same feed by two spellings";
  EXPECT_EQ(P.Held[0].ServerId, 3);
  ASSERT_EQ(P.Subscribe.size(), 1u);
  EXPECT_EQ(P.Subscribe[0].Address, "http://example.com/b.xml");
  ASSERT_EQ(P.Add.size(), 1u);
  EXPECT_EQ(P.Add[0].Address, "http://example.com/c.xml");
  EXPECT_EQ(P.Add[0].Name, "http://example.com/c.xml") << "a server feed without a title is named by its address";
}

} // namespace
} // namespace vesk
