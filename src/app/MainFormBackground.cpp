// The background in the main window: the refresh (its timer, Refresh all with F5, a feed's
// permanent move, the round's notification), sync with a Tiny Tiny RSS server (the driver is given
// the account, the feed list and a timer; what it changed comes back as feeds joining and leaving
// the Sites list and new counts), the events both report to the lists and the status line, and the
// Preferences dialog (Ctrl+comma); "Feed status..." of the Sites menu, the feeds' health over the store
// with the feed chosen in the list selected, a dead feed re-addressed through the refresh's move. The schedules, the calls and the queue are the refresher's and
// the sync driver's; the window only shows.
#include "app/MainForm.h"

#include "app/FeedStatusDialog.h"

#include "chain/PipelineRules.h"
#include "platform/PasswordSeal.h"
#include "platform/SealedSecretFile.h"
#include "refresh/FeedHealthStore.h"
#include "refresh/RefreshStore.h"
#include "support/IniFile.h"
#include "sync/SyncFeeds.h"

#include <algorithm>

namespace vesk {

const char *const SSyncPasswordNotKept = "Unable to keep the sync password: no key store answers.";

void TMainForm::ConnectEvents() {
  FEvents.FeedChanged.connect([this](const std::string &Address) { Guarded([&] { RefreshFeedChanged(Address); }); });
  FEvents.FeedStateChanged.connect([this](const std::string &Address) { FSites.FeedChanged(Address); });
  FEvents.FeedsChanged.connect([this] {
    FillSiteList();
    // A feed new to the list is fetched soon, not only after a whole interval.
    if (FRefresher)
      FRefresher->FeedsAdded();
  });
  TSitesPane::TSources Sources;
  Sources.FeedCount = [this](const std::string &Key) { return FMemory->UnreadCount(Key); };
  Sources.FeedCounts = [this] { return FMemory->UnreadCounts(); };
  Sources.ViewCounts = [this] {
    const std::optional<TViewCounts> Counts = FLibrary ? FLibrary->Counts() : std::nullopt;
    // Counted here and now: a background count begun before is older and is not shown.
    if (Counts && FViewCounter)
      FViewCounter->CountedHere();
    return Counts;
  };
  Sources.State = [this](const std::string &Address) {
    TFeedRowState State;
    const TFeedSchedule *S = FRefresher ? FRefresher->Schedule(Address) : nullptr;
    State.Paused = FRefresher && FRefresher->Paused(Address);
    State.Discontinued = S && S->Discontinued;
    State.LastError = S ? S->LastError : std::string();
    return State;
  };
  FSites.SetSources(std::move(Sources));
}

void TMainForm::RefreshFeedChanged(const std::string &Address) {
  // The feed's own count is one read of its row; the views' counts span the whole library, so they
  // are counted off the main loop, at most once a second while the round goes on and at once
  // after its last fetch.
  FSites.FeedFetched(Address);
  if (FViewCounter)
    FViewCounter->Changed(!FRefresher->RoundRunning());
  if (FMemory->UnreadCount(TReaderMemory::FeedKey(Address)) == 0)
    WithdrawNoticeWhenAllRead();
  // A record that could not be written is told once; while the chain runs, at its end.
  if (!FLoader->ChainRunning())
    TellStoreFailure();
}

void TMainForm::SetUpRefresh() {
  FRefreshStore = std::make_unique<TStoreRefreshStore>(*FMemory);
  TRefresher::THost Host;
  Host.Addresses = [this] {
    std::vector<std::string> Addresses;
    for (const auto &Feed : *FFeeds)
      Addresses.push_back(Feed->Address);
    // The sync server's feeds come with sync, not from their publishers.
    return FSync ? AddressesLeftToFetch(Addresses, FSync->ServerKeys()) : Addresses;
  };
  Host.FeedName = [this](const std::string &Address) {
    for (const auto &Feed : *FFeeds)
      if (Feed->Address == Address)
        return Feed->Name;
    return Address;
  };
  Host.Now = [] { return static_cast<TUnixTime>(g_get_real_time() / G_USEC_PER_SEC); };
  Host.Random = [] { return g_random_double(); };
  Host.ArmTimer = [this](int64_t Seconds) {
    FRefreshTimer.disconnect();
    if (Seconds < 0)
      return;
    FRefreshTimer = Glib::signal_timeout().connect_seconds(
        [this] {
          Guarded([this] { FRefresher->Tick(); });
          return false; // the tick arms the next one
        },
        static_cast<unsigned>(std::min<int64_t>(Seconds, MaxInterval)));
  };
  Host.FeedChanged = [this](const std::string &Address) { FEvents.FeedChanged.emit(Address); };
  Host.SetStatus = [this](const std::string &Text) { FStatusLine.Report(TStatusLine::TSource::Refresh, Text); };
  Host.Notify = [this](const TRefreshNotice &Notice) {
    if (FNotifier)
      FNotifier->Send(Notice.Title, Notice.Body);
  };
  Host.MoveFeed = [this](const std::string &Address, const std::string &NewAddress) {
    return MoveFeedAddress(Address, NewAddress);
  };
  Host.Formats = [this] { return ParseFeedFormats(FReader.Formats); };
  FRefresher = std::make_unique<TRefresher>(*FRefreshStore, FProxy, FTempFolder, std::move(Host));
  FRefresher->SetPasswords(FPasswords.get());
}

void TMainForm::StartRefresh() {
  FRefresher->SetInterval(FReader.RefreshMinutes);
  FRefresher->SetNotify(FReader.Notify);
  FRefresher->Start();
  // A feed whose last fetch failed, in this run or before, is marked so from the start.
  FSites.ShowFeedStates();
}

void TMainForm::RefreshAllClick() {
  FRefresher->RefreshAll();
  // Sync's server answers for its own feeds: its queue goes first, then its feeds and states.
  if (FSync)
    FSync->SyncNow();
}

void TMainForm::PauseClick() {
  if (FSites.Selected() < 0) {
    FDialogs.ShowInformation(SSelectFeed);
    return;
  }
  const TFeed *Feed = FSites.SelectedFeed();
  if (!Feed)
    return; // a view's row
  const std::string Address = Feed->Address;
  FRefresher->SetPaused(Address, !FRefresher->Paused(Address));
  TellStoreFailure();
  // Its row shows it; its items leave the views, or come back to them.
  FEvents.FeedStateChanged.emit(Address);
}

void TMainForm::PreferencesClick() {
  if (!FPreferences) {
    FGtkPreferences = std::make_unique<TGtkPreferencesDialog>(this);
    FPreferences = FGtkPreferences.get();
  }
  TReaderSettings Settings = FReader;
  TSyncPreferences Sync;
  Sync.Server = FSyncLogin.Server;
  Sync.User = FSyncLogin.User;
  if (FSync) {
    Sync.Password = FSync->Account().Password;
    Sync.LastFault = FSync->LastFault();
    Sync.Check = [this](const std::string &Server, const std::string &User, const std::string &Password,
                        std::function<void(const std::string &)> Done) {
      FSync->Check({Server, User, Password}, [Done](const TSyncError &Result) {
        Done(Result.Text.empty() ? std::string(Result ? "The sync server refused the login." : "Logged in.") : Result.Text);
      });
    };
    OfferKeptFeeds(Sync);
  }
  const TSyncPreferences Before = Sync;
  // The words that hide items are the store's: offered while it is there.
  std::optional<TMutedChoices> Muted;
  if (FLibrary)
    if (std::optional<std::vector<TMutedEntry>> Entries = FLibrary->MutedEntries())
      Muted = TMutedChoices{*Entries, MutedFeedChoices()};
  const std::vector<TMutedEntry> MutedBefore = Muted ? Muted->Entries : std::vector<TMutedEntry>{};
  if (!FPreferences->Edit(Settings, &Sync, Muted ? &*Muted : nullptr))
    return;
  // One atomic write; a refusal reaches the error box and nothing changes.
  TIniFile Ini(FSettingsPath);
  TIniBatch Batch(Ini);
  WriteReaderSettings(Batch, Settings);
  Batch.Commit();
  FReader = Settings;
  FItems.LocalDates = FReader.LocalDates;
  FRefresher->SetNotify(FReader.Notify);
  FRefresher->SetInterval(FReader.RefreshMinutes);
  if (FSync)
    FSync->SetInterval(FReader.RefreshMinutes);
  if (Sync.Server != Before.Server || Sync.User != Before.User || Sync.Password != Before.Password)
    SaveSyncAccount(Sync);
  if (Muted && Muted->Entries != MutedBefore)
    ApplyMutedEntries(Muted->Entries);
}




std::unique_ptr<IPasswordSeal> TMainForm::NewSyncSeal() const {
  return FSyncSeal ? FSyncSeal() : NewUserPasswordSeal();
}

void TMainForm::StartSync() {
  if (!FSyncBackend && FMemory->Store())
    FSyncBackend = std::make_shared<TStoreSyncBackend>(*FMemory->Store(), FMemory->StorePath());
  if (!FSyncBackend)
    return; // no store: no sync
  TSyncDriver::THost Host;
  Host.LocalFeeds = [this] {
    std::vector<TLocalFeed> Local;
    for (const auto &Feed : *FFeeds)
      Local.push_back({Feed->Address, Feed->Name});
    return Local;
  };
  Host.Apply = [this](const TSyncOutcome &Outcome) { Guarded([&] { SyncApply(Outcome); }); };
  Host.ShowFault = [this](const std::string &Text) { FStatusLine.Report(TStatusLine::TSource::Sync, Text); };
  Host.ArmTimer = [this](int64_t Milliseconds) {
    FSyncTimer.disconnect();
    if (Milliseconds < 0)
      return;
    FSyncTimer = Glib::signal_timeout().connect(
        [this] {
          Guarded([this] { FSync->Tick(); });
          return false; // the tick arms the next one
        },
        static_cast<unsigned>(std::min<int64_t>(Milliseconds, int64_t(MaxInterval) * 1000)));
  };
  Host.Now = [] { return static_cast<int64_t>(g_get_monotonic_time() / 1000); };
  FSync = std::make_unique<TSyncDriver>(FSyncBackend, std::move(Host));
  FSync->SetInterval(FReader.RefreshMinutes);
  if (!FSyncLogin.Set())
    return; // nothing of sync runs, nothing of the store changes
  auto Seal = NewSyncSeal();
  TSealedSecretFile Secret(*Seal, SyncSecretFileName());
  FSync->SetAccount({FSyncLogin.Server, FSyncLogin.User, Secret.Read()});
}

void TMainForm::SyncApply(const TSyncOutcome &Outcome) {
  std::vector<TLocalFeed> Current;
  for (const auto &Feed : *FFeeds)
    Current.push_back({Feed->Address, Feed->Name});
  const std::vector<TLocalFeed> Joining = FeedsJoiningList(Current, Outcome.FeedsToAdd);
  const std::vector<std::string> Leaving = FeedsLeavingList(Current, Outcome.FeedsToRemove);
  if (!Joining.empty() || !Leaving.empty()) {
    const TFeed *SelectedFeed = FSites.SelectedFeed(); // a sync in the background keeps the user's selection
    const std::string SelectedAddress = SelectedFeed ? SelectedFeed->Address : std::string();
    FApplyingSync = true;
    try {
      ChangeFeeds([&](TFeedList &Feeds) {
        const std::set<std::string> Gone(Leaving.begin(), Leaving.end());
        Feeds.erase(std::remove_if(Feeds.begin(), Feeds.end(),
                                   [&](const std::unique_ptr<TFeed> &F) { return Gone.count(F->Address) > 0; }),
                    Feeds.end());
        for (const TLocalFeed &Feed : Joining)
          Feeds.push_back(std::make_unique<TFeed>(TFeed{Feed.Name, Feed.Address}));
      });
    } catch (...) {
      FApplyingSync = false;
      throw; // the list stays as it was; the error box says why
    }
    FApplyingSync = false;
    // As a delete does: each feed's memory goes, its starred items stay.
    for (const std::string &Address : Leaving)
      ForgetUnusedFeed(TReaderMemory::FeedKey(Address));
    if (!SelectedAddress.empty())
      FSites.SelectAddress(SelectedAddress);
  }
  if (!Outcome.FeedsChanged.empty()) {
    FSites.AllCountsChanged();
    WithdrawNoticeWhenAllRead();
  }
  if (!Outcome.FeedsKept.empty())
    FStatusLine.Report(TStatusLine::TSource::Sync,
                       KeptFeedsSentence(FeedsLeavingList(Current, Outcome.FeedsKept).size()));
  TellStoreFailure();
}

void TMainForm::OfferKeptFeeds(TSyncPreferences &Sync) {
  if (!FMemory->Store())
    return;
  Sync.KeptFeeds = KeptFeedsSentence(KeptFeedKeys(*FMemory->Store()).size());
  Sync.RemoveKept = [this] { Guarded([this] { RemoveKeptFeeds(); }); };
}

void TMainForm::RemoveKeptFeeds() {
  if (!FMemory->Store())
    return;
  const std::vector<std::string> Keys = KeptFeedKeys(*FMemory->Store());
  const std::set<std::string> Kept(Keys.begin(), Keys.end());
  TSyncOutcome Leaving;
  for (const auto &Feed : *FFeeds)
    if (Kept.count(TReaderMemory::FeedKey(Feed->Address)))
      Leaving.FeedsToRemove.push_back(Feed->Address);
  // They are no server's any more: they leave as the server's removals do, and are forgotten.
  ForgetKeptFeeds(*FMemory->Store());
  SyncApply(Leaving);
  // The sentence that told of them goes with them, unless something has replaced it since.
  if (FStatusLine.Last(TStatusLine::TSource::Sync) == KeptFeedsSentence(Leaving.FeedsToRemove.size()))
    FStatusLine.Report(TStatusLine::TSource::Sync, "");
}

std::map<std::string, std::string> TMainForm::FeedKeys() const {
  std::map<std::string, std::string> Keys;
  for (const auto &Feed : *FFeeds)
    Keys.emplace(TReaderMemory::FeedKey(Feed->Address), Feed->Address);
  return Keys;
}

void TMainForm::TellSyncFeedChanges(const std::map<std::string, std::string> &Before) {
  if (!FSync || !FSync->On() || FApplyingSync)
    return;
  const std::map<std::string, std::string> After = FeedKeys();
  for (const auto &[Key, Address] : After)
    if (!Before.count(Key))
      FSync->FeedAdded(Address);
  for (const auto &[Key, Address] : Before)
    if (!After.count(Key))
      FSync->FeedDeleted(Address);
}

void TMainForm::SaveSyncAccount(const TSyncPreferences &Typed) {
  const TSyncLogin Login = TSyncLogin{Typed.Server, Typed.User};
  auto Seal = NewSyncSeal();
  TSealedSecretFile Secret(*Seal, SyncSecretFileName());
  // One atomic write of the keys; a refusal reaches the error box and nothing changes.
  TIniFile Ini(FSettingsPath);
  TIniBatch Batch(Ini);
  WriteSyncSettings(Batch, Login);
  Batch.Commit();
  FSyncLogin = ReadSyncSettings(Batch.Text());
  if (!FSyncLogin.Set()) {
    Secret.Remove(); // the account is gone: so is its password
    if (FSync)
      FSync->SetAccount(TSyncAccount());
    return;
  }
  if (!Secret.Write(Typed.Password))
    FDialogs.ShowError(SSyncPasswordNotKept);
  if (FSync)
    FSync->SetAccount({FSyncLogin.Server, FSyncLogin.User, Typed.Password});
}

void TMainForm::FeedStatusClick() {
  if (!FFeedStatus) {
    TFeedStatusDialog::THost Host;
    Host.Rows = [this] {
      std::vector<TFeedRef> Feeds;
      for (const auto &Feed : *FFeeds)
        Feeds.push_back({Feed->Address, Feed->Name});
      TFeedStore *Store = FMemory->Store();
      if (!Store) {
        std::vector<TFeedHealth> Rows(Feeds.size());
        for (size_t I = 0; I < Feeds.size(); ++I)
          Rows[I].Address = Feeds[I].Address, Rows[I].Name = Feeds[I].Name;
        return Rows;
      }
      return ReadFeedHealth(*Store, Feeds);
    };
    Host.KeptLinks = [this](const std::string &Address) {
      TFeedStore *Store = FMemory->Store();
      return Store ? KeptItemLinks(*Store, TReaderMemory::FeedKey(Address)) : std::vector<std::string>();
    };
    Host.Formats = [this] { return ParseFeedFormats(FReader.Formats); };
    Host.Now = [] { return static_cast<TUnixTime>(g_get_real_time() / G_USEC_PER_SEC); };
    Host.Readdress = [this](const std::string &Address, const std::string &NewAddress) {
      return FRefresher->Readdress(Address, NewAddress);
    };
    FFeedStatus = std::make_unique<TFeedStatusDialog>(this, std::move(Host), FProxy, FTempFolder);
  }
  const TFeed *Feed = FSites.SelectedFeed();
  FFeedStatus->Refresh(Feed ? Feed->Address : std::string());
  FFeedStatus->present();
}

} // namespace vesk
