// The "Items" list: its columns, its listings, the rows marks change, deletion's rows and their
// undo, and the clicks and keys that leave it as signals.
#include "app/ItemsPane.h"

#include "app/ListMenu.h"
#include "chain/ViewRules.h"
#include "controls/Accessible.h"
#include "controls/ItemTitleCell.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/ItemKey.h"

#include <algorithm>

namespace vesk {

namespace {

// Shows a feed's or the library's items in one tree view and reports selections, double-clicks,
// Enter and Delete as signals. ListFeed and ListView both end in FillRows, which asks a callback
// for each row and stores raw pointers to its item, so the items must stay where they are until
// the store is emptied. FQuiet mutes selection signals while the rows change. A search puts its
// own store in FStore and parks the former one in FShownBefore, which is why marks and deletions
// walk both stores. FListing numbers the listings, so that rows taken out by a deletion return
// only to the listing they left.
constexpr guint ModifierKeys = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK;

} // namespace

TItemsPane::TItemsPane(const TSmallImages &Images, THost Host) : FImages(Images), FHost(std::move(Host)) {
  FStore = Gtk::ListStore::create(FColumns);
  List.set_model(FStore);
  List.append_column(*NewTitleColumn());
  // Applies to the columns present now; the Date column that SetColumns adds becomes clickable
  // again through its sort column.
  List.set_headers_clickable(false);
  List.set_enable_search(false);
  List.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  List.get_selection()->signal_changed().connect([this] { SelectionChanged(); });
  // Connected with false to run before the tree view's own handler, which may consume the event.
  // It also comes ahead of the menu's handler, which still gets each press because ButtonPress
  // returns false.
  List.signal_button_press_event().connect(sigc::mem_fun(*this, &TItemsPane::ButtonPress), false);
  AttachListMenu(List, Menu, [this] { FMenuShowing.emit(); });
  List.signal_key_press_event().connect(sigc::mem_fun(*this, &TItemsPane::KeyPress), false);
  Scroll.add(List);
  Scroll.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  SearchEntry.set_placeholder_text(SSearchItems);
  SearchEntry.set_no_show_all(true); // shown by Ctrl+F only
  SearchEntry.signal_search_changed().connect([this] { FHost.Guarded([this] { SearchChanged(); }); });
  // Escape typed in the entry itself arrives here; Escape with the list focused goes through
  // KeyPress.
  SearchEntry.signal_stop_search().connect([this] { FHost.Guarded([this] { CloseSearch(true); }); });
}

void TItemsPane::SelectionChanged() {
  if (FQuiet)
    return;
  // GTK also emits the change when a selection is lost, so the row is read afresh and may be -1.
  const int Index = Selected();
  if (Index >= 0) // a row that lost its selection shows nothing new
    FChosen.emit(Index);
}

bool TItemsPane::ButtonPress(GdkEventButton *Event) {
  // The first click of the pair already selected the row, and the second changes no selection, so
  // SelectionChanged stays silent and the signal is sent from here. ClickOnRow leaves out the
  // headers and the empty space below the rows.
  if (Event->type == GDK_2BUTTON_PRESS && Event->button == 1 && ClickOnRow(List, Event) && Selected() >= 0)
    FChosen.emit(Selected());
  return false;
}

bool TItemsPane::KeyPress(GdkEventKey *Event) {
  // ModifierKeys leaves out the lock keys, so a plain Escape or Delete still counts with Caps Lock
  // or Num Lock on.
  if (Event->keyval == GDK_KEY_Escape && !(Event->state & ModifierKeys) && SearchOpen()) {
    FHost.Guarded([this] { CloseSearch(true); });
    return true;
  }
  if ((Event->keyval == GDK_KEY_Delete || Event->keyval == GDK_KEY_KP_Delete) && !(Event->state & ModifierKeys)) {
    // The selected row only: selecting one here would show its page and mark it read first.
    if (Selected() >= 0)
      FDeletePressed.emit();
    // The key is consumed even when no row is selected, so the tree view's own handling never sees
    // it.
    return true;
  }
  if (!IsEnterKey(Event))
    return false;
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  // Cursor and selection can differ: CloseSearch, for one, unselects everything while the list
  // takes the keyboard.
  List.get_cursor(Path, Column);
  if (Path.empty())
    return true;
  // Selecting a row that is already selected would emit no change, so its signal is sent directly.
  // The other branch relies on SelectionChanged to send it, so one Enter gives one signal either
  // way.
  if (List.get_selection()->is_selected(Path))
    FChosen.emit(Path[0]); // the page again, as a double-click shows it
  else
    SelectCursorRow(List); // selecting shows its page
  return true;
}

void TItemsPane::Quietly(const std::function<void()> &Change) {
  // The former value is put back, not false, so a nested call does not unmute the outer one: the
  // inner call saves true and restores true. The destructor does it, so an exception from Change
  // cannot leave the list muted.
  const bool Was = FQuiet;
  FQuiet = true;
  struct TAfter {
    bool &Quiet;
    bool Was;
    ~TAfter() { Quiet = Was; }
  } After{FQuiet, Was};
  Change();
}

Gtk::TreeViewColumn *TItemsPane::NewTitleColumn() {
  auto *Column = Gtk::manage(new Gtk::TreeViewColumn("Title"));
  Column->pack_start(FColumns.Image, false);
  // A hidden item's picture is dimmed with its title.
  if (Gtk::CellRenderer *Picture = Column->get_first_cell())
    Column->set_cell_data_func(*Picture, [this](Gtk::CellRenderer *Cell, const Gtk::TreeModel::iterator &Row) {
      Cell->property_sensitive() = !(*Row)[FColumns.Hidden];
    });
  // The title's own renderer: bold, and "unread" for screen readers, while the item is unread.
  Gtk::CellRenderer *Title = Gtk::manage(Glib::wrap(NewItemTitleCell()));
  Column->pack_start(*Title, true);
  Column->add_attribute(*Title, "text", FColumns.Title);
  Column->add_attribute(*Title, "unread", FColumns.Unread);
  Column->add_attribute(*Title, "starred", FColumns.Starred);
  Column->add_attribute(*Title, "hidden", FColumns.Hidden);
  Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  // Holds only for the column the constructor adds; SetColumns replaces it with the width in the
  // spec.
  Column->set_fixed_width(210);
  return Column;
}

void TItemsPane::SetColumns(const TItemColumns &Columns) {
  // Remembered so that a search can bring these columns back with the list it hid.
  FShownColumns = Columns;
  List.remove_all_columns();
  for (const TColumnSpec &Spec : ItemColumnSpecs(Columns)) {
    Gtk::TreeViewColumn *Column = nullptr;
    if (Spec.Title == "Title") {
      Column = NewTitleColumn();
    } else {
      // The spec's title chooses the model column, and a title other than Feed or Date gets the
      // category's text. Cell compares the same titles, so a renamed or new column has to be
      // changed in both places.
      Column = Gtk::manage(new Gtk::TreeViewColumn(Spec.Title));
      Column->pack_start(Spec.Title == "Feed"   ? FColumns.Feed
                         : Spec.Title == "Date" ? FColumns.Date
                                                : FColumns.Category,
                         true);
      // A click on its title sorts the rows by the dates' moments, not their text.
      if (Spec.Title == "Date")
        Column->set_sort_column(FColumns.When);
    }
    Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    Column->set_fixed_width(Spec.Width);
    Column->set_resizable(true);
    List.append_column(*Column);
  }
}

// The order matters. The search closes first, without restoring, which leaves its results in
// FStore to be emptied here. The item vectors are cleared last, once no row or taken record points
// into them.
void TItemsPane::Clear() {
  CloseSearch(false);
  Quietly([this] { FStore->clear(); });
  ++FListing; // the rows' records go with them
  FTaken.clear();
  FListedView.reset();
  FListedFeed.clear();
  FViewItems.clear();
  FFoundItems.clear();
}

// Neither closes a search nor starts a new FListing, so another feed is to be listed only after
// Clear.
void TItemsPane::ListFeed(const std::string &FeedKey, const TItemColumns &Columns, size_t Count,
                          const std::function<TRow(size_t)> &Row) {
  // The same feed's items again (the words that hide items changed): the listing stands.
  Quietly([this] { FStore->clear(); });
  FListedFeed = FeedKey;
  FillRows(Columns, Count, Row);
}

void TItemsPane::ListView(TLibraryView View, std::vector<TLibraryItem> Items) {
  Clear();
  // Moved in after Clear, which empties this vector. From here on it must not grow or be reordered
  // while listed, because the rows hold addresses of its elements.
  FViewItems = std::move(Items);
  FListedView = View;
  ListKept(FViewItems);
}

// Takes a reference because the rows keep pointers into Items: pass a member vector, not a local
// one.
void TItemsPane::ListKept(std::vector<TLibraryItem> &Items) {
  FillRows(ItemColumnsOf(Items), Items.size(), [&Items](size_t I) {
    TLibraryItem &Kept = Items[I];
    return TRow{&Kept.Item, &Kept, !Kept.Read, Kept.Starred};
  });
}

// Expects an emptied store, since rows are only appended. It ends with FQuiet false, not its
// former value, so it is called outside Quietly.
void TItemsPane::FillRows(const TItemColumns &Columns, size_t Count, const std::function<TRow(size_t)> &Row) {
  SetColumns(Columns);
  // Repainting is suspended while the rows go in; the model comes back whatever happens.
  FQuiet = true;
  List.unset_model();
  struct TResume {
    TItemsPane &Pane;
    ~TResume() {
      // The model returns while FQuiet is still true, so a selection change it causes shows no
      // page.
      Pane.List.set_model(Pane.FStore);
      Pane.FHost.ProgressEnd();
      Pane.FQuiet = false;
    }
  } Resume{*this};

  // A new listing comes in its own order, whatever column the last one was sorted by.
  FStore->set_sort_column(GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, Gtk::SORT_ASCENDING);
  // The progress runs over row indexes: 3 rows give a last value of 2 and steps 0, 1, 2. The cast
  // comes before the subtraction, so an empty listing gives -1 instead of wrapping round.
  FHost.ProgressStart(static_cast<int64_t>(Count) - 1);
  // Each row goes in with all its cells in one call: setting cells one by one costs a change
  // signal per cell, which dominates a long list.
  GtkListStore *Store = FStore->gobj();
  const int CImage = FColumns.Image.index(), CTitle = FColumns.Title.index();
  const int CDate = FColumns.Date.index(), CCategory = FColumns.Category.index();
  const int CItem = FColumns.Item.index(), CUnread = FColumns.Unread.index();
  const int CFeed = FColumns.Feed.index(), CStarred = FColumns.Starred.index();
  const int CKept = FColumns.Kept.index(), CHidden = FColumns.Hidden.index();
  const int CWhen = FColumns.When.index();
  for (size_t i = 0; i < Count; ++i) {
    const TRow R = Row(i);
    const std::string Title = HtmlToText(R.Item->Title);
    // An empty text still fills its cell, so the columns stay aligned.
    // Kept items' dates in one local form; a feed's own as written, or so too with Dates=local.
    const std::string Date = Columns.HasDates ? ListedDateText(R.Item->PubDate, R.Kept || LocalDates) : "";
    const char *Category = Columns.HasCategories ? R.Item->Category.c_str() : "";
    const char *Feed = R.Kept ? R.Kept->FeedName.c_str() : "";
    // The position -1 appends, and the final -1 ends the list of column and value pairs. Variadic
    // arguments are not converted to the column's type, so each value must already have it; hence
    // the casts, above all gint64. The store copies the strings, so the locals may end with this
    // pass.
    gtk_list_store_insert_with_values(Store, nullptr, -1, CImage, ItemPicture(FImages, R.Unread, R.Starred)->gobj(),
                                      CTitle, Title.c_str(), CDate, Date.c_str(), CCategory, Category, CItem,
                                      static_cast<gpointer>(R.Item), CUnread, gboolean(R.Unread), CFeed, Feed,
                                      CStarred, gboolean(R.Starred), CKept, static_cast<gconstpointer>(R.Kept),
                                      CHidden, gboolean(R.Hidden), CWhen,
                                      gint64(ListedTime(R.Item->PubDate)), -1);
    FHost.Progress(static_cast<int64_t>(i));
  }
}

// A kept row carries its own reference; a feed's row gets one from the listed feed's key and the
// item's key. A search leaves FListedFeed set, so the hidden feed's rows still resolve.
bool TItemsPane::RowRef(const Gtk::TreeModel::Row &Row, TItemRef &Ref) const {
  if (const TLibraryItem *Kept = Row[FColumns.Kept]) {
    Ref = Kept->Ref;
    return true;
  }
  const TRssItem *Item = Row[FColumns.Item];
  if (!Item || FListedFeed.empty())
    return false;
  Ref = TItemRef{FListedFeed, TItemKey(*Item).Text()};
  return true;
}

void TItemsPane::FollowMark(const TMarkChange &Change) {
  using K = TMarkChange::TKind;
  if (Change.Kind == K::Deleted) {
    for (const TItemRef &Ref : Change.Items)
      Take(Ref);
    return;
  }
  if (Change.Kind == K::Restored) {
    for (const TItemRef &Ref : Change.Items)
      PutBack(Ref);
    return;
  }
  // Star chooses which cell changes and On is its new value: Unread gives Star false and On true.
  // A kind not named here would have both false and so clear the unread mark of the rows it names.
  const bool Star = Change.Kind == K::Starred || Change.Kind == K::Unstarred;
  const bool On = Change.Kind == K::Starred || Change.Kind == K::Unread;
  if (Change.Items.empty() && (Star || Change.Kind == K::Read || Change.Kind == K::Unread))
    return;
  for (const Glib::RefPtr<Gtk::ListStore> &Store : {FStore, FShownBefore.Store}) {
    if (!Store)
      continue;
    for (Gtk::TreeModel::Row Row : Store->children()) {
      const bool Was = Star ? Row[FColumns.Starred] : Row[FColumns.Unread];
      TItemRef Ref;
      // The cheap comparison comes first, so no key is built for a row that already has the mark.
      if (Was == On || !RowRef(Row, Ref) || !Change.Names(Ref))
        continue;
      if (Star)
        Row[FColumns.Starred] = On;
      else
        Row[FColumns.Unread] = On;
      Row[FColumns.Image] = ItemPicture(FImages, Row[FColumns.Unread], Row[FColumns.Starred]);
    }
  }
}

void TItemsPane::Take(const TItemRef &Ref) {
  // Rows of an older listing can no longer go back.
  FTaken.erase(std::remove_if(FTaken.begin(), FTaken.end(), [this](const TTaken &T) { return T.Listing != FListing; }),
               FTaken.end());
  TTaken Taken{FListing, Ref, {}};
  // Erasing the selected row changes the selection, which must not open another page.
  Quietly([&] {
    for (const Glib::RefPtr<Gtk::ListStore> &Store : {FStore, FShownBefore.Store}) {
      if (!Store)
        continue;
      const auto Rows = Store->children();
      // Walking backwards keeps the indexes still to visit valid after an erase. Testing before
      // decrementing lets the unsigned index end at 0 and skips an empty store.
      for (unsigned Index = Rows.size(); Index-- > 0;) {
        Gtk::TreeModel::Row Row = *Rows[Index];
        TItemRef Listed;
        if (!RowRef(Row, Listed) || !(Listed == Ref))
          continue;
        Taken.Rows.push_back({Store, Index, Row[FColumns.Image], Row[FColumns.Title], Row[FColumns.Date],
                              Row[FColumns.Category], Row[FColumns.Feed], Row[FColumns.Item], Row[FColumns.Kept],
                              Row[FColumns.Unread], Row[FColumns.Starred], Row[FColumns.Hidden]});
        Store->erase(Row);
      }
    }
  });
  // Recorded even when no row matched; PutBack then finds nothing to insert and drops the record.
  FTaken.push_back(std::move(Taken));
}

void TItemsPane::PutBack(const TItemRef &Ref) {
  for (auto T = FTaken.begin(); T != FTaken.end(); ++T) {
    if (!(T->Ref == Ref))
      continue;
    // Back in place while the same listing stands; a later listing lists it by itself.
    if (T->Listing == FListing)
      for (auto It = T->Rows.rbegin(); It != T->Rows.rend(); ++It) {
        // Take recorded the highest index first, so the reverse walk inserts the lowest first:
        // rows taken from 4 and 1 return to 1, then 4. The clamp covers a store that has shrunk
        // since: index 4 with 3 rows left goes to the end.
        const unsigned Index = std::min<unsigned>(It->Index, It->Store->children().size());
        Gtk::TreeModel::Row Row = *It->Store->insert(It->Store->children()[Index]);
        Row[FColumns.Image] = It->Image;
        Row[FColumns.Title] = It->Title;
        Row[FColumns.Date] = It->Date;
        Row[FColumns.Category] = It->Category;
        Row[FColumns.Feed] = It->Feed;
        Row[FColumns.Item] = It->Item;
        Row[FColumns.Kept] = It->Kept;
        Row[FColumns.Unread] = It->Unread;
        Row[FColumns.Starred] = It->Starred;
        Row[FColumns.Hidden] = It->Hidden;
      }
    // Dropped whether or not rows went back. The erase invalidates T, so the loop must end here.
    FTaken.erase(T);
    return;
  }
}

int TItemsPane::Selected() const { return SelectedRow(List); }

void TItemsPane::Select(int Row) { SelectRow(List, Row, Count()); }

void TItemsPane::Focus(int Row) { FocusRow(List, Row); }

int TItemsPane::Count() const { return static_cast<int>(FStore->children().size()); }

std::vector<std::string> TItemsPane::Columns() const {
  std::vector<std::string> Titles;
  for (const Gtk::TreeViewColumn *Column : const_cast<Gtk::TreeView &>(List).get_columns())
    Titles.push_back(Column->get_title());
  return Titles;
}

std::string TItemsPane::Cell(int Row, int Column) const {
  // Checked before RowAt, which casts to unsigned and would turn -1 into a huge index.
  if (Row < 0 || Row >= Count())
    return {};
  Gtk::TreeModel::Row R = RowAt(Row);
  const std::vector<std::string> Titles = Columns();
  if (Column < 0 || Column >= static_cast<int>(Titles.size()))
    return {};
  const std::string &Title = Titles[static_cast<size_t>(Column)];
  if (Title == "Date")
    return Glib::ustring(R[FColumns.Date]);
  if (Title == "Category")
    return Glib::ustring(R[FColumns.Category]);
  if (Title == "Feed")
    return Glib::ustring(R[FColumns.Feed]);
  return Glib::ustring(R[FColumns.Title]);
}

bool TItemsPane::Unread(int Row) const { return Row >= 0 && Row < Count() && RowAt(Row)[FColumns.Unread]; }

bool TItemsPane::Starred(int Row) const { return Row >= 0 && Row < Count() && RowAt(Row)[FColumns.Starred]; }

bool TItemsPane::Hidden(int Row) const { return Row >= 0 && Row < Count() && RowAt(Row)[FColumns.Hidden]; }

// Rows count in the order shown. After a sort by date this differs from the order the items were
// listed in, so reach an item through its row's pointer, not by indexing the listed vector.
const TRssItem *TItemsPane::ItemAt(int Row) const {
  return Row >= 0 && Row < Count() ? static_cast<TRssItem *>(RowAt(Row)[FColumns.Item]) : nullptr;
}

const TLibraryItem *TItemsPane::KeptAt(int Row) const {
  return Row >= 0 && Row < Count() ? static_cast<const TLibraryItem *>(RowAt(Row)[FColumns.Kept]) : nullptr;
}

bool TItemsPane::RefAt(int Row, TItemRef &Ref) const { return Row >= 0 && Row < Count() && RowRef(RowAt(Row), Ref); }

std::vector<bool> TItemsPane::UnreadRows() const {
  std::vector<bool> Unread;
  for (Gtk::TreeModel::Row Row : FStore->children())
    Unread.push_back(Row[FColumns.Unread]);
  return Unread;
}

} // namespace vesk
