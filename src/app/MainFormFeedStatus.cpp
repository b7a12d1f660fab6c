// "Feed status..." of the Sites list's context menu: the feeds' health window over the store, with
// the feed chosen in the list selected, and a dead feed re-addressed through the background
// refresh's move (its items and marks follow).
#include "app/FeedStatusDialog.h"
#include "app/MainForm.h"

#include "controls/Accessible.h"
#include "refresh/FeedHealthStore.h"

namespace vesk {

void TMainForm::BuildFeedStatusEntry() {
  SiteMenu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  auto *Entry = Gtk::manage(new Gtk::MenuItem(SFeedStatusEntry));
  Entry->signal_activate().connect([this] { Guarded([this] { FeedStatusClick(); }); });
  SetAccessibleName(*Entry, SFeedStatusEntry);
  SiteMenu.append(*Entry);
  SiteMenu.show_all();
}

void TMainForm::FeedStatusClick() {
  if (!FFeedStatus) {
    TFeedStatusDialog::THost Host;
    Host.Rows = [this] {
      std::vector<TFeedRef> Feeds;
      for (const auto &Feed : *FFeeds)
        Feeds.push_back({Feed->Address, Feed->Name});
      TFeedStore *Store = FMemory->Store();
      if (!Store) {
        std::vector<TFeedHealth> Rows(Feeds.size());
        for (size_t I = 0; I < Feeds.size(); ++I)
          Rows[I].Address = Feeds[I].Address, Rows[I].Name = Feeds[I].Name;
        return Rows;
      }
      return ReadFeedHealth(*Store, Feeds);
    };
    Host.KeptLinks = [this](const std::string &Address) {
      TFeedStore *Store = FMemory->Store();
      return Store ? KeptItemLinks(*Store, TReaderMemory::FeedKey(Address)) : std::vector<std::string>();
    };
    Host.Formats = [this] { return ParseFeedFormats(FReader.Formats); };
    Host.Now = [] { return static_cast<TUnixTime>(g_get_real_time() / G_USEC_PER_SEC); };
    Host.Readdress = [this](const std::string &Address, const std::string &NewAddress) {
      return FRefresher->Readdress(Address, NewAddress);
    };
    FFeedStatus = std::make_unique<TFeedStatusDialog>(this, std::move(Host), FProxy, FTempFolder);
  }
  const int Position = FeedPosition(SiteListSelected());
  FFeedStatus->Refresh(Position >= 0 ? (*FFeeds)[static_cast<size_t>(Position)]->Address : std::string());
  FFeedStatus->present();
}

} // namespace vesk
