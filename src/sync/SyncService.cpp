// Placeholder until the sync engine lands: every call reports that no account is set.
#include "sync/SyncService.h"

namespace vesk {

namespace {
TSyncError NoAccount() { return {TSyncFault::NoAccount, "No sync account is set."}; }
} // namespace

bool SetSyncOn(TFeedStore &, bool) { return true; }
std::size_t PendingMarks(TFeedStore &) { return 0; }
std::vector<std::string> ServerFeedKeys(TFeedStore &) { return {}; }

TSyncService::TSyncService(TFeedStore &, TJsonPost &, TSyncAccount) {}
TSyncError TSyncService::Check() { return NoAccount(); }
TSyncError TSyncService::SendQueue(double) { return NoAccount(); }
TSyncOutcome TSyncService::Sync(const std::vector<TLocalFeed> &) {
  TSyncOutcome Outcome;
  Outcome.Error = NoAccount();
  return Outcome;
}
bool TSyncService::QueueSubscribe(const std::string &) { return false; }
bool TSyncService::QueueUnsubscribe(const std::string &) { return false; }

} // namespace vesk
