// Sync with a Tiny Tiny RSS server in the main window: the driver is given the account, the
// feed list and a timer; the window shows what a sync changed (feeds joining and leaving the
// Sites list, counts) and a fault's sentence on the status line. The schedule, the calls and the
// queue are the driver's (src/sync).
#include "app/MainForm.h"

#include "platform/PasswordSeal.h"
#include "platform/SealedSecretFile.h"
#include "support/IniFile.h"
#include "sync/SyncFeeds.h"

#include <algorithm>

namespace vesk {

const char *const SSyncPasswordNotKept = "Unable to keep the sync password: no key store answers.";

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
  Host.ShowFault = [this](const std::string &Text) { ShowSyncFault(Text); };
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
    const int Selected = SiteListSelected(); // a sync in the background keeps the user's selection
    const TFeed *SelectedFeed =
        Selected >= 0 ? static_cast<TFeed *>((*FSiteStore->children()[static_cast<unsigned>(Selected)])[FSiteColumns.Feed])
                      : nullptr;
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
      for (int Row = FirstFeedRow; Row < SiteListCount(); ++Row)
        if (SiteListCell(Row, 1) == SelectedAddress)
          SelectSiteRow(Row);
  }
  if (!Outcome.FeedsChanged.empty())
    AllCountsChanged();
  if (!Outcome.FeedsKept.empty())
    ShowSyncFault(KeptFeedsSentence(FeedsLeavingList(Current, Outcome.FeedsKept).size()));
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
  if (!FSyncStatus.empty() && FSyncStatus == KeptFeedsSentence(Leaving.FeedsToRemove.size()))
    ShowSyncFault("");
}

void TMainForm::ShowSyncFault(const std::string &Text) {
  // The loading chain's texts come first while it runs; a good sync takes its fault away, if
  // nothing else has replaced it since.
  if (Text.empty()) {
    if (!FSyncStatus.empty() && ItemsLabel.get_text() == FSyncStatus)
      ItemsLabel.set_text("");
    FSyncStatus.clear();
  } else if (!FLoader->ChainRunning()) {
    ItemsLabel.set_text(Text);
    FSyncStatus = Text;
  }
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

} // namespace vesk
