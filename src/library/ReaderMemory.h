// What the reader remembers between runs, for the window and its loading chain: the store (the
// validators, kept-copy times, items and read marks of each feed) and the kept copies' folder.
// Feeds are keyed by their address after the URL clean-up (EncodeFeedURL), so a renamed feed keeps
// its memory and a new address starts afresh. Without a store (it can't be made or written) every
// call does nothing and the reader works as it would without a memory.
#pragma once

#include "feedtext/RssRecords.h"
#include "library/FeedStore.h"
#include "library/LibraryChores.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

// The box after a damaged store was set aside, and the status line once writes fail.
constexpr const char *SStoreRecreated =
    "The list of read items was damaged and has been set aside. Read marks start afresh.";
constexpr const char *SStoreNotWritable = "Read marks can't be saved: the reader's store can't be written.";

class TReaderMemory {
public:
  TReaderMemory();
  ~TReaderMemory();
  TReaderMemory(const TReaderMemory &) = delete;
  TReaderMemory &operator=(const TReaderMemory &) = delete;

  // Opens the store file StorePath (see TFeedStore::Open) with the kept copies in KeptFolder (with
  // or without its "/"; empty: no copies are kept). Failed leaves the memory off.
  TStoreOpen Open(const std::string &StorePath, const std::string &KeptFolder);
  // One more connection to the store another memory has opened (a worker thread's, see
  // TFeedStore::OpenAnother); false leaves this memory off.
  bool OpenAnother(const std::string &StorePath, const std::string &KeptFolder);
  // Where the store and the kept copies are, as opened.
  const std::string &StorePath() const { return FStorePath; }
  const std::string &KeptFolder() const { return FKeptFolder; }
  bool Available() const { return FStore != nullptr; }
  // The store itself (null when off), for parts that add to it.
  TFeedStore *Store() { return FStore.get(); }

  // Seconds since 1970; the clock can be replaced (tests).
  std::function<int64_t()> Clock;

  // The key of a feed's memory: its address after the URL clean-up.
  static std::string FeedKey(const std::string &Address);

  TValidators Validators(const std::string &Key);
  // The kept copy's path when the store knows one and its file is there; else empty.
  std::string KeptCopy(const std::string &Key);
  int64_t KeptAt(const std::string &Key);

  // Copies a good download into the kept copies' folder under a temporary name (the download file
  // goes before the listing ends); the copy's path, or empty.
  std::string PrepareCopy(const std::string &DownloadFile);
  // Removes a prepared copy the chain did not keep.
  static void DiscardCopy(std::string &Pending);

  // How a listing came about.
  enum class TListing { Downloaded, NotModified, KeptCopy };
  // Records a listed feed in one transaction: for Downloaded the prepared copy is put in place and
  // the answer's validators kept (none, when the copy could not be kept); for NotModified the
  // merged validators are kept and the copy is known current now; for KeptCopy nothing but the
  // items. The items' fields and the channel's go into the library with them. Unread gets each
  // item's state (all false when the store is off or failed).
  void Record(const std::string &Key, TListing How, const TValidators &Validators, std::string &Pending,
              const TRssHead &Head, const TRssItemList &Items, std::vector<bool> &Unread);
  // The same, with Also run inside the transaction for the feed's other columns (false: nothing
  // of the fetch is kept). False when the store is off or the record failed.
  bool Record(const std::string &Key, TListing How, const TValidators &Validators, std::string &Pending,
              const TRssHead &Head, const TRssItemList &Items, std::vector<bool> &Unread,
              const std::function<bool(int64_t FeedId)> &Also);

  std::map<std::string, int> UnreadCounts();
  int UnreadCount(const std::string &Key); // 0 when off
  void MarkRead(const std::string &Key, const TRssItem &Item);
  void MarkAllRead(const std::string &Key);
  // The feed's memory and its kept copy go.
  void Forget(const std::string &Key);

  // Starts the library's daily chores (retention after KeepDays days, 0: none; a check of the
  // search index) off the main loop, now and then every hour while this memory lives (when on).
  void StartChores(int KeepDays);

  // True once after the store failed to open or to write (the window says so once).
  bool TakeWriteFailure();
  // A write through another connection failed: told as this memory's own.
  void WriteFailed() { FWriteFailed = true; }

private:
  void Check(bool Ok);

  std::string FStorePath, FKeptFolder;
  std::unique_ptr<TFeedStore> FStore;
  std::unique_ptr<TLibraryChores> FChores; // stopped before the store closes
  bool FWriteFailed = false, FWriteFailureTold = false;
};

} // namespace vesk
