// The "Items" list: a feed's items as the chain read them, a view's or a search's kept items, with
// their read, starred and hidden marks. Its rows point into the items listed; the rule that keeps
// those pointers valid lives here alone: the items a listing points into are held (or, for a feed,
// named by the chain) until the listing is replaced, and rows taken out by a deletion go back only
// into the listing they came from. What the user does on it leaves as signals; marks come in as
// the mark service announces them.
#pragma once

#include <gtkmm.h>

#include "app/SmallImages.h"
#include "chain/PipelineRules.h"
#include "library/Library.h"
#include "library/LibrarySearcher.h"
#include "library/ReaderMarks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

class TItemsPane {
public:
  // What the pane asks of the window: the progress bar while rows go in, the status line a
  // search writes and gives back, and the guard of handlers whose exceptions reach the error box.
  struct THost {
    std::function<void(int64_t Last)> ProgressStart;
    std::function<void(int64_t Done)> Progress;
    std::function<void()> ProgressEnd;
    std::function<std::string()> Status;
    std::function<void(const std::string &)> SetStatus;
    std::function<void(const std::function<void()> &)> Guarded;
  };
  // One row of a listing.
  struct TRow {
    TRssItem *Item;
    const TLibraryItem *Kept; // null for a feed's own items
    bool Unread, Starred;
    bool Hidden = false;
  };

  // Images outlives the pane.
  TItemsPane(const TSmallImages &Images, THost Host);
  TItemsPane(const TItemsPane &) = delete;
  TItemsPane &operator=(const TItemsPane &) = delete;

  Gtk::TreeView List;
  Gtk::ScrolledWindow Scroll;    // holds List
  Gtk::SearchEntry SearchEntry;  // "Search items": above List while a search is open (Ctrl+F)
  Gtk::Menu Menu;                // its entries are the window's
  bool LocalDates = false;       // [Reader] Dates=local: a feed's dates in the kept items' local form

  // Empties the list for a new listing (a search open is closed, the view listed forgotten).
  void Clear();
  // Lists a feed's items (FeedKey: its memory key; the items stay the chain's until Clear) in
  // place of the rows shown.
  void ListFeed(const std::string &FeedKey, const TItemColumns &Columns, size_t Count,
                const std::function<TRow(size_t)> &Row);
  // Lists a view's kept items, held here until the next listing.
  void ListView(TLibraryView View, std::vector<TLibraryItem> Items);
  // The view listed (none: a feed); a search's results may hide it.
  std::optional<TLibraryView> ListedView() const { return FListedView; }
  // The kept items listed now: a search's results while they show, else the view's.
  const std::vector<TLibraryItem> &ListedKept() const { return ShowingResults() ? FFoundItems : FViewItems; }

  // The search (ItemsPaneSearch.cpp), on the searcher's worker (none: nothing is found).
  void SetSearcher(TLibrarySearcher *Searcher) { FSearcher = Searcher; }
  // Shows the entry (emptied when it was closed), ShowTab run quietly, and gives it the keyboard.
  void OpenSearch(const std::function<void()> &ShowTab);
  // Closes the entry: Restore brings back the list shown before; else the list is left to the
  // listing that replaces it.
  void CloseSearch(bool Restore);
  // The text typed searched again (the words that hide items changed).
  void SearchAgain() { SearchChanged(); }
  bool SearchOpen() const { return SearchEntry.get_visible(); }
  // True while a search's results are listed; SearchPending while the newest search has not answered.
  bool ShowingResults() const { return bool(FShownBefore.Store); }
  bool SearchPending() const { return FSearchPending; }

  // The rows of the items a mark changed, in the list shown and in the one a search hides.
  void FollowMark(const TMarkChange &Change);

  // Rows (-1: none selected).
  int Selected() const;
  void Select(int Row);
  // The cursor, the selection and the scroll on a row (selecting shows its page).
  void Focus(int Row);
  int Count() const;
  std::vector<std::string> Columns() const;
  std::string Cell(int Row, int Column) const;
  bool Unread(int Row) const;
  bool Starred(int Row) const;
  // Whether a row's item is hidden by the words that hide items (listed, dimmed).
  bool Hidden(int Row) const;
  const TRssItem *ItemAt(int Row) const;
  const TLibraryItem *KeptAt(int Row) const; // null on a feed's own row
  // The item of a row in the library; false when it has none (no feed key).
  bool RefAt(int Row, TItemRef &Ref) const;
  std::vector<bool> UnreadRows() const;
  // Runs Change with the selection's events muted: switching tabs may move the focus into the
  // list, which would select (and show) its first row.
  void Quietly(const std::function<void()> &Change);

  // A row was selected, double-clicked or given Enter: its page is to be shown.
  sigc::signal<void, int> &signal_chosen() { return FChosen; }
  // Delete on the selected row.
  sigc::signal<void> &signal_delete_pressed() { return FDeletePressed; }
  // The context menu is about to open.
  sigc::signal<void> &signal_menu_showing() { return FMenuShowing; }

private:
  struct TColumnsRec : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> Image;
    Gtk::TreeModelColumn<Glib::ustring> Title;
    Gtk::TreeModelColumn<Glib::ustring> Date;
    Gtk::TreeModelColumn<Glib::ustring> Category;
    Gtk::TreeModelColumn<TRssItem *> Item; // not owned
    Gtk::TreeModelColumn<bool> Unread;
    Gtk::TreeModelColumn<Glib::ustring> Feed; // a kept item's feed name
    Gtk::TreeModelColumn<bool> Starred;
    Gtk::TreeModelColumn<const TLibraryItem *> Kept; // not owned; null on a feed's own row
    Gtk::TreeModelColumn<bool> Hidden;               // hidden by the words that hide items: dimmed
    Gtk::TreeModelColumn<gint64> When; // the item's date as a moment (0: none): the Date column's sort
    TColumnsRec() {
      add(Image);
      add(Title);
      add(Date);
      add(Category);
      add(Item);
      add(Unread);
      add(Feed);
      add(Starred);
      add(Kept);
      add(Hidden);
      add(When);
    }
  };
  // Rows a deletion took out, each with its store and place, for its undo.
  struct TTaken {
    uint64_t Listing;
    TItemRef Ref;
    struct TRemoved {
      Glib::RefPtr<Gtk::ListStore> Store;
      unsigned Index;
      Glib::RefPtr<Gdk::Pixbuf> Image;
      Glib::ustring Title, Date, Category, Feed;
      TRssItem *Item;
      const TLibraryItem *Kept;
      bool Unread, Starred, Hidden;
    };
    std::vector<TRemoved> Rows;
  };

  bool ButtonPress(GdkEventButton *Event);
  bool KeyPress(GdkEventKey *Event);
  void SelectionChanged();
  Gtk::TreeViewColumn *NewTitleColumn();
  void SetColumns(const TItemColumns &Columns);
  // Fills the emptied list with Count rows, repainting suspended, with the progress shown.
  void FillRows(const TItemColumns &Columns, size_t Count, const std::function<TRow(size_t)> &Row);
  void ListKept(std::vector<TLibraryItem> &Items);
  bool RowRef(const Gtk::TreeModel::Row &Row, TItemRef &Ref) const;
  Gtk::TreeModel::Row RowAt(int Row) const { return *FStore->children()[static_cast<unsigned>(Row)]; }
  void Take(const TItemRef &Ref);
  void PutBack(const TItemRef &Ref);
  // The search's own (ItemsPaneSearch.cpp).
  void SearchChanged();
  // Lists a search's answer (nothing: the store failed) in place of the list shown.
  void ShowFound(std::optional<std::vector<TLibraryItem>> Found, size_t Total);
  void RestoreShownBefore();

  const TSmallImages &FImages;
  THost FHost;
  TColumnsRec FColumns;
  Glib::RefPtr<Gtk::ListStore> FStore;
  TItemColumns FShownColumns; // the columns now
  std::string FListedFeed;     // the memory key of the feed listed; empty for kept items
  std::vector<TLibraryItem> FViewItems; // the view listed; rows point into it
  std::optional<TLibraryView> FListedView;
  // The search: its results (rows point into them) and, while they are listed, the list shown
  // before, given back by Escape or an emptied entry.
  TLibrarySearcher *FSearcher = nullptr;
  bool FSearchPending = false;
  std::vector<TLibraryItem> FFoundItems;
  struct TShownBefore {
    Glib::RefPtr<Gtk::ListStore> Store;
    TItemColumns Columns;
    std::string Status;
  } FShownBefore;
  // Counts the listings: rows a deletion took out go back only into the listing they came from
  // (their records may be gone with a later one).
  uint64_t FListing = 0;
  std::vector<TTaken> FTaken;
  bool FQuiet = false; // selection events while the list is rebuilt show nothing
  sigc::signal<void, int> FChosen;
  sigc::signal<void> FDeletePressed, FMenuShowing;
};

} // namespace vesk
