// The background refresh in the main window: its timer, Refresh all (F5), the counts it keeps for
// the feed rows, a feed's permanent move, the round's notification and the Preferences dialog
// (Ctrl+comma). The schedule and the round's limits are the refresher's; the window only shows.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"
#include "refresh/RefreshStore.h"
#include "support/IniFile.h"
#include "sync/SyncFeeds.h"

namespace vesk {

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
  Host.FeedChanged = [this](const std::string &Address) { Guarded([&] { RefreshFeedChanged(Address); }); };
  Host.SetStatus = [this](const std::string &Text) {
    // The loading chain's texts come first while it runs. An empty text takes the refresh's last
    // one away, if nothing else has replaced it since.
    if (Text.empty()) {
      if (!FRefreshStatus.empty() && ItemsLabel.get_text() == FRefreshStatus)
        ItemsLabel.set_text("");
      FRefreshStatus.clear();
    } else if (!FLoader->ChainRunning()) {
      ItemsLabel.set_text(Text);
      FRefreshStatus = Text;
    }
  };
  Host.Notify = [this](const TRefreshNotice &Notice) {
    if (FNotifier)
      FNotifier->Send(Notice.Title, Notice.Body);
  };
  Host.MoveFeed = [this](const std::string &Address, const std::string &NewAddress) {
    return MoveFeedAddress(Address, NewAddress);
  };
  Host.Formats = [this] { return ParseFeedFormats(FReader.Formats); };
  FRefresher = std::make_unique<TRefresher>(*FRefreshStore, FProxy, FTempFolder, std::move(Host));
}

void TMainForm::StartRefresh() {
  FRefresher->SetInterval(FReader.RefreshMinutes);
  FRefresher->SetNotify(FReader.Notify);
  FRefresher->Start();
  // A feed whose last fetch failed, in this run or before, is marked so from the start.
  for (Gtk::TreeModel::Row Row : FSiteStore->children())
    ShowFeedState(Row);
}

void TMainForm::RefreshAllClick() {
  FRefresher->RefreshAll();
  // Sync's server answers for its own feeds: its queue goes first, then its feeds and states.
  if (FSync)
    FSync->SyncNow();
}

void TMainForm::RefreshFeedChanged(const std::string &Address) {
  NewCountChanged(TReaderMemory::FeedKey(Address));
  // A record that could not be written is told once; while the chain runs, at its end.
  if (!FLoader->ChainRunning())
    TellStoreFailure();
  for (Gtk::TreeModel::Row Row : FSiteStore->children()) {
    const TFeed *Feed = Row[FSiteColumns.Feed];
    if (Feed && Feed->Address == Address)
      ShowFeedState(Row);
  }
}

void TMainForm::WithdrawNoticeWhenAllRead() {
  if (!FNotifier)
    return;
  for (const auto &[Key, Count] : FMemory->UnreadCounts())
    if (Count > 0)
      return;
  FNotifier->Withdraw();
}

void TMainForm::ShowFeedState(Gtk::TreeModel::Row &Row) {
  const TFeed *Feed = Row[FSiteColumns.Feed];
  if (!Feed)
    return; // a view's row keeps its own picture
  const TFeedSchedule *S = FRefresher ? FRefresher->Schedule(Feed->Address) : nullptr;
  const bool Failed = S && !S->LastError.empty();
  const bool Gone = S && S->Discontinued;
  const bool Paused = FRefresher && FRefresher->Paused(Feed->Address);
  Row[FSiteColumns.Image] = FImageList1[Paused ? 9 : Failed || Gone ? 3 : 0];
  Row[FSiteColumns.Discontinued] = Gone;
  Row[FSiteColumns.Paused] = Paused;
  Row[FSiteColumns.Hint] = FeedRowHint(Paused, Gone, S ? S->LastError : std::string());
}

void TMainForm::PauseClick() {
  const int Selected = SiteListSelected();
  if (Selected < 0) {
    FDialogs.ShowInformation(SSelectFeed);
    return;
  }
  const TFeed *Feed = (*FSiteStore->children()[static_cast<unsigned>(Selected)])[FSiteColumns.Feed];
  if (!Feed)
    return; // a view's row
  const std::string Address = Feed->Address;
  FRefresher->SetPaused(Address, !FRefresher->Paused(Address));
  TellStoreFailure();
  for (Gtk::TreeModel::Row Row : FSiteStore->children()) {
    const TFeed *Other = Row[FSiteColumns.Feed];
    if (Other && Other->Address == Address)
      ShowFeedState(Row);
  }
  // Its items leave the views, or come back to them.
  ViewCountsChanged();
}

bool TMainForm::SiteListPaused(int Row) const {
  if (Row < 0 || Row >= SiteListCount())
    return false;
  return (*FSiteStore->children()[static_cast<unsigned>(Row)])[FSiteColumns.Paused];
}

int TMainForm::SiteListNewCount(int Row) const {
  if (Row < 0 || Row >= SiteListCount())
    return 0;
  const Glib::ustring Text = (*FSiteStore->children()[static_cast<unsigned>(Row)])[FSiteColumns.New];
  return Text.empty() ? 0 : std::stoi(Text);
}

std::string TMainForm::SiteListHint(int Row) const {
  if (Row < 0 || Row >= SiteListCount())
    return {};
  return Glib::ustring((*FSiteStore->children()[static_cast<unsigned>(Row)])[FSiteColumns.Hint]);
}

bool TMainForm::MoveFeedAddress(const std::string &Address, const std::string &NewAddress) {
  const int Selected = SiteListSelected(); // a move in the background keeps the user's selection
  try {
    ChangeFeeds([&](TFeedList &Feeds) {
      for (auto &Feed : Feeds)
        if (Feed->Address == Address)
          Feed->Address = NewAddress;
    });
  } catch (const std::exception &) {
    // The list stays as it was; the move is tried again after the next three moves.
    return false;
  }
  SelectSiteRow(Selected);
  return true;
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
  FRefresher->SetNotify(FReader.Notify);
  FRefresher->SetInterval(FReader.RefreshMinutes);
  if (FSync)
    FSync->SetInterval(FReader.RefreshMinutes);
  if (Sync.Server != Before.Server || Sync.User != Before.User || Sync.Password != Before.Password)
    SaveSyncAccount(Sync);
  if (Muted && Muted->Entries != MutedBefore)
    ApplyMutedEntries(Muted->Entries);
}

} // namespace vesk
