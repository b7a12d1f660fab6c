#include "sync/SyncPlan.h"

#include <set>

namespace vesk {

TSubscriptionPlan PlanSubscriptions(const TSubscriptionInput &Input,
                                    const std::function<std::string(const std::string &)> &Key) {
  std::map<std::string, const TLocalFeed *> Local;
  for (const TLocalFeed &F : Input.Local) {
    const std::string K = Key(F.Address);
    if (!K.empty())
      Local.emplace(K, &F); // a feed listed twice counts once, as first listed
  }
  std::map<std::string, const TSyncFeed *> Server;
  for (const TSyncFeed &F : Input.Server) {
    const std::string K = Key(F.Url);
    if (!K.empty())
      Server.emplace(K, &F);
  }
  std::set<std::string> Keys;
  for (const auto &L : Local)
    Keys.insert(L.first);
  for (const auto &S : Server)
    Keys.insert(S.first);
  for (const auto &K : Input.Known)
    Keys.insert(K.first);

  // A server that lists no feed at all has more likely lost them (reset, or another account) than
  // seen each one unsubscribed: none leaves the Sites list on its word, and none goes back to it
  // unasked (another account is not the user's to fill). The user removes them, or keeps them.
  const bool ServerEmpty = Server.empty();
  TSubscriptionPlan Plan;
  for (const std::string &K : Keys) {
    const auto L = Local.find(K);
    const auto S = Server.find(K);
    const auto Was = Input.Known.find(K);
    const auto Q = Input.Queued.find(K);
    const bool InLocal = L != Local.end(), OnServer = S != Server.end();
    const bool Known = Was != Input.Known.end() && Was->second.Known != TSyncKnown::None;
    const bool Added = Q != Input.Queued.end() && Q->second, Deleted = Q != Input.Queued.end() && !Q->second;
    if (InLocal && OnServer) {
      Plan.Held.push_back({K, S->second->Id});
    } else if (InLocal) {
      // Known before and gone from the server: unsubscribed elsewhere, unless added here again.
      const bool Kept = Known && Was->second.Known == TSyncKnown::Kept;
      if (Added || !Known) {
        Plan.Subscribe.push_back(*L->second);
      } else if (Kept || ServerEmpty) {
        Plan.Kept.push_back(K);
        Plan.KeptAddresses.push_back(L->second->Address);
      } else {
        Plan.Remove.push_back(L->second->Address);
      }
    } else if (OnServer) {
      const bool Both = Known && Was->second.Known == TSyncKnown::Both;
      if (Deleted || Both) {
        Plan.Unsubscribe.push_back({K, S->second->Id});
      } else {
        Plan.Add.push_back({S->second->Url, S->second->Title.empty() ? S->second->Url : S->second->Title});
        Plan.AddIds.push_back({K, S->second->Id});
      }
    } else if (Known) {
      Plan.Forget.push_back(K);
    }
  }
  return Plan;
}

} // namespace vesk
