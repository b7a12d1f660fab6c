// The background refresh's memory in the reader's store: each feed's schedule beside its items and
// validators (one transaction per fetch with them), the hosts' cool-downs, the kept copy of each
// good download, and the conditional request of each fetch.
#pragma once

#include "app/ReaderMemory.h"
#include "app/Refresher.h"

namespace vesk {

class TStoreRefreshStore : public IRefreshStore {
public:
  // Memory must outlive this object; while it is off, schedules live in memory for the run.
  explicit TStoreRefreshStore(TReaderMemory &Memory) : FMemory(Memory) {}

  TFeedSchedule Schedule(const std::string &Address) override;
  THostCoolDowns CoolDowns() override;
  void SaveCoolDowns(const THostCoolDowns &CoolDowns) override;
  TRecorded Record(const std::string &Address, TFetchedFeed &Fetched, const TFeedSchedule &Schedule) override;
  int Unread(const std::string &Address) override;
  THttpHeaders RequestHeaders(const std::string &Address) override;
  void Moved(const std::string &Address, const std::string &NewAddress) override;

private:
  // Writes the schedule columns of the feed (made when missing); inside a transaction of the caller.
  void WriteSchedule(const std::string &Key, const TFeedSchedule &Schedule);

  TReaderMemory &FMemory;
  TMemoryRefreshStore FFallback; // while the store is off
};

} // namespace vesk
