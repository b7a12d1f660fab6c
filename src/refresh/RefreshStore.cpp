#include "refresh/RefreshStore.h"

#include "net/Validators.h"
#include "refresh/FeedHealthStore.h"
#include "support/DataFolder.h"
#include "support/KeptCopy.h"
#include "support/Support.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace vesk {

TFeedSchedule TStoreRefreshStore::Schedule(const std::string &Address) {
  TFeedStore *Store = FMemory.Store();
  if (!Store)
    return FFallback.Schedule(Address);
  TFeedSchedule S;
  try {
    TStatement Q(Store->Handle(), "SELECT next_due, failures, discontinued, last_error, move_streak, move_target "
                                  "FROM feed WHERE address = ?");
    Q.Bind(1, TReaderMemory::FeedKey(Address));
    if (Q.Step()) {
      S.NextDue = Q.Int(0);
      S.FailuresInRow = static_cast<int>(Q.Int(1));
      S.Discontinued = Q.Int(2) != 0;
      S.LastError = Q.Text(3);
      S.MoveStreak = static_cast<int>(Q.Int(4));
      S.MoveTarget = Q.Text(5);
    }
  } catch (const TStoreError &) {
    // A store that can't be read schedules the feed afresh: it is due now, spread like the rest.
  }
  return S;
}

THostCoolDowns TStoreRefreshStore::CoolDowns() {
  TFeedStore *Store = FMemory.Store();
  if (!Store)
    return FFallback.CoolDowns();
  THostCoolDowns C;
  try {
    TStatement Q(Store->Handle(), "SELECT name, cool_until FROM host");
    while (Q.Step())
      C.CoolDown(Q.Text(0), Q.Int(1));
  } catch (const TStoreError &) {
    // Unreadable: no host is known to rest; a busy one says so again.
  }
  return C;
}

void TStoreRefreshStore::SaveCoolDowns(const THostCoolDowns &CoolDowns) {
  TFeedStore *Store = FMemory.Store();
  if (!Store) {
    FFallback.SaveCoolDowns(CoolDowns);
    return;
  }
  // A failed write keeps the cool-downs for this run only (the refresher holds them). Merged, never
  // rewritten: sync keeps its server's rest in the same table from another connection.
  Store->Transaction([&] {
    TStatement Add(Store->Handle(), "INSERT INTO host (name, cool_until) VALUES (?1, ?2) "
                                    "ON CONFLICT (name) DO UPDATE SET cool_until = max(cool_until, ?2)");
    for (const auto &[Host, Until] : CoolDowns.All()) {
      Add.Bind(1, Host).Bind(2, Until);
      Add.Run();
    }
    return true;
  });
}

namespace {

// Writes the schedule columns of the feed (made when missing); inside a transaction of the caller.
void WriteSchedule(TFeedStore &Store, const std::string &Key, const TFeedSchedule &S) {
  sqlite3 *Db = Store.Handle();
  TStatement(Db, "INSERT OR IGNORE INTO feed (address) VALUES (?)").Bind(1, Key).Run();
  TStatement Q(Db, "UPDATE feed SET next_due = ?, failures = ?, discontinued = ?, last_error = ?, move_streak = ?, "
                   "move_target = ? WHERE address = ?");
  Q.Bind(1, S.NextDue).Bind(2, S.FailuresInRow).Bind(3, S.Discontinued ? 1 : 0).Bind(4, S.LastError);
  Q.Bind(5, S.MoveStreak).Bind(6, S.MoveTarget).Bind(7, Key);
  Q.Run();
}

// One fetch handed to the worker, and its answer.
struct TRecordJob {
  std::string StorePath, KeptFolder, Address;
  std::unique_ptr<TFetchedFeed> Fetched;
  TFeedSchedule Schedule;
  int64_t Now = 0;
  IRefreshStore::TRecordDone Done;
  TReaderMemory *Main = nullptr; // valid while Alive is
  std::weak_ptr<int> Alive;
  IRefreshStore::TRecorded Recorded;
  bool Ok = false;
};

// Back on the main loop.
gboolean Answer(gpointer Data) {
  std::unique_ptr<TRecordJob> Job(static_cast<TRecordJob *>(Data));
  if (Job->Alive.expired())
    return G_SOURCE_REMOVE;
  if (!Job->Ok)
    Job->Main->WriteFailed();
  Job->Done(Job->Recorded);
  return G_SOURCE_REMOVE;
}

} // namespace

// One worker (at most one thread at a time runs its jobs, in the order pushed) with its own
// connection, so two writes of one feed never overtake each other and the main connection only
// ever waits for one short transaction.
struct TStoreRefreshStore::TRecorder {
  GThreadPool *Pool = nullptr;
  GMainContext *Context = nullptr;
  std::unique_ptr<TReaderMemory> Memory; // the worker's; used by one job at a time
  std::shared_ptr<int> Alive = std::make_shared<int>(0);

  TRecorder()
      : Pool(g_thread_pool_new(&TRecorder::Run, this, 1, FALSE, nullptr)),
        Context(g_main_context_ref_thread_default()) {}
  ~TRecorder() {
    Alive.reset();
    g_thread_pool_free(Pool, FALSE, TRUE); // what was handed over is still recorded
    g_main_context_unref(Context);
  }

  static void Run(gpointer Data, gpointer Self) {
    auto *Job = static_cast<TRecordJob *>(Data);
    auto &R = *static_cast<TRecorder *>(Self);
    if (!R.Memory || !R.Memory->Available() || R.Memory->StorePath() != Job->StorePath ||
        R.Memory->KeptFolder() != Job->KeptFolder) {
      R.Memory = std::make_unique<TReaderMemory>();
      R.Memory->OpenAnother(Job->StorePath, Job->KeptFolder);
    }
    if (R.Memory->Available()) {
      const int64_t Now = Job->Now;
      R.Memory->Clock = [Now] { return Now; };
      Job->Recorded = RecordInto(*R.Memory, Job->Address, *Job->Fetched, Job->Schedule, Job->Ok);
    }
    if (!Job->Fetched->BodyFile.empty())
      ::unlink(Job->Fetched->BodyFile.c_str());
    Job->Fetched.reset(); // the items are freed here too, not on the main loop
    // An idle source, never g_main_context_invoke, which could run the answer on this thread.
    GSource *Source = g_idle_source_new();
    g_source_set_priority(Source, G_PRIORITY_DEFAULT);
    g_source_set_callback(Source, &Answer, Job, nullptr);
    g_source_attach(Source, R.Context);
    g_source_unref(Source);
  }
};

TStoreRefreshStore::TStoreRefreshStore(TReaderMemory &Memory) : FMemory(Memory) {}

TStoreRefreshStore::~TStoreRefreshStore() = default;

IRefreshStore::TRecorded TStoreRefreshStore::RecordInto(TReaderMemory &Memory, const std::string &Address,
                                                        TFetchedFeed &Fetched, const TFeedSchedule &Schedule,
                                                        bool &Ok) {
  TFeedStore &Store = *Memory.Store();
  const std::string Key = TReaderMemory::FeedKey(Address);
  const TFeedMemory Before = Store.Feed(Key);
  const int UnreadBefore = Memory.UnreadCount(Key);
  TRecorded R;
  if (Fetched.Items) {
    // A good download: the kept copy, the answer's validators, the items and the schedule together.
    std::string Pending = Memory.PrepareCopy(Fetched.BodyFile);
    const TValidators Validators = ValidatorsAfter(Fetched.Result.Status, Fetched.ResponseHeaders, Before.Validators);
    std::vector<bool> Unread;
    Ok = Memory.Record(Key, TReaderMemory::TListing::Downloaded, Validators, Pending, Fetched.Head, *Fetched.Items,
                       Unread, [&](int64_t) {
                         WriteSchedule(Store, Key, Schedule);
                         RecordFetchHealth(Store, Key, Fetched.Result, 0, Memory.Clock());
                         return true;
                       });
    R.FirstFetch = Before.KeptAt <= 0;
    R.NewItems = std::max(0, Memory.UnreadCount(Key) - UnreadBefore);
    return R;
  }
  // A 304 or a failure: the schedule, and for a 304 of a kept copy its validators; items stay.
  const int64_t KeptSize = Fetched.Result.Status == 304 ? std::max<int64_t>(0, FileSizeOf(Memory.KeptCopy(Key))) : 0;
  Ok = Store.Transaction([&] {
    WriteSchedule(Store, Key, Schedule);
    RecordFetchHealth(Store, Key, Fetched.Result, KeptSize, Memory.Clock());
    if (Fetched.Result.Status == 304 && Fetched.Result.ErrCode == 0 && Before.KeptAt > 0) {
      const TValidators V = ValidatorsAfter(304, Fetched.ResponseHeaders, Before.Validators);
      TStatement(Store.Handle(), "UPDATE feed SET etag = ?, last_modified = ?, kept_at = ? WHERE address = ?")
          .Bind(1, V.ETag)
          .Bind(2, V.LastModified)
          .Bind(3, Memory.Clock())
          .Bind(4, Key)
          .Run();
    }
    return true;
  });
  return R;
}

IRefreshStore::TRecorded TStoreRefreshStore::Record(const std::string &Address, TFetchedFeed &Fetched,
                                                    const TFeedSchedule &Schedule) {
  if (!FMemory.Store())
    return FFallback.Record(Address, Fetched, Schedule);
  bool Ok = false;
  const TRecorded R = RecordInto(FMemory, Address, Fetched, Schedule, Ok);
  if (!Ok)
    FMemory.WriteFailed();
  return R;
}

void TStoreRefreshStore::RecordInBackground(const std::string &Address, std::unique_ptr<TFetchedFeed> Fetched,
                                            const TFeedSchedule &Schedule, TRecordDone Done) {
  if (!FMemory.Store()) {
    IRefreshStore::RecordInBackground(Address, std::move(Fetched), Schedule, std::move(Done));
    return;
  }
  if (!FRecorder)
    FRecorder = std::make_unique<TRecorder>();
  auto *Job = new TRecordJob;
  Job->StorePath = FMemory.StorePath();
  Job->KeptFolder = FMemory.KeptFolder();
  Job->Address = Address;
  Job->Fetched = std::move(Fetched);
  Job->Schedule = Schedule;
  Job->Now = FMemory.Clock();
  Job->Done = std::move(Done);
  Job->Main = &FMemory;
  Job->Alive = FRecorder->Alive;
  g_thread_pool_push(FRecorder->Pool, Job, nullptr);
}

int TStoreRefreshStore::Unread(const std::string &Address) {
  return FMemory.Store() ? FMemory.UnreadCount(TReaderMemory::FeedKey(Address)) : FFallback.Unread(Address);
}

THttpHeaders TStoreRefreshStore::RequestHeaders(const std::string &Address) {
  // Validators go only with a kept copy to fall back on, as in the window's chain.
  const std::string Key = TReaderMemory::FeedKey(Address);
  return FMemory.KeptCopy(Key).empty() ? THttpHeaders{} : ConditionalHeaders(FMemory.Validators(Key));
}

bool TStoreRefreshStore::Paused(const std::string &Address) {
  TFeedStore *Store = FMemory.Store();
  return Store ? Store->Paused(TReaderMemory::FeedKey(Address)) : FFallback.Paused(Address);
}

bool TStoreRefreshStore::SetPaused(const std::string &Address, bool Paused) {
  TFeedStore *Store = FMemory.Store();
  if (!Store)
    return FFallback.SetPaused(Address, Paused);
  const bool Ok = Store->SetPaused(TReaderMemory::FeedKey(Address), Paused);
  if (!Ok)
    FMemory.WriteFailed();
  return Ok;
}

void TStoreRefreshStore::Readdressed(const std::string &NewAddress) {
  TFeedStore *Store = FMemory.Store();
  if (Store && !ResetAfterNewAddress(*Store, TReaderMemory::FeedKey(NewAddress)))
    FMemory.WriteFailed();
}

void TStoreRefreshStore::Moved(const std::string &Address, const std::string &NewAddress) {
  TFeedStore *Store = FMemory.Store();
  const std::string Key = TReaderMemory::FeedKey(Address), NewKey = TReaderMemory::FeedKey(NewAddress);
  if (!Store || Key == NewKey || Store->Feed(NewKey).Known)
    return; // a feed already kept under the new address keeps its own memory
  const std::string Kept = FMemory.KeptCopy(Key);
  const bool Ok = Store->Transaction([&] {
    TStatement(Store->Handle(), "UPDATE feed SET address = ? WHERE address = ?").Bind(1, NewKey).Bind(2, Key).Run();
    CountFeedMove(*Store, NewKey);
    return true;
  });
  // The kept copy is named after the address: it follows, or goes (it is fetched again).
  if (Ok && !Kept.empty() && std::rename(Kept.c_str(), (GetKeptCopyFolder() + KeptCopyName(NewKey)).c_str()) != 0)
    std::remove(Kept.c_str());
}

} // namespace vesk
