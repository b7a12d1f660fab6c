// The background refresh's memory in the reader's store: each feed's schedule beside its items and
// validators (one transaction per fetch with them), the hosts' cool-downs, the kept copy of each
// good download, and the conditional request of each fetch. A fetch is recorded on a worker
// thread of its own, through a connection of its own, one fetch after another in the order given,
// so the main loop only reads and hands over; the rest runs on the calling thread.
#pragma once

#include "library/ReaderMemory.h"
#include "refresh/Refresher.h"

#include <memory>

namespace vesk {

class TStoreRefreshStore : public IRefreshStore {
public:
  // Memory must outlive this object; while it is off, schedules live in memory for the run.
  explicit TStoreRefreshStore(TReaderMemory &Memory);
  // Waits for the fetches handed over to be recorded; their answers are dropped.
  ~TStoreRefreshStore() override;
  TStoreRefreshStore(const TStoreRefreshStore &) = delete;
  TStoreRefreshStore &operator=(const TStoreRefreshStore &) = delete;

  TFeedSchedule Schedule(const std::string &Address) override;
  THostCoolDowns CoolDowns() override;
  void SaveCoolDowns(const THostCoolDowns &CoolDowns) override;
  TRecorded Record(const std::string &Address, TFetchedFeed &Fetched, const TFeedSchedule &Schedule) override;
  // On the worker; a write that fails there is told as the memory's own.
  void RecordInBackground(const std::string &Address, std::unique_ptr<TFetchedFeed> Fetched,
                          const TFeedSchedule &Schedule, TRecordDone Done) override;
  int Unread(const std::string &Address) override;
  THttpHeaders RequestHeaders(const std::string &Address) override;
  void Moved(const std::string &Address, const std::string &NewAddress) override;
  void Readdressed(const std::string &NewAddress) override;
  bool Paused(const std::string &Address) override;
  bool SetPaused(const std::string &Address, bool Paused) override;

private:
  struct TRecorder; // the worker and its connection
  // Records into Memory's store (which must be on); Ok false when the write failed and nothing was kept.
  static TRecorded RecordInto(TReaderMemory &Memory, const std::string &Address, TFetchedFeed &Fetched,
                              const TFeedSchedule &Schedule, bool &Ok);

  TReaderMemory &FMemory;
  TMemoryRefreshStore FFallback; // while the store is off
  std::unique_ptr<TRecorder> FRecorder;
};

} // namespace vesk
