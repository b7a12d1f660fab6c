/*
 * Feeds' health is shown in a table, with the selected feed's details and a search for a new
 * address below it. Refresh fills FRows and the table's store in the same order, and a selected
 * row is traced back to its record by that shared index. A selection change runs ShowSelected,
 * which decides whether a search is offered; FindClick starts one, Found lists its results, and
 * UseClick has the host re-address the feed and then refreshes. FSearchedFor ties the results to
 * the feed they were sought for.
 */
#include "app/FeedStatusDialog.h"

namespace vesk {

TFeedStatusDialog::TColumns::TColumns() {
  // The headings set the number of columns, so a heading, its column here and a cell of a row all
  // go by the same index.
  for (size_t I = 0; I < FeedStatusColumns().size(); ++I) {
    Text.push_back(std::make_unique<Gtk::TreeModelColumn<Glib::ustring>>());
    add(*Text.back());
  }
}

TFeedStatusDialog::TFeedStatusDialog(Gtk::Window *Parent, THost Host, const TProxy &Proxy,
                                     const std::string &TempFolder)
    : Gtk::Dialog(SFeedStatusTitle, false), FHost(std::move(Host)), FFinder(Proxy, TempFolder) {
  if (Parent)
    set_transient_for(*Parent);
  set_default_size(900, 520);
  add_button("_Close", Gtk::RESPONSE_CLOSE);
  // Any response just hides the dialog; this handler neither stops a running search nor destroys
  // the window.
  signal_response().connect([this](int) { hide(); });

  FStore = Gtk::ListStore::create(FColumns);
  FTable.set_model(FStore);
  // Fixed sizes: a thousand rows are never measured one by one.
  for (size_t I = 0; I < FeedStatusColumns().size(); ++I) {
    FTable.append_column(FeedStatusColumns()[I], *FColumns.Text[I]);
    Gtk::TreeViewColumn *Column = FTable.get_column(static_cast<int>(I));
    Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    Column->set_fixed_width(I == 2 ? 380 : I == 0 ? 180 : 100);
    Column->set_resizable(true);
  }
  // GTK accepts fixed height mode only when the columns already have fixed sizing, so this comes
  // after the loop.
  FTable.set_fixed_height_mode(true);
  FTable.get_accessible()->set_name("Feeds' status");
  FTable.get_selection()->signal_changed().connect([this] { ShowSelected(); });
  FTableScroll.add(FTable);
  FTableScroll.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);

  FDetails.set_xalign(0);
  FDetails.set_selectable(true);
  FDetails.set_line_wrap(true);
  FDetails.get_accessible()->set_name("The feed's status");

  FCandidates = Gtk::ListStore::create(FCandidateColumns);
  FCandidateList.set_model(FCandidates);
  FCandidateList.append_column("Feed found", FCandidateColumns.Title);
  FCandidateList.append_column("Address", FCandidateColumns.Address);
  FCandidateList.append_column("Items kept here", FCandidateColumns.Matches);
  FCandidateList.get_accessible()->set_name("Feeds found on the site");
  FCandidateList.get_selection()->signal_changed().connect(
      [this] { FUse.set_sensitive(bool(FCandidateList.get_selection()->get_selected())); });
  FSearchNote.set_xalign(0);
  FSearchNote.set_line_wrap(true);

  FFind.signal_clicked().connect([this] { FindClick(); });
  FUse.signal_clicked().connect([this] { UseClick(); });
  FButtons.pack_start(FFind, Gtk::PACK_SHRINK);
  FButtons.pack_start(FSearchNote, Gtk::PACK_EXPAND_WIDGET);

  Gtk::Box *Area = get_content_area();
  Area->set_spacing(8);
  Area->set_border_width(12);
  Area->pack_start(FTableScroll, Gtk::PACK_EXPAND_WIDGET);
  Area->pack_start(FDetails, Gtk::PACK_SHRINK);
  Area->pack_start(FButtons, Gtk::PACK_SHRINK);
  Area->pack_start(FCandidateList, Gtk::PACK_SHRINK);
  Area->pack_start(FUse, Gtk::PACK_SHRINK);
  show_all_children();
  // Showing all children includes these two, so they are hidden afterwards and stay so until Found
  // has something to offer.
  FCandidateList.hide();
  FUse.hide();
}

void TFeedStatusDialog::Refresh(const std::string &Address) {
  FRows = FHost.Rows ? FHost.Rows() : std::vector<TFeedHealth>();
  // Now is called without a check, here and in ShowSelected, so the host has to supply it; Rows,
  // KeptLinks, Formats and Readdress may be left empty.
  const TUnixTime Now = FHost.Now();
  FTable.unset_model(); // filled away from the view, then shown at once
  FStore->clear();
  // The first row stays chosen when no address matches. The loop doesn't stop at a match, so with
  // the address at rows 2 and 5, row 5 is selected.
  int Chosen = 0;
  for (size_t I = 0; I < FRows.size(); ++I) {
    const std::vector<std::string> Cells = FeedStatusRow(FRows[I], Now);
    Gtk::TreeModel::Row Row = *FStore->append();
    for (size_t C = 0; C < Cells.size(); ++C)
      Row[*FColumns.Text[C]] = Cells[C];
    if (FRows[I].Address == Address)
      Chosen = static_cast<int>(I);
  }
  FTable.set_model(FStore);
  if (!FRows.empty())
    SelectRow(Chosen);
  // An empty table has no row to select, so the details and buttons are brought up to date by a
  // direct call as well.
  ShowSelected();
}

int TFeedStatusDialog::RowCount() const { return static_cast<int>(FStore->children().size()); }

std::string TFeedStatusDialog::Cell(int Row, int Column) const {
  if (Row < 0 || Row >= RowCount() || Column < 0 || Column >= static_cast<int>(FColumns.Text.size()))
    return {};
  return Glib::ustring((*FStore->children()[static_cast<unsigned>(Row)])[*FColumns.Text[static_cast<size_t>(Column)]]);
}

void TFeedStatusDialog::SelectRow(int Row) {
  if (Row >= 0 && Row < RowCount())
    FTable.get_selection()->select(FStore->children()[static_cast<unsigned>(Row)]);
}

// The pointer leads into FRows, so it is good only until the next Refresh replaces the rows.
const TFeedHealth *TFeedStatusDialog::Selected() {
  const auto It = FTable.get_selection()->get_selected();
  if (!It)
    return nullptr;
  // The store is flat, so the path's first number is the row's position. Refresh replaces FRows
  // before it refills the store, hence the check against the size.
  const size_t Index = static_cast<size_t>(FStore->get_path(It)[0]);
  return Index < FRows.size() ? &FRows[Index] : nullptr;
}

void TFeedStatusDialog::ShowSelected() {
  const TFeedHealth *H = Selected();
  std::string Text;
  if (H)
    for (const std::string &Line : FeedStatusLines(*H, FHost.Now()))
      Text += (Text.empty() ? "" : "\n") + Line;
  FDetails.set_text(Text);
  // One finder serves the whole dialog, so a dead feed can be searched for only while no other
  // search runs.
  FFind.set_sensitive(H && IsDeadFeed(*H, FHost.Now()) && !FFinder.Busy());
  // Candidates belong to the feed in FSearchedFor and are dropped once another is selected; going
  // back to it doesn't restore them. The note of a search still running is left in place.
  if (!H || H->Address != FSearchedFor) {
    FCandidates->clear();
    FCandidateList.hide();
    FUse.hide();
    if (!FFinder.Busy())
      FSearchNote.set_text("");
  }
}

void TFeedStatusDialog::FindClick() {
  const TFeedHealth *H = Selected();
  if (!H)
    return;
  const std::string Site = FeedSiteAddress(*H);
  // The selection may move while the search runs, so UseClick re-addresses the feed recorded here,
  // not the one selected by then.
  FSearchedFor = H->Address;
  std::vector<std::string> Links = FHost.KeptLinks ? FHost.KeptLinks(H->Address) : std::vector<std::string>();
  const TFeedFormats Formats = FHost.Formats ? FHost.Formats() : TFeedFormats();
  if (!FFinder.Find(H->Address, Site, std::move(Links), Formats,
                    [this](const std::vector<TAddressCandidate> &F, const std::string &Failure) { Found(F, Failure); })) {
    FSearchNote.set_text("The feed's site can't be asked for.");
    return;
  }
  // No selection change follows a click, so ShowSelected won't switch the button off; it is done
  // here.
  FFind.set_sensitive(false);
  FSearchNote.set_text("Searching " + Site + " ...");
}

void TFeedStatusDialog::Found(const std::vector<TAddressCandidate> &Found, const std::string &Failure) {
  FCandidates->clear();
  for (const TAddressCandidate &C : Found) {
    Gtk::TreeModel::Row Row = *FCandidates->append();
    Row[FCandidateColumns.Title] = C.Title;
    Row[FCandidateColumns.Address] = C.Address;
    Row[FCandidateColumns.Matches] = std::to_string(C.Matches);
  }
  if (Found.empty()) {
    FSearchNote.set_text(Failure);
  } else {
    FSearchNote.set_text(Found.size() == 1 ? "The site names this feed:" : "The site names these feeds:");
    FCandidateList.show();
    FUse.show();
    // Selecting the first candidate also sets off the handler that enables FUse.
    FCandidateList.get_selection()->select(FCandidates->children()[0]);
  }
  const TFeedHealth *H = Selected();
  // The button is set for the feed selected now, which may not be the one searched for. Unlike
  // ShowSelected, this doesn't ask whether the finder is busy.
  FFind.set_sensitive(H && IsDeadFeed(*H, FHost.Now()));
}

int TFeedStatusDialog::CandidateCount() const { return static_cast<int>(FCandidates->children().size()); }

std::string TFeedStatusDialog::CandidateAddress(int Row) const {
  if (Row < 0 || Row >= CandidateCount())
    return {};
  return Glib::ustring((*FCandidates->children()[static_cast<unsigned>(Row)])[FCandidateColumns.Address]);
}

void TFeedStatusDialog::SelectCandidate(int Row) {
  if (Row >= 0 && Row < CandidateCount())
    FCandidateList.get_selection()->select(FCandidates->children()[static_cast<unsigned>(Row)]);
}

void TFeedStatusDialog::UseClick() {
  const auto It = FCandidateList.get_selection()->get_selected();
  if (!It || FSearchedFor.empty())
    return;
  // Copied out of the row, because the refresh below clears the candidates while the address is
  // still needed.
  const std::string NewAddress = Glib::ustring((*It)[FCandidateColumns.Address]);
  const std::string Old = FSearchedFor;
  if (!FHost.Readdress || !FHost.Readdress(Old, NewAddress)) {
    FSearchNote.set_text("The feed's address could not be changed.");
    return;
  }
  // Emptied before the refresh, so ShowSelected finds no feed matching the search and puts the
  // candidates and their button away.
  FSearchedFor.clear();
  Refresh(NewAddress);
  // Written last, since ShowSelected, run by the refresh, blanks the note when no search is
  // running.
  FSearchNote.set_text("The feed now reads " + NewAddress + "; its items and marks stay.");
}

} // namespace vesk
