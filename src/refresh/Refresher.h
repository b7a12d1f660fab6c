// The background refresh: keeps every feed's schedule, starts the fetches that are due (at most
// four at once, one per host, none to a cooling host), records what they bring through the
// refresh store, and ends each round with one notification of the new items. "Refresh all" queues
// every feed now within the same limits and reports the feeds left on the status line. One timer
// waits for the next due time, never sooner than MinWakeSeconds, so an idle reader with many feeds
// seldom wakes. The clock, the random spread, the timer and the window are the host's.
#pragma once

#include "refresh/BackgroundFetch.h"
#include "feedtext/RefreshNotice.h"
#include "net/FeedSchedule.h"
#include "net/RefreshRound.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vesk {

constexpr int64_t MinWakeSeconds = 10;
constexpr int64_t AddedSpread = 60; // feeds added while the reader runs are due within this

// The status line's text at the end of a Refresh all: the feeds fetched, and how many of them failed.
std::string RefreshDoneText(int Fetched, int Failed);

// What a refresh records and remembers between runs (the reader's store, or memory in tests).
class IRefreshStore {
public:
  virtual ~IRefreshStore() = default;
  struct TRecorded {
    int NewItems = 0;        // items never seen before in this feed
    bool FirstFetch = false; // the feed had no items recorded before
  };
  virtual TFeedSchedule Schedule(const std::string &Address) = 0;
  virtual THostCoolDowns CoolDowns() = 0;
  virtual void SaveCoolDowns(const THostCoolDowns &CoolDowns) = 0;
  using TRecordDone = std::function<void(const TRecorded &Recorded)>;
  // Records a finished fetch with the feed's new schedule, all in one go, on the calling thread.
  virtual TRecorded Record(const std::string &Address, TFetchedFeed &Fetched, const TFeedSchedule &Schedule) = 0;
  // The same where the store can do it off the main thread; Done runs on the main loop once the
  // fetch is recorded, in the order the fetches were given (by default at once, from inside this
  // call). The fetch's body file is the store's from here, deleted once recorded.
  virtual void RecordInBackground(const std::string &Address, std::unique_ptr<TFetchedFeed> Fetched,
                                  const TFeedSchedule &Schedule, TRecordDone Done);
  virtual int Unread(const std::string &Address) = 0;
  // The feed's memory follows its address's permanent move.
  virtual void Moved(const std::string &, const std::string &) {}
  // The user gave the feed its new address: it starts afresh there (due now, no failures).
  virtual void Readdressed(const std::string &) {}
  // Header lines for the feed's request (the conditional ones); none by default.
  virtual THttpHeaders RequestHeaders(const std::string &) { return {}; }
  // A paused feed is fetched by no refresh; the mark is kept between runs where the store can.
  virtual bool Paused(const std::string &) { return false; }
  virtual bool SetPaused(const std::string &, bool) { return true; } // false: it could not be kept
};

// The store of a run without a database: schedules, cool-downs and item identities in memory.
class TMemoryRefreshStore : public IRefreshStore {
public:
  TFeedSchedule Schedule(const std::string &Address) override;
  THostCoolDowns CoolDowns() override { return FCoolDowns; }
  void SaveCoolDowns(const THostCoolDowns &CoolDowns) override { FCoolDowns = CoolDowns; }
  TRecorded Record(const std::string &Address, TFetchedFeed &Fetched, const TFeedSchedule &Schedule) override;
  int Unread(const std::string &Address) override;
  bool Paused(const std::string &Address) override { return FPaused.count(Address) > 0; }
  bool SetPaused(const std::string &Address, bool Paused) override;

private:
  std::unordered_set<std::string> FPaused;
  struct TFeedMemory {
    TFeedSchedule Schedule;
    bool Fetched = false;
    std::unordered_set<std::string> Seen; // item identities
    int Unread = 0;
  };
  std::map<std::string, TFeedMemory> FFeeds;
  THostCoolDowns FCoolDowns;
};

class TRefresher {
public:
  struct THost {
    std::function<std::vector<std::string>()> Addresses;  // the feed list's addresses, in order
    std::function<std::string(const std::string &Address)> FeedName;
    std::function<TUnixTime()> Now;                        // the clock (seconds)
    std::function<double()> Random;                        // [0, 1)
    std::function<void(int64_t Seconds)> ArmTimer;         // one timer: Tick after Seconds (replaces any)
    std::function<void(const std::string &Address)> FeedChanged; // counts, failure or state changed
    std::function<void(const std::string &Text)> SetStatus;       // Refresh all's progress
    std::function<void(const TRefreshNotice &Notice)> Notify;     // a round brought news
    // The feed has moved for good: its stored address becomes NewAddress (false: it could not be saved).
    std::function<bool(const std::string &Address, const std::string &NewAddress)> MoveFeed;
    // The formats read beyond RSS, as a double-click reads them; asked at each round's start.
    std::function<TFeedFormats()> Formats;
  };

  // Proxy and TempFolder are read at each fetch; they and Store must outlive this object.
  TRefresher(IRefreshStore &Store, const TProxy &Proxy, const std::string &TempFolder, THost Host);
  ~TRefresher();
  TRefresher(const TRefresher &) = delete;
  TRefresher &operator=(const TRefresher &) = delete;

  // The user's interval in minutes (0: no automatic fetch) and whether rounds notify.
  void SetInterval(int Minutes);
  void SetNotify(bool Notify) { FNotify = Notify; }
  // The kept logins the fetches give a server that asks; null: none. Not owned.
  void SetPasswords(TFeedPasswords *Passwords) { FPasswords = Passwords; }
  // Reads the feeds' schedules, spreads the due ones over the first minutes and arms the timer.
  void Start();
  // The timer's end: queues what is due, starts what may start, arms the timer again.
  void Tick();
  // Queues every feed now (cooling hosts and discontinued feeds aside).
  void RefreshAll();
  // Feeds of the list the refresher has not met yet (added by an import, a drop or a hand-over):
  // their schedules are read, and those due are spread over the next AddedSpread seconds, as the
  // start spreads its own.
  void FeedsAdded();
  // Runs one fetch of Address now, as part of the round, whatever its schedule (or pause).
  void RefreshFeed(const std::string &Address);
  // A paused feed is left out of the timer's rounds and of Refresh all until it is resumed; the
  // store keeps the mark (false: it could not, and the feed is paused or resumed for this run only).
  bool SetPaused(const std::string &Address, bool Paused);
  bool Paused(const std::string &Address); // asked of the store the first time

  // The user gave a feed a new address (one found on a dead feed's site): the list and the store
  // move as for a permanent move, its items and marks with them, and the feed is due at once. False
  // when the list could not take it.
  bool Readdress(const std::string &Address, const std::string &NewAddress);
  bool Refreshing(const std::string &Address) const;
  bool RoundRunning() const { return !FRound.Idle(); }
  int FeedsLeft() const { return FRound.Left(); }
  const TFeedSchedule *Schedule(const std::string &Address) const;
  const THostCoolDowns &CoolDowns() const { return FCoolDowns; }
  // Ends every cool-down now (tests; a server's own word is otherwise kept).
  void ForgetCoolDowns() { FCoolDowns = THostCoolDowns(); }
  // Waiters for one feed's fetch (a double-click on a feed being refreshed): run once it ends.
  void WhenFetched(const std::string &Address, std::function<void()> Then);


private:
  struct TSlot {
    std::unique_ptr<TBackgroundFetch> Fetch;
    int Key = -1;
  };
  int KeyOf(const std::string &Address);
  TFeedSchedule &ScheduleFor(const std::string &Address); // read from the store the first time
  const std::string &HostOf(const std::string &Address); // lower case, no port; remembered
  // A fetch that could not start, recorded at once.
  void Record(int Key, TFetchedFeed &Fetched);
  // The feed's next check after Result (and its host's cool-down).
  TScheduleDecision Decide(int Key, const TFetchResult &Result);
  // A recorded fetch joins the round's count, and a feed that moved for good follows its address.
  void Counted(const std::string &Address, const std::string &NewAddress, bool Failed,
               const IRefreshStore::TRecorded &Recorded);
  void SetStatus(const std::string &Text);
  // The list's move done: the store, the schedules and the paused mark follow.
  void Follow(const std::string &Address, const std::string &NewAddress);
  bool Queue(const std::string &Address);
  // A round starts when a feed is queued while none runs: the formats are read, and a status of
  // the round before gives way.
  void BeginRound();
  void StartWhatMay();
  void Fetched(TSlot &Slot, TFetchedFeed &Fetched);
  void FetchRecorded(TSlot &Slot, int Key, const std::string &NewAddress, bool Failed,
                     const IRefreshStore::TRecorded &Recorded);
  void Arm();
  void ShowProgress();
  void EndRound();

  IRefreshStore &FStore;
  const TProxy &FProxy;
  const std::string &FTempFolder;
  THost FHost;
  int FInterval = 60;
  bool FNotify = true;
  TFeedPasswords *FPasswords = nullptr;
  bool FStarted = false;
  bool FShowProgress = false; // a Refresh all runs: the status line counts down
  bool FStatusShown = false;  // a status of ours stands on the status line
  bool FRoundOpen = false;
  TFeedFormats FFormats; // the running round's
  int FRoundFetched = 0;
  int FRoundFailed = 0;
  std::map<std::string, TFeedSchedule> FSchedules; // by address
  std::map<std::string, bool> FPaused;             // by address, as the store told or was told
  std::vector<std::string> FKeys;                  // key -> address
  std::map<std::string, int> FKeyOf;               // address -> key
  std::map<std::string, std::string> FHosts; // address -> host
  THostCoolDowns FCoolDowns;
  TRefreshRound FRound;
  std::vector<TRoundFeed> FRoundFeeds;
  std::multimap<std::string, std::function<void()>> FWaiters;
  std::vector<TSlot> FSlots;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0); // the store's late answers look for it
};

} // namespace vesk
