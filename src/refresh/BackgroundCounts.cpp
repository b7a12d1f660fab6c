/*
 * Keeps the counts current without blocking the main loop. Changed asks the pacer for a delay and
 * Arm turns it into a single GLib timer; when it fires, Start pushes a job to the worker, which
 * counts and posts the job back to the main context. Answered shows the result and asks the pacer
 * whether another count follows. Pacer, timer and generation are touched on the main loop, not by
 * the worker.
 */
#include "refresh/BackgroundCounts.h"

#include <glib.h>

namespace vesk {

namespace {

int64_t NowMs() { return g_get_monotonic_time() / 1000; }

} // namespace

// One worker thread with its own connection, opened at its first count.
struct TBackgroundCounts::TWorker {
  struct TJob {
    TBackgroundCounts *Owner;
    std::weak_ptr<int> Alive;
    unsigned Generation;
    bool Ok = false;
    TViewCounts Counts;
  };
  GThreadPool *Pool = nullptr;
  GMainContext *Context = nullptr;
  std::string StorePath;
  std::unique_ptr<TFeedStore> Store; // the worker's
  std::shared_ptr<int> Alive = std::make_shared<int>(0);

  explicit TWorker(std::string Path)
      : Pool(g_thread_pool_new(&TWorker::Run, this, 1, FALSE, nullptr)), Context(g_main_context_ref_thread_default()),
        StorePath(std::move(Path)) {}
  // Alive goes first, so answers still queued on the main context free their job without calling
  // the owner. Freeing the pool then waits for pushed jobs, which still use Store and Context.
  ~TWorker() {
    Alive.reset();
    g_thread_pool_free(Pool, FALSE, TRUE);
    g_main_context_unref(Context);
  }

  static void Run(gpointer Data, gpointer Self) {
    auto *Job = static_cast<TJob *>(Data);
    auto &W = *static_cast<TWorker *>(Self);
    if (!W.Store) {
      std::string Error;
      W.Store = TFeedStore::OpenAnother(W.StorePath, Error);
    }
    if (W.Store)
      if (const std::optional<TViewCounts> Counts = TLibrary(*W.Store).Counts()) {
        Job->Counts = *Counts;
        Job->Ok = true;
      }
    // Posted even when the count failed: the pacer stays in Running until an answer comes. The
    // source now owns the job, and Answer frees it.
    GSource *Source = g_idle_source_new();
    g_source_set_priority(Source, G_PRIORITY_DEFAULT);
    g_source_set_callback(Source, &TWorker::Answer, Job, nullptr);
    g_source_attach(Source, W.Context);
    g_source_unref(Source);
  }

  static gboolean Answer(gpointer Data) {
    std::unique_ptr<TJob> Job(static_cast<TJob *>(Data));
    if (!Job->Alive.expired())
      Job->Owner->Answered(Job->Ok, Job->Counts, Job->Generation);
    return G_SOURCE_REMOVE;
  }
};

TBackgroundCounts::TBackgroundCounts(std::string StorePath, std::function<void(const TViewCounts &)> Show)
    : FStorePath(std::move(StorePath)), FShow(std::move(Show)) {}

TBackgroundCounts::~TBackgroundCounts() {
  if (FTimer)
    g_source_remove(FTimer);
}

void TBackgroundCounts::Changed(bool Urgent) { Arm(FPacer.Changed(NowMs(), Urgent)); }

void TBackgroundCounts::Arm(int64_t Ms) {
  if (Ms < 0)
    return;
  if (FTimer)
    g_source_remove(FTimer);
  FTimer = g_timeout_add(
      static_cast<unsigned>(Ms),
      [](gpointer Self) {
        auto *Owner = static_cast<TBackgroundCounts *>(Self);
        // This source ends by itself; a kept id would make the next Arm remove a source that is
        // gone.
        Owner->FTimer = 0;
        Owner->Start();
        return G_SOURCE_REMOVE;
      },
      this);
}

void TBackgroundCounts::Start() {
  FPacer.Started(NowMs());
  if (!FWorker)
    FWorker = std::make_unique<TWorker>(FStorePath);
  // The generation is fixed here: a job started at 4 is not shown if CountedHere has made it 5
  // meanwhile.
  g_thread_pool_push(FWorker->Pool, new TWorker::TJob{this, FWorker->Alive, FGeneration, false, {}}, nullptr);
}

void TBackgroundCounts::Answered(bool Ok, const TViewCounts &Counts, unsigned Generation) {
  // Shown before the next is armed: a caller that waits for Pending() to end sees the last count.
  if (Ok && Generation == FGeneration && FShow)
    FShow(Counts);
  Arm(FPacer.Finished(NowMs()));
}

} // namespace vesk
