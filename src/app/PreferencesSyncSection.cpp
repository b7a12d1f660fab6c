/*
 * Builds the account entries, the login check and two notices into the dialog's area; typed values
 * leave it through Take or a check. The callbacks are copied from the preferences, so a click does
 * not need that structure any more. A check answers later through a callback, and the shared
 * FAlive flag tells it whether the section still exists.
 */
#include "app/PreferencesSyncSection.h"

#include "sync/SyncFeeds.h"

namespace vesk {

TPreferencesSyncSection::TPreferencesSyncSection(Gtk::Box &Area, const TSyncPreferences &Prefs)
    : CheckBt(SSyncCheckLabel, true), RemoveKeptBt(SRemoveKeptFeeds), FRemoveKept(Prefs.RemoveKept),
      FCheck(Prefs.Check), FServerLabel(SSyncServerLabel, true),
      FUserLabel(SSyncUserLabel, true), FPasswordLabel(SSyncPasswordLabel, true) {
  FHeading.set_markup(std::string("<b>") + SSyncHeading + "</b>");
  FHeading.set_halign(Gtk::ALIGN_START);
  FHeading.set_margin_top(8);
  Area.pack_start(FHeading, Gtk::PACK_SHRINK);

  Server.set_text(Prefs.Server);
  User.set_text(Prefs.User);
  Password.set_text(Prefs.Password);
  Password.set_visibility(false);
  Password.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  Server.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
  Server.set_placeholder_text("https://");
  FGrid.set_row_spacing(4);
  FGrid.set_column_spacing(8);
  int Row = 0;
  // The first pair spells out the type and the other two take it from there. Each turn fills one
  // grid row, label in column 0 and entry in column 1.
  for (auto [Label, Entry] : {std::pair{&FServerLabel, &Server}, {&FUserLabel, &User}, {&FPasswordLabel, &Password}}) {
    Label->set_halign(Gtk::ALIGN_START);
    Label->set_mnemonic_widget(*Entry); // screen readers hear the entry by this label
    Entry->set_hexpand(true);
    Entry->set_width_chars(28);
    FGrid.attach(*Label, 0, Row);
    FGrid.attach(*Entry, 1, Row);
    ++Row;
  }
  Server.get_accessible()->set_name("Sync server address");
  User.get_accessible()->set_name("Sync user");
  Password.get_accessible()->set_name("Sync password");
  Area.pack_start(FGrid, Gtk::PACK_SHRINK);

  CheckResult.set_line_wrap(true);
  CheckResult.set_max_width_chars(40);
  CheckResult.set_halign(Gtk::ALIGN_START);
  CheckResult.set_selectable(true);
  CheckBt.get_accessible()->set_description("Logs in to the sync server with these values");
  FCheckRow.pack_start(CheckBt, Gtk::PACK_SHRINK);
  FCheckRow.pack_start(CheckResult, Gtk::PACK_EXPAND_WIDGET);
  Area.pack_start(FCheckRow, Gtk::PACK_SHRINK);
  CheckBt.signal_clicked().connect([this] { CheckClick(); });

  FaultLabel.set_line_wrap(true);
  FaultLabel.set_max_width_chars(48);
  FaultLabel.set_halign(Gtk::ALIGN_START);
  FaultLabel.set_selectable(true);
  FaultLabel.set_text(Prefs.LastFault.empty() ? std::string() : SSyncLastFault + Prefs.LastFault);
  // The dialog calls show_all after this constructor; without this flag an empty label would be
  // shown too.
  FaultLabel.set_no_show_all(Prefs.LastFault.empty());
  Area.pack_start(FaultLabel, Gtk::PACK_SHRINK);

  // Nothing leaves the Sites list on the word of a server that lists no feed: the user decides.
  const bool Kept = !Prefs.KeptFeeds.empty() && FRemoveKept;
  // Kept needs both a sentence to show and a callback to run, so the notice and its button appear
  // together or not at all.
  KeptLabel.set_line_wrap(true);
  KeptLabel.set_max_width_chars(48);
  KeptLabel.set_halign(Gtk::ALIGN_START);
  KeptLabel.set_selectable(true);
  KeptLabel.set_text(Kept ? Prefs.KeptFeeds : std::string());
  KeptLabel.set_no_show_all(!Kept);
  RemoveKeptBt.set_halign(Gtk::ALIGN_START);
  RemoveKeptBt.set_no_show_all(!Kept);
  // The button is on show only when FRemoveKept is set, so the call needs no test. It acts at
  // once: cancelling the dialog afterwards does not undo it.
  RemoveKeptBt.signal_clicked().connect([this] {
    FRemoveKept();
    KeptLabel.hide();
    RemoveKeptBt.hide();
  });
  Area.pack_start(KeptLabel, Gtk::PACK_SHRINK);
  Area.pack_start(RemoveKeptBt, Gtk::PACK_SHRINK);
}

TPreferencesSyncSection::~TPreferencesSyncSection() { *FAlive = false; }

// Copies just the three account fields; the notices and callbacks in Prefs stay as they are.
void TPreferencesSyncSection::Take(TSyncPreferences &Prefs) const {
  Prefs.Server = Server.get_text();
  Prefs.User = User.get_text();
  Prefs.Password = Password.get_text();
}

void TPreferencesSyncSection::CheckClick() {
  if (!FCheck)
    return;
  // Turned off before the call, so that an answer given within FCheck still leaves the button on.
  // Until the answer comes, no second check can start.
  CheckBt.set_sensitive(false);
  CheckResult.set_text(SSyncChecking);
  // The callback holds a weak pointer, so it does not keep the flag alive. It must test the flag
  // before using any member, since `this` may be gone by then.
  std::weak_ptr<bool> Alive = FAlive;
  FCheck(Server.get_text(), User.get_text(), Password.get_text(), [this, Alive](const std::string &Sentence) {
    const auto Live = Alive.lock();
    if (!Live || !*Live)
      return; // the dialog closed meanwhile
    CheckResult.set_text(Sentence);
    CheckBt.set_sensitive(true);
  });
}

} // namespace vesk
