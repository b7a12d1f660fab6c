/*
 * Runs searches one at a time on a single worker thread and hands each answer to the owner's main
 * loop. Find puts its request in a one-place slot under Lock and wakes the worker, which takes it,
 * searches and queues an idle source that calls the answer. Every Find, Cancel and the destructor
 * raise Generation; comparing it with the number a search started under stops stale work and drops
 * stale answers.
 */
#include "library/LibrarySearcher.h"

#include <glib.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vesk {

// The worker thread and the one request it has to do next. Generation counts requests (and
// cancels): a search whose generation is no longer the newest stops at its next step, and its
// answer is dropped.
struct TLibrarySearcher::TWorker {
  std::string StorePath;
  // Guards Stopping, Pending, Typed, Limit and Answer. The two generation counters are atomic
  // because the progress handler and Reply read them without it.
  std::mutex Lock;
  std::condition_variable Wake;
  std::atomic<uint64_t> Generation{0};
  std::atomic<uint64_t> Running{0}; // the generation of the search under way
  bool Stopping = false;
  bool Pending = false;
  std::string Typed;
  size_t Limit = 0;
  TAnswer Answer;
  GMainContext *Context = g_main_context_ref_thread_default();
  std::thread Thread;

  ~TWorker() { g_main_context_unref(Context); }
  static void Run(const std::shared_ptr<TWorker> &Self);
};

namespace {

struct TReply {
  std::shared_ptr<void> Keep; // the worker, while the reply waits
  const std::atomic<uint64_t> *Generation;
  uint64_t Asked;
  TLibrarySearcher::TAnswer Answer;
  std::optional<std::vector<TLibraryItem>> Found;
  size_t Total;
};

// Generation is compared again here because a Find or Cancel can come after the worker queued the
// reply but before the main loop reaches it.
gboolean Reply(gpointer Data) {
  auto *R = static_cast<TReply *>(Data);
  if (*R->Generation == R->Asked)
    R->Answer(std::move(R->Found), R->Total);
  return G_SOURCE_REMOVE;
}

} // namespace

void TLibrarySearcher::TWorker::Run(const std::shared_ptr<TWorker> &Self) {
  TWorker &W = *Self;
  std::unique_ptr<TFeedStore> Store;
  uint64_t Asked = 0;
  for (;;) {
    std::string Text;
    size_t Most = 0;
    TAnswer Give;
    {
      std::unique_lock<std::mutex> Guard(W.Lock);
      // The condition also covers a wake-up sent before the worker began to wait, and one without
      // a cause.
      W.Wake.wait(Guard, [&] { return W.Stopping || W.Pending; });
      if (W.Stopping)
        return;
      W.Pending = false;
      Text = std::move(W.Typed);
      Most = W.Limit;
      Give = std::move(W.Answer);
      // Read under the same lock as the request, so the number belongs to exactly this text and
      // answer.
      Asked = W.Generation;
      W.Running = Asked;
    }
    std::string Error;
    // The connection is opened at the first request and then reused; if opening fails, the answer
    // gets no result and the next request tries again.
    if (!Store) {
      Store = TFeedStore::OpenAnother(W.StorePath, Error);
      if (Store)
        // A search that is no longer wanted stops at its next step.
        sqlite3_progress_handler(
            Store->Handle(), 1000,
            [](void *Data) {
              auto *Worker = static_cast<TWorker *>(Data);
              // With search 4 under way, a new Find raises Generation to 5; 5 differs from
              // Running, and the non-zero return makes SQLite interrupt the statement.
              return Worker->Generation != Worker->Running ? 1 : 0;
            },
            &W);
    }
    std::optional<std::vector<TLibraryItem>> Found;
    size_t Total = 0;
    if (Store)
      Found = TLibrary(*Store).Search(Text, Most, Total);
    if (W.Generation != Asked)
      continue;
    GSource *Source = g_idle_source_new();
    g_source_set_callback(Source, &Reply,
                          new TReply{Self, &W.Generation, Asked, std::move(Give), std::move(Found), Total},
                          [](gpointer Data) { delete static_cast<TReply *>(Data); });
    g_source_attach(Source, W.Context);
    g_source_unref(Source);
  }
}

TLibrarySearcher::TLibrarySearcher(const std::string &StorePath) : FWorker(std::make_shared<TWorker>()) {
  FWorker->StorePath = StorePath;
}

TLibrarySearcher::~TLibrarySearcher() {
  {
    std::lock_guard<std::mutex> Guard(FWorker->Lock);
    FWorker->Stopping = true;
    // Interrupts a search under way, so the join is short, and makes a reply still queued drop its
    // answer.
    ++FWorker->Generation;
  }
  FWorker->Wake.notify_one();
  if (FWorker->Thread.joinable())
    FWorker->Thread.join();
}

void TLibrarySearcher::Find(const std::string &Typed, size_t Limit, TAnswer Answer) {
  {
    std::lock_guard<std::mutex> Guard(FWorker->Lock);
    // The slot holds one request: of several quick Finds, those the worker has not yet taken are
    // overwritten and never searched.
    ++FWorker->Generation;
    FWorker->Pending = true;
    FWorker->Typed = Typed;
    FWorker->Limit = Limit;
    FWorker->Answer = std::move(Answer);
  }
  FWorker->Wake.notify_one();
  if (!FWorker->Thread.joinable())
    FWorker->Thread = std::thread([W = FWorker] { TWorker::Run(W); });
}

void TLibrarySearcher::Cancel() {
  std::lock_guard<std::mutex> Guard(FWorker->Lock);
  ++FWorker->Generation;
  FWorker->Pending = false;
  // Frees whatever the dropped callback had captured, without waiting for the next Find.
  FWorker->Answer = nullptr;
}

} // namespace vesk
