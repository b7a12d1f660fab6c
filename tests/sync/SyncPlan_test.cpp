// The subscriptions' three-way plan as a table: each row a feed in or out of the Sites list, the
// last sync's knowledge, the server's list and the changes queued here, and what the plan does.
#include "sync/SyncPlan.h"

#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {


// Each value but Nothing matches one list of TSubscriptionPlan, so a table row can name the single
// list its feed must land in. Nothing means that all seven lists are empty.
enum class TDo { Nothing, Subscribe, Unsubscribe, Add, Remove, Held, Forget, Kept };

struct TCase {
  const char *Name;
  bool InLocal;
  TSyncKnown Known;
  bool OnServer;
  int Queued; // 0 none, 1 added here, -1 deleted here
  TDo Expected;
};

// Reduces a plan made for one feed to the list that holds it. The caller must first take out any
// other feed, or the count below goes over one.
TDo What(const TSubscriptionPlan &P) {
  const int Count = static_cast<int>(P.Subscribe.size() + P.Unsubscribe.size() + P.Add.size() + P.Remove.size() +
                                     P.Held.size() + P.Forget.size() + P.Kept.size());
  // A feed in two lists would get two actions, such as a subscribe and a remove. ADD_FAILURE marks
  // the test failed but does not return, so the checks below still name the first list that is
  // filled.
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
  if (!P.Kept.empty())
    return TDo::Kept;
  return TDo::Nothing;
}

TEST(SyncPlan, EveryCombinationHasItsAction) {
  using K = TSyncKnown;
  // What the last sync knew separates rows that otherwise look alike. A feed only on the server
  // with nothing queued is an Add when Known is None or Offered, but an Unsubscribe when it is
  // Both, since it must have been deleted here. A queued change can turn the result: a feed in the
  // list, known as Both and gone from the server, is a Remove with 0 queued and a Subscribe with
  // 1.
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
      {"kept from a server that listed none, listed again", true, K::Kept, true, 0, TDo::Held},
      {"kept, still not listed", true, K::Kept, false, 0, TDo::Kept},
      {"kept, added here again", true, K::Kept, false, 1, TDo::Subscribe},
      {"kept, then removed here", false, K::Kept, false, -1, TDo::Forget},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TSubscriptionInput In;
    const std::string Address = "http://example.com/feed.xml";
    const std::string Key = TReaderMemory::FeedKey(Address);
    if (C.InLocal)
      In.Local.push_back({Address, "My name"});
    // None is given to the plan as a missing entry, not as a stored state. The id 7 is the same
    // one the server lists below, so the checks on AddIds and Unsubscribe can expect it whichever
    // side it came from.
    if (C.Known != K::None)
      In.Known[Key] = {7, C.Known};
    if (C.OnServer)
      In.Server.push_back({7, Address, "Server title", 0, 0});
    // The map holds true for a feed added here and false for one deleted here; with nothing queued
    // the key must be absent, because false would read as a deletion.
    if (C.Queued != 0)
      In.Queued[Key] = C.Queued > 0;
    // The server lists one more feed that both sides hold, so its list is never empty here.
    const std::string Other = "http://example.org/other.xml";
    In.Local.push_back({Other, "Other"});
    In.Known[TReaderMemory::FeedKey(Other)] = {9, K::Both};
    In.Server.push_back({9, Other, "Other", 0, 0});
    TSubscriptionPlan P = PlanSubscriptions(In, TReaderMemory::FeedKey);
    // The extra feed went into the input last, so its entry is expected at the back of Held. It
    // has to be popped before What runs: a row that expects Held has two entries at this point and
    // one after the pop, and a row that expects Subscribe would otherwise count two actions.
    ASSERT_FALSE(P.Held.empty());
    EXPECT_EQ(P.Held.back(), (TServerFeedRef{TReaderMemory::FeedKey(Other), 9}));
    P.Held.pop_back();
    EXPECT_EQ(What(P), C.Expected);
    // A feed that joins from the server has no name here yet, so it takes the server's title and
    // not "My name". AddIds runs parallel to Add: the same index gives the key and server id of
    // the same feed.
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
    // Remove carries the address as it stands in the Sites list, while Unsubscribe carries the key
    // with the server's id.
    if (!P.Remove.empty()) {
      EXPECT_EQ(P.Remove[0], Address);
    }
  }
}

// A server that lists no feed (reset, or another account): whatever the last sync knew stays in
// the Sites list, kept, and nothing goes to the server that was not added here.
TEST(SyncPlan, AServerListingNoFeedRemovesNothingAndFillsNothing) {
  using K = TSyncKnown;
  struct {
    const char *Name;
    std::vector<K> Known; // one feed each, in the Sites list
    int Queued;           // the first feed: 1 added here
    std::vector<TDo> Expected;
  } const Cases[] = {
      {"two known", {K::Both, K::Both}, 0, {TDo::Kept, TDo::Kept}},
      {"the last one known", {K::Both}, 0, {TDo::Kept}},
      {"offered, then the server lost it", {K::Offered, K::Both}, 0, {TDo::Kept, TDo::Kept}},
      {"kept already", {K::Kept, K::Kept}, 0, {TDo::Kept, TDo::Kept}},
      {"one added here meanwhile", {K::None, K::Both}, 1, {TDo::Subscribe, TDo::Kept}},
      {"never the server's", {K::None}, 0, {TDo::Subscribe}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<TDo> Done;
    for (std::size_t I = 0; I < C.Known.size(); ++I) {
      TSubscriptionInput In;
      const std::string Address = "http://example.com/" + std::to_string(I) + ".xml";
      for (std::size_t J = 0; J < C.Known.size(); ++J) {
        const std::string A = "http://example.com/" + std::to_string(J) + ".xml";
        In.Local.push_back({A, "Feed"});
        if (C.Known[J] != K::None)
          In.Known[TReaderMemory::FeedKey(A)] = {static_cast<long long>(J + 1), C.Known[J]};
      }
      // Only the first feed is ever queued. In the row with None and Both, feed 0 is therefore a
      // Subscribe while feed 1, known from the last sync, is Kept.
      if (C.Queued)
        In.Queued[TReaderMemory::FeedKey("http://example.com/0.xml")] = true;
      const TSubscriptionPlan P = PlanSubscriptions(In, TReaderMemory::FeedKey);
      EXPECT_TRUE(P.Remove.empty());
      EXPECT_TRUE(P.Forget.empty());
      // Keys and addresses of the kept feeds are separate lists, and neither may have an entry
      // that the other lacks.
      EXPECT_EQ(P.Kept.size(), P.KeptAddresses.size());
      const std::string Key = TReaderMemory::FeedKey(Address);
      const bool Kept = std::find(P.Kept.begin(), P.Kept.end(), Key) != P.Kept.end();
      const bool Subscribed = std::any_of(P.Subscribe.begin(), P.Subscribe.end(),
                                          [&](const TLocalFeed &F) { return F.Address == Address; });
      // A feed found in neither list becomes Nothing, which no row expects, so a feed that the
      // plan drops silently fails the comparison.
      Done.push_back(Kept ? TDo::Kept : Subscribed ? TDo::Subscribe : TDo::Nothing);
    }
    EXPECT_EQ(Done, C.Expected);
  }
}

TEST(SyncPlan, AddressesMeetAfterTheCleanUpAndNamesStayTheUsers) {
  TSubscriptionInput In;
  // Port 80 is the default for http, so both spellings of a.xml give one key and the feed is Held
  // under the server's id 3. Compared as plain text, it would be subscribed and added a second
  // time. That leaves b.xml only here and c.xml only on the server, one action each.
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
