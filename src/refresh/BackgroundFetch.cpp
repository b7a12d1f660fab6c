/*
 * Fetches one feed at a time and hands the parsed result to a callback. Start prepares the client,
 * whose handlers stream the body into a temporary file, and RequestDone collects the status and
 * headers. A failed or unchanged answer goes straight to Deliver; a good one passes through a
 * GTask worker that reads the file first. The TFetchedFeed has one owner at each stage: this
 * object, then the job, then Deliver.
 */
#include "refresh/BackgroundFetch.h"

#include "chain/FeedLoader.h"
#include "feedtext/FeedFile.h"
#include "support/Support.h"

#include <gio/gio.h>

#include <unistd.h>

namespace vesk {

// Owner is read and cleared on the main loop; the worker only holds a reference, so no lock is
// needed.
struct TBackgroundFetch::TShared {
  TBackgroundFetch *Owner = nullptr; // null once the fetch object is gone
};

namespace {

// The worker's work: everything it reads is its own.
struct TReadJob {
  std::unique_ptr<TFetchedFeed> Fetched;
  TFeedFormats Formats;
  std::shared_ptr<void> Shared; // keeps the owner's TShared alive until the answer
};

void ReadInThread(GTask *Task, gpointer, gpointer Data, GCancellable *) {
  auto *Job = static_cast<TReadJob *>(Data);
  TFetchedFeed &F = *Job->Fetched;
  // Read as a double-click reads it; relative links left over go against the address asked for.
  TFeedReadOptions Options;
  Options.Formats = Job->Formats;
  Options.BaseAddress = F.Result.RequestUrl;
  const TFeedFileResult Read = ReadFeedFile(F.BodyFile, Options, F.Head, F.Items);
  // A read that fails may have left some items behind, so they are dropped. The failure travels in
  // Result, which is why the task itself returns TRUE either way.
  if (Read.Outcome != ffOk) {
    F.Result.FeedError = true;
    F.Result.ErrorText = Read.Message;
    F.Items.reset();
  } else {
    F.Result.Ttl = ReadChannelTtl(F.BodyFile);
  }
  g_task_return_boolean(Task, TRUE);
}

} // namespace

TBackgroundFetch::TBackgroundFetch(const TProxy &Proxy, const std::string &TempFolder)
    : FProxy(Proxy), FTempFolder(TempFolder), FShared(std::make_shared<TShared>()) {
  FShared->Owner = this;
  FHttpCli.KeepCookies = false;
  FHttpCli.OnDocBegin = [this](int64_t) {
    if (FFile.Create(FFetched->BodyFile))
      FHttpCli.RcvdStream = [this](const char *Data, size_t Len) { return FFile.Write(Data, Len); };
  };
  FHttpCli.OnDocEnd = [this] { FFile.Close(); };
  FHttpCli.OnServerLogin = [this](TFeedLogin &Login) { return FPasswords && FPasswords->Find(FAddress, Login); };
  FHttpCli.OnRequestDone = [this](THttpRequest, uint16_t ErrCode) { RequestDone(ErrCode); };
}

// FFetched is set only while the body is arriving; once a reading has begun, the job owns the
// file, and the cleared Owner tells its answer to delete it.
TBackgroundFetch::~TBackgroundFetch() {
  FShared->Owner = nullptr;
  FFile.Close();
  if (FFetched && !FFetched->BodyFile.empty())
    ::unlink(OwnDownloadFile(FFile, FFetched->BodyFile).c_str());
}

bool TBackgroundFetch::Start(const std::string &Address, const THttpHeaders &Headers, const TFeedFormats &Formats,
                             TDone Done) {
  if (FBusy)
    return false;
  FFormats = Formats;
  FAddress = Address;
  FFetched = std::make_unique<TFetchedFeed>();
  FFetched->BodyFile = NewTempFileName(FTempFolder, nullptr);
  FHttpCli.RcvdStream = nullptr;
  SetUpFeedRequest(FHttpCli, FProxy, Address);
  FHttpCli.RequestHeaders = Headers;
  // Taken from the client after its setup, so it is the address really asked for, which also
  // serves as the base for relative links.
  FFetched->Result.RequestUrl = FHttpCli.URL;
  if (!FHttpCli.GetASync()) {
    FFetched.reset();
    return false;
  }
  // Set only once the request is accepted, so a refused Start leaves the object idle and Done
  // uncalled. This relies on the client reporting later, not from inside GetASync.
  FDone = std::move(Done);
  FBusy = true;
  return true;
}

void TBackgroundFetch::RequestDone(uint16_t ErrCode) {
  FHttpCli.RcvdStream = nullptr;
  FFile.Close();
  auto Fetched = std::move(FFetched);
  Fetched->BodyFile = OwnDownloadFile(FFile, Fetched->BodyFile);
  TFetchResult &R = Fetched->Result;
  R.ErrCode = ErrCode;
  // With a transport error the status is 0, so a code received before the break can't pass for an
  // answer.
  R.Status = ErrCode == 0 ? FHttpCli.StatusCode() : 0;
  R.Hops = FHttpCli.Hops();
  Fetched->ResponseHeaders = FHttpCli.ResponseHeaders();
  R.CacheControl = FHttpCli.ResponseHeader("Cache-Control");
  R.Age = FHttpCli.ResponseHeader("Age");
  R.Expires = FHttpCli.ResponseHeader("Expires");
  R.Date = FHttpCli.ResponseHeader("Date");
  R.RetryAfter = FHttpCli.ResponseHeader("Retry-After");
  const TDownloadOutcome Outcome = DownloadOutcome(R.Status, ErrCode, FileSizeOf(Fetched->BodyFile));
  if (!Outcome.Good) {
    // Checked first so that a missing login gets its own text. A 304 gets no error text: it means
    // unchanged, not failed.
    if (NextAuthStep(R.Status, FHttpCli.Challenge(), false, 0, false) == TAuthStep::NeedsPassword)
      R.ErrorText = SNeedsPassword; // marked on the feed's row; asked for when the user opens it
    else if (R.Status != 304)
      R.ErrorText = Outcome.Message.empty() ? "Error downloading file." : Outcome.Message;
    Deliver(std::move(Fetched));
    return;
  }
  // The reading runs on a worker; its answer comes back on this thread's main context.
  auto *Job = new TReadJob{std::move(Fetched), FFormats, FShared};
  GTask *Task = g_task_new(
      nullptr, nullptr,
      [](GObject *, GAsyncResult *Result, gpointer) {
        // The job stays the task's (it goes with the task); only its result moves on.
        auto *Job = static_cast<TReadJob *>(g_task_get_task_data(G_TASK(Result)));
        auto *Shared = static_cast<TShared *>(Job->Shared.get());
        if (Shared->Owner)
          Shared->Owner->Deliver(std::move(Job->Fetched));
        else
          ::unlink(Job->Fetched->BodyFile.c_str());
      },
      nullptr);
  g_task_set_task_data(Task, Job, [](gpointer P) { delete static_cast<TReadJob *>(P); });
  g_task_run_in_thread(Task, ReadInThread);
  // The running task keeps its own reference; the job is deleted with the task, after the callback
  // has moved Fetched out.
  g_object_unref(Task);
}

void TBackgroundFetch::Deliver(std::unique_ptr<TFetchedFeed> Fetched) {
  // Cleared before the call, so Done may start the next fetch on this same object.
  FBusy = false;
  TDone Done = std::move(FDone);
  FDone = nullptr;
  if (Done)
    Done(*Fetched);
  if (!Fetched->BodyFile.empty())
    ::unlink(Fetched->BodyFile.c_str());
}

} // namespace vesk
