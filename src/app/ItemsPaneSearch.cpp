// The search in the Items list: Ctrl+F opens "Search items" above it; what is typed is searched once
// typing pauses (the entry's own short delay) on the searcher's worker, so a word that matches most
// of a large library never holds the window; the newest search's matches are listed with their
// feeds and counted on the status line. Escape, or an emptied entry, gives back the list shown
// before, rows, columns and status. Whatever is typed is the library's to match as text.
#include "app/ItemsPane.h"

#include "chain/ViewRules.h"

#include <algorithm>

namespace vesk {

namespace {

// The most rows one search lists: a keystroke's listing stays short.
constexpr size_t SearchLimit = 500;

} // namespace

void TItemsPane::OpenSearch(const std::function<void()> &ShowTab) {
  if (!SearchEntry.get_visible()) {
    SearchEntry.set_text("");
    SearchEntry.show();
  }
  Quietly(ShowTab);
  SearchEntry.grab_focus();
}

void TItemsPane::SearchChanged() {
  if (!SearchEntry.get_visible())
    return; // the delayed signal of an entry closed meanwhile
  const std::string Typed = SearchEntry.get_text();
  if (FSearcher)
    FSearcher->Cancel();
  FSearchPending = false;
  if (Typed.empty()) {
    if (ShowingResults())
      RestoreShownBefore();
    return;
  }
  if (!FSearcher)
    return ShowFound(std::nullopt, 0); // no store: nothing is found
  FSearchPending = true;
  FSearcher->Find(Typed, SearchLimit, [this](std::optional<std::vector<TLibraryItem>> Found, size_t Total) {
    FSearchPending = false;
    FHost.Guarded([&] { ShowFound(std::move(Found), Total); });
  });
}

void TItemsPane::ShowFound(std::optional<std::vector<TLibraryItem>> Found, size_t Total) {
  if (!ShowingResults()) {
    // The list shown now waits, rows and all, for the search to end.
    FShownBefore = TShownBefore{FStore, FShownColumns, FHost.Status()};
    FStore = Gtk::ListStore::create(FColumns);
  }
  Quietly([this] { FStore->clear(); });
  ++FListing; // the results before go with their rows
  FFoundItems = Found ? std::move(*Found) : std::vector<TLibraryItem>();
  ListKept(FFoundItems);
  FHost.SetStatus(SearchFoundText(Found ? Total : 0, FFoundItems.size()));
}

void TItemsPane::CloseSearch(bool Restore) {
  if (FSearcher)
    FSearcher->Cancel(); // an answer on its way is never listed
  FSearchPending = false;
  const bool WasOpen = SearchEntry.get_visible();
  if (WasOpen)
    SearchEntry.hide();
  if (ShowingResults()) {
    if (Restore)
      RestoreShownBefore();
    else
      FShownBefore = TShownBefore{}; // the listing that replaces the results empties them
  }
  if (Restore && WasOpen)
    // The keyboard goes back to the list, which selects (and shows) nothing by taking it.
    Quietly([this] {
      List.grab_focus();
      List.get_selection()->unselect_all();
    });
}

void TItemsPane::RestoreShownBefore() {
  // Rows a deletion took out of the results can't go back into a list no longer shown.
  for (TTaken &T : FTaken)
    T.Rows.erase(std::remove_if(T.Rows.begin(), T.Rows.end(),
                                [this](const TTaken::TRemoved &R) { return R.Store == FStore; }),
                 T.Rows.end());
  Quietly([this] {
    FStore = FShownBefore.Store;
    SetColumns(FShownBefore.Columns);
    List.set_model(FStore);
    List.get_selection()->unselect_all();
  });
  FHost.SetStatus(FShownBefore.Status);
  FShownBefore = TShownBefore{};
  FFoundItems.clear(); // after the rows that pointed into them went with their store
}

} // namespace vesk
