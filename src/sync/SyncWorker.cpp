/*
 * Runs sync jobs on a detached thread and posts their results back to the GLib main loop. Run
 * queues a job and starts the thread on first use. The thread opens a session from the backend,
 * calls the job's work with it, closes it and posts the function the work returned. TShared holds
 * the queue, the counter and the flags, and stays alive as long as the worker object, the thread
 * or a posted delivery holds it. The store backend gives each session its own connection and
 * carrier, while its other calls use the main connection.
 */
#include "sync/SyncWorker.h"

#include "platform/JsonPostSoup.h"

#include <glib.h>

#include <chrono>
#include <thread>

namespace vesk {

// ---- TStoreSyncBackend ----

namespace {

class TServiceSession : public ISyncSession {
public:
  TServiceSession(std::unique_ptr<TFeedStore> Store, const TSyncAccount &Account)
      : FStore(std::move(Store)), FCarrier(Account.Server), FService(*FStore, FCarrier, Account) {}
  TSyncError Check() override { return FService.Check(); }
  TSyncError SendQueue(double DeadlineSeconds) override { return FService.SendQueue(DeadlineSeconds); }
  TSyncOutcome Sync(const std::vector<TLocalFeed> &Local, bool Asked) override {
    return FService.Sync(Local, Asked);
  }
  // The vesk:: prefix is needed: a bare PendingMarks would find this member, which takes no store,
  // and not the free function.
  std::size_t PendingMarks() override { return vesk::PendingMarks(*FStore); }
  std::vector<std::string> ServerFeedKeys() override { return vesk::ServerFeedKeys(*FStore); }

private:
  std::unique_ptr<TFeedStore> FStore; // before the service, which uses it
  TJsonPostSoup FCarrier;
  TSyncService FService;
};

// A carrier for the main thread's queue writes, which send nothing.
class TNoCarrier : public TJsonPost {
public:
  TJsonPostAnswer Post(const std::string &) override {
    TJsonPostAnswer Answer;
    // Should a queue write try to send after all, it gets an ordinary fault and no network
    // traffic.
    Answer.Fault = TJsonPostFault::Unreachable;
    return Answer;
  }
};

} // namespace

std::unique_ptr<ISyncSession> TStoreSyncBackend::NewSession(const TSyncAccount &Account, TSyncError &Error) {
  std::string Why;
  std::unique_ptr<TFeedStore> Store = TFeedStore::OpenAnother(FStorePath, Why);
  if (!Store) {
    Error = {TSyncFault::Unreachable, "Sync can't reach the reader's store."};
    return nullptr;
  }
  return std::make_unique<TServiceSession>(std::move(Store), Account);
}

bool TStoreSyncBackend::SetSyncOn(bool On) { return vesk::SetSyncOn(FMain, On); }
std::size_t TStoreSyncBackend::PendingMarks() { return vesk::PendingMarks(FMain); }
std::vector<std::string> TStoreSyncBackend::ServerFeedKeys() { return vesk::ServerFeedKeys(FMain); }

bool TStoreSyncBackend::QueueSubscribe(const std::string &Address) {
  TNoCarrier Carrier;
  return TSyncService(FMain, Carrier, TSyncAccount()).QueueSubscribe(Address);
}

bool TStoreSyncBackend::QueueUnsubscribe(const std::string &Address) {
  TNoCarrier Carrier;
  return TSyncService(FMain, Carrier, TSyncAccount()).QueueUnsubscribe(Address);
}

// ---- TSyncWorker ----

struct TSyncWorker::TShared {
  // Guards Jobs, Unfinished and Stopping. OwnerAlive stays off the worker thread instead, and
  // Backend is set before that thread exists.
  std::mutex Lock;
  std::condition_variable Changed;
  struct TJob {
    TSyncAccount Account;
    TWork Work;
  };
  std::deque<TJob> Jobs;
  int Unfinished = 0;     // queued or running
  bool Stopping = false;  // the worker object is gone
  bool OwnerAlive = true; // read and written on the main thread only
  std::shared_ptr<ISyncBackend> Backend;
};

namespace {

struct TDelivery {
  // Keeps the flag behind OwnerAlive allocated until the delivery is deleted, even if the worker
  // object has gone. The type is void because TShared is private to TSyncWorker.
  std::shared_ptr<void> Shared;
  bool *OwnerAlive;
  std::function<void()> Then;
};

} // namespace

TSyncWorker::TSyncWorker(std::shared_ptr<ISyncBackend> Backend) : FShared(std::make_shared<TShared>()) {
  FShared->Backend = std::move(Backend);
}

TSyncWorker::~TSyncWorker() {
  FShared->OwnerAlive = false;
  std::lock_guard<std::mutex> Guard(FShared->Lock);
  FShared->Stopping = true;
  // Only the dropped jobs are taken off: with one running and two queued, 3 becomes 1.
  FShared->Unfinished -= static_cast<int>(FShared->Jobs.size());
  FShared->Jobs.clear();
  FShared->Changed.notify_all();
}

void TSyncWorker::Run(const TSyncAccount &Account, TWork Work) {
  {
    std::lock_guard<std::mutex> Guard(FShared->Lock);
    FShared->Jobs.push_back({Account, std::move(Work)});
    ++FShared->Unfinished;
  }
  FShared->Changed.notify_all();
  if (FThreadStarted)
    return;
  FThreadStarted = true;
  // Detached: a call that hangs on a silent server never holds the reader's exit; the thread
  // keeps what it uses alive through Shared and ends once the worker object is gone.
  std::thread([Shared = FShared] {
    for (;;) {
      TShared::TJob Job;
      {
        std::unique_lock<std::mutex> Guard(Shared->Lock);
        Shared->Changed.wait(Guard, [&] { return Shared->Stopping || !Shared->Jobs.empty(); });
        // Checked before the queue is touched; past this point the wait guarantees a job for
        // front().
        if (Shared->Stopping)
          return;
        Job = std::move(Shared->Jobs.front());
        Shared->Jobs.pop_front();
      }
      TSyncError OpenError;
      std::unique_ptr<ISyncSession> Session = Shared->Backend->NewSession(Job.Account, OpenError);
      // Work must not throw, since an exception leaving a thread's function ends the program.
      std::function<void()> Then = Job.Work(Session.get(), OpenError);
      // Closes the session on this thread before its result is posted and before the job counts as
      // ended.
      Session.reset();
      auto *Delivery = new TDelivery{Shared, &Shared->OwnerAlive, std::move(Then)};
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer Data) -> gboolean {
            auto *D = static_cast<TDelivery *>(Data);
            // Runs on the main thread, as the destructor does, so the flag can't change between
            // this test and the call.
            if (*D->OwnerAlive && D->Then)
              D->Then();
            return G_SOURCE_REMOVE;
          },
          Delivery, [](gpointer Data) { delete static_cast<TDelivery *>(Data); });
      {
        // Counted down only after the result is posted, so when WaitIdle returns true the
        // deliveries are already waiting in the main loop.
        std::lock_guard<std::mutex> Guard(Shared->Lock);
        if (!Shared->Stopping)
          --Shared->Unfinished;
      }
      Shared->Changed.notify_all();
    }
  }).detach();
}

bool TSyncWorker::Busy() const {
  std::lock_guard<std::mutex> Guard(FShared->Lock);
  return FShared->Unfinished > 0;
}

bool TSyncWorker::WaitIdle(double Seconds) {
  std::unique_lock<std::mutex> Guard(FShared->Lock);
  const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  // The wait releases the lock, so the worker can count down meanwhile. With Seconds at 0 this
  // just reports the current state.
  return FShared->Changed.wait_until(Guard, Until, [&] { return FShared->Unfinished <= 0; });
}

} // namespace vesk
