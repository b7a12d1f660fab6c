// The item list: WM_FEEDSHOW fills it from the records read, and a selected or double-clicked row
// shows that item's page in the content window.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/ItemKey.h"
#include "feedtext/PageBuilder.h"
#include "controls/ItemTitleCell.h"

#include <algorithm>

namespace vesk {

void TMainForm::WMFeedShow() {
  // This is the chain's last stage, whatever happens in it.
  struct TChainEnd {
    TMainForm &Form;
    ~TChainEnd() { Form.FLoader->EndChain(); }
  } ChainEnd{*this};

  if (!FLoader->RssItems())
    return;
  // A search made while the feed loaded gives way to it.
  if (ShowingResults() || SearchEntry.get_visible())
    ClearItemList();
  ListFeedItems();

  // Switching pages may move the focus into the list, which would select its first row.
  FFillingItems = true;
  PageControl.set_current_page(1);
  ItemList.get_selection()->unselect_all();
  FFillingItems = false;
  if (!FLoader->ListedKey().empty())
    NewCountChanged(FLoader->ListedKey());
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
  FillItemRows(ItemColumnsOf(Items), Rows.size(), [&](size_t N) {
    const size_t I = Rows[N].Item;
    const bool Star = !Starred.empty() && std::find(Starred.begin(), Starred.end(), Keys[I]) != Starred.end();
    return TItemRow{Items[I].get(), nullptr, I < Unread.size() && Unread[I], Star, Rows[N].Hidden};
  });
}

void TMainForm::SetItemColumns(const TItemColumns &Columns) {
  FShownColumns = Columns;
  ItemList.remove_all_columns();
  for (const TColumnSpec &Spec : ItemColumnSpecs(Columns)) {
    Gtk::TreeViewColumn *Column = nullptr;
    if (Spec.Title == "Title") {
      Column = NewTitleColumn();
    } else {
      Column = Gtk::manage(new Gtk::TreeViewColumn(Spec.Title));
      Column->pack_start(Spec.Title == "Feed"   ? FItemColumns.Feed
                         : Spec.Title == "Date" ? FItemColumns.Date
                                                : FItemColumns.Category,
                         true);
      // A click on its title sorts the rows by the dates' moments, not their text.
      if (Spec.Title == "Date")
        Column->set_sort_column(FItemColumns.When);
    }
    Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    Column->set_fixed_width(Spec.Width);
    Column->set_resizable(true);
    ItemList.append_column(*Column);
  }
}

void TMainForm::FillItemRows(const TItemColumns &Columns, size_t Count, const std::function<TItemRow(size_t)> &Row) {
  SetItemColumns(Columns);
  // Repainting is suspended while the rows go in; the model comes back whatever happens.
  FFillingItems = true;
  ItemList.unset_model();
  struct TResume {
    TMainForm &Form;
    ~TResume() {
      Form.ItemList.set_model(Form.FItemStore);
      Form.ProgressBar.SetPosition(0);
      Form.FFillingItems = false;
    }
  } Resume{*this};

  // A new listing comes in its own order, whatever column the last one was sorted by.
  FItemStore->set_sort_column(GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, Gtk::SORT_ASCENDING);
  FLoader->SetProgressTag(static_cast<int64_t>(Count) - 1);
  // Each row goes in with all its cells in one call: setting cells one by one costs a change
  // signal per cell, which dominates a long list.
  GtkListStore *Store = FItemStore->gobj();
  const int CImage = FItemColumns.Image.index(), CTitle = FItemColumns.Title.index();
  const int CDate = FItemColumns.Date.index(), CCategory = FItemColumns.Category.index();
  const int CItem = FItemColumns.Item.index(), CUnread = FItemColumns.Unread.index();
  const int CFeed = FItemColumns.Feed.index(), CStarred = FItemColumns.Starred.index();
  const int CKept = FItemColumns.Kept.index(), CHidden = FItemColumns.Hidden.index();
  const int CWhen = FItemColumns.When.index();
  for (size_t i = 0; i < Count; ++i) {
    const TItemRow R = Row(i);
    const std::string Title = HtmlToText(R.Item->Title);
    // An empty text still fills its cell, so the columns stay aligned.
    // The library's lists show every date in one local form; a feed's own list with Dates=local.
    const std::string Date = Columns.HasDates ? ListedDateText(R.Item->PubDate, R.Kept || FReader.LocalDates) : "";
    const char *Category = Columns.HasCategories ? R.Item->Category.c_str() : "";
    const char *Feed = R.Kept ? R.Kept->FeedName.c_str() : "";
    gtk_list_store_insert_with_values(
        Store, nullptr, -1, CImage, ItemPicture(R.Unread, R.Starred)->gobj(), CTitle, Title.c_str(), CDate, Date.c_str(),
        CCategory, Category, CItem, static_cast<gpointer>(R.Item), CUnread, gboolean(R.Unread), CFeed, Feed, CStarred,
        gboolean(R.Starred), CKept, static_cast<gconstpointer>(R.Kept), CHidden, gboolean(R.Hidden), CWhen,
        gint64(ListedTime(R.Item->PubDate)), -1);
    FLoader->ShowProgress(static_cast<int64_t>(i));
  }
}

Glib::RefPtr<Gdk::Pixbuf> TMainForm::ItemPicture(bool Unread, bool Starred) const {
  return FImageList1[Starred ? (Unread ? 8 : 7) : (Unread ? 2 : 1)];
}

void TMainForm::ClearItemList() {
  CloseSearch(false);
  FFillingItems = true;
  FItemStore->clear();
  FFillingItems = false;
  ++FListing; // the rows' records go with them
  FListedView.reset();
  FViewItems.clear();
  FFoundItems.clear();
}

Gtk::TreeViewColumn *TMainForm::NewTitleColumn() {
  auto *Column = Gtk::manage(new Gtk::TreeViewColumn("Title"));
  Column->pack_start(FItemColumns.Image, false);
  // A hidden item's picture is dimmed with its title.
  if (Gtk::CellRenderer *Picture = Column->get_first_cell())
    Column->set_cell_data_func(*Picture, [this](Gtk::CellRenderer *Cell, const Gtk::TreeModel::iterator &Row) {
      Cell->property_sensitive() = !(*Row)[FItemColumns.Hidden];
    });
  // The title's own renderer: bold, and "unread" for screen readers, while the item is unread.
  Gtk::CellRenderer *Title = Gtk::manage(Glib::wrap(NewItemTitleCell()));
  Column->pack_start(*Title, true);
  Column->add_attribute(*Title, "text", FItemColumns.Title);
  Column->add_attribute(*Title, "unread", FItemColumns.Unread);
  Column->add_attribute(*Title, "starred", FItemColumns.Starred);
  Column->add_attribute(*Title, "hidden", FItemColumns.Hidden);
  Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  Column->set_fixed_width(210);
  return Column;
}

void TMainForm::ShowItemRow(int Index) {
  Gtk::TreeModel::Row Row = *FItemStore->children()[static_cast<unsigned>(Index)];
  const TRssItem *Item = Row[FItemColumns.Item];
  const TLibraryItem *Kept = Row[FItemColumns.Kept];
  if (Kept)
    ShowPage(BuildItemPage(*Item, KeptChannel(Kept->Ref.Feed), PageColours())); // as its feed shows it
  else
    ShowItemPage(Item);
  // Shown is read.
  if (!Item || !Row[FItemColumns.Unread])
    return;
  Row[FItemColumns.Unread] = false;
  Row[FItemColumns.Image] = ItemPicture(false, Row[FItemColumns.Starred]);
  if (Kept) {
    if (FLibrary)
      CheckLibrary(FLibrary->SetRead(Kept->Ref, true));
    NewCountChanged(Kept->Ref.Feed);
    TellStoreFailure();
    return;
  }
  const std::string &Key = FLoader->ListedKey();
  if (Key.empty())
    return;
  FMemory->MarkRead(Key, *Item);
  NewCountChanged(Key);
  TellStoreFailure();
}

void TMainForm::MarkAllReadClick() {
  std::string Key;
  std::optional<TLibraryView> View;
  if (PageControl.get_current_page() == 1) {
    // Kept items listed: a search's or a view's are marked as listed; "All unread" means all.
    if (ShowingResults())
      return MarkKeptRead(FFoundItems);
    if (FListedView && *FListedView != TLibraryView::AllUnread)
      return MarkKeptRead(FViewItems);
    View = FListedView;
    Key = FLoader->ListedKey();
  } else {
    const int Selected = SiteListSelected();
    if (Selected < 0) {
      FDialogs.ShowInformation(SSelectFeed);
      return;
    }
    View = ViewOfRow(Selected);
    const TFeed *Feed = (*FSiteStore->children()[static_cast<unsigned>(Selected)])[FSiteColumns.Feed];
    if (Feed)
      Key = TReaderMemory::FeedKey(Feed->Address);
  }
  if (View)
    return MarkViewRead(*View);
  if (Key.empty())
    return;
  FMemory->MarkAllRead(Key);
  MarkRowsRead([&](const TItemRef &Ref) { return Ref.Feed == Key; });
  NewCountChanged(Key);
  TellStoreFailure();
}

void TMainForm::ItemListSelectItem() {
  if (FFillingItems)
    return;
  const int Index = ItemListSelected();
  if (Index < 0)
    return; // a row lost its selection: nothing new is shown
  ShowItemRow(Index);
}

void TMainForm::ItemListDblClick() {
  const int Index = ItemListSelected();
  if (Index >= 0)
    ShowItemRow(Index);
}

bool TMainForm::ItemListButtonPress(GdkEventButton *Event) {
  if (Event->type == GDK_2BUTTON_PRESS && Event->button == 1 && ClickOnRow(ItemList, Event))
    Guarded([this] { ItemListDblClick(); });
  return false;
}

void TMainForm::ShowChannelPage() {
  // Kept items of several feeds: the channel of the selected item's feed.
  const int Selected = ItemListSelected();
  if (Selected >= 0)
    if (const TLibraryItem *Kept = (*FItemStore->children()[static_cast<unsigned>(Selected)])[FItemColumns.Kept])
      return ShowPage(BuildChannelPage(KeptChannel(Kept->Ref.Feed), PageColours()));
  ShowPage(BuildChannelPage(FLoader->RssHead(), PageColours()));
}

void TMainForm::ShowItemPage(const TRssItem *Item) {
  if (!Item)
    return;
  ShowPage(BuildItemPage(*Item, FLoader->RssHead(), PageColours()));
}

int TMainForm::ItemListSelected() const {
  auto Iter = const_cast<Gtk::TreeView &>(ItemList).get_selection()->get_selected();
  if (!Iter)
    return -1;
  return FItemStore->get_path(Iter)[0];
}

void TMainForm::SelectItemRow(int Index) {
  if (Index < 0 || Index >= ItemListCount()) {
    ItemList.get_selection()->unselect_all();
    return;
  }
  ItemList.get_selection()->select(Gtk::TreeModel::Path(std::to_string(Index)));
}

int TMainForm::ItemListCount() const { return static_cast<int>(FItemStore->children().size()); }

std::vector<std::string> TMainForm::ItemListColumns() const {
  std::vector<std::string> Titles;
  for (const Gtk::TreeViewColumn *Column : const_cast<Gtk::TreeView &>(ItemList).get_columns())
    Titles.push_back(Column->get_title());
  return Titles;
}

std::string TMainForm::ItemListCell(int Row, int Column) const {
  if (Row < 0 || Row >= ItemListCount())
    return {};
  Gtk::TreeModel::Row R = *FItemStore->children()[static_cast<unsigned>(Row)];
  const std::vector<std::string> Titles = ItemListColumns();
  if (Column < 0 || Column >= static_cast<int>(Titles.size()))
    return {};
  const std::string &Title = Titles[static_cast<size_t>(Column)];
  if (Title == "Date")
    return Glib::ustring(R[FItemColumns.Date]);
  if (Title == "Category")
    return Glib::ustring(R[FItemColumns.Category]);
  if (Title == "Feed")
    return Glib::ustring(R[FItemColumns.Feed]);
  return Glib::ustring(R[FItemColumns.Title]);
}

bool TMainForm::ItemListUnread(int Row) const {
  if (Row < 0 || Row >= ItemListCount())
    return false;
  return (*FItemStore->children()[static_cast<unsigned>(Row)])[FItemColumns.Unread];
}

bool TMainForm::ItemListHidden(int Row) const {
  if (Row < 0 || Row >= ItemListCount())
    return false;
  return (*FItemStore->children()[static_cast<unsigned>(Row)])[FItemColumns.Hidden];
}

bool TMainForm::ItemListStarred(int Row) const {
  if (Row < 0 || Row >= ItemListCount())
    return false;
  return (*FItemStore->children()[static_cast<unsigned>(Row)])[FItemColumns.Starred];
}

} // namespace vesk
