// The words that hide items in the main window: "Show hidden items" of the Items list's context
// menu, and a new list from the preferences applied to the store, the counts and the list shown.
// Which items are hidden is the store's to say; the window lists what it is given.
#include "app/MainForm.h"

#include "controls/Accessible.h"

namespace vesk {

void TMainForm::BuildShowHiddenEntry() {
  ItemMenu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  FShowHiddenEntry = Gtk::manage(new Gtk::CheckMenuItem(SShowHiddenItems));
  FShowHiddenEntry->set_active(FShowHidden);
  FShowHiddenEntry->signal_toggled().connect(
      [this] { Guarded([this] { SetShowHiddenItems(FShowHiddenEntry->get_active()); }); });
  SetAccessibleName(*FShowHiddenEntry, SShowHiddenItems);
  ItemMenu.append(*FShowHiddenEntry);
  ItemMenu.show_all();
}

void TMainForm::SetShowHiddenItems(bool On) {
  if (FShowHiddenEntry && FShowHiddenEntry->get_active() != On)
    FShowHiddenEntry->set_active(On); // comes back here through its signal
  if (FShowHidden == On)
    return;
  FShowHidden = On;
  RelistFeed();
}

void TMainForm::RelistFeed() {
  // Only a feed's own listing has hidden items in it; a view and a search never list them.
  if (FListedView || ShowingResults() || FLoader->ChainRunning() || !FLoader->RssItems())
    return;
  FFillingItems = true;
  FItemStore->clear();
  FFillingItems = false;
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
  CheckLibrary(FLibrary->SetMutedEntries(Entries));
  AllCountsChanged();
  // The list shown follows the new list.
  if (ShowingResults())
    SearchChanged();
  else if (FListedView)
    ShowView(*FListedView);
  else
    RelistFeed();
  TellStoreFailure();
}

} // namespace vesk
