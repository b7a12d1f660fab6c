// The library in the main window: the rows of its views above the feeds with their counts, a view
// listed from the store with each item's feed, stars, unread again and Next unread. The queries
// are the library's; the window only lists the rows it is given.
#include "app/MainForm.h"

#include "feedtext/ItemKey.h"

#include <algorithm>
#include <set>

namespace vesk {

// ShowViewCounts finds these rows by position from 0, so they must be appended before any feed's
// row.
void TMainForm::AddViewRows() {
  const std::optional<TViewCounts> Counts = FLibrary ? FLibrary->Counts() : std::nullopt;
  for (TLibraryView View : ViewRowOrder) {
    Gtk::TreeModel::Row Row = *FSiteStore->append();
    // The views' pictures start at index 4 of FImageList1 in the enum's order, so reordering
    // TLibraryView changes the pictures.
    Row[FSiteColumns.Image] = FImageList1[4 + static_cast<int>(View)];
    Row[FSiteColumns.Name] = ViewName(View);
    // A null feed marks the row as a view; AllCountsChanged skips such rows when it writes the
    // feeds' counts.
    Row[FSiteColumns.Feed] = nullptr;
    if (Counts)
      Row[FSiteColumns.New] = ViewCountText(*Counts, View);
  }
}

void TMainForm::ViewCountsChanged() {
  // Every change of marks comes here: sync's queue may have grown.
  if (FSync)
    FSync->MarksChanged();
  const std::optional<TViewCounts> Counts = FLibrary ? FLibrary->Counts() : std::nullopt;
  // Without a library, or when counting fails, the rows keep the text they had; sync has been told
  // by then either way.
  if (!Counts)
    return;
  if (FViewCounter)
    FViewCounter->CountedHere();
  ShowViewCounts(*Counts);
}

void TMainForm::ShowViewCounts(const TViewCounts &Counts) {
  // Bounded by both numbers, as the site list may hold fewer rows than there are views.
  for (int Row = 0; Row < ViewRowCount && Row < SiteListCount(); ++Row) {
    Gtk::TreeModel::Row R = *FSiteStore->children()[static_cast<unsigned>(Row)];
    const Glib::ustring Text = ViewCountText(Counts, *ViewOfRow(Row));
    // Writing a cell signals a row change even for equal text, so only differing cells are
    // written.
    if (Glib::ustring(R[FSiteColumns.New]) != Text)
      R[FSiteColumns.New] = Text;
  }
}

// Reads the unread counts of all feeds in one call, then updates the feed rows, the view rows and
// the notification.
void TMainForm::AllCountsChanged() {
  const std::map<std::string, int> Counts = FMemory->UnreadCounts();
  for (Gtk::TreeModel::Row Row : FSiteStore->children()) {
    const TFeed *Feed = Row[FSiteColumns.Feed];
    if (!Feed)
      continue;
    const auto Count = Counts.find(TReaderMemory::FeedKey(Feed->Address));
    // A count of 3 shows "3"; a count of 0 and a feed missing from the map both show an empty
    // cell.
    const Glib::ustring Text = Count != Counts.end() && Count->second > 0 ? std::to_string(Count->second) : "";
    if (Glib::ustring(Row[FSiteColumns.New]) != Text)
      Row[FSiteColumns.New] = Text;
  }
  ViewCountsChanged();
  WithdrawNoticeWhenAllRead();
}

std::optional<TLibraryView> TMainForm::SelectedView() const { return ViewOfRow(SiteListSelected()); }

// Returns false only while a feed is loading; a missing library or a failed listing still switches
// to the items page and returns true.
bool TMainForm::ShowView(TLibraryView View) {
  // A feed being loaded lists itself when it is read.
  if (FLoader->ChainRunning())
    return false;
  // The rows point into FViewItems, so they are cleared before the vector is replaced.
  ClearItemList();
  if (FLibrary)
    if (std::optional<std::vector<TLibraryItem>> Items = FLibrary->List(View))
      FViewItems = std::move(*Items);
  FListedView = View;
  ListKeptItems(FViewItems);
  ItemsLabel.set_text(ItemsReadyText(FViewItems.size()));
  // Switching pages may move the focus into the list, which would select its first row.
  FFillingItems = true;
  PageControl.set_current_page(1);
  ItemList.get_selection()->unselect_all();
  FFillingItems = false;
  return true;
}

// Rows get pointers to the elements of Items, so the vector must outlive them and must not be
// resized while they are listed.
void TMainForm::ListKeptItems(std::vector<TLibraryItem> &Items) {
  FillItemRows(ItemColumnsOf(Items), Items.size(), [&Items](size_t I) {
    TLibraryItem &Kept = Items[I];
    return TItemRow{&Kept.Item, &Kept, !Kept.Read, Kept.Starred};
  });
}

TRssHead TMainForm::KeptChannel(const std::string &FeedKey) {
  std::optional<TRssHead> Head = FLibrary ? FLibrary->Channel(FeedKey) : std::nullopt;
  return Head ? *Head : TRssHead{};
}

// A kept row carries its own reference, since a view mixes feeds. Any other row belongs to the
// feed the loader lists, and its key is worked out from the item. With neither, Ref stays
// untouched and the result is false.
bool TMainForm::RowRef(const Gtk::TreeModel::Row &Row, TItemRef &Ref) const {
  if (const TLibraryItem *Kept = Row[FItemColumns.Kept]) {
    Ref = Kept->Ref;
    return true;
  }
  const TRssItem *Item = Row[FItemColumns.Item];
  if (!Item || FLoader->ListedKey().empty())
    return false;
  Ref = TItemRef{FLoader->ListedKey(), TItemKey(*Item).Text()};
  return true;
}

// Lists the starred items of every feed and keeps those of this one; no library, an empty key or a
// failed listing gives an empty result.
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

// Changes rows only; storing the marks is the caller's part. It covers the list shown and the one
// set aside in FShownBefore, whose store may be null.
void TMainForm::MarkRowsRead(const std::function<bool(const TItemRef &)> &Which) {
  for (const Glib::RefPtr<Gtk::ListStore> &Store : {FItemStore, FShownBefore.Store}) {
    if (!Store)
      continue;
    for (Gtk::TreeModel::Row Row : Store->children()) {
      TItemRef Ref;
      // The order matters: RowRef fills Ref before Which sees it, and rows already read are passed
      // over first.
      if (!Row[FItemColumns.Unread] || !RowRef(Row, Ref) || !Which(Ref))
        continue;
      Row[FItemColumns.Unread] = false;
      Row[FItemColumns.Image] = ItemPicture(false, Row[FItemColumns.Starred]);
    }
  }
}

void TMainForm::MarkKeptRead(const std::vector<TLibraryItem> &Items) {
  if (!FLibrary)
    return;
  // Feed and key are matched together: the key comes from the item alone, so the same item in two
  // feeds can have the same key.
  std::set<std::pair<std::string, std::string>> Marked;
  for (const TLibraryItem &Kept : Items)
    if (!Kept.Read) {
      CheckLibrary(FLibrary->SetRead(Kept.Ref, true));
      Marked.emplace(Kept.Ref.Feed, Kept.Ref.Key);
    }
  MarkRowsRead([&](const TItemRef &Ref) { return Marked.count({Ref.Feed, Ref.Key}) > 0; });
  // Counts are refreshed once after the loop, not for each item.
  AllCountsChanged();
  TellStoreFailure();
}

void TMainForm::MarkViewRead(TLibraryView View) {
  if (!FLibrary)
    return;
  // These views are listed afresh from the library, so a view can be marked without being the one
  // on screen.
  if (View != TLibraryView::AllUnread) {
    if (const std::optional<std::vector<TLibraryItem>> Items = FLibrary->List(View))
      MarkKeptRead(*Items);
    return;
  }
  // Every feed at once: asked first.
  if (!FDialogs.Confirm(SMarkEverythingQuestion))
    return;
  CheckLibrary(FLibrary->MarkAllRead());
  MarkRowsRead([](const TItemRef &) { return true; });
  AllCountsChanged();
  TellStoreFailure();
}

// Only records the failure; the caller's TellStoreFailure shows it afterwards, so a run of failed
// writes gives one message.
void TMainForm::CheckLibrary(bool Ok) {
  if (!Ok)
    FMemory->WriteFailed();
}

// True also means that FLibrary is set, which lets StarClick and MarkUnreadClick use it unchecked.
bool TMainForm::SelectedItemRef(Gtk::TreeModel::Row &Row, TItemRef &Ref) {
  const int Index = ItemListSelected();
  if (Index < 0 || !FLibrary)
    return false;
  Row = *FItemStore->children()[static_cast<unsigned>(Index)];
  return RowRef(Row, Ref);
}

void TMainForm::StarClick() {
  Gtk::TreeModel::Row Row;
  TItemRef Ref;
  if (!SelectedItemRef(Row, Ref))
    return;
  const bool On = !Row[FItemColumns.Starred];
  // The row changes only once the library has taken the star, so a failed write leaves the old
  // picture.
  if (FLibrary->SetStarred(Ref, On)) {
    Row[FItemColumns.Starred] = On;
    Row[FItemColumns.Image] = ItemPicture(Row[FItemColumns.Unread], On);
  } else {
    CheckLibrary(false);
  }
  // A star changes no feed's unread count, so refreshing the view rows is enough.
  ViewCountsChanged();
  TellStoreFailure();
}

void TMainForm::MarkUnreadClick() {
  Gtk::TreeModel::Row Row;
  TItemRef Ref;
  if (!SelectedItemRef(Row, Ref) || Row[FItemColumns.Unread])
    return;
  if (FLibrary->SetRead(Ref, false)) {
    Row[FItemColumns.Unread] = true;
    Row[FItemColumns.Image] = ItemPicture(true, Row[FItemColumns.Starred]);
  } else {
    CheckLibrary(false);
  }
  // Only this item's feed gained an unread item, so its count and the views' are refreshed, not
  // every feed's.
  NewCountChanged(Ref.Feed);
  TellStoreFailure();
}

void TMainForm::NextUnreadClick() {
  if (FLoader->ChainRunning())
    return;
  std::vector<bool> Unread;
  for (Gtk::TreeModel::Row Row : FItemStore->children())
    Unread.push_back(Row[FItemColumns.Unread]);
  const std::optional<TViewCounts> Counts = FLibrary ? FLibrary->Counts() : std::nullopt;
  // The choice rests on the listed rows' unread flags, the selected row and the library's total,
  // taken as 0 when it can't be read.
  TNextUnread Next = NextUnread(Unread, ItemListSelected(), Counts ? Counts->AllUnread : 0);
  if (Next.Kind == TNextUnread::ListAllUnread) {
    // The result can be ignored, because a running load has already ended this method above.
    ShowView(TLibraryView::AllUnread);
    // The view may still come up empty; then the status line says so instead of row 0 being
    // selected.
    Next.Kind = ItemListCount() > 0 ? TNextUnread::ShowRow : TNextUnread::NothingUnread;
    Next.Row = 0;
  }
  if (Next.Kind == TNextUnread::NothingUnread) {
    ItemsLabel.set_text(SNothingUnread);
    return;
  }
  FFillingItems = true;
  PageControl.set_current_page(1);
  // Cleared before the cursor is set, because this selection has to be handled as the user's own.
  FFillingItems = false;
  // Selecting the row shows its page and marks it read.
  const Gtk::TreeModel::Path Path(std::to_string(Next.Row));
  ItemList.set_cursor(Path);
  ItemList.get_selection()->select(Path);
  ItemList.scroll_to_row(Path);
}

// PopUpMenu calls this just before showing a menu, so the entries fit the rows selected at that
// moment.
void TMainForm::UpdateMenuEntries() {
  const bool OnView = SelectedView().has_value();
  for (Gtk::MenuItem *Entry : {FEditEntry, FDeleteEntry})
    if (Entry)
      Entry->set_sensitive(!OnView);
  const int Index = ItemListSelected();
  const bool Starred = ItemListStarred(Index);
  if (FStarEntry) {
    FStarEntry->set_label(Starred ? SUnstar : SStar);
    // The accessible name is set along with the label, or screen readers would keep announcing the
    // former action.
    SetAccessibleName(*FStarEntry, Starred ? SUnstar : SStar);
    FStarEntry->set_sensitive(Index >= 0 && FLibrary);
  }
  if (FUnreadEntry)
    FUnreadEntry->set_sensitive(Index >= 0 && FLibrary && !ItemListUnread(Index));
  UpdatePauseAndDeleteEntries();
}

} // namespace vesk
