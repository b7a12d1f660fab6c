/*
 * Chooses which feeds to fetch and when, and turns each result into a new schedule, a stored
 * record and a line of the round's report. Tick, RefreshAll and RefreshFeed queue feeds by key in
 * FRound, and StartWhatMay moves them into free slots. A finished download passes through Fetched,
 * the store and FetchRecorded, which frees the slot and calls StartWhatMay again; a fetch that
 * can't start goes through Record instead. Schedules, pause marks and hosts are cached by address.
 * Arm does nothing until Start has run.
 */
#include "refresh/Refresher.h"

#include "net/URI.h"

#include <glib.h>

#include <algorithm>

#include <unistd.h>

namespace vesk {

namespace {

// An item's identity within its feed: its link with its date, else its link, else its text.
std::string ItemIdentity(const TRssItem &Item) {
  // The prefix keeps a link from ever matching a title. The date is part of the key, so an item
  // that keeps its link but gets a new date counts as new.
  if (!Item.Link.empty())
    return "l\n" + Item.Link + "\n" + Item.PubDate;
  return "t\n" + Item.Title + "\n" + Item.Description;
}

} // namespace

// Failed feeds are among the fetched ones, so 3 and 1 give "refresh done: 3 feeds, 1 failed".
std::string RefreshDoneText(int Fetched, int Failed) {
  std::string Text = Fetched == 1 ? "refresh done: 1 feed" : "refresh done: " + std::to_string(Fetched) + " feeds";
  if (Failed > 0)
    Text += ", " + std::to_string(Failed) + " failed";
  return Text;
}

void IRefreshStore::RecordInBackground(const std::string &Address, std::unique_ptr<TFetchedFeed> Fetched,
                                       const TFeedSchedule &Schedule, TRecordDone Done) {
  // Record comes before the unlink because it may still need the body file. Done runs before this
  // returns, so the caller must be ready to be re-entered.
  const TRecorded Recorded = Record(Address, *Fetched, Schedule);
  if (!Fetched->BodyFile.empty())
    ::unlink(Fetched->BodyFile.c_str());
  Done(Recorded);
}

// ---- The store of a run without a database. ----

TFeedSchedule TMemoryRefreshStore::Schedule(const std::string &Address) { return FFeeds[Address].Schedule; }

IRefreshStore::TRecorded TMemoryRefreshStore::Record(const std::string &Address, TFetchedFeed &Fetched,
                                                     const TFeedSchedule &Schedule) {
  TFeedMemory &M = FFeeds[Address];
  M.Schedule = Schedule;
  TRecorded R;
  // A fetch without items still stores its schedule, but leaves M.Fetched alone, so the first
  // fetch that does bring items is reported as the first.
  if (!Fetched.Items)
    return R;
  R.FirstFetch = !M.Fetched;
  M.Fetched = true;
  for (const auto &Item : *Fetched.Items) {
    // insert tells whether the identity was new, so duplicates within one fetch count once: three
    // unseen items, two of them with the same link and date, make NewItems 2.
    if (M.Seen.insert(ItemIdentity(*Item)).second)
      ++R.NewItems;
  }
  M.Unread += R.NewItems;
  return R;
}

bool TMemoryRefreshStore::SetPaused(const std::string &Address, bool Paused) {
  if (Paused)
    FPaused.insert(Address);
  else
    FPaused.erase(Address);
  return true;
}

int TMemoryRefreshStore::Unread(const std::string &Address) {
  // find, unlike the operator[] in Schedule, adds no entry for an address that is merely asked
  // about.
  auto It = FFeeds.find(Address);
  return It == FFeeds.end() ? 0 : It->second.Unread;
}

// ---- The refresher. ----

TRefresher::TRefresher(IRefreshStore &Store, const TProxy &Proxy, const std::string &TempFolder, THost Host)
    : FStore(Store), FProxy(Proxy), FTempFolder(TempFolder), FHost(std::move(Host)) {
  // Sized once and never again: the fetch and store callbacks hold references to the slots, which
  // a reallocation would leave dangling.
  FSlots.resize(MaxRunningFetches);
}

// FAlive is declared last and so destroyed first; an answer arriving while the other members go
// already finds it expired.
TRefresher::~TRefresher() = default;

// The reference stays good as more hosts are added, since map nodes don't move and nothing is
// erased from FHosts.
const std::string &TRefresher::HostOf(const std::string &Address) {
  auto It = FHosts.find(Address);
  if (It == FHosts.end())
    It = FHosts.emplace(Address, FeedHost(Address)).first;
  return It->second;
}

// Due times already set stay as they are; the new interval counts from each feed's next result, in
// Decide.
void TRefresher::SetInterval(int Minutes) {
  FInterval = std::max(0, Minutes);
  if (FStarted)
    Arm();
}

void TRefresher::Start() {
  FStarted = true;
  const TUnixTime Now = FHost.Now();
  FCoolDowns = FStore.CoolDowns();
  FCoolDowns.Forget(Now);
  // Pointers into FSchedules are kept while ScheduleFor may still insert, which std::map allows.
  std::vector<TFeedSchedule *> Due;
  for (const std::string &Address : FHost.Addresses()) {
    TFeedSchedule &S = ScheduleFor(Address);
    if (!S.Discontinued && !Paused(Address))
      Due.push_back(&S);
  }
  // The spread works on the schedules themselves, so it must come before Arm reads their NextDue.
  SpreadDueFeeds(Due, Now, FHost.Random);
  Arm();
}

TFeedSchedule &TRefresher::ScheduleFor(const std::string &Address) {
  auto It = FSchedules.find(Address);
  if (It == FSchedules.end())
    It = FSchedules.emplace(Address, FStore.Schedule(Address)).first;
  return It->second;
}

// A key is an index into FKeys, which only grows, so a key held by the round or a slot stays valid
// even after its feed has moved. The first address gets 0, the next 1.
int TRefresher::KeyOf(const std::string &Address) {
  auto It = FKeyOf.find(Address);
  if (It != FKeyOf.end())
    return It->second;
  FKeys.push_back(Address);
  return FKeyOf[Address] = static_cast<int>(FKeys.size() - 1);
}

bool TRefresher::Queue(const std::string &Address) {
  if (!FRoundOpen)
    BeginRound();
  return FRound.Queue(KeyOf(Address), HostOf(Address));
}

void TRefresher::BeginRound() {
  FRoundOpen = true;
  // Read once a round, so a setting changed midway takes effect with the next round.
  FFormats = FHost.Formats ? FHost.Formats() : TFeedFormats();
  // Cleared only when the text is ours, so that a message put there by someone else survives.
  if (FStatusShown)
    SetStatus("");
}

void TRefresher::SetStatus(const std::string &Text) {
  FStatusShown = !Text.empty();
  if (FHost.SetStatus)
    FHost.SetStatus(Text);
}

void TRefresher::FeedsAdded() {
  // Start will read the whole list itself.
  if (!FStarted)
    return;
  std::vector<TFeedSchedule *> Due;
  for (const std::string &Address : FHost.Addresses()) {
    // A known feed keeps its due time. A paused or discontinued newcomer is also entered in
    // FSchedules and so is not met again.
    if (FSchedules.count(Address))
      continue;
    TFeedSchedule &S = ScheduleFor(Address);
    if (!S.Discontinued && !Paused(Address))
      Due.push_back(&S);
  }
  if (Due.empty())
    return;
  SpreadDueFeeds(Due, FHost.Now(), FHost.Random, AddedSpread);
  Arm();
}

void TRefresher::Tick() {
  const TUnixTime Now = FHost.Now();
  // With automatic fetching off, a wake still starts feeds that were queued earlier and held back
  // by a cool-down.
  if (FInterval > 0) {
    // Everything due within the wake-up's margin goes now, so the next wake is never sooner.
    for (const std::string &Address : FHost.Addresses()) {
      const TFeedSchedule &S = ScheduleFor(Address);
      // At 1000 a feed due at 1010 is queued and one due at 1011 waits. A feed of a cooling host
      // stays overdue, and Arm wakes for it when the cool-down ends.
      if (!S.Discontinued && S.NextDue <= Now + MinWakeSeconds && !FCoolDowns.Cooling(HostOf(Address), Now) &&
          !Paused(Address))
        Queue(Address);
    }
  }
  StartWhatMay();
  // If the last queued addresses were refused, no FetchRecorded follows to end the round, so it
  // ends here. An empty FRoundFeeds means nothing was counted and there is nothing to report.
  if (FRound.Idle() && !FRoundFeeds.empty())
    EndRound();
  Arm();
}

void TRefresher::RefreshAll() {
  const TUnixTime Now = FHost.Now();
  for (const std::string &Address : FHost.Addresses()) {
    if (!ScheduleFor(Address).Discontinued && !FCoolDowns.Cooling(HostOf(Address), Now) && !Paused(Address))
      Queue(Address);
  }
  if (!FRoundOpen)
    BeginRound(); // a round of nothing still says so
  FShowProgress = true;
  // Shown before any fetch starts, so the countdown begins with the full number.
  ShowProgress();
  StartWhatMay();
  if (FRound.Idle())
    EndRound();
}

void TRefresher::RefreshFeed(const std::string &Address) {
  // Called for its side effect: Decide takes the schedule with operator[], which would otherwise
  // make a blank one in place of the stored one.
  ScheduleFor(Address);
  Queue(Address);
  StartWhatMay();
}

bool TRefresher::Paused(const std::string &Address) {
  auto It = FPaused.find(Address);
  if (It == FPaused.end())
    It = FPaused.emplace(Address, FStore.Paused(Address)).first;
  return It->second;
}

bool TRefresher::SetPaused(const std::string &Address, bool Paused) {
  // The cached mark is set whatever the store answers, and it is the one the rounds read.
  FPaused[Address] = Paused;
  const bool Kept = FStore.SetPaused(Address, Paused);
  // A resumed feed that is due goes at the next wake; a paused one no longer wakes the timer.
  if (FStarted)
    Arm();
  return Kept;
}

bool TRefresher::Refreshing(const std::string &Address) const {
  auto It = FKeyOf.find(Address);
  return It != FKeyOf.end() && FRound.Running(It->second);
}

// The pointer is good until the feed's address changes, which erases the entry; null for a feed
// not met yet.
const TFeedSchedule *TRefresher::Schedule(const std::string &Address) const {
  auto It = FSchedules.find(Address);
  return It == FSchedules.end() ? nullptr : &It->second;
}

void TRefresher::WhenFetched(const std::string &Address, std::function<void()> Then) {
  // With no fetch running, Then runs inside this call. Otherwise it joins any others waiting for
  // the same address.
  if (!Refreshing(Address)) {
    Then();
    return;
  }
  FWaiters.emplace(Address, std::move(Then));
}

void TRefresher::StartWhatMay() {
  const TUnixTime Now = FHost.Now();
  std::vector<int> Refused;
  for (TSlot &Slot : FSlots) {
    int Key;
    // The free slot is tested first, so no key is taken from the round without a place for it. The
    // loop lets a slot whose start was refused try the next key.
    while (Slot.Key < 0 && (Key = FRound.StartNext(FCoolDowns, Now)) >= 0) {
      if (!Slot.Fetch)
        Slot.Fetch = std::make_unique<TBackgroundFetch>(FProxy, FTempFolder);
      Slot.Fetch->SetPasswords(FPasswords);
      const std::string &Address = FKeys[static_cast<size_t>(Key)];
      // Slot.Key is set after Start returns and Fetched reads it, so the callback must not come
      // from inside Start.
      if (Slot.Fetch->Start(Address, FStore.RequestHeaders(Address), FFormats,
                            [this, &Slot](TFetchedFeed &F) { Fetched(Slot, F); }))
        Slot.Key = Key;
      else {
        FRound.Finished(Key); // frees its host for the next one at once
        Refused.push_back(Key);
      }
    }
  }
  // An address that can't be asked for fails at once, as a download would.
  for (int Key : Refused) {
    // Refusals wait until the slots are filled, because Record changes cool-downs and calls the
    // host.
    TFetchedFeed F;
    F.Result.RequestUrl = FKeys[static_cast<size_t>(Key)];
    F.Result.ErrorText = "Error downloading file.";
    Record(Key, F);
  }
}

void TRefresher::Fetched(TSlot &Slot, TFetchedFeed &F) {
  const int Key = Slot.Key;
  // A copy, because a callback that queues a new feed can make FKeys reallocate.
  const std::string Address = FKeys[static_cast<size_t>(Key)];
  // Decide and Good read the result before it is moved away, and Decide must have updated the
  // schedule that the store is given below.
  const TScheduleDecision D = Decide(Key, F.Result);
  const bool Failed = !F.Result.Good();
  // The fetch, its body file included, goes to the store; the feed counts as fetched (and its
  // slot as taken) until the store has recorded it, so a double-click waits for the record too.
  auto Owned = std::make_unique<TFetchedFeed>(std::move(F));
  // A moved-from string need not be empty; the file now belongs to the store.
  F.BodyFile.clear();
  FStore.RecordInBackground(Address, std::move(Owned), FSchedules[Address],
                            [this, Alive = std::weak_ptr<int>(FAlive), &Slot, Key, NewAddress = D.NewAddress,
                             Failed](const IRefreshStore::TRecorded &Recorded) {
                              if (!Alive.expired())
                                FetchRecorded(Slot, Key, NewAddress, Failed, Recorded);
                            });
}

void TRefresher::FetchRecorded(TSlot &Slot, int Key, const std::string &NewAddress, bool Failed,
                               const IRefreshStore::TRecorded &Recorded) {
  // The slot and the key are freed before anything else, so that StartWhatMay below can use them.
  Slot.Key = -1;
  FRound.Finished(Key);
  const std::string Address = FKeys[static_cast<size_t>(Key)];
  Counted(Address, NewAddress, Failed, Recorded);

  // The waiters are taken out of the map before they run, since a job may itself call WhenFetched.
  // They are listed under the address the fetch started with, even if the feed has just moved.
  auto [First, Last] = FWaiters.equal_range(Address);
  std::vector<std::function<void()>> Then;
  for (auto It = First; It != Last; ++It)
    Then.push_back(std::move(It->second));
  FWaiters.erase(First, Last);

  StartWhatMay();
  ShowProgress();
  if (FRound.Idle())
    EndRound();
  for (auto &Job : Then)
    Job();
  Arm();
}

void TRefresher::Record(int Key, TFetchedFeed &F) {
  FRound.Finished(Key);
  const std::string Address = FKeys[static_cast<size_t>(Key)];
  // Kept as its own statement so that the schedule is updated before it is passed to the store.
  const TScheduleDecision D = Decide(Key, F.Result);
  Counted(Address, D.NewAddress, !F.Result.Good(), FStore.Record(Address, F, FSchedules[Address]));
}

TScheduleDecision TRefresher::Decide(int Key, const TFetchResult &Result) {
  const std::string Address = FKeys[static_cast<size_t>(Key)];
  const TUnixTime Now = FHost.Now();
  TFeedSchedule &S = FSchedules[Address];
  const TScheduleDecision D = ScheduleNextCheck(S, Result, FInterval, Now, FHost.Random);
  // With Now 1000 and an end of 1600 the host rests for 600 seconds. Its waiting feeds leave the
  // round, and the cool-downs are saved after the change so that a restart respects them.
  if (D.HostCoolDownUntil > Now) {
    const std::string &Host = HostOf(Address);
    FCoolDowns.CoolDown(Host, D.HostCoolDownUntil);
    FRound.DropHost(Host);
    FStore.SaveCoolDowns(FCoolDowns);
  }
  return D;
}

void TRefresher::Follow(const std::string &Address, const std::string &NewAddress) {
  FStore.Moved(Address, NewAddress);
  // The addresses must differ, or the erase would drop the schedule just copied. Keys aren't
  // moved: the new address gets its own when it is next queued.
  FSchedules[NewAddress] = FSchedules[Address];
  FSchedules.erase(Address);
  if (auto Mark = FPaused.find(Address); Mark != FPaused.end()) {
    FPaused[NewAddress] = Mark->second;
    FPaused.erase(Address);
  }
}

bool TRefresher::Readdress(const std::string &Address, const std::string &NewAddress) {
  // MoveFeed is asked last because it changes the list; the other tests must have passed by then.
  if (Address == NewAddress || !FHost.MoveFeed || !FHost.MoveFeed(Address, NewAddress))
    return false;
  Follow(Address, NewAddress);
  FStore.Readdressed(NewAddress);
  FSchedules.erase(NewAddress); // read again: due now
  if (FHost.FeedChanged)
    FHost.FeedChanged(NewAddress);
  return true;
}

void TRefresher::Counted(const std::string &Address, const std::string &NewAddress, bool Failed,
                         const IRefreshStore::TRecorded &Recorded) {
  ++FRoundFetched;
  FRoundFailed += Failed ? 1 : 0;
  // The name is looked up before the move, while the list still knows the feed by this address.
  FRoundFeeds.push_back({FHost.FeedName ? FHost.FeedName(Address) : Address, Recorded.NewItems, Recorded.FirstFetch});
  std::string Current = Address;
  // If the list refuses the move, the feed keeps its old address and the fetch still counts.
  if (!NewAddress.empty() && FHost.MoveFeed && FHost.MoveFeed(Address, NewAddress)) {
    Follow(Address, NewAddress);
    Current = NewAddress;
    SetStatus((FHost.FeedName ? FHost.FeedName(NewAddress) : NewAddress) + " has moved to " + NewAddress);
  }
  if (FHost.FeedChanged)
    FHost.FeedChanged(Current);
}

void TRefresher::ShowProgress() {
  if (!FShowProgress || !FHost.SetStatus)
    return;
  const int Left = FRound.Left();
  SetStatus(Left == 1 ? "refreshing... 1 feed left" : "refreshing... " + std::to_string(Left) + " feeds left");
}

void TRefresher::EndRound() {
  if (FShowProgress)
    SetStatus(RefreshDoneText(FRoundFetched, FRoundFailed));
  FShowProgress = false;
  FRoundOpen = false;
  FRoundFetched = 0;
  FRoundFailed = 0;
  std::vector<TRoundFeed> Feeds;
  // Emptied before Notify runs, so the next round starts from nothing and Tick can tell that this
  // one has been reported.
  Feeds.swap(FRoundFeeds);
  if (FNotify && FHost.Notify) {
    const TRefreshNotice Notice = RefreshNoticeText(Feeds);
    if (Notice.Show)
      FHost.Notify(Notice);
  }
}

void TRefresher::Arm() {
  if (!FHost.ArmTimer || !FStarted)
    return;
  const TUnixTime Now = FHost.Now();
  // Zero stands for no wake needed.
  TUnixTime Next = 0;
  if (FInterval > 0)
    for (const auto &[Address, S] : FSchedules) {
      if (S.Discontinued || Paused(Address))
        continue;
      // A feed of a cooling host is due when the cool-down ends.
      TUnixTime Due = S.NextDue;
      // An overdue feed, due at 900 with Now 1000, whose host cools until 1500 counts as due at
      // 1500. Without this the timer would fire every MinWakeSeconds and queue nothing.
      if (Due <= Now && FCoolDowns.Cooling(HostOf(Address), Now))
        Due = FCoolDowns.All().at(HostOf(Address));
      if (Next == 0 || Due < Next)
        Next = Due;
    }
  // A round waiting for a host to cool down wakes when it ends.
  if (!FRound.Idle()) {
    // Checked even when FInterval is 0, since a feed queued by hand may be waiting too.
    const TUnixTime CoolEnd = FCoolDowns.NextEnd(Now);
    if (CoolEnd && (Next == 0 || CoolEnd < Next))
      Next = CoolEnd;
  }
  if (Next == 0) {
    FHost.ArmTimer(-1);
    return;
  }
  // A feed due in 3 seconds, or already overdue, gives 10.
  FHost.ArmTimer(std::max<int64_t>(Next - Now, MinWakeSeconds));
}

} // namespace vesk
