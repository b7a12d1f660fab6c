// The feed list on the "Sites" tab: filling it (the library's views first, then the feeds), and
// adding, editing and deleting feeds. Every accepted change is saved at once, then the list is
// rebuilt.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"

namespace vesk {

namespace {

// A feed's memory that went (its address edited or the feed deleted) took its pause with it: the
// refresher's mark of the address follows the store's, so the address added again is not paused.
void FollowStoredPause(TRefresher &Refresher, TReaderMemory &Memory, const std::string &Address,
                       const std::string &Key) {
  if (Memory.Store() && Refresher.Paused(Address) != Memory.Store()->Paused(Key))
    Refresher.SetPaused(Address, !Refresher.Paused(Address));
}

} // namespace

void TMainForm::FillSiteList() {
  SiteList.get_selection()->unselect_all();
  // Filled detached from the view, which would otherwise update itself row by row (an import
  // refills it with thousands).
  SiteList.unset_model();
  FSiteStore->clear();
  AddViewRows();
  const std::map<std::string, int> Counts = FMemory->UnreadCounts();
  std::map<std::string, std::string> Names;
  for (const auto &Feed : *FFeeds) {
    Gtk::TreeModel::Row Row = *FSiteStore->append();
    Row[FSiteColumns.Image] = FImageList1[0];
    Row[FSiteColumns.Name] = Feed->Name;
    if (!Counts.empty()) {
      const auto Count = Counts.find(TReaderMemory::FeedKey(Feed->Address));
      if (Count != Counts.end())
        Row[FSiteColumns.New] = std::to_string(Count->second);
    }
    Row[FSiteColumns.Address] = Feed->Address;
    Row[FSiteColumns.Feed] = Feed.get();
    ShowFeedState(Row);
    Names.emplace(TReaderMemory::FeedKey(Feed->Address), Feed->Name);
  }
  SiteList.set_model(FSiteStore);
  SiteList.get_selection()->unselect_all();
  // The search finds items by their feed's name.
  if (FLibrary)
    CheckLibrary(FLibrary->SetFeedNames(Names));
}

void TMainForm::AddBtClick() {
  std::string Name;
  if (!FDialogs.InputQuery(SCaptionNewFeed, SPromptName, Name) || Name.empty())
    return;
  if (FindFeedName(SiteNames(), Name) >= 0) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  std::string Address = SDefaultAddress;
  if (!FDialogs.InputQuery(SCaptionNewFeed, SPromptAddress, Address) || Address.empty())
    return;
  ChangeFeeds([&](TFeedList &Feeds) { Feeds.push_back(std::make_unique<TFeed>(TFeed{Name, Address})); });
  FocusSiteRow(SiteListCount() - 1);
}

void TMainForm::EditBtClick() {
  const int Selected = SiteListSelected();
  if (Selected < 0) {
    FDialogs.ShowInformation(SSelectFeed);
    return;
  }
  TFeed *Feed = (*FSiteStore->children()[static_cast<unsigned>(Selected)])[FSiteColumns.Feed];
  const int Position = FeedPosition(Selected);
  if (!Feed || Position < 0)
    return; // a view: nothing to edit
  std::string Name = Feed->Name;
  if (!FDialogs.InputQuery(SCaptionEditFeed, SPromptName, Name) || Name.empty())
    return;
  const int First = FindFeedName(SiteNames(), Name);
  if (First >= 0 && First != Position) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  std::string Address = Feed->Address;
  if (!FDialogs.InputQuery(SCaptionEditFeed, SPromptAddress, Address) || Address.empty())
    return;
  const std::string OldAddress = Feed->Address, OldKey = TReaderMemory::FeedKey(OldAddress);
  EditFeedLogin(OldAddress, Address);
  ChangeFeeds([&](TFeedList &Feeds) { *Feeds[static_cast<size_t>(Position)] = TFeed{Name, Address}; });
  // A renamed feed keeps its memory; a new address starts afresh.
  ForgetUnusedFeed(OldKey);
  FollowStoredPause(*FRefresher, *FMemory, OldAddress, OldKey);
  FocusSiteRow(Selected);
}

void TMainForm::DeleteBtClick() {
  const int Selected = SiteListSelected();
  if (Selected < 0) {
    FDialogs.ShowInformation(SSelectFeed);
    return;
  }
  const int Position = FeedPosition(Selected);
  if (Position < 0)
    return; // a view: nothing to delete
  Gtk::TreeModel::Row Row = *FSiteStore->children()[static_cast<unsigned>(Selected)];
  const std::string Name = Glib::ustring(Row[FSiteColumns.Name]);
  if (FDialogs.Confirm(DeleteQuestionText(Name))) {
    // The feeds' rows follow the views: a feed is never followed by a view.
    const int Next = RowAfterDelete(Position, static_cast<int>(FFeeds->size()));
    const std::string Address = (*FFeeds)[static_cast<size_t>(Position)]->Address;
    const std::string Key = TReaderMemory::FeedKey(Address);
    ChangeFeeds([&](TFeedList &Feeds) { Feeds.erase(Feeds.begin() + Position); });
    FPasswords->Forget(Address);
    ForgetUnusedFeed(Key);
    FollowStoredPause(*FRefresher, *FMemory, Address, Key);
    if (Next >= 0)
      FocusSiteRow(FirstFeedRow + Next);
  }
  const bool NoneSelected = SiteListSelected() < 0;
  SiteList.grab_focus();
  // Taking the keyboard selects the first row of a list without a cursor: a view, here.
  if (NoneSelected)
    SiteList.get_selection()->unselect_all();
}

void TMainForm::ChangeFeeds(const std::function<void(TFeedList &)> &Change) {
  const auto Before = FeedKeys();
  // The replaced records live until the rows that point at them are rebuilt.
  bool LoginsKept = true; // a "user:password@" typed or handed over never reaches the file
  TFeedList Replaced = SaveFeedChange(*FFeeds, FSettingsPath, [&](TFeedList &Feeds) {
    Change(Feeds);
    LoginsKept = MoveFeedLogins(Feeds);
  });
  FillSiteList();
  TellSyncFeedChanges(Before);
  // A feed new to the list is fetched soon, not only after a whole interval.
  if (FRefresher)
    FRefresher->FeedsAdded();
  if (!LoginsKept)
    FDialogs.ShowInformation(SLoginNotKept);
}

int TMainForm::FeedPosition(int Row) const {
  if (Row < 0 || Row >= SiteListCount())
    return -1;
  const TFeed *Feed = (*FSiteStore->children()[static_cast<unsigned>(Row)])[FSiteColumns.Feed];
  for (size_t P = 0; P < FFeeds->size(); ++P)
    if ((*FFeeds)[P].get() == Feed)
      return static_cast<int>(P);
  return -1;
}

void TMainForm::SiteListSelectItem() {
  // A row that loses its selection keeps no focus mark of its own here: the tree view moves its
  // cursor with the selection, so there is nothing to clear. A view can't be edited or deleted.
  const bool OnView = SelectedView().has_value();
  EditBt.set_sensitive(!OnView);
  DeleteBt.set_sensitive(!OnView);
}

bool TMainForm::SiteListButtonPress(GdkEventButton *Event) {
  if (Event->type == GDK_2BUTTON_PRESS && Event->button == 1 && ClickOnRow(SiteList, Event))
    Guarded([this] { SiteListDblClick(); });
  return false;
}

std::vector<std::string> TMainForm::SiteNames() const {
  // The feeds' names, in the list's order; the views are no feeds and take no name.
  std::vector<std::string> Names;
  for (const auto &Feed : *FFeeds)
    Names.push_back(Feed->Name);
  return Names;
}

void TMainForm::FocusSiteRow(int Index) {
  if (Index < 0 || Index >= SiteListCount())
    return;
  Gtk::TreeModel::Path Path(std::to_string(Index));
  SiteList.set_cursor(Path);
  SiteList.get_selection()->select(Path);
  SiteList.scroll_to_row(Path);
}

int TMainForm::SiteListSelected() const {
  auto Iter = const_cast<Gtk::TreeView &>(SiteList).get_selection()->get_selected();
  if (!Iter)
    return -1;
  return FSiteStore->get_path(Iter)[0];
}

void TMainForm::SelectSiteRow(int Index) {
  if (Index < 0 || Index >= SiteListCount()) {
    SiteList.get_selection()->unselect_all();
    return;
  }
  SiteList.get_selection()->select(Gtk::TreeModel::Path(std::to_string(Index)));
}

int TMainForm::SiteListCount() const { return static_cast<int>(FSiteStore->children().size()); }

std::string TMainForm::SiteListCell(int Row, int Column) const {
  if (Row < 0 || Row >= SiteListCount())
    return {};
  Gtk::TreeModel::Row R = *FSiteStore->children()[static_cast<unsigned>(Row)];
  return Column == 0 ? Glib::ustring(R[FSiteColumns.Name]) : Glib::ustring(R[FSiteColumns.Address]);
}

} // namespace vesk
