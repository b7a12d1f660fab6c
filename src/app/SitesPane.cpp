// The "Sites" list: its columns, its rows of views and feeds, their counts and states, and the
// clicks and keys that leave it as signals.
#include "app/SitesPane.h"

#include "app/ListMenu.h"
#include "controls/ItemTitleCell.h"
#include "library/ReaderMemory.h"
#include "controls/Accessible.h"

#include <algorithm>

namespace vesk {

namespace {

// Delete with one of these held is not taken by KeyPress and goes on to the list's other handlers.
// Caps Lock and Num Lock are not in the mask, so they don't block the key.
constexpr guint ModifierKeys = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK;

} // namespace

// Ties the view to the store and turns GTK events into the pane's own signals. The mouse and key
// handlers are connected with a last argument of false, so they run before the tree view's own,
// which could otherwise use up the event first. The store stays empty until Fill.
TSitesPane::TSitesPane(const TSmallImages &Images) : FImages(Images) {
  FStore = Gtk::ListStore::create(FColumns);
  List.set_model(FStore);
  BuildColumns();
  List.set_tooltip_column(FColumns.Hint.index());
  List.set_headers_clickable(false);
  List.set_enable_search(false);
  List.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  List.get_selection()->signal_changed().connect([this] { FSelectionChanged.emit(); });
  List.signal_button_press_event().connect(
      [this](GdkEventButton *Event) {
        // GTK reports a double-click as an event of its own, after the ordinary presses. The
        // handler returns false either way, so the tree view still does its usual work with the
        // click.
        if (Event->type == GDK_2BUTTON_PRESS && Event->button == 1 && ClickOnRow(List, Event))
          FActivated.emit();
        return false;
      },
      false);
  AttachListMenu(List, Menu, [this] { FMenuShowing.emit(); });
  List.signal_key_press_event().connect(sigc::mem_fun(*this, &TSitesPane::KeyPress), false);
  Scroll.add(List);
  Scroll.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // The adjustment reports a change when its page size changes, which is how a resized pane
  // reaches FitColumns.
  Scroll.get_hadjustment()->signal_changed().connect([this] { FitColumns(); });
}

void TSitesPane::BuildColumns() {
  auto *Column = Gtk::manage(new Gtk::TreeViewColumn("Name"));
  Column->pack_start(FColumns.Image, false);
  // The name's renderer tells screen readers the row's hint (a failed or discontinued feed's).
  auto *Text = Gtk::manage(Glib::wrap(GTK_CELL_RENDERER_TEXT(NewItemTitleCell())));
  Column->pack_start(*Text, true);
  Column->add_attribute(*Text, "state", FColumns.Hint);
  // A discontinued feed's row says so after its name (the model keeps the name alone); a paused
  // feed's name leans, beside its picture (its state, "paused", is what screen readers hear); a
  // feed with new items stands out in bold. A name too long for the column ends in an ellipsis.
  auto *Name = static_cast<Gtk::CellRendererText *>(Text);
  Name->property_ellipsize() = Pango::ELLIPSIZE_END;
  Name->property_weight_set() = true;
  Name->property_style_set() = true;
  // One renderer draws the cells of all rows, so each property is set in both cases, plain as well
  // as marked; otherwise one row's italic or bold would carry over to the next row drawn.
  Column->set_cell_data_func(*Text, [this, Name](Gtk::CellRenderer *, const Gtk::TreeModel::iterator &It) {
    const Glib::ustring Text = (*It)[FColumns.Name];
    const bool Gone = (*It)[FColumns.Discontinued];
    Name->property_text() = Gone ? Text + " (discontinued)" : Text;
    const bool Paused = (*It)[FColumns.Paused];
    Name->property_style() = Paused ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL;
    // Bold hangs on the text of the "New" cell and not on a number, so the count methods must
    // leave that cell empty when nothing is unread.
    Name->property_weight() = Glib::ustring((*It)[FColumns.New]).empty() ? Pango::WEIGHT_NORMAL : Pango::WEIGHT_BOLD;
  });
  Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  Column->set_fixed_width(NameWidth);
  Column->set_resizable(true);
  List.append_column(*Column);
  // The unread count, narrow, right after the name; the name's width keeps it at the right edge
  // of what the list shows (FitColumns).
  List.append_column("New", FColumns.New);
  // FitColumns subtracts this same NewWidth from the shown width, so the two must change together.
  List.get_column(1)->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  List.get_column(1)->set_fixed_width(NewWidth);
  List.get_column(1)->set_alignment(1.0);
  List.get_column_cell_renderer(1)->set_alignment(1.0, 0.5);
  List.append_column("Address", FColumns.Address);
  List.get_column(2)->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  List.get_column(2)->set_fixed_width(230);
  List.get_column(2)->set_resizable(true);
}

// Runs on each change of the adjustment, including those its own new width causes; FShownWidth is
// stored before the column is set, so such a nested call returns at once. A shown width of 300
// gives the name 300 - 40 = 260; a shown width of 100 would give 60, so NameMinWidth keeps it at
// 80.
void TSitesPane::FitColumns() {
  // Only a change of the width shown refits, so a width the user dragged stays until then.
  const int Shown = static_cast<int>(Scroll.get_hadjustment()->get_page_size());
  if (Shown <= 0 || Shown == FShownWidth)
    return;
  FShownWidth = Shown;
  List.get_column(0)->set_fixed_width(std::max(NameMinWidth, Shown - NewWidth));
}

// Returns true for a key it handles even when no row could be selected, so the tree view doesn't
// act on that key as well. SelectCursorRow comes before the signal because listeners ask the pane
// for its selected row.
bool TSitesPane::KeyPress(GdkEventKey *Event) {
  if (IsPressKey(Event)) {
    // The double-click's download, with its tests (a selected row, no download running).
    if (SelectCursorRow(List) >= 0)
      FActivated.emit();
    return true;
  }
  if ((Event->keyval == GDK_KEY_Delete || Event->keyval == GDK_KEY_KP_Delete) && !(Event->state & ModifierKeys)) {
    if (SelectCursorRow(List) >= 0)
      FDeletePressed.emit();
    return true;
  }
  return false;
}

// Rebuilds the store from nothing, so the old selection is lost and a caller that wants it back
// must select again. The view rows go in first, since FirstFeedRow counts on them being on top.
// The rows hold bare pointers into Feeds, so Fill must run again before a listed feed is freed.
void TSitesPane::Fill(const TFeedList &Feeds) {
  List.get_selection()->unselect_all();
  // Filled detached from the view, which would otherwise update itself row by row (an import
  // refills it with thousands).
  List.unset_model();
  FStore->clear();
  AddViewRows();
  const std::map<std::string, int> Counts = FSources.FeedCounts ? FSources.FeedCounts() : std::map<std::string, int>();
  for (const auto &Feed : Feeds) {
    Gtk::TreeModel::Row Row = *FStore->append();
    Row[FColumns.Image] = FImages[siFeed];
    Row[FColumns.Name] = Feed->Name;
    // With no counts at all, the feeds' memory keys need not be worked out.
    if (!Counts.empty()) {
      const auto Count = Counts.find(TReaderMemory::FeedKey(Feed->Address));
      if (Count != Counts.end())
        Row[FColumns.New] = std::to_string(Count->second);
    }
    Row[FColumns.Address] = Feed->Address;
    Row[FColumns.Feed] = Feed.get();
    // Comes after the Feed cell is set, because ShowFeedState finds the feed through that cell.
    ShowFeedState(Row);
  }
  List.set_model(FStore);
  List.get_selection()->unselect_all();
}

void TSitesPane::AddViewRows() {
  const std::optional<TViewCounts> Counts = FSources.ViewCounts ? FSources.ViewCounts() : std::nullopt;
  for (TLibraryView View : ViewRowOrder) {
    Gtk::TreeModel::Row Row = *FStore->append();
    // The picture follows the view's enum value, not its place in ViewRowOrder: value 2 gives 4 +
    // 2 = 6, the calendar page. New views need pictures in the same order.
    Row[FColumns.Image] = FImages[siAllUnread + static_cast<int>(View)];
    Row[FColumns.Name] = ViewName(View);
    Row[FColumns.Feed] = nullptr;
    if (Counts)
      Row[FColumns.New] = ViewCountText(*Counts, View);
  }
}

// Without a State source the row keeps the plain picture that Fill gave it.
void TSitesPane::ShowFeedState(Gtk::TreeModel::Row &Row) {
  const TFeed *Feed = Row[FColumns.Feed];
  if (!Feed || !FSources.State)
    return; // a view's row keeps its own picture
  const TFeedRowState S = FSources.State(Feed->Address);
  const bool Failed = !S.LastError.empty();
  // Paused wins over failed or discontinued: a paused feed with a LastError shows the pause
  // picture, while its hint is still built from all three facts.
  Row[FColumns.Image] = FImages[S.Paused ? siPausedFeed : Failed || S.Discontinued ? siFailedFeed : siFeed];
  Row[FColumns.Discontinued] = S.Discontinued;
  Row[FColumns.Paused] = S.Paused;
  Row[FColumns.Hint] = FeedRowHint(S.Paused, S.Discontinued, S.LastError);
}

void TSitesPane::ShowFeedStates() {
  for (Gtk::TreeModel::Row Row : FStore->children())
    ShowFeedState(Row);
}

void TSitesPane::FeedChanged(const std::string &Address) {
  FeedFetched(Address);
  ViewCountsChanged();
}

// The count is matched by memory key and the state by the exact address. Neither search stops at
// the first match, so a feed listed twice is updated in both rows.
void TSitesPane::FeedFetched(const std::string &Address) {
  if (FSources.FeedCount)
    SetNewCount(TReaderMemory::FeedKey(Address), FSources.FeedCount(TReaderMemory::FeedKey(Address)));
  for (Gtk::TreeModel::Row Row : FStore->children()) {
    const TFeed *Feed = Row[FColumns.Feed];
    if (Feed && Feed->Address == Address)
      ShowFeedState(Row);
  }
}

// Change.Feed is already a memory key, so it goes to FeedCount as it is, unlike the address in
// FeedFetched. An empty one names no single feed, and all the counts are read again.
void TSitesPane::FollowMark(const TMarkChange &Change) {
  if (!Change.ChangesUnread()) {
    ViewCountsChanged(); // a star counts in "Starred" only
    return;
  }
  if (Change.Feed.empty())
    return AllCountsChanged();
  if (FSources.FeedCount)
    SetNewCount(Change.Feed, FSources.FeedCount(Change.Feed));
  ViewCountsChanged();
}

// A feed absent from the map gets an empty cell, which clears a count that has since dropped to
// zero.
void TSitesPane::AllCountsChanged() {
  const std::map<std::string, int> Counts = FSources.FeedCounts ? FSources.FeedCounts() : std::map<std::string, int>();
  for (Gtk::TreeModel::Row Row : FStore->children()) {
    const TFeed *Feed = Row[FColumns.Feed];
    if (!Feed)
      continue;
    const auto Count = Counts.find(TReaderMemory::FeedKey(Feed->Address));
    const Glib::ustring Text = Count != Counts.end() && Count->second > 0 ? std::to_string(Count->second) : "";
    // Writing to a list store announces a changed row even for an equal value, so unchanged cells
    // are left alone.
    if (Glib::ustring(Row[FColumns.New]) != Text)
      Row[FColumns.New] = Text;
  }
  ViewCountsChanged();
}

// When the source has no counts to give, the rows keep the numbers they show.
void TSitesPane::ViewCountsChanged() {
  const std::optional<TViewCounts> Counts = FSources.ViewCounts ? FSources.ViewCounts() : std::nullopt;
  if (Counts)
    ShowViewCounts(*Counts);
}

// The test against Count() covers a call before the first Fill, when the store has no rows.
void TSitesPane::ShowViewCounts(const TViewCounts &Counts) {
  for (int Row = 0; Row < ViewRowCount && Row < Count(); ++Row) {
    Gtk::TreeModel::Row R = RowAt(Row);
    const Glib::ustring Text = ViewCountText(Counts, *ViewOfRow(Row));
    if (Glib::ustring(R[FColumns.New]) != Text)
      R[FColumns.New] = Text;
  }
}

// The parameter Count hides the method of that name here. 3 is shown as "3"; zero or less empties
// the cell, which also ends the bold name.
void TSitesPane::SetNewCount(const std::string &FeedKey, int Count) {
  const Glib::ustring Text = Count > 0 ? std::to_string(Count) : std::string();
  for (auto &Row : FStore->children()) {
    const TFeed *Feed = Row[FColumns.Feed];
    if (Feed && TReaderMemory::FeedKey(Feed->Address) == FeedKey && Glib::ustring(Row[FColumns.New]) != Text)
      Row[FColumns.New] = Text;
  }
}

int TSitesPane::Selected() const { return SelectedRow(List); }

void TSitesPane::Select(int Row) { SelectRow(List, Row, Count()); }

void TSitesPane::Focus(int Row) {
  if (Row >= 0 && Row < Count())
    FocusRow(List, Row);
}

// Starts below the views, whose address cells are empty and would match an empty Address. The loop
// runs on after a match, so of two rows with one address the last stays selected.
void TSitesPane::SelectAddress(const std::string &Address) {
  for (int Row = FirstFeedRow; Row < Count(); ++Row)
    if (Cell(Row, 1) == Address)
      Select(Row);
}

int TSitesPane::Count() const { return static_cast<int>(FStore->children().size()); }

// A row outside the list, such as the -1 of no selection, gives an empty text. A Column other than
// 0 reads the address.
std::string TSitesPane::Cell(int Row, int Column) const {
  if (Row < 0 || Row >= Count())
    return {};
  Gtk::TreeModel::Row R = RowAt(Row);
  return Column == 0 ? Glib::ustring(R[FColumns.Name]) : Glib::ustring(R[FColumns.Address]);
}

std::string TSitesPane::NewCell(int Row) const {
  if (Row < 0 || Row >= Count())
    return {};
  return Glib::ustring(RowAt(Row)[FColumns.New]);
}

// Reads the number back from the cell's text, which must begin with digits, as std::stoi throws on
// other text.
int TSitesPane::NewCount(int Row) const {
  const std::string Text = NewCell(Row);
  return Text.empty() ? 0 : std::stoi(Text);
}

std::string TSitesPane::Hint(int Row) const {
  if (Row < 0 || Row >= Count())
    return {};
  return Glib::ustring(RowAt(Row)[FColumns.Hint]);
}

bool TSitesPane::Paused(int Row) const {
  if (Row < 0 || Row >= Count())
    return false;
  return RowAt(Row)[FColumns.Paused];
}

// Null stands both for a view's row and for a row outside the list, so SelectedFeed needs no test
// of its own when nothing is selected.
TFeed *TSitesPane::FeedAt(int Row) const {
  if (Row < 0 || Row >= Count())
    return nullptr;
  return RowAt(Row)[FColumns.Feed];
}

} // namespace vesk
