// The reader's memory over SQLite: per feed (keyed by its address after the URL clean-up) the
// validators of its last answer, the time its kept copy was last known current, and its items'
// keys with their read state. One object is one connection: a worker thread opens its own. The
// file is in WAL mode with synchronous=NORMAL and a busy timeout, so a second connection waits
// for a writer instead of failing. Every write is one transaction: a failed write leaves the store
// as it was. The schema is a list of numbered steps (FeedStoreSchema.cpp) recorded in
// PRAGMA user_version; a store that lacks steps gets them, each in its own transaction, at Open.
#pragma once

#include "feedtext/RssRecords.h"
#include "library/MutedWords.h"
#include "net/Validators.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vesk {

// How long items that left their feed keep their read state.
constexpr int64_t ReadMemorySeconds = int64_t{180} * 24 * 60 * 60;

// The numbered schema steps: step N (1-based) brings PRAGMA user_version from N-1 to N.
const std::vector<const char *> &FeedStoreSchemaSteps();

// A failure of the SQLite library, with its result code and message.
class TStoreError : public std::runtime_error {
public:
  TStoreError(int Code, const std::string &What) : std::runtime_error(What), FCode(Code) {}
  int Code() const { return FCode; }

private:
  int FCode;
};

// One prepared statement with bound parameters (1-based, as SQLite counts); throws TStoreError.
class TStatement {
public:
  TStatement(sqlite3 *Db, const char *Sql);
  ~TStatement();
  TStatement(const TStatement &) = delete;
  TStatement &operator=(const TStatement &) = delete;

  TStatement &Bind(int Index, int64_t Value);
  TStatement &Bind(int Index, const std::string &Value);
  // Runs to the next row: true while there is one.
  bool Step();
  // Runs a statement that gives no rows (or whose rows don't matter), then resets it.
  void Run();
  int64_t Int(int Column) const;
  std::string Text(int Column) const;
  // Ready to run again, parameters kept.
  void Reset();

private:
  sqlite3 *FDb;
  sqlite3_stmt *FStmt = nullptr;
};

// What the store knows of one feed.
struct TFeedMemory {
  bool Known = false;
  TValidators Validators;
  int64_t KeptAt = 0; // seconds since 1970 when its kept copy was last known current; 0: none
};

// One fetch to record: a good download, a 304, or a kept copy listed.
struct TFetchRecord {
  std::optional<TValidators> Validators; // none: the stored pair stays
  int64_t KeptAt = 0;                    // 0: the stored time stays
  std::vector<std::string> ItemKeys;     // the feed's items now, in order
  int64_t Now = 0;                       // seconds since 1970
  // The items themselves, one per key, kept in the library with their search index; empty:
  // only the keys are recorded.
  std::vector<const TRssItem *> Items;
  const TRssHead *Head = nullptr; // the channel fields to keep; none: the kept ones stay
};

// Why a store written by a newer version of the reader is not opened.
constexpr const char *SNewerStore = "the store was written by a newer version of the reader";

// Why an item its feed still lists is left out of the feed's Items list.
enum class TItemOmission { Muted, Deleted };

enum class TStoreOpen {
  Opened,    // as it was (schema steps it lacked are added)
  Recreated, // the file was damaged: it was renamed aside and a new store made
  Failed     // no store: it can't be made or written (see Error)
};

class TFeedStore {
public:
  // Opens the store at Path, made when missing. A file that is no database, or is damaged, is
  // renamed to Path + ".damaged-<seconds>" (with its -wal and -shm) and a new store made in its place.
  // A store written by a newer version of the reader (more schema steps than this one knows) is
  // left as it is: Failed, with SNewerStore as Error.
  static std::unique_ptr<TFeedStore> Open(const std::string &Path, TStoreOpen &Result, std::string &Error);
  // One more connection to a store that Open has opened already (a worker thread's): the file is
  // never made or set aside here and no schema step runs; null (see Error) when it can't be had.
  static std::unique_ptr<TFeedStore> OpenAnother(const std::string &Path, std::string &Error);
  ~TFeedStore();
  TFeedStore(const TFeedStore &) = delete;
  TFeedStore &operator=(const TFeedStore &) = delete;

  // The calls below return false (or nothing) when the store failed; LastError says why.
  TFeedMemory Feed(const std::string &Address);
  // One transaction: the feed's validators and kept time, its items (keys seen for the first time
  // are unread; keys that left are marked gone since Now; those gone longer than ReadMemorySeconds
  // are dropped unless the library keeps them), the items' fields and search index, the channel
  // fields, its unread count, then Also (for other tables of the same fetch; its false undoes
  // everything). Unread gets, per key of Fetch.ItemKeys, whether the item is unread.
  bool RecordFetch(const std::string &Address, const TFetchRecord &Fetch, std::vector<bool> &Unread,
                   const std::function<bool(int64_t FeedId)> &Also = {});
  // Unread counts of the feeds that have any, by address.
  std::optional<std::map<std::string, int>> UnreadCounts();
  int UnreadCount(const std::string &Address); // -1 on failure
  // The feed's items its Items list leaves out, by key (the others are listed).
  std::optional<std::map<std::string, TItemOmission>> Omissions(const std::string &Address);
  // A paused feed is fetched by no refresh (a double-click still downloads it) and its items
  // leave the views; its items and read marks stay. Kept by address (the feed's row is made when
  // the store has none yet).
  bool SetPaused(const std::string &Address, bool Paused);
  bool Paused(const std::string &Address); // false also when the store failed
  // Inside a write transaction (throws TStoreError): the feed's kept items that the entries hide
  // get hidden (their read marks as they are), then its unread count is made again. For items that
  // came another way than a fetch (a sync server's).
  void HideMutedAndCount(int64_t FeedId);
  // The "Hide items containing" entries, in the order given (FeedStoreMute.cpp). An item they hide
  // is kept (its identity too), counted in no unread count and listed in no view nor search; one
  // first seen hidden is recorded read, so it never turns new later.
  std::optional<std::vector<TMutedEntry>> MutedEntries();
  // One transaction: the entries replaced, every kept item hidden or shown again by them, and every
  // feed's unread count made again.
  bool SetMutedEntries(const std::vector<TMutedEntry> &Entries);
  bool MarkRead(const std::string &Address, const std::string &Key);
  bool MarkAllRead(const std::string &Address);
  // Everything about the feed goes, but its starred items (with the feed's address and name).
  bool Forget(const std::string &Address);

  // Runs Body in one write transaction (BEGIN IMMEDIATE), committed when it returns true and
  // rolled back when it returns false or throws. False when anything failed.
  bool Transaction(const std::function<bool()> &Body);
  // The connection, for statements of other parts of the same store (always bound parameters).
  sqlite3 *Handle() { return FDb; }
  const std::string &LastError() const { return FLastError; }
  int LastErrorCode() const { return FLastErrorCode; } // SQLite's result code
  // The library's search index made afresh from the kept items (it was found damaged).
  bool RebuildSearchIndex();
  // Caps the file at Pages pages: a disk that is full from there on (tests).
  void LimitPages(int Pages);

private:
  explicit TFeedStore(sqlite3 *Db) : FDb(Db) {}
  // A connection to Path with the store's settings, then Prepare on it; null (Error, and the
  // failure's result code in Code) when any of it fails.
  static std::unique_ptr<TFeedStore> Connect(const std::string &Path, bool Create, std::string &Error, int &Code,
                                             const std::function<void(TFeedStore &)> &Prepare);
  void Configure();
  void Migrate();
  int64_t FeedId(const std::string &Address, bool Create);
  void CountUnread(int64_t Id);
  void RecordItems(int64_t Id, const TFetchRecord &Fetch, std::vector<bool> &Flags);
  // The ids of the kept items of the feed FeedId (0: of every feed) that Expression finds.
  std::vector<int64_t> MutedIds(const std::string &Expression, int64_t FeedId);
  // The entries that apply to the feed FeedId's items, as MATCH expression (empty: none).
  std::string MutedExpressionOf(int64_t FeedId);
  bool Guard(const std::function<void()> &Body);

  sqlite3 *FDb;
  std::string FLastError;
  int FLastErrorCode = 0;
};

} // namespace vesk
