// "Feed status": every feed's health as a table (the feed chosen in the Sites list selected), the
// selected feed's status in full below it, and for a dead feed "Find a new address", which searches
// its site and offers the feeds found; "Use this address" re-addresses the feed. A window of its
// own beside the main window (not modal), so a search runs while the reader goes on.
#pragma once

#include "feedtext/FeedFormats.h"
#include "refresh/FeedHealth.h"
#include "refresh/FeedHealthStore.h"
#include "refresh/NewAddressFinder.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

constexpr const char *SFeedStatusEntry = "Feed status...";
constexpr const char *SFeedStatusTitle = "Feed status";
constexpr const char *SFindNewAddress = "Find a new address";
constexpr const char *SUseThisAddress = "Use this address";

class TFeedStatusDialog : public Gtk::Dialog {
public:
  // What the window hands over: the rows read afresh, the kept links and the formats for a search,
  // the clock, and the re-addressing (false: it could not be done).
  struct THost {
    std::function<std::vector<TFeedHealth>()> Rows;
    std::function<std::vector<std::string>(const std::string &Address)> KeptLinks;
    std::function<TFeedFormats()> Formats;
    std::function<TUnixTime()> Now;
    std::function<bool(const std::string &Address, const std::string &NewAddress)> Readdress;
  };

  // Proxy and TempFolder must outlive the dialog.
  TFeedStatusDialog(Gtk::Window *Parent, THost Host, const TProxy &Proxy, const std::string &TempFolder);

  // Reads the rows afresh and selects the feed at Address (none: the first).
  void Refresh(const std::string &Address);

  // For the tests and assistive technologies: the table's cells, the details, the search's state.
  int RowCount() const;
  std::string Cell(int Row, int Column) const;
  void SelectRow(int Row);
  std::string Details() const { return FDetails.get_text(); }
  std::string SearchNote() const { return FSearchNote.get_text(); }
  Gtk::Button &FindButton() { return FFind; }
  Gtk::Button &UseButton() { return FUse; }
  int CandidateCount() const;
  std::string CandidateAddress(int Row) const;
  void SelectCandidate(int Row);
  bool Searching() const { return FFinder.Busy(); }

private:
  void ShowSelected();
  void FindClick();
  void Found(const std::vector<TAddressCandidate> &Found, const std::string &Failure);
  void UseClick();
  const TFeedHealth *Selected();

  THost FHost;
  std::vector<TFeedHealth> FRows;
  TNewAddressFinder FFinder;
  std::string FSearchedFor; // the address whose site the last search ran over

  struct TColumns : Gtk::TreeModelColumnRecord {
    std::vector<std::unique_ptr<Gtk::TreeModelColumn<Glib::ustring>>> Text;
    TColumns();
  } FColumns;
  Glib::RefPtr<Gtk::ListStore> FStore;
  Gtk::TreeView FTable;
  Gtk::ScrolledWindow FTableScroll;
  Gtk::Label FDetails;
  Gtk::Box FButtons{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button FFind{SFindNewAddress};
  Gtk::Label FSearchNote;
  struct TCandidateColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> Title, Address, Matches;
    TCandidateColumns() {
      add(Title);
      add(Address);
      add(Matches);
    }
  } FCandidateColumns;
  Glib::RefPtr<Gtk::ListStore> FCandidates;
  Gtk::TreeView FCandidateList;
  Gtk::Button FUse{SUseThisAddress};
};

} // namespace vesk
