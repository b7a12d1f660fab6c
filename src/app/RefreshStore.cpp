#include "app/RefreshStore.h"

#include "net/Validators.h"
#include "support/DataFolder.h"
#include "support/KeptCopy.h"

#include <cstdio>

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
  // A failed write keeps the cool-downs for this run only (the refresher holds them).
  Store->Transaction([&] {
    TStatement(Store->Handle(), "DELETE FROM host").Run();
    TStatement Add(Store->Handle(), "INSERT INTO host (name, cool_until) VALUES (?, ?)");
    for (const auto &[Host, Until] : CoolDowns.All()) {
      Add.Bind(1, Host).Bind(2, Until);
      Add.Run();
    }
    return true;
  });
}

void TStoreRefreshStore::WriteSchedule(const std::string &Key, const TFeedSchedule &S) {
  sqlite3 *Db = FMemory.Store()->Handle();
  TStatement(Db, "INSERT OR IGNORE INTO feed (address) VALUES (?)").Bind(1, Key).Run();
  TStatement Q(Db, "UPDATE feed SET next_due = ?, failures = ?, discontinued = ?, last_error = ?, move_streak = ?, "
                   "move_target = ? WHERE address = ?");
  Q.Bind(1, S.NextDue).Bind(2, S.FailuresInRow).Bind(3, S.Discontinued ? 1 : 0).Bind(4, S.LastError);
  Q.Bind(5, S.MoveStreak).Bind(6, S.MoveTarget).Bind(7, Key);
  Q.Run();
}

IRefreshStore::TRecorded TStoreRefreshStore::Record(const std::string &Address, TFetchedFeed &Fetched,
                                                     const TFeedSchedule &Schedule) {
  TFeedStore *Store = FMemory.Store();
  if (!Store)
    return FFallback.Record(Address, Fetched, Schedule);
  const std::string Key = TReaderMemory::FeedKey(Address);
  const TFeedMemory Before = Store->Feed(Key);
  const int UnreadBefore = FMemory.UnreadCount(Key);
  TRecorded R;
  if (Fetched.Items) {
    // A good download: the kept copy, the answer's validators, the items and the schedule together.
    std::string Pending = FMemory.PrepareCopy(Fetched.BodyFile);
    const TValidators Validators = ValidatorsAfter(Fetched.Result.Status, Fetched.ResponseHeaders, Before.Validators);
    std::vector<bool> Unread;
    FMemory.Record(Key, TReaderMemory::TListing::Downloaded, Validators, Pending, *Fetched.Items, Unread,
                   [&](int64_t) {
                     WriteSchedule(Key, Schedule);
                     return true;
                   });
    R.FirstFetch = Before.KeptAt <= 0;
    R.NewItems = std::max(0, FMemory.UnreadCount(Key) - UnreadBefore);
    return R;
  }
  // A 304 or a failure: the schedule, and for a 304 of a kept copy its validators; items stay.
  Store->Transaction([&] {
    WriteSchedule(Key, Schedule);
    if (Fetched.Result.Status == 304 && Fetched.Result.ErrCode == 0 && Before.KeptAt > 0) {
      const TValidators V = ValidatorsAfter(304, Fetched.ResponseHeaders, Before.Validators);
      TStatement(Store->Handle(), "UPDATE feed SET etag = ?, last_modified = ?, kept_at = ? WHERE address = ?")
          .Bind(1, V.ETag)
          .Bind(2, V.LastModified)
          .Bind(3, FMemory.Clock())
          .Bind(4, Key)
          .Run();
    }
    return true;
  });
  return R;
}

int TStoreRefreshStore::Unread(const std::string &Address) {
  return FMemory.Store() ? FMemory.UnreadCount(TReaderMemory::FeedKey(Address)) : FFallback.Unread(Address);
}

THttpHeaders TStoreRefreshStore::RequestHeaders(const std::string &Address) {
  // Validators go only with a kept copy to fall back on, as in the window's chain.
  const std::string Key = TReaderMemory::FeedKey(Address);
  return FMemory.KeptCopy(Key).empty() ? THttpHeaders{} : ConditionalHeaders(FMemory.Validators(Key));
}

void TStoreRefreshStore::Moved(const std::string &Address, const std::string &NewAddress) {
  TFeedStore *Store = FMemory.Store();
  const std::string Key = TReaderMemory::FeedKey(Address), NewKey = TReaderMemory::FeedKey(NewAddress);
  if (!Store || Key == NewKey || Store->Feed(NewKey).Known)
    return; // a feed already kept under the new address keeps its own memory
  const std::string Kept = FMemory.KeptCopy(Key);
  const bool Ok = Store->Transaction([&] {
    TStatement(Store->Handle(), "UPDATE feed SET address = ? WHERE address = ?").Bind(1, NewKey).Bind(2, Key).Run();
    return true;
  });
  // The kept copy is named after the address: it follows, or goes (it is fetched again).
  if (Ok && !Kept.empty() && std::rename(Kept.c_str(), (GetKeptCopyFolder() + KeptCopyName(NewKey)).c_str()) != 0)
    std::remove(Kept.c_str());
}

} // namespace vesk
