// The sync's order of work: the queue first (a pull never undoes a change made here), then the
// subscriptions, then everything the pull needs from the server, and only then one transaction
// that applies it, so a fault on the way leaves the store as it was.
#include "sync/SyncService.h"

#include "library/ReaderMemory.h"
#include "net/URI.h"
#include "sync/SyncApply.h"
#include "sync/SyncCarrier.h"
#include "sync/SyncSchedule.h"
#include "sync/SyncStore.h"
#include "sync/TtrssClient.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>

namespace vesk {

namespace {

TSyncError NoAccount() { return {TSyncFault::NoAccount, "No sync account is set."}; }
TSyncError StoreFault() {
  return {TSyncFault::Store, "The reader's store could not be read or written; nothing was synced."};
}

std::string Key(const std::string &Address) { return TReaderMemory::FeedKey(Address); }

// Runs a read of the store; false when it failed.
template <typename F> bool Read(F &&Body) {
  try {
    Body();
    return true;
  } catch (const TStoreError &) {
    return false;
  }
}

} // namespace

bool QueueSubscription(TFeedStore &Store, const std::string &Address, bool Subscribe) {
  const std::string K = Key(Address);
  if (K.empty())
    return false;
  return Store.Transaction([&] {
    syncstore::QueueFeedChange(Store.Handle(), K, Subscribe);
    return true;
  });
}

TSyncService::TSyncService(TFeedStore &Store, TJsonPost &Carrier, TSyncAccount Account)
    : Clock([] { return static_cast<int64_t>(std::time(nullptr)); }), FStore(Store), FAccount(std::move(Account)) {
  FCarrier = std::make_unique<TSyncCarrier>(Carrier, FStore, FeedHost(FAccount.Server), [this] { return Clock(); });
  FClient = std::make_unique<TTtrssClient>(*FCarrier, FAccount.User, FAccount.Password);
}

TSyncService::~TSyncService() = default;

std::size_t TSyncService::RequestCount() const { return FClient->RequestCount(); }

bool TSyncService::QueueSubscribe(const std::string &Address) { return QueueSubscription(FStore, Address, true); }
bool TSyncService::QueueUnsubscribe(const std::string &Address) { return QueueSubscription(FStore, Address, false); }

TSyncError TSyncService::Cooling() {
  const int64_t Until = FCarrier->CoolingUntil();
  if (Until == 0)
    return {};
  const int64_t Minutes = std::max<int64_t>(1, (Until - Clock() + 59) / 60);
  return {TSyncFault::HttpStatus, "The sync server asked for a pause; sync waits " + std::to_string(Minutes) +
                                      (Minutes == 1 ? " minute." : " minutes.")};
}

TSyncError TSyncService::Told(TSyncError E) {
  if (E.Fault == TSyncFault::HttpStatus)
    if (TSyncError Rest = Cooling())
      return Rest;
  return E;
}

TSyncError TSyncService::Check() {
  if (!FAccount.Set())
    return NoAccount();
  if (TSyncError E = Cooling())
    return E;
  if (TSyncError E = FClient->Login())
    return Told(E);
  FClient->Logout(); // the check's own session; a failed logout changes nothing
  return {TSyncFault::None, "Logged in to " + FAccount.Server + " as " + FAccount.User + "."};
}

TSyncError TSyncService::SendQueue(double DeadlineSeconds) {
  std::size_t Sent = 0;
  return SendQueue(DeadlineSeconds, Sent);
}

TSyncError TSyncService::SendQueue(double DeadlineSeconds, std::size_t &Sent) {
  std::vector<int64_t> Taken;
  const TSyncError E = SendMarks(DeadlineSeconds, Taken);
  Sent = Taken.size();
  if (!RemoveTaken(Taken))
    return E ? E : StoreFault();
  return E;
}

bool TSyncService::RemoveTaken(std::vector<int64_t> &Taken) {
  if (Taken.empty())
    return true;
  const bool Ok = FStore.Transaction([&] {
    syncstore::RemoveMarks(FStore.Handle(), Taken);
    return true;
  });
  Taken.clear();
  return Ok;
}

TSyncError TSyncService::SendMarks(double DeadlineSeconds, std::vector<int64_t> &Taken) {
  const auto Start = std::chrono::steady_clock::now();
  const auto Late = [&] {
    return DeadlineSeconds > 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() >= DeadlineSeconds;
  };
  if (!FAccount.Set())
    return NoAccount();
  if (TSyncError E = Cooling())
    return E;
  std::vector<syncstore::TQueuedMark> Marks;
  if (!Read([&] { Marks = syncstore::SendableMarks(FStore.Handle()); }))
    return StoreFault();
  // One list per mark and value, each in the order the marks were made.
  std::map<std::pair<int, bool>, std::vector<syncstore::TQueuedMark>> Lists;
  for (const syncstore::TQueuedMark &M : Marks)
    Lists[{static_cast<int>(M.Mark), M.Value}].push_back(M);
  for (const auto &[What, List] : Lists) {
    for (std::size_t First = 0; First < List.size(); First += TTtrssClient::PageSize) {
      if (Late())
        return {}; // the rest goes next time
      const std::size_t End = std::min(List.size(), First + TTtrssClient::PageSize);
      std::vector<long long> Ids;
      for (std::size_t I = First; I < End; ++I)
        Ids.push_back(List[I].ArticleId);
      if (TSyncError E = FClient->UpdateArticles(Ids, List[First].Mark, What.second))
        return Told(E);
      // Exactly these rows go, so none is sent twice (a mark changed since has another row).
      for (std::size_t I = First; I < End; ++I)
        Taken.push_back(List[I].Row);
    }
  }
  return {};
}

TSyncOutcome TSyncService::Sync(const std::vector<TLocalFeed> &Local, bool Asked) {
  TSyncOutcome Outcome;
  const std::size_t Before = FClient->RequestCount();
  Outcome.Error = Pull(Local, Asked, Outcome);
  Outcome.Requests = FClient->RequestCount() - Before;
  return Outcome;
}

TSyncError TSyncService::Pull(const std::vector<TLocalFeed> &Local, bool Asked, TSyncOutcome &Outcome) {
  if (!FAccount.Set())
    return NoAccount();
  // The marks the server takes leave the queue in the pull's own transaction, so a run killed on
  // the way leaves the store as it was (sending a mark again changes nothing there); a sync that
  // stops at a fault lets them go at once.
  std::vector<int64_t> Taken;
  struct TLetGo {
    TSyncService &Self;
    std::vector<int64_t> &Rows;
    ~TLetGo() { Self.RemoveTaken(Rows); }
  } LetGo{*this, Taken};
  TSyncError E = SendMarks(0, Taken);
  Outcome.MarksSent += Taken.size();
  if (E)
    return E;

  // Subscriptions both ways.
  TSubscriptionInput In;
  In.Local = Local;
  if ((E = FClient->GetFeeds(In.Server)))
    return Told(E);
  if (!Read([&] {
        In.Known = syncstore::KnownFeeds(FStore.Handle());
        In.Queued = syncstore::QueuedFeedChanges(FStore.Handle());
      }))
    return StoreFault();
  const TSubscriptionPlan Plan = PlanSubscriptions(In, Key);
  TSyncPull Pull;
  Pull.Now = Clock();
  Pull.DoneChanges = In.Queued;
  for (const TLocalFeed &F : Plan.Subscribe) {
    long long Id = 0;
    E = FClient->SubscribeToFeed(F.Address, Id);
    if (E.Fault == TSyncFault::ServerRefused) {
      Pull.DoneChanges.erase(Key(F.Address)); // the server won't take it: asked again next time
      continue;
    }
    if (E)
      return Told(E);
    Pull.Subscribed.push_back({Key(F.Address), Id});
    // The server fetches it now rather than at its next round; a refusal changes nothing.
    E = FClient->UpdateFeed(Id);
    if (E && E.Fault != TSyncFault::ServerRefused)
      return Told(E);
  }
  for (const TServerFeedRef &F : Plan.Unsubscribe) {
    E = FClient->UnsubscribeFeed(F.ServerId);
    if (E && E.Fault != TSyncFault::ServerRefused) // refused: gone there already
      return Told(E);
    Pull.Dropped.push_back(F.Key);
  }
  Pull.Held = Plan.Held;
  Pull.Kept = Plan.Kept;
  Pull.Offered = Plan.AddIds;
  for (const std::string &K : Plan.Forget)
    Pull.Dropped.push_back(K);

  // New headlines: each feed never pulled whole, then everything newer than the last pull.
  int64_t Since = 0, Reconciled = 0;
  std::set<long long> Pulled, KnownArticles, Paused;
  std::map<long long, long long> LocalUnread;
  if (!Read([&] {
        // A server without feeds (reset, or another account) numbers its articles afresh.
        Since = In.Server.empty() ? 0 : syncstore::State(FStore.Handle(), "since_id");
        Reconciled = syncstore::State(FStore.Handle(), "reconciled_at");
        TStatement Q(FStore.Handle(), "SELECT server_feed_id FROM feed WHERE server_feed_id > 0 AND server_pulled = 1");
        while (Q.Step())
          Pulled.insert(Q.Int(0));
        // A feed paused here takes no items from the server either; resumed, it is pulled whole.
        TStatement P(FStore.Handle(), "SELECT server_feed_id FROM feed WHERE server_feed_id > 0 AND paused <> 0");
        while (P.Step())
          Paused.insert(P.Int(0));
        KnownArticles = syncstore::KnownArticles(FStore.Handle());
        LocalUnread = syncstore::LocalUnreadByServerFeed(FStore.Handle());
      }))
    return StoreFault();
  std::vector<long long> Held;
  for (const auto *List : {&Pull.Held, &Pull.Offered, &Pull.Subscribed})
    for (const TServerFeedRef &F : *List)
      Held.push_back(F.ServerId);
  std::set<long long> Seen;
  auto Take = [&](std::vector<TSyncHeadline> &Page) {
    for (TSyncHeadline &H : Page)
      if (!Paused.count(H.FeedId) && Seen.insert(H.Id).second)
        Pull.Headlines.push_back(std::move(H));
  };
  std::vector<TSyncHeadline> Page;
  THeadlineQuery Query;
  Query.WithContent = true;
  if (Since == 0) {
    Pull.PulledAll = true;
  } else {
    for (const long long F : Held) {
      if (Pulled.count(F) || Paused.count(F))
        continue;
      Query.FeedId = F;
      if ((E = FClient->GetHeadlines(Query, Page)))
        return Told(E);
      Take(Page);
      Pull.PulledFeeds.insert(F);
    }
  }
  Query.FeedId = -4;
  Query.SinceId = Since;
  if ((E = FClient->GetHeadlines(Query, Page)))
    return Told(E);
  long long Newest = Since;
  for (const TSyncHeadline &H : Page)
    Newest = std::max(Newest, H.Id);
  Take(Page);
  Pull.SinceId = Newest;
  Pull.Paused = Paused;

  // Starred: the whole list (short as a rule).
  THeadlineQuery Ids;
  Ids.FeedId = -1;
  if ((E = FClient->GetHeadlines(Ids, Page)))
    return Told(E);
  Pull.Starred.emplace();
  for (const TSyncHeadline &H : Page)
    Pull.Starred->insert(H.Id);

  // Unread: only feeds whose count on the server differs from what this reader will hold, by
  // feed or all at once, whichever asks less.
  std::map<long long, long long> Expected = LocalUnread;
  for (const TSyncHeadline &H : Pull.Headlines)
    if (H.Unread && !KnownArticles.count(H.Id))
      ++Expected[H.FeedId];
  std::vector<long long> Differ;
  std::size_t ByFeed = 0, All = 1;
  long long Total = 0;
  for (const TSyncFeed &F : In.Server) {
    Total += std::max(0LL, F.Unread);
    if (F.Unread != Expected[F.Id] && !Paused.count(F.Id) && std::find(Held.begin(), Held.end(), F.Id) != Held.end()) {
      Differ.push_back(F.Id);
      ByFeed += static_cast<std::size_t>(std::max(0LL, F.Unread)) / TTtrssClient::PageSize + 1;
    }
  }
  All += static_cast<std::size_t>(Total) / TTtrssClient::PageSize;
  Ids.ViewMode = "unread";
  // A read and an unread mark made elsewhere in one feed leave its count as it was: now and then
  // every id is asked, whatever the counts say.
  const bool Whole = ReconcileAllDue(Asked, Pull.Now, Reconciled);
  if (Whole)
    Pull.ReconciledAt = Pull.Now;
  if (Whole || (!Differ.empty() && All < ByFeed)) {
    Ids.FeedId = -4;
    if ((E = FClient->GetHeadlines(Ids, Page)))
      return Told(E);
    for (const TSyncHeadline &H : Page)
      Pull.UnreadIds.insert(H.Id);
    Pull.UnreadOfAll = true;
  } else {
    for (const long long F : Differ) {
      Ids.FeedId = F;
      if ((E = FClient->GetHeadlines(Ids, Page)))
        return Told(E);
      for (const TSyncHeadline &H : Page)
        Pull.UnreadIds.insert(H.Id);
      Pull.UnreadOf.insert(F);
    }
  }

  // Everything in one go.
  TSyncApplied Applied;
  if (!FStore.Transaction([&] {
        Applied = ApplySyncPull(FStore, Pull);
        syncstore::RemoveMarks(FStore.Handle(), Taken);
        return true;
      }))
    return StoreFault();
  Taken.clear();
  Outcome.FeedsToAdd = Plan.Add;
  Outcome.FeedsToRemove = Plan.Remove;
  Outcome.FeedsKept = Plan.KeptAddresses;
  Outcome.FeedsChanged = Applied.FeedsChanged;
  Outcome.ItemsAdded = Applied.ItemsAdded;
  // Marks made here on items the pull has just matched.
  if (PendingMarks(FStore) > 0) {
    std::size_t Sent = 0;
    E = SendQueue(0, Sent);
    Outcome.MarksSent += Sent;
    if (E)
      return E;
  }
  return {};
}

} // namespace vesk
