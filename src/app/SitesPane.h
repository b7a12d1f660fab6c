// The "Sites" list: the library's views above the feeds, each row with its unread count and, for a
// feed, the marks of its background fetches (failed, discontinued, paused). It knows nothing of the
// items listed: what the user does on it leaves as signals, what the reader learns comes in as
// calls (a mark, a feed's new state, a new feed list).
#pragma once

#include <gtkmm.h>

#include "app/FeedList.h"
#include "app/SmallImages.h"
#include "chain/ViewRules.h"
#include "library/Library.h"
#include "library/ReaderMarks.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vesk {

// What a feed's row shows of its background fetches.
struct TFeedRowState {
  bool Paused = false;
  bool Discontinued = false;
  std::string LastError; // the last fetch's failure; empty when it went well
};

class TSitesPane {
public:
  // Where the counts and the feeds' states come from (the reader's memory, the library, the
  // refresher); each may be asked at any time after the pane is made.
  struct TSources {
    std::function<int(const std::string &FeedKey)> FeedCount;
    std::function<std::map<std::string, int>()> FeedCounts;
    std::function<std::optional<TViewCounts>()> ViewCounts;
    std::function<TFeedRowState(const std::string &Address)> State;
  };
  // Images outlives the pane.
  explicit TSitesPane(const TSmallImages &Images);
  TSitesPane(const TSitesPane &) = delete;
  TSitesPane &operator=(const TSitesPane &) = delete;
  void SetSources(TSources Sources) { FSources = std::move(Sources); }

  // The rows above the feeds are the library's views; feeds start here.
  static constexpr int FirstFeedRow = ViewRowCount;

  Gtk::TreeView List;
  Gtk::ScrolledWindow Scroll; // holds List
  Gtk::Menu Menu;             // its entries are the window's

  // The rows again: the views, then Feeds (which outlive the rows), with their counts and states.
  void Fill(const TFeedList &Feeds);
  // The counts and rows a mark changed.
  void FollowMark(const TMarkChange &Change);
  // A feed's count and state, and the views' counts (a feed paused or resumed).
  void FeedChanged(const std::string &Address);
  // A feed's own count and state after a background fetch; the views' counts come apart
  // (ShowViewCounts), as a fetch changes them all over the library.
  void FeedFetched(const std::string &Address);
  // Every feed's state again (the refresher started, or paused one).
  void ShowFeedStates();
  // Every count again, after marks changed in many feeds at once.
  void AllCountsChanged();
  void ViewCountsChanged();
  // The views' rows show Counts (counted off the main loop).
  void ShowViewCounts(const TViewCounts &Counts);
  // Shows Count in the "New" cell of every row whose feed has the memory key FeedKey (see
  // TReaderMemory::FeedKey); an empty cell at zero.
  void SetNewCount(const std::string &FeedKey, int Count);

  // Rows (-1: none selected).
  int Selected() const;
  void Select(int Row);
  // The cursor, the selection and the scroll on a row.
  void Focus(int Row);
  // Selects the row of the feed at Address, if the list has one.
  void SelectAddress(const std::string &Address);
  int Count() const;
  std::string Cell(int Row, int Column) const; // 0 the name, 1 the address
  std::string NewCell(int Row) const;
  int NewCount(int Row) const;
  std::string Hint(int Row) const; // the last fetch's failure, or that the feed is discontinued
  bool Paused(int Row) const;
  TFeed *FeedAt(int Row) const; // null on a view's row
  TFeed *SelectedFeed() const { return FeedAt(Selected()); }
  std::optional<TLibraryView> SelectedView() const { return ViewOfRow(Selected()); }

  // A double-click on a row, Enter or Space on it: the row is to be listed.
  sigc::signal<void> &signal_activated() { return FActivated; }
  // Delete on a row.
  sigc::signal<void> &signal_delete_pressed() { return FDeletePressed; }
  // The selection moved.
  sigc::signal<void> &signal_selection_changed() { return FSelectionChanged; }
  // The context menu is about to open.
  sigc::signal<void> &signal_menu_showing() { return FMenuShowing; }

private:
  struct TColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> Image;
    Gtk::TreeModelColumn<Glib::ustring> Name;
    Gtk::TreeModelColumn<Glib::ustring> New; // the unread count, empty at zero
    Gtk::TreeModelColumn<Glib::ustring> Address;
    Gtk::TreeModelColumn<TFeed *> Feed;       // not owned; null on a view's row
    Gtk::TreeModelColumn<Glib::ustring> Hint; // the last fetch's failure, when it failed
    Gtk::TreeModelColumn<bool> Discontinued;
    Gtk::TreeModelColumn<bool> Paused;
    TColumns() {
      add(Image);
      add(Name);
      add(New);
      add(Address);
      add(Feed);
      add(Hint);
      add(Discontinued);
      add(Paused);
    }
  };

  void BuildColumns();
  // The Name column takes what the list shows less the "New" column, so the count stands at the
  // right edge of the shown area.
  void FitColumns();
  void AddViewRows();
  void ShowFeedState(Gtk::TreeModel::Row &Row);
  bool KeyPress(GdkEventKey *Event);
  Gtk::TreeModel::Row RowAt(int Row) const { return *FStore->children()[static_cast<unsigned>(Row)]; }

  static constexpr int NameWidth = 230, NewWidth = 40, NameMinWidth = 80;
  const TSmallImages &FImages;
  TSources FSources;
  TColumns FColumns;
  Glib::RefPtr<Gtk::ListStore> FStore;
  int FShownWidth = 0; // the shown width the columns were fitted to
  sigc::signal<void> FActivated, FDeletePressed, FSelectionChanged, FMenuShowing;
};

} // namespace vesk
