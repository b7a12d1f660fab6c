// A stand-in sync server for tests of sync's driver and of the window: sessions record their
// calls in order, answer with the fault and outcome a test sets, and can hang until released
// (a server that never answers). Thread-safe: sessions run on sync's worker thread.
#pragma once

#include "sync/SyncWorker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace vesk::test {

struct TFakeSyncServer {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Calls; // "check u@server", "send", "sync <n local feeds>", "on", "off", "subscribe <a>"...
  std::size_t Pending = 0;        // queued marks
  TSyncError Fault;               // every server call answers this
  TSyncOutcome Outcome;           // a good Sync's outcome
  std::vector<std::string> Keys;  // ServerFeedKeys
  bool Hang = false;              // server calls wait until released
  int SyncsAsked = 0;             // whole syncs that Refresh all asked for

  std::vector<std::string> TakeCalls() {
    std::lock_guard<std::mutex> G(Lock);
    return std::exchange(Calls, {});
  }
  void Record(const std::string &Call) {
    std::lock_guard<std::mutex> G(Lock);
    Calls.push_back(Call);
    Changed.notify_all();
  }
  void Release() {
    std::lock_guard<std::mutex> G(Lock);
    Hang = false;
    Changed.notify_all();
  }
  void WaitWhileHung() {
    std::unique_lock<std::mutex> G(Lock);
    Changed.wait(G, [this] { return !Hang; });
  }
  TSyncError Answer() {
    WaitWhileHung();
    std::lock_guard<std::mutex> G(Lock);
    return Fault;
  }
};

class TFakeSyncSession : public ISyncSession {
public:
  TFakeSyncSession(std::shared_ptr<TFakeSyncServer> Server, TSyncAccount Account)
      : FServer(std::move(Server)), FAccount(std::move(Account)) {}
  TSyncError Check() override {
    FServer->Record("check " + FAccount.User + ":" + FAccount.Password + "@" + FAccount.Server);
    TSyncError E = FServer->Answer();
    if (!E)
      E.Text = "Logged in to " + FAccount.Server + " as " + FAccount.User + ".";
    return E;
  }
  TSyncError SendQueue(double DeadlineSeconds) override {
    FServer->Record(DeadlineSeconds > 0 ? "send by deadline" : "send");
    TSyncError E = FServer->Answer();
    if (!E) {
      std::lock_guard<std::mutex> G(FServer->Lock);
      FServer->Pending = 0;
    }
    return E;
  }
  TSyncOutcome Sync(const std::vector<TLocalFeed> &Local, bool Asked) override {
    FServer->Record("sync " + std::to_string(Local.size()));
    {
      std::lock_guard<std::mutex> G(FServer->Lock);
      FServer->SyncsAsked += Asked ? 1 : 0;
    }
    TSyncOutcome O;
    O.Error = FServer->Answer();
    if (!O.Error) {
      std::lock_guard<std::mutex> G(FServer->Lock);
      O = FServer->Outcome;
    }
    return O;
  }
  std::size_t PendingMarks() override {
    std::lock_guard<std::mutex> G(FServer->Lock);
    return FServer->Pending;
  }
  std::vector<std::string> ServerFeedKeys() override {
    std::lock_guard<std::mutex> G(FServer->Lock);
    return FServer->Keys;
  }

private:
  std::shared_ptr<TFakeSyncServer> FServer;
  TSyncAccount FAccount;
};

class TFakeSyncBackend : public ISyncBackend {
public:
  explicit TFakeSyncBackend(std::shared_ptr<TFakeSyncServer> Server) : FServer(std::move(Server)) {}
  std::unique_ptr<ISyncSession> NewSession(const TSyncAccount &Account, TSyncError &) override {
    return std::make_unique<TFakeSyncSession>(FServer, Account);
  }
  bool SetSyncOn(bool On) override {
    FServer->Record(On ? "on" : "off");
    return true;
  }
  std::size_t PendingMarks() override {
    std::lock_guard<std::mutex> G(FServer->Lock);
    return FServer->Pending;
  }
  std::vector<std::string> ServerFeedKeys() override {
    std::lock_guard<std::mutex> G(FServer->Lock);
    return FServer->Keys;
  }
  bool QueueSubscribe(const std::string &Address) override {
    FServer->Record("subscribe " + Address);
    return true;
  }
  bool QueueUnsubscribe(const std::string &Address) override {
    FServer->Record("unsubscribe " + Address);
    return true;
  }

private:
  std::shared_ptr<TFakeSyncServer> FServer;
};

} // namespace vesk::test
