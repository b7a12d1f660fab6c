// What the Items list shows: the loading chain's messages (the download button and a double-click
// on a feed post WM_FEEDDOWNLOAD; each stage's handler hands its work to the window's TFeedLoader),
// a feed's items as read, a view's kept items from the store (no download), the page of the item
// chosen, Next unread, and "Show hidden items" with the words that hide items.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"
#include "content/ContentForm.h"
#include "feedtext/ItemKey.h"
#include "feedtext/PageBuilder.h"

#include <algorithm>

namespace vesk {

void TMainForm::DownloadBtClick() {
  const int Index = FSites.Selected();
  if (Index < 0 || !DownloadBt.get_sensitive())
    return;
  if (const std::optional<TLibraryView> View = ViewOfRow(Index))
    ShowView(*View);
  else
    FMessages.Post(WM_FEEDDOWNLOAD, Index);
}

void TMainForm::SiteListDblClick() { DownloadBtClick(); }

void TMainForm::WMFeedDownload(intptr_t Index) {
  // Two clicks can post twice before the first message disables the button.
  if (FLoader->ChainRunning())
    return;
  if (FContentForm && FContentForm->get_visible())
    FContentForm->Close();
  TFeed *Feed = FSites.FeedAt(static_cast<int>(Index));
  if (!Feed)
    return;
  if (FRefresher->Refreshing(Feed->Address)) {
    // The feed is being fetched in the background: the visible chain follows that fetch instead
    // of asking the server twice at once.
    DownloadBt.set_sensitive(false);
    const std::string Address = Feed->Address;
    FRefresher->WhenFetched(Address, [this, Index, Address] {
      const TFeedSchedule *S = FRefresher->Schedule(Address);
      FJustFetched = S && S->LastError.empty() ? Address : std::string();
      DownloadBt.set_sensitive(true);
      FMessages.Post(WM_FEEDDOWNLOAD, Index);
    });
    return;
  }

  FItems.Clear();
  const bool JustFetched = !FJustFetched.empty() && FJustFetched == Feed->Address;
  FJustFetched.clear();
  FLoader->Download(Feed->Address, JustFetched);
}

bool TMainForm::LoadDownloadedFile(const std::string &FileName) {
  if (FLoader->ChainRunning())
    return false;
  FItems.Clear();
  return FLoader->LoadDownloadedFile(FileName);
}

void TMainForm::WMFeedLoad() { FLoader->Load(); }

void TMainForm::WMFeedParse() { FLoader->Parse(); }

void TMainForm::WMFeedShow() {
  // This is the chain's last stage, whatever happens in it.
  struct TChainEnd {
    TMainForm &Form;
    ~TChainEnd() { Form.FLoader->EndChain(); }
  } ChainEnd{*this};

  if (!FLoader->RssItems())
    return;
  // A search made while the feed loaded gives way to it.
  if (FItems.ShowingResults() || FItems.SearchOpen())
    FItems.Clear();
  ListFeedItems();

  FItems.Quietly([this] {
    PageControl.set_current_page(1);
    FItems.List.get_selection()->unselect_all();
  });
  const std::string &Key = FLoader->ListedKey();
  if (!Key.empty()) {
    const int Count = FMemory->UnreadCount(Key);
    FSites.SetNewCount(Key, Count);
    FSites.ViewCountsChanged();
    if (Count == 0)
      WithdrawNoticeWhenAllRead();
  }
  TellStoreFailure();
  ShowChannelPage();
}

void TMainForm::ListFeedItems() {
  const TRssItemList &Items = *FLoader->RssItems();
  const std::vector<bool> &Unread = FLoader->Unread();
  const std::string &Feed = FLoader->ListedKey();
  // The feed's starred items, by key (few, and none at all for most feeds).
  const std::vector<std::string> Starred = StarredKeys(Feed);
  std::map<std::string, TItemOmission> Omitted;
  if (FMemory->Store() && !Feed.empty())
    if (std::optional<std::map<std::string, TItemOmission>> Left = FMemory->Store()->Omissions(Feed))
      Omitted = std::move(*Left);
  // The items' identities, when a star or an omission needs them (most listings: neither).
  std::vector<std::string> Keys(Items.size());
  if (!Starred.empty() || !Omitted.empty())
    for (size_t I = 0; I < Items.size(); ++I)
      Keys[I] = TItemKey(*Items[I]).Text();
  const std::vector<TFeedRow> Rows = FeedRows(Keys, Omitted, FShowHidden);
  ItemsLabel.set_text(ItemsReadyText(Rows.size()) + FLoader->ListingNote());
  FItems.ListFeed(Feed, ItemColumnsOf(Items), Rows.size(), [&](size_t N) {
    const size_t I = Rows[N].Item;
    const bool Star = !Starred.empty() && std::find(Starred.begin(), Starred.end(), Keys[I]) != Starred.end();
    return TItemsPane::TRow{Items[I].get(), nullptr, I < Unread.size() && Unread[I], Star, Rows[N].Hidden};
  });
}

bool TMainForm::ShowView(TLibraryView View) {
  // A feed being loaded lists itself when it is read.
  if (FLoader->ChainRunning())
    return false;
  std::vector<TLibraryItem> Items;
  if (FLibrary)
    if (std::optional<std::vector<TLibraryItem>> Listed = FLibrary->List(View))
      Items = std::move(*Listed);
  FItems.ListView(View, std::move(Items));
  ItemsLabel.set_text(ItemsReadyText(FItems.ListedKept().size()));
  FItems.Quietly([this] {
    PageControl.set_current_page(1);
    FItems.List.get_selection()->unselect_all();
  });
  return true;
}

std::vector<std::string> TMainForm::StarredKeys(const std::string &FeedKey) {
  std::vector<std::string> Keys;
  if (!FLibrary || FeedKey.empty())
    return Keys;
  if (const std::optional<std::vector<TLibraryItem>> Starred = FLibrary->List(TLibraryView::Starred))
    for (const TLibraryItem &Kept : *Starred)
      if (Kept.Ref.Feed == FeedKey)
        Keys.push_back(Kept.Ref.Key);
  return Keys;
}

TRssHead TMainForm::KeptChannel(const std::string &FeedKey) {
  std::optional<TRssHead> Head = FLibrary ? FLibrary->Channel(FeedKey) : std::nullopt;
  return Head ? *Head : TRssHead{};
}

void TMainForm::ShowItemRow(int Index) {
  const TRssItem *Item = FItems.ItemAt(Index);
  const TLibraryItem *Kept = FItems.KeptAt(Index);
  if (Kept)
    ShowPage(BuildItemPage(*Item, KeptChannel(Kept->Ref.Feed), PageColours(), FReader.TitleLinks)); // as its feed shows it
  else
    ShowItemPage(Item);
  // Shown is read.
  TItemRef Ref;
  if (Item && FItems.Unread(Index) && FItems.RefAt(Index, Ref))
    FMarks.MarkRead(Ref);
}

void TMainForm::ItemListDblClick() {
  const int Index = FItems.Selected();
  if (Index >= 0)
    ShowItemRow(Index);
}

void TMainForm::ShowChannelPage() {
  // Kept items of several feeds: the channel of the selected item's feed.
  if (const TLibraryItem *Kept = FItems.KeptAt(FItems.Selected()))
    return ShowPage(BuildChannelPage(KeptChannel(Kept->Ref.Feed), PageColours()));
  ShowPage(BuildChannelPage(FLoader->RssHead(), PageColours()));
}

void TMainForm::ShowItemPage(const TRssItem *Item) {
  if (!Item)
    return;
  ShowPage(BuildItemPage(*Item, FLoader->RssHead(), PageColours(), FReader.TitleLinks));
}

void TMainForm::NextUnreadClick() {
  if (FLoader->ChainRunning())
    return;
  const std::optional<TViewCounts> Counts = FLibrary ? FLibrary->Counts() : std::nullopt;
  TNextUnread Next = NextUnread(FItems.UnreadRows(), FItems.Selected(), Counts ? Counts->AllUnread : 0);
  if (Next.Kind == TNextUnread::ListAllUnread) {
    ShowView(TLibraryView::AllUnread);
    Next.Kind = FItems.Count() > 0 ? TNextUnread::ShowRow : TNextUnread::NothingUnread;
    Next.Row = 0;
  }
  if (Next.Kind == TNextUnread::NothingUnread) {
    ItemsLabel.set_text(SNothingUnread);
    return;
  }
  FItems.Quietly([this] { PageControl.set_current_page(1); });
  // Selecting the row shows its page and marks it read.
  FItems.Focus(Next.Row);
}

void TMainForm::SetShowHiddenItems(bool On) {
  if (FEntries.ShowHidden && FEntries.ShowHidden->get_active() != On)
    FEntries.ShowHidden->set_active(On); // comes back here through its signal
  if (FShowHidden == On)
    return;
  FShowHidden = On;
  RelistFeed();
}

void TMainForm::RelistFeed() {
  // Only a feed's own listing has hidden items in it; a view and a search never list them.
  if (FItems.ListedView() || FItems.ShowingResults() || FLoader->ChainRunning() || !FLoader->RssItems())
    return;
  ListFeedItems();
}

std::vector<std::pair<std::string, std::string>> TMainForm::MutedFeedChoices() const {
  std::vector<std::pair<std::string, std::string>> Feeds;
  for (const auto &Feed : *FFeeds) {
    const std::string Key = TReaderMemory::FeedKey(Feed->Address);
    bool Known = false;
    for (const auto &F : Feeds)
      Known = Known || F.first == Key;
    if (!Known)
      Feeds.emplace_back(Key, Feed->Name);
  }
  return Feeds;
}

void TMainForm::ApplyMutedEntries(const std::vector<TMutedEntry> &Entries) {
  if (!FLibrary)
    return;
  if (!FLibrary->SetMutedEntries(Entries))
    FMemory->WriteFailed();
  FSites.AllCountsChanged();
  WithdrawNoticeWhenAllRead();
  // The list shown follows the new list.
  if (FItems.ShowingResults())
    FItems.SearchAgain();
  else if (FItems.ListedView())
    ShowView(*FItems.ListedView());
  else
    RelistFeed();
  TellStoreFailure();
}

} // namespace vesk
