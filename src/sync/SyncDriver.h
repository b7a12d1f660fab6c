// Sync for the main window: the account, the schedule, the worker and the store's queue in one
// place, so the window only hands over its feed list and shows what comes back. With no account
// set nothing here runs and the store is left as it is. The clock and the timer are the host's.
#pragma once

#include "sync/SyncSchedule.h"
#include "sync/SyncWorker.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk {

class TSyncDriver {
public:
  struct THost {
    std::function<std::vector<TLocalFeed>()> LocalFeeds;       // the Sites list now
    std::function<void(const TSyncOutcome &Outcome)> Apply;     // feeds to add and remove, rows to recount
    std::function<void(const std::string &Text)> ShowFault;     // one sentence (empty: the last one is over)
    std::function<void(int64_t Milliseconds)> ArmTimer;        // one timer: Tick after that (-1: none)
    std::function<int64_t()> Now;                               // steady clock, milliseconds
  };

  TSyncDriver(std::shared_ptr<ISyncBackend> Backend, THost Host);

  // The account to use; one that is not set turns sync off (the store's queue stops, everything
  // local stays). A new account starts with a whole sync.
  void SetAccount(const TSyncAccount &Account);
  const TSyncAccount &Account() const { return FAccount; }
  bool On() const { return FAccount.Set(); }
  // The background refresh interval (minutes, 0: off): whole syncs come that often.
  void SetInterval(int Minutes);
  // Refresh all: a whole sync now (after the call running, if any).
  void SyncNow();
  // A mark was made here: the queue's size is read and the send scheduled.
  void MarksChanged();
  // The timer's end.
  void Tick();
  // A feed added or deleted here goes to the server with the next sync.
  void FeedAdded(const std::string &Address);
  void FeedDeleted(const std::string &Address);
  // Logs in with Account (the one typed in Preferences, saved or not) on the worker; Done gets the
  // sentence on the main loop unless this object is gone.
  void Check(const TSyncAccount &Account, std::function<void(const TSyncError &Result)> Done);
  // The reader quits: queued marks are sent, waiting at most Seconds (a call running counts
  // against them); what is left goes next time.
  void Quit(double Seconds = QuitSendSeconds);

  // The feed keys the server holds (the background refresh leaves them to sync).
  const std::set<std::string> &ServerKeys() const { return FServerKeys; }
  // The last call's fault sentence; empty after a good one.
  const std::string &LastFault() const { return FLastFault; }
  const TSyncSchedule &Schedule() const { return FSchedule; }

private:
  void StartDue();
  void Arm();
  void Ended(TSyncCall Call, const TSyncError &Error, std::size_t PendingAfter, std::vector<std::string> Keys);
  void Fault(const TSyncError &Error);

  std::shared_ptr<ISyncBackend> FBackend;
  THost FHost;
  TSyncWorker FWorker;
  TSyncSchedule FSchedule;
  TSyncAccount FAccount;
  int FInterval = 0;
  std::set<std::string> FServerKeys;
  std::string FLastFault;
  bool FAsked = false; // Refresh all asked for the next whole sync
  std::shared_ptr<int> FAlive = std::make_shared<int>(0); // a result that comes after this object looks for it
};

} // namespace vesk
