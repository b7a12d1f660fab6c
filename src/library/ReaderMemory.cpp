/*
 * Ties the feed store's rows to the copies of feed files in one folder. Open or OpenAnother comes
 * first: until FStore is set, lookups give empty or zero results and nothing is recorded. A
 * download passes through PrepareCopy, which makes a pending file, and then Record, which puts
 * that file in place and writes validators, time and items, or DiscardCopy, which removes it.
 * Failed writes gather in FWriteFailed through Check, and TakeWriteFailure hands them on.
 */
#include "library/ReaderMemory.h"

#include "feedtext/ItemKey.h"
#include "library/Library.h"
#include "net/URI.h"
#include "support/KeptCopy.h"

#include <ctime>

#include <unistd.h>

namespace vesk {

TReaderMemory::TReaderMemory() : Clock([] { return static_cast<int64_t>(std::time(nullptr)); }) {}

TReaderMemory::~TReaderMemory() = default;

namespace {

// "/a/b" becomes "/a/b/", so that a file name can simply be appended. An empty folder stays empty,
// because empty means that no copies are kept; a "/" here would turn that into the root folder.
std::string WithSlash(const std::string &Folder) {
  return Folder.empty() || Folder.back() == '/' ? Folder : Folder + '/';
}

} // namespace

TStoreOpen TReaderMemory::Open(const std::string &StorePath, const std::string &KeptFolder) {
  FStorePath = StorePath;
  FKeptFolder = WithSlash(KeptFolder);
  TStoreOpen Result;
  std::string Error;
  FStore = TFeedStore::Open(StorePath, Result, Error);
  // A deletion whose undo offer a crash cut short is the user's all the same.
  if (FStore)
    Check(TLibrary(*FStore).FinishStandingDeletions());
  // A store that can't be had is told as one that can't be written.
  FWriteFailed = FWriteFailed || !FStore;
  return Result;
}

// Unlike Open, this finishes no standing deletions and leaves FWriteFailed alone, so the return
// value is the one sign of failure.
bool TReaderMemory::OpenAnother(const std::string &StorePath, const std::string &KeptFolder) {
  FStorePath = StorePath;
  FKeptFolder = WithSlash(KeptFolder);
  std::string Error;
  FStore = TFeedStore::OpenAnother(StorePath, Error);
  return FStore != nullptr;
}

std::string TReaderMemory::FeedKey(const std::string &Address) { return EncodeFeedURL(Address); }

void TReaderMemory::Check(bool Ok) {
  if (!Ok)
    FWriteFailed = true;
}

void TReaderMemory::StartChores(int KeepDays) {
  if (!FStore)
    return;
  FChores = std::make_unique<TLibraryChores>(FStorePath, KeepDays);
  // The lambda holds this object's address, which stays good because the class can't be copied and
  // FChores, declared after Clock, is destroyed before it. Going through the member also lets the
  // chores see a clock replaced later.
  FChores->Clock = [this] { return Clock(); };
  FChores->Start();
}

// FWriteFailed is never reset, so FWriteFailureTold is what limits the report to one; later
// failures stay silent.
bool TReaderMemory::TakeWriteFailure() {
  if (!FWriteFailed || FWriteFailureTold)
    return false;
  FWriteFailureTold = true;
  return true;
}

TValidators TReaderMemory::Validators(const std::string &Key) {
  return FStore ? FStore->Feed(Key).Validators : TValidators{};
}

int64_t TReaderMemory::KeptAt(const std::string &Key) { return FStore ? FStore->Feed(Key).KeptAt : 0; }

std::string TReaderMemory::KeptCopy(const std::string &Key) {
  if (!FStore || FKeptFolder.empty() || Key.empty() || FStore->Feed(Key).KeptAt <= 0)
    return std::string();
  // Record and Forget build the same path from the key. The access test covers a file that has
  // vanished or can't be read although the store still has a time for it.
  const std::string Path = FKeptFolder + KeptCopyName(Key);
  return ::access(Path.c_str(), R_OK) == 0 ? Path : std::string();
}

std::string TReaderMemory::PrepareCopy(const std::string &DownloadFile) {
  if (!FStore || FKeptFolder.empty() || DownloadFile.empty())
    return std::string();
  return CopyIntoFolder(DownloadFile, FKeptFolder);
}

void TReaderMemory::DiscardCopy(std::string &Pending) {
  if (!Pending.empty())
    ::unlink(Pending.c_str());
  // The caller's string is emptied too, so a second call does nothing.
  Pending.clear();
}

void TReaderMemory::Record(const std::string &Key, TListing How, const TValidators &Validators, std::string &Pending,
                           const TRssHead &Head, const TRssItemList &Items, std::vector<bool> &Unread) {
  Record(Key, How, Validators, Pending, Head, Items, Unread, {});
}

bool TReaderMemory::Record(const std::string &Key, TListing How, const TValidators &Validators, std::string &Pending,
                           const TRssHead &Head, const TRssItemList &Items, std::vector<bool> &Unread,
                           const std::function<bool(int64_t FeedId)> &Also) {
  // Sized before the first return, so the caller can index Unread by item on every path, failures
  // included.
  Unread.assign(Items.size(), false);
  if (!FStore || Key.empty()) {
    DiscardCopy(Pending);
    return false;
  }
  TFetchRecord Fetch;
  Fetch.Now = Clock();
  if (How == TListing::Downloaded) {
    // The copy goes in place first: validators are kept only with the body they belong to.
    const bool Kept = !Pending.empty() && PutInPlace(Pending, FKeptFolder + KeptCopyName(Key));
    // Cleared even when the move failed: from here on the pending name is no longer the caller's
    // to discard.
    Pending.clear();
    Fetch.Validators = Kept ? Validators : TValidators{};
    // After a failed move the time is 0, which KeptCopy reads as no copy, so an older file under
    // the same name is not offered as this download.
    Fetch.KeptAt = Kept ? Fetch.Now : 0;
  } else if (How == TListing::NotModified) {
    Fetch.Validators = Validators;
    Fetch.KeptAt = Fetch.Now;
  }
  Fetch.ItemKeys.reserve(Items.size());
  Fetch.Items.reserve(Items.size());
  // ItemKeys and Items run in parallel, one entry each per item in list order. The item pointers
  // and Head are borrowed from the arguments, so Fetch must not outlive this call.
  for (const auto &Item : Items) {
    Fetch.ItemKeys.push_back(TItemKey(*Item).Text());
    Fetch.Items.push_back(Item.get());
  }
  Fetch.Head = &Head;
  // The store fills a separate vector, so a record that fails halfway can't leave partial flags in
  // Unread.
  std::vector<bool> Flags;
  const bool Ok = FStore->RecordFetch(Key, Fetch, Flags, Also);
  Check(Ok);
  if (Ok)
    Unread = std::move(Flags);
  return Ok;
}

std::map<std::string, int> TReaderMemory::UnreadCounts() {
  if (!FStore)
    return {};
  auto Counts = FStore->UnreadCounts();
  return Counts ? *Counts : std::map<std::string, int>{};
}

int TReaderMemory::UnreadCount(const std::string &Key) {
  const int Count = FStore ? FStore->UnreadCount(Key) : 0;
  // A negative count from the store is shown as 0.
  return Count < 0 ? 0 : Count;
}

void TReaderMemory::MarkRead(const std::string &Key, const TRssItem &Item) {
  // The key text is made just as in Record, which is what lets the mark find the recorded item.
  if (FStore)
    Check(FStore->MarkRead(Key, TItemKey(Item).Text()));
}

void TReaderMemory::MarkAllRead(const std::string &Key) {
  if (FStore)
    Check(FStore->MarkAllRead(Key));
}

void TReaderMemory::Forget(const std::string &Key) {
  if (!FStore || Key.empty())
    return;
  // The file goes even when the store refuses: KeptCopy then finds nothing to read, whatever time
  // is still stored.
  Check(FStore->Forget(Key));
  if (!FKeptFolder.empty())
    ::unlink((FKeptFolder + KeptCopyName(Key)).c_str());
}

} // namespace vesk
