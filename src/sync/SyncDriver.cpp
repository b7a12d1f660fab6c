/*
 * Turns events from the window into calls on a worker, one due call at a time. Account changes,
 * new marks, the timer and a refresh update FSchedule and go through StartDue, which either hands
 * the due call to the worker or arms the timer. The worker's job talks to the server through a
 * session and returns a closure that carries the results back to this object. That closure applies
 * a good whole sync and then calls Ended, which reports to the schedule, updates the server keys
 * and the fault text, and enters StartDue again.
 */
#include "sync/SyncDriver.h"

#include <chrono>

namespace vesk {

TSyncDriver::TSyncDriver(std::shared_ptr<ISyncBackend> Backend, THost Host)
    : FBackend(Backend), FHost(std::move(Host)), FWorker(std::move(Backend)) {}

void TSyncDriver::SetAccount(const TSyncAccount &Account) {
  // Both flags are taken before FAccount is overwritten, since On() reads FAccount.
  const bool Was = On();
  const bool Changed = Account.Server != FAccount.Server || Account.User != FAccount.User ||
                       Account.Password != FAccount.Password;
  FAccount = Account;
  if (!On()) {
    if (Was)
      FBackend->SetSyncOn(false);
    FServerKeys.clear();
    if (!FLastFault.empty()) {
      FLastFault.clear();
      if (FHost.ShowFault)
        FHost.ShowFault("");
    }
    if (FHost.ArmTimer)
      FHost.ArmTimer(-1);
    return;
  }
  if (!Was)
    FBackend->SetSyncOn(true);
  // Setting the same account again while sync is on skips this restart, so it forces no new whole
  // sync.
  if (!Was || Changed) {
    const std::vector<std::string> Keys = FBackend->ServerFeedKeys();
    FServerKeys = std::set<std::string>(Keys.begin(), Keys.end());
    FSchedule.SetInterval(FInterval, FHost.Now());
    FSchedule.Start(FHost.Now());
    FSchedule.SyncNow();
    FSchedule.MarksPending(FBackend->PendingMarks(), FHost.Now());
  }
  StartDue();
}

void TSyncDriver::SetInterval(int Minutes) {
  FInterval = Minutes;
  FSchedule.SetInterval(Minutes, FHost.Now());
  if (On())
    StartDue();
}

void TSyncDriver::SyncNow() {
  if (!On())
    return;
  FAsked = true;
  FSchedule.SyncNow();
  StartDue();
}

void TSyncDriver::MarksChanged() {
  if (!On())
    return;
  FSchedule.MarksPending(FBackend->PendingMarks(), FHost.Now());
  StartDue();
}

void TSyncDriver::Tick() {
  if (On())
    StartDue();
}

void TSyncDriver::FeedAdded(const std::string &Address) {
  if (On())
    FBackend->QueueSubscribe(Address);
}

void TSyncDriver::FeedDeleted(const std::string &Address) {
  if (On())
    FBackend->QueueUnsubscribe(Address);
}

void TSyncDriver::StartDue() {
  const TSyncCall Call = FSchedule.Next(FHost.Now());
  if (Call == TSyncCall::None) {
    Arm();
    return;
  }
  std::vector<TLocalFeed> Local;
  if (Call == TSyncCall::FullSync && FHost.LocalFeeds)
    Local = FHost.LocalFeeds();
  // Only a whole sync uses up FAsked; when a call that just sends marks comes first, the request
  // stays for the whole sync after it.
  const bool Asked = Call == TSyncCall::FullSync && FAsked;
  if (Call == TSyncCall::FullSync)
    FAsked = false;
  // The job may outlive this object, so the closure tests this weak pointer before it touches any
  // member. The job itself works on copies and the session alone.
  std::weak_ptr<int> Alive = FAlive;
  FWorker.Run(FAccount, [this, Alive, Call, Local, Asked](ISyncSession *Session, const TSyncError &OpenError) {
    TSyncOutcome Outcome;
    std::size_t Pending = 0;
    std::vector<std::string> Keys;
    if (!Session) {
      Outcome.Error = OpenError;
    } else {
      // The queue always goes first, so what the server says next never undoes a mark made here.
      Outcome.Error = Session->SendQueue(0);
      if (!Outcome.Error && Call == TSyncCall::FullSync)
        Outcome = Session->Sync(Local, Asked);
      Pending = Session->PendingMarks();
      Keys = Session->ServerFeedKeys();
    }
    return std::function<void()>([this, Alive, Call, Outcome, Pending, Keys]() mutable {
      if (Alive.expired())
        return;
      // The window gets the outcome before Ended runs, because Ended may start the next call at
      // once.
      if (Call == TSyncCall::FullSync && !Outcome.Error && FHost.Apply)
        FHost.Apply(Outcome);
      Ended(Call, Outcome.Error, Pending, std::move(Keys));
    });
  });
}

void TSyncDriver::Ended(TSyncCall Call, const TSyncError &Error, std::size_t PendingAfter,
                        std::vector<std::string> Keys) {
  // The schedule hears of the end even when the account is gone by now.
  FSchedule.Done(Call, !Error, PendingAfter, FHost.Now());
  if (!On())
    return; // the account went while the call ran
  // After a failed call the keys of the last good one stay in use.
  if (!Error)
    FServerKeys = std::set<std::string>(Keys.begin(), Keys.end());
  Fault(Error);
  StartDue();
}

void TSyncDriver::Fault(const TSyncError &Error) {
  const std::string Text = Error ? Error.Text : std::string();
  // Success after success stays silent; the first success after a fault passes an empty text on,
  // which clears the sentence shown.
  if (Text.empty() && FLastFault.empty())
    return;
  FLastFault = Text;
  if (FHost.ShowFault)
    FHost.ShowFault(Text);
}

void TSyncDriver::Arm() {
  if (FHost.ArmTimer)
    FHost.ArmTimer(On() ? FSchedule.Wait(FHost.Now()) : -1);
}

// Uses the account passed in, not FAccount, and leaves the schedule and the shown fault alone.
void TSyncDriver::Check(const TSyncAccount &Account, std::function<void(const TSyncError &Result)> Done) {
  std::weak_ptr<int> Alive = FAlive;
  FWorker.Run(Account, [Alive, Done](ISyncSession *Session, const TSyncError &OpenError) {
    const TSyncError Result = Session ? Session->Check() : OpenError;
    return std::function<void()>([Alive, Done, Result] {
      if (!Alive.expired() && Done)
        Done(Result);
    });
  });
}

void TSyncDriver::Quit(double Seconds) {
  if (!On() || FBackend->PendingMarks() == 0)
    return;
  const auto Start = std::chrono::steady_clock::now();
  // Captures values only, not this object, as the job may still be running when the wait below
  // gives up.
  FWorker.Run(FAccount, [Start, Seconds](ISyncSession *Session, const TSyncError &) {
    // A call that ran before this one spent part of the time already.
    const double Spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // With Seconds 5 and an earlier call that took 2, the queue gets the remaining 3; with nothing
    // left it is not sent.
    if (Session && Spent < Seconds)
      Session->SendQueue(Seconds - Spent);
    return std::function<void()>();
  });
  FWorker.WaitIdle(Seconds);
}

} // namespace vesk
