// The search in the main window: Ctrl+F opens "Search items" above the item list; what is typed is
// searched once typing pauses (the entry's own short delay) on the searcher's worker, so a word that
// matches most of a large library never holds the window; the newest search's matches are listed
// with their feeds and counted on the status line. Escape, or an emptied entry, gives back the list
// shown before. Whatever is typed is the library's to match as text.
#include "app/MainForm.h"

namespace vesk {

namespace {

// The most rows one search lists: a keystroke's listing stays short.
constexpr size_t SearchLimit = 500;

} // namespace

void TMainForm::SearchClick() {
  if (!SearchEntry.get_visible()) {
    SearchEntry.set_text("");
    SearchEntry.show();
  }
  FFillingItems = true;
  PageControl.set_current_page(1);
  FFillingItems = false;
  SearchEntry.grab_focus();
}

void TMainForm::SearchChanged() {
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
    Guarded([&] { ShowFound(std::move(Found), Total); });
  });
}

void TMainForm::ShowFound(std::optional<std::vector<TLibraryItem>> Found, size_t Total) {
  if (!ShowingResults()) {
    // The list shown now waits, rows and all, for the search to end.
    FShownBefore = TShownBefore{FItemStore, FShownColumns, FListedView, ItemsLabel.get_text()};
    FItemStore = Gtk::ListStore::create(FItemColumns);
  }
  FFillingItems = true;
  FItemStore->clear();
  FFillingItems = false;
  ++FListing; // the results before go with their rows
  FFoundItems = Found ? std::move(*Found) : std::vector<TLibraryItem>();
  ListKeptItems(FFoundItems);
  ItemsLabel.set_text(SearchFoundText(Found ? Total : 0, FFoundItems.size()));
}

void TMainForm::CloseSearch(bool Restore) {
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
  if (Restore && WasOpen) {
    // The keyboard goes back to the list, which selects (and shows) nothing by taking it.
    FFillingItems = true;
    ItemList.grab_focus();
    ItemList.get_selection()->unselect_all();
    FFillingItems = false;
  }
}

void TMainForm::RestoreShownBefore() {
  FFillingItems = true;
  FItemStore = FShownBefore.Store;
  SetItemColumns(FShownBefore.Columns);
  ItemList.set_model(FItemStore);
  ItemList.get_selection()->unselect_all();
  FFillingItems = false;
  ItemsLabel.set_text(FShownBefore.Status);
  FShownBefore = TShownBefore{};
  FFoundItems.clear(); // after the rows that pointed into them went with their store
}

} // namespace vesk
