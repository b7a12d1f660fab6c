#include "library/LibraryChores.h"

#include "library/Library.h"

#include <glib.h>
#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace vesk {

namespace {

constexpr const char *SDaily = "daily";

int64_t LastRun(TFeedStore &Store) {
  try {
    TStatement Q(Store.Handle(), "SELECT last_run FROM chore WHERE name = ?1");
    return Q.Bind(1, std::string(SDaily)).Step() ? Q.Int(0) : 0;
  } catch (const TStoreError &) {
    return 0;
  }
}

} // namespace

bool RunDailyChores(TFeedStore &Store, int KeepDays, int64_t Now) {
  const int64_t Last = LastRun(Store);
  if (Last > 0 && Last <= Now && Now - Last < ChoreSeconds)
    return false;
  TLibrary Library(Store);
  Library.Clock = [Now] { return Now; };
  if (!Library.ApplyRetention(KeepDays) || !Library.CheckSearchIndex())
    return false;
  return Store.Transaction([&] {
    TStatement(Store.Handle(), "INSERT OR REPLACE INTO chore (name, last_run) VALUES (?1, ?2)")
        .Bind(1, std::string(SDaily))
        .Bind(2, Now)
        .Run();
    return true;
  });
}

// One run at a time on a thread of its own. The thread holds the worker, so the answer can be
// dropped safely once the owner is gone; a chore under way then stops at its next step.
struct TLibraryChores::TWorker {
  std::thread Thread;
  std::atomic<bool> Busy{false};
  std::atomic<bool> Alive{true};
  GMainContext *Context = g_main_context_ref_thread_default();
  ~TWorker() { g_main_context_unref(Context); }
};

namespace {

// The answer, back on the owner's main loop.
struct TAnswer {
  std::shared_ptr<void> Worker;
  const std::atomic<bool> *Alive;
  std::function<void(bool)> Done;
  bool Ran;
};

gboolean Answer(gpointer Data) {
  auto *A = static_cast<TAnswer *>(Data);
  if (*A->Alive)
    A->Done(A->Ran);
  return G_SOURCE_REMOVE;
}

} // namespace

TLibraryChores::TLibraryChores(const std::string &StorePath, int KeepDays)
    : Clock([] { return static_cast<int64_t>(std::time(nullptr)); }), FStorePath(StorePath), FKeepDays(KeepDays),
      FWorker(std::make_shared<TWorker>()) {}

TLibraryChores::~TLibraryChores() {
  if (FTimer)
    g_source_remove(FTimer);
  FWorker->Alive = false;
  if (FWorker->Thread.joinable())
    FWorker->Thread.join();
}

void TLibraryChores::RunWhenDue(std::function<void(bool Ran)> Done) {
  if (FWorker->Busy.exchange(true))
    return;
  if (FWorker->Thread.joinable())
    FWorker->Thread.join(); // the last run's, finished
  const int64_t Now = Clock();
  FWorker->Thread = std::thread([W = FWorker, Path = FStorePath, Days = FKeepDays, Now, Done = std::move(Done)] {
    bool Ran = false;
    std::string Error;
    if (auto Store = TFeedStore::OpenAnother(Path, Error)) {
      // Its owner going away ends the statement under way (its transaction is undone).
      sqlite3_progress_handler(
          Store->Handle(), 1000, [](void *Alive) { return *static_cast<std::atomic<bool> *>(Alive) ? 0 : 1; },
          &W->Alive);
      Ran = RunDailyChores(*Store, Days, Now);
    }
    if (Done) {
      GSource *Source = g_idle_source_new();
      g_source_set_callback(Source, &Answer, new TAnswer{W, &W->Alive, Done, Ran},
                            [](gpointer Data) { delete static_cast<TAnswer *>(Data); });
      g_source_attach(Source, W->Context);
      g_source_unref(Source);
    }
    W->Busy = false;
  });
}

void TLibraryChores::Start() {
  RunWhenDue();
  if (FTimer)
    return;
  FTimer = g_timeout_add_seconds(
      ChoreCheckSeconds,
      [](gpointer Self) -> gboolean {
        static_cast<TLibraryChores *>(Self)->RunWhenDue();
        return G_SOURCE_CONTINUE;
      },
      this);
}

} // namespace vesk
