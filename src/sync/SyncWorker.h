// Sync's calls off the main thread: one worker thread runs them one at a time, in the order
// given, each on a session of its own (a store connection and a carrier made on the worker), and
// hands each result back on the main loop. Sessions come from a backend, so window tests run a
// fake server. The worker thread starts with the first call; a reader without an account has none.
//
// Order: every Run gets exactly one Then on the main loop (never from inside Run), unless the
// worker is destroyed first; then nothing more is delivered, and a call still running finishes on
// its thread without anyone waiting for it.
#pragma once

#include "sync/SyncService.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk {

// One account's work on the server, on the worker thread.
class ISyncSession {
public:
  virtual ~ISyncSession() = default;
  virtual TSyncError Check() = 0;
  virtual TSyncError SendQueue(double DeadlineSeconds) = 0;
  // Asked: Refresh all (every unread and starred id reconciled).
  virtual TSyncOutcome Sync(const std::vector<TLocalFeed> &Local, bool Asked) = 0;
  // The store's view after a call, through the session's own connection.
  virtual std::size_t PendingMarks() = 0;
  virtual std::vector<std::string> ServerFeedKeys() = 0;
};

// Where sessions come from, and the store's sync state on the main thread's connection.
class ISyncBackend {
public:
  virtual ~ISyncBackend() = default;
  // Called on the worker thread; null (Error said) when the session can't be had.
  virtual std::unique_ptr<ISyncSession> NewSession(const TSyncAccount &Account, TSyncError &Error) = 0;
  // Main thread.
  virtual bool SetSyncOn(bool On) = 0;
  virtual std::size_t PendingMarks() = 0;
  virtual std::vector<std::string> ServerFeedKeys() = 0;
  virtual bool QueueSubscribe(const std::string &Address) = 0;
  virtual bool QueueUnsubscribe(const std::string &Address) = 0;
};

// The program's backend: TSyncService over a connection of its own to the store at StorePath
// (TFeedStore::OpenAnother) and a TJsonPostSoup carrier to the account's server. Main must
// outlive it.
class TStoreSyncBackend : public ISyncBackend {
public:
  TStoreSyncBackend(TFeedStore &Main, std::string StorePath) : FMain(Main), FStorePath(std::move(StorePath)) {}
  std::unique_ptr<ISyncSession> NewSession(const TSyncAccount &Account, TSyncError &Error) override;
  bool SetSyncOn(bool On) override;
  std::size_t PendingMarks() override;
  std::vector<std::string> ServerFeedKeys() override;
  bool QueueSubscribe(const std::string &Address) override;
  bool QueueUnsubscribe(const std::string &Address) override;

private:
  TFeedStore &FMain;
  std::string FStorePath;
};

class TSyncWorker {
public:
  // The call's work on the worker thread (Session null: none could be had, OpenError says why);
  // what it returns runs on the main loop.
  using TWork = std::function<std::function<void()>(ISyncSession *Session, const TSyncError &OpenError)>;

  // The backend is shared with the worker thread, which may outlive this object by one call.
  explicit TSyncWorker(std::shared_ptr<ISyncBackend> Backend);
  ~TSyncWorker();
  TSyncWorker(const TSyncWorker &) = delete;
  TSyncWorker &operator=(const TSyncWorker &) = delete;

  void Run(const TSyncAccount &Account, TWork Work);
  // True while a call waits or runs.
  bool Busy() const;
  // Blocks the calling thread (no main loop turn) until every call given so far has ended on the
  // worker, or Seconds pass; true when they ended. Their results still come on the main loop.
  bool WaitIdle(double Seconds);

private:
  struct TShared;
  std::shared_ptr<TShared> FShared;
  bool FThreadStarted = false;
};

} // namespace vesk
