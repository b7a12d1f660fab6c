// The store over libsqlite3. Errors become TStoreError inside and false (with LastError) at the
// public calls; a damaged file found at Open is put aside and a new store made.
#include "library/FeedStore.h"

#include "library/LibraryIndex.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

namespace vesk {

namespace {

// The message is that of the connection's latest failure, so this must run before another call on
// Db replaces it.
[[noreturn]] void Fail(sqlite3 *Db, int Code) {
  throw TStoreError(Code, Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Code));
}

void Exec(sqlite3 *Db, const char *Sql) {
  char *Message = nullptr;
  const int Rc = sqlite3_exec(Db, Sql, nullptr, nullptr, &Message);
  if (Rc != SQLITE_OK) {
    const std::string Text = Message ? Message : sqlite3_errstr(Rc);
    sqlite3_free(Message);
    throw TStoreError(Rc, Text);
  }
}

bool IsDamage(int Code) {
  // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
  // 267 & 0xFF is 11, SQLITE_CORRUPT.
  const int Primary = Code & 0xFF;
  return Primary == SQLITE_NOTADB || Primary == SQLITE_CORRUPT;
}

// The file and its companions go aside under one new name; false when any can't be moved.
bool PutAside(const std::string &Path) {
  const std::string Aside = Path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  bool Ok = true;
  for (const char *Suffix : {"", "-wal", "-shm"}) {
    const std::string From = Path + Suffix;
    // A file that can't be renamed is deleted instead. The main file alone decides the result,
    // since the -wal and -shm companions often don't exist.
    if (std::rename(From.c_str(), (Aside + Suffix).c_str()) != 0 && std::remove(From.c_str()) != 0 && *Suffix == 0)
      Ok = false;
  }
  return Ok;
}

} // namespace

// ---- TStatement ----

TStatement::TStatement(sqlite3 *Db, const char *Sql) : FDb(Db) {
  // When this throws, the destructor doesn't run, but nothing leaks: SQLite leaves FStmt null when
  // preparing fails.
  const int Rc = sqlite3_prepare_v2(Db, Sql, -1, &FStmt, nullptr);
  if (Rc != SQLITE_OK)
    Fail(Db, Rc);
}

TStatement::~TStatement() { sqlite3_finalize(FStmt); }

// SQLite refuses a bind on a statement that was stepped and not reset. Run ends with a Reset, so a
// loop can bind and run the same statement again.
TStatement &TStatement::Bind(int Index, int64_t Value) {
  const int Rc = sqlite3_bind_int64(FStmt, Index, Value);
  if (Rc != SQLITE_OK)
    Fail(FDb, Rc);
  return *this;
}

TStatement &TStatement::Bind(int Index, const std::string &Value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so Value may be a temporary that is gone before
  // Step.
  const int Rc = sqlite3_bind_text(FStmt, Index, Value.data(), static_cast<int>(Value.size()), SQLITE_TRANSIENT);
  if (Rc != SQLITE_OK)
    Fail(FDb, Rc);
  return *this;
}

bool TStatement::Step() {
  const int Rc = sqlite3_step(FStmt);
  if (Rc == SQLITE_ROW)
    return true;
  if (Rc == SQLITE_DONE)
    return false;
  // The reset ends the failed run and reports the same error again, so Fail still finds its
  // message on the connection.
  sqlite3_reset(FStmt);
  Fail(FDb, Rc);
}

void TStatement::Run() {
  while (Step()) {
  }
  Reset();
}

int64_t TStatement::Int(int Column) const { return sqlite3_column_int64(FStmt, Column); }

std::string TStatement::Text(int Column) const {
  // The text is asked for before its size, so that the byte count is that of the UTF-8 form. A
  // NULL column becomes an empty string.
  const auto *P = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Column));
  return P ? std::string(P, static_cast<size_t>(sqlite3_column_bytes(FStmt, Column))) : std::string();
}

void TStatement::Reset() { sqlite3_reset(FStmt); }

// ---- TFeedStore ----

std::unique_ptr<TFeedStore> TFeedStore::Open(const std::string &Path, TStoreOpen &Result, std::string &Error) {
  Result = TStoreOpen::Failed;
  Error.clear();
  if (Path.empty()) {
    Error = "no folder for the store";
    return nullptr;
  }
  // The second attempt is reached only after a damaged file was put aside, which is why success
  // there means Recreated.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    int Code = SQLITE_OK;
    auto Store = Connect(Path, true, Error, Code, [](TFeedStore &S) {
      S.Migrate();
      // Migrate begins transactions of its own and SQLite doesn't nest them, so it runs before
      // this one. The result isn't looked at: a failure here doesn't stop the store from opening.
      S.Transaction([&] {
        EnsureSearchIndex(S.FDb);
        return true;
      });
      // A read over every table finds most damage now rather than at the first download.
      TStatement Check(S.FDb, "SELECT count(*) FROM feed WHERE unread > 0");
      // A failed read throws; Connect turns that into null with the result code in Code, which
      // IsDamage judges below.
      Check.Step();
    });
    if (Store) {
      Result = Attempt == 0 ? TStoreOpen::Opened : TStoreOpen::Recreated;
      return Store;
    }
    // Connect has destroyed its store by now, so its connection is closed before the file is
    // renamed.
    if (Attempt > 0 || !IsDamage(Code) || !PutAside(Path))
      return nullptr;
  }
  return nullptr;
}

std::unique_ptr<TFeedStore> TFeedStore::OpenAnother(const std::string &Path, std::string &Error) {
  int Code = SQLITE_OK;
  return Connect(Path, false, Error, Code, [](TFeedStore &S) {
    TStatement Version(S.FDb, "PRAGMA user_version");
    Version.Step();
    // Only a higher version is refused. A lower one passes, as no step is run on this path.
    if (Version.Int(0) > static_cast<int64_t>(FeedStoreSchemaSteps().size()))
      throw TStoreError(SQLITE_READONLY, SNewerStore);
  });
}

std::unique_ptr<TFeedStore> TFeedStore::Connect(const std::string &Path, bool Create, std::string &Error, int &Code,
                                                const std::function<void(TFeedStore &)> &Prepare) {
  Error.clear();
  sqlite3 *Db = nullptr;
  // With SQLITE_OPEN_NOMUTEX SQLite doesn't lock the connection itself, so two threads must not
  // use one store at the same time.
  const int Rc = sqlite3_open_v2(
      Path.c_str(), &Db, SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite usually gives a handle even when opening fails. Owning it at once lets the destructor
  // close it on each return below.
  std::unique_ptr<TFeedStore> Store(Db ? new TFeedStore(Db) : nullptr);
  if (Rc != SQLITE_OK) {
    Error = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Rc);
    Code = Rc;
    return nullptr;
  }
  try {
    Store->Configure();
    if (Prepare)
      Prepare(*Store);
    return Store;
  } catch (const TStoreError &E) {
    Error = E.what();
    Code = E.Code();
    return nullptr;
  }
}

// The v2 close accepts a connection with statements still unfinalized and frees it once the last
// of them is gone.
TFeedStore::~TFeedStore() { sqlite3_close_v2(FDb); }

void TFeedStore::Configure() {
  // SQLite keeps this setting per connection and ignores it inside a transaction, so it is made
  // here, before Prepare can begin one.
  Exec(FDb, "PRAGMA foreign_keys = ON");
  // Another connection (a worker thread's) may hold the write lock for a moment.
  sqlite3_busy_timeout(FDb, 5000);
  TStatement Mode(FDb, "PRAGMA journal_mode = WAL");
  // SQLite answers with the mode in force and need not report an error when it can't switch, so
  // the answer itself is compared.
  if (!Mode.Step() || Mode.Text(0) != "wal")
    throw TStoreError(SQLITE_READONLY, "the store can't be written");
  // In WAL mode NORMAL doesn't sync at each commit: a power cut may lose the latest commits but
  // leaves the database consistent.
  Exec(FDb, "PRAGMA synchronous = NORMAL");
  // The library's listings read many rows: the file is mapped rather than copied page by page.
  Exec(FDb, "PRAGMA mmap_size = 268435456");
}

void TFeedStore::Migrate() {
  const std::vector<const char *> &Steps = FeedStoreSchemaSteps();
  for (;;) {
    // Each step runs in its own write transaction; the version is read again inside it, so two
    // connections opening at once never run a step twice.
    Exec(FDb, "BEGIN IMMEDIATE");
    try {
      TStatement Version(FDb, "PRAGMA user_version");
      Version.Step();
      const int64_t Current = Version.Int(0);
      // The read is ended before the step runs, because SQLite refuses some schema changes, such
      // as DROP TABLE, while a statement is still open.
      Version.Reset();
      if (Current >= static_cast<int64_t>(Steps.size())) {
        Exec(FDb, "COMMIT");
        // A later version's store is left as it is: this program can't know what its steps mean.
        if (Current > static_cast<int64_t>(Steps.size()))
          throw TStoreError(SQLITE_READONLY, SNewerStore);
        return;
      }
      // Current is also the 0-based index of the next step. With three steps, a store at version 1
      // runs Steps[1], then Steps[2], and the following pass finds 3 and returns.
      Exec(FDb, Steps[static_cast<size_t>(Current)]);
      Exec(FDb, ("PRAGMA user_version = " + std::to_string(Current + 1)).c_str());
      Exec(FDb, "COMMIT");
    } catch (...) {
      // Called directly because Exec could throw and replace the first error. After the
      // newer-store throw the transaction is already committed, so this fails and its result is
      // ignored.
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
}

// Only TStoreError is caught; other exceptions pass through. Success doesn't clear the stored
// error, so LastError has meaning only after a failed call.
bool TFeedStore::Guard(const std::function<void()> &Body) {
  try {
    Body();
    return true;
  } catch (const TStoreError &E) {
    FLastError = E.what();
    FLastErrorCode = E.Code();
    return false;
  }
}

bool TFeedStore::RebuildSearchIndex() {
  return Transaction([&] {
    // The namespace is needed: the bare name would find this member function instead.
    vesk::RebuildSearchIndex(FDb);
    return true;
  });
}

bool TFeedStore::Transaction(const std::function<bool()> &Body) {
  return Guard([&] {
    // This stands outside the try: in a nested call it fails without a rollback, so the outer
    // transaction stays open and the inner call returns false.
    Exec(FDb, "BEGIN IMMEDIATE");
    bool Commit = false;
    try {
      Commit = Body();
      if (Commit)
        Exec(FDb, "COMMIT");
    } catch (...) {
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    // A Body that returns false is rolled back here, past the catch, and the throw makes Guard
    // record the error and return false.
    if (!Commit) {
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
      throw TStoreError(SQLITE_ABORT, "the change was given up");
    }
  });
}

int64_t TFeedStore::FeedId(const std::string &Address, bool Create) {
  if (Create)
    TStatement(FDb, "INSERT INTO feed (address) VALUES (?1) ON CONFLICT (address) DO NOTHING").Bind(1, Address).Run();
  // The id is looked up even after an insert, since one skipped by the conflict clause yields no
  // new row id. Callers read 0 as an unknown feed.
  TStatement Find(FDb, "SELECT id FROM feed WHERE address = ?1");
  Find.Bind(1, Address);
  return Find.Step() ? Find.Int(0) : 0;
}

// Counting afresh instead of subtracting keeps the total right when an item is marked twice. It
// belongs in the transaction that changed the items.
void TFeedStore::CountUnread(int64_t Id) {
  TStatement(FDb, "UPDATE feed SET unread = (SELECT count(*) FROM item WHERE feed_id = ?1 AND read = 0 AND "
                  "gone_since = 0 AND hidden = 0) WHERE id = ?1")
      .Bind(1, Id)
      .Run();
}

TFeedMemory TFeedStore::Feed(const std::string &Address) {
  TFeedMemory M;
  // The result is ignored, so a failed read and an unknown feed both come back with Known false.
  Guard([&] {
    TStatement Q(FDb, "SELECT etag, last_modified, kept_at FROM feed WHERE address = ?1");
    Q.Bind(1, Address);
    if (Q.Step()) {
      M.Known = true;
      M.Validators = {Q.Text(0), Q.Text(1)};
      M.KeptAt = Q.Int(2);
    }
  });
  return M;
}

std::optional<std::map<std::string, int>> TFeedStore::UnreadCounts() {
  std::map<std::string, int> Counts;
  const bool Ok = Guard([&] {
    TStatement Q(FDb, "SELECT address, unread FROM feed WHERE unread > 0");
    while (Q.Step())
      Counts.emplace(Q.Text(0), static_cast<int>(Q.Int(1)));
  });
  // An empty map means that nothing is unread, so failure needs a value of its own.
  if (!Ok)
    return std::nullopt;
  return Counts;
}

int TFeedStore::UnreadCount(const std::string &Address) {
  // Stays -1 if the query throws; a feed without a row counts 0.
  int Count = -1;
  Guard([&] {
    TStatement Q(FDb, "SELECT unread FROM feed WHERE address = ?1");
    Q.Bind(1, Address);
    Count = Q.Step() ? static_cast<int>(Q.Int(0)) : 0;
  });
  return Count;
}

std::optional<std::map<std::string, TItemOmission>> TFeedStore::Omissions(const std::string &Address) {
  std::map<std::string, TItemOmission> Left;
  const bool Ok = Guard([&] {
    // Items the user deleted (kept = 3, or 4 for good) stay out, whatever their feed still lists.
    TStatement Deleted(FDb, "SELECT key FROM item WHERE feed_id = (SELECT id FROM feed WHERE address = ?1) AND "
                            "kept IN (3, 4)");
    Deleted.Bind(1, Address);
    // Deleted items go in first because emplace keeps an existing entry: one both deleted and
    // hidden is reported as Deleted.
    while (Deleted.Step())
      Left.emplace(Deleted.Text(0), TItemOmission::Deleted);
    // Items the "Hide items containing" entries hide.
    TStatement Hidden(FDb, "SELECT key FROM item WHERE hidden = 1 AND feed_id = (SELECT id FROM feed WHERE address = ?1)");
    Hidden.Bind(1, Address);
    while (Hidden.Step())
      Left.emplace(Hidden.Text(0), TItemOmission::Muted);
  });
  if (!Ok)
    return std::nullopt;
  return Left;
}

bool TFeedStore::SetPaused(const std::string &Address, bool Paused) {
  return Transaction([&] {
    const int64_t Id = FeedId(Address, Paused); // resuming a feed the store never knew changes nothing
    if (Id != 0)
      TStatement(FDb, "UPDATE feed SET paused = ?2 WHERE id = ?1").Bind(1, Id).Bind(2, int64_t{Paused ? 1 : 0}).Run();
    return true;
  });
}

bool TFeedStore::Paused(const std::string &Address) {
  bool Paused = false;
  Guard([&] {
    TStatement Q(FDb, "SELECT paused FROM feed WHERE address = ?1");
    Q.Bind(1, Address);
    Paused = Q.Step() && Q.Int(0) != 0;
  });
  return Paused;
}

bool TFeedStore::MarkRead(const std::string &Address, const std::string &Key) {
  return Transaction([&] {
    const int64_t Id = FeedId(Address, false);
    // An unknown feed has nothing to mark, which counts as success.
    if (Id == 0)
      return true;
    TStatement(FDb, "UPDATE item SET read = 1 WHERE feed_id = ?1 AND key = ?2 AND read = 0")
        .Bind(1, Id)
        .Bind(2, Key)
        .Run();
    CountUnread(Id);
    return true;
  });
}

bool TFeedStore::MarkAllRead(const std::string &Address) {
  return Transaction([&] {
    const int64_t Id = FeedId(Address, false);
    if (Id == 0)
      return true;
    // Hidden items and those gone from the feed are marked too, though CountUnread leaves both
    // out.
    TStatement(FDb, "UPDATE item SET read = 1 WHERE feed_id = ?1 AND read = 0").Bind(1, Id).Run();
    CountUnread(Id);
    return true;
  });
}

bool TFeedStore::Forget(const std::string &Address) {
  return Transaction([&] {
    const int64_t Id = FeedId(Address, false);
    if (Id == 0)
      return true;
    // The search entries go first, as the subquery needs the item rows to find their ids.
    TStatement(FDb, "DELETE FROM item_search WHERE rowid IN (SELECT id FROM item WHERE feed_id = ?1 AND starred = 0)")
        .Bind(1, Id)
        .Run();
    TStatement(FDb, "DELETE FROM item WHERE feed_id = ?1 AND starred = 0").Bind(1, Id).Run();
    TStatement Starred(FDb, "SELECT 1 FROM item WHERE feed_id = ?1");
    // After the delete above only starred items can remain; without one the feed's row and name go
    // too.
    if (!Starred.Bind(1, Id).Step()) {
      TStatement(FDb, "DELETE FROM feed WHERE id = ?1").Bind(1, Id).Run();
      TStatement(FDb, "DELETE FROM feed_name WHERE address = ?1").Bind(1, Address).Run();
      return true;
    }
    // Starred items were kept for later on purpose: they stay, with their feed's row as it was
    // before its first fetch (its channel fields stay for their pages).
    TStatement(FDb,
               "UPDATE feed SET etag = '', last_modified = '', kept_at = 0, unread = 0, next_due = 0, failures = 0, "
               "discontinued = 0, last_error = '', move_streak = 0, move_target = '', paused = 0 WHERE id = ?1")
        .Bind(1, Id)
        .Run();
    // Marking them gone agrees with the unread count of 0 set above, and items already gone keep
    // their earlier time. RecordItems clears the mark if a later fetch lists them again.
    TStatement(FDb, "UPDATE item SET gone_since = ?2 WHERE feed_id = ?1 AND gone_since = 0")
        .Bind(1, Id)
        .Bind(2, static_cast<int64_t>(std::time(nullptr)))
        .Run();
    return true;
  });
}

// SQLite applies the cap to this connection only and doesn't set it below the file's present size.
void TFeedStore::LimitPages(int Pages) {
  Guard([&] {
    TStatement Q(FDb, ("PRAGMA max_page_count = " + std::to_string(Pages)).c_str());
    Q.Step();
  });
}

} // namespace vesk
