/*
 * Fills a modal dialog's controls from the caller's structures, runs it, and copies the controls
 * back only on an OK response. Run builds all of it on the stack, adding the sync section and the
 * muted-words editor just when the caller passes their data. The editor changes its own entries
 * and its visible rows in step, and Run takes the entries over on Save. The sync section is read
 * back through its Take in the same step.
 */
#include "app/PreferencesDialog.h"

#include <gtkmm.h>

#include <algorithm>

namespace vesk {

namespace {

// The "Hide items containing" list: the entries, each with its feed, and below them the words to
// add with the feed they are for, "Add" and "Remove". Works on its own copy of the entries.
struct TMutedEditor {
  struct TColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> Words, Feed;
    TColumns() {
      add(Words);
      add(Feed);
    }
  } Columns;
  // Row N of Store shows Entries[N]. RemoveClick depends on this, so the rows must not be sorted
  // or filtered apart from the vector.
  std::vector<TMutedEntry> Entries;
  // Key and name of each feed, in the order of the combo box's rows after the first.
  std::vector<std::pair<std::string, std::string>> Feeds;
  Gtk::Box Box{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label Label{SMutedLabel, Gtk::ALIGN_START, Gtk::ALIGN_CENTER, true};
  Gtk::ScrolledWindow Scroll;
  // Members are initialised in declaration order: Columns must stand above Store, and Store above
  // List, since each is built from the one before.
  Glib::RefPtr<Gtk::ListStore> Store = Gtk::ListStore::create(Columns);
  Gtk::TreeView List{Store};
  Gtk::Box AddRow{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Entry Words;
  Gtk::ComboBoxText Feed;
  Gtk::Button Add{"_Add", true}, Remove{"_Remove", true};

  explicit TMutedEditor(const TMutedChoices &Choices) : Entries(Choices.Entries), Feeds(Choices.Feeds) {
    Label.set_mnemonic_widget(Words);
    List.append_column("Words", Columns.Words);
    List.append_column("Feed", Columns.Feed);
    List.set_headers_visible(true);
    Scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    Scroll.set_shadow_type(Gtk::SHADOW_IN);
    Scroll.set_size_request(-1, 110);
    Scroll.add(List);
    for (const TMutedEntry &E : Entries)
      AddRowOf(E);
    // "Every feed" goes in first, which shifts the others by one: combo row N is Feeds[N - 1].
    Feed.append(SMutedEveryFeed);
    for (const auto &F : Feeds)
      Feed.append(F.second);
    Feed.set_active(0);
    Words.set_placeholder_text("a word, or \"a phrase\"");
    Words.set_hexpand(true);
    AddRow.pack_start(Words, Gtk::PACK_EXPAND_WIDGET);
    AddRow.pack_start(Feed, Gtk::PACK_SHRINK);
    AddRow.pack_start(Add, Gtk::PACK_SHRINK);
    AddRow.pack_start(Remove, Gtk::PACK_SHRINK);
    Box.pack_start(Label, Gtk::PACK_SHRINK);
    Box.pack_start(Scroll, Gtk::PACK_SHRINK);
    Box.pack_start(AddRow, Gtk::PACK_SHRINK);
    // Enter in the words adds them (the dialog's default, Save, waits for the list).
    Words.signal_activate().connect([this] { AddClick(); });
    Add.signal_clicked().connect([this] { AddClick(); });
    Remove.signal_clicked().connect([this] { RemoveClick(); });
    List.get_selection()->signal_changed().connect([this] { UpdateRemove(); });
    // No selection signal has come yet, so the Remove button's first state is set by hand.
    UpdateRemove();
    List.get_accessible()->set_name("Hide items containing");
    Words.get_accessible()->set_name("Words to hide");
    Feed.get_accessible()->set_name("For which feed");
  }

  // An empty key means the entry holds for every feed, so it is answered before the search.
  std::string FeedName(const std::string &Key) const {
    if (Key.empty())
      return SMutedEveryFeed;
    for (const auto &F : Feeds)
      if (F.first == Key)
        return F.second;
    return Key; // a feed no longer in the Sites list: its address
  }
  void AddRowOf(const TMutedEntry &E) {
    Gtk::TreeModel::Row Row = *Store->append();
    Row[Columns.Words] = E.Text;
    Row[Columns.Feed] = FeedName(E.Feed);
  }
  void AddClick() {
    const int Chosen = Feed.get_active_row_number();
    // Row 0, and the -1 of a combo box with no active row, both give the empty key; row 2 gives
    // Feeds[1].first.
    const std::string Key = Chosen > 0 ? Feeds[static_cast<size_t>(Chosen - 1)].first : std::string();
    // A refused entry rings the bell and leaves the typed words in place, so the user can correct
    // them.
    if (!AddMutedEntry(Entries, Words.get_text(), Key)) {
      Words.error_bell();
      return;
    }
    // The row is made from the stored entry, not from the typed text. It relies on AddMutedEntry
    // putting the new entry last.
    AddRowOf(Entries.back());
    Words.set_text("");
  }
  void RemoveClick() {
    const auto Selected = List.get_selection()->get_selected();
    if (!Selected)
      return;
    // The list is flat, so the path's first number is the row: the third row gives 2. It must be
    // read before the row is erased, as Selected is no longer valid afterwards.
    const size_t Index = static_cast<size_t>(Store->get_path(Selected)[0]);
    if (Index < Entries.size())
      Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(Index));
    Store->erase(Selected);
  }
  void UpdateRemove() { Remove.set_sensitive(bool(List.get_selection()->get_selected())); }
};

} // namespace

// Sync and Muted may each be null, which leaves that section out. The sections are declared after
// Dialog, so on return they are destroyed before it.
bool TGtkPreferencesDialog::Run(TReaderSettings &Settings, TSyncPreferences *Sync, TMutedChoices *Muted) {
  Gtk::Dialog Dialog(SPreferencesTitle, true);
  if (FParent)
    Dialog.set_transient_for(*FParent);
  Dialog.set_resizable(false);
  Dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  Dialog.add_button("_Save", Gtk::RESPONSE_OK);
  Dialog.set_default_response(Gtk::RESPONSE_OK);

  Gtk::Box *Area = Dialog.get_content_area();
  Area->set_spacing(8);
  Area->set_border_width(12);

  Gtk::Box IntervalRow(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label IntervalLabel(SRefreshLabel, true);
  Gtk::ComboBoxText Interval;
  // The choices must be in ascending order, because upper_bound finds the insertion place by it:
  // with 30 and 60 on offer, a setting of 45 goes between them.
  std::vector<int> Choices = RefreshChoices();
  // A value typed into the file stays on offer, so saving other choices keeps it.
  if (std::find(Choices.begin(), Choices.end(), Settings.RefreshMinutes) == Choices.end())
    Choices.insert(std::upper_bound(Choices.begin(), Choices.end(), Settings.RefreshMinutes), Settings.RefreshMinutes);
  for (size_t I = 0; I < Choices.size(); ++I) {
    Interval.append(RefreshChoiceText(Choices[I]));
    if (Choices[I] == Settings.RefreshMinutes)
      Interval.set_active(static_cast<int>(I));
  }
  IntervalLabel.set_mnemonic_widget(Interval);
  IntervalRow.pack_start(IntervalLabel, Gtk::PACK_SHRINK);
  IntervalRow.pack_start(Interval, Gtk::PACK_SHRINK);
  Area->pack_start(IntervalRow, Gtk::PACK_SHRINK);

  Gtk::CheckButton Notify(SNotifyLabel);
  Gtk::CheckButton Formats(SFormatsLabel);
  Gtk::CheckButton JsonFormat(SJsonFormatLabel);
  Gtk::CheckButton Discover(SDiscoverLabel);
  Notify.set_active(Settings.Notify);
  // One Formats value carries two choices, so it is split here over two check boxes and put
  // together again on Save.
  Formats.set_active(ReadsMoreFormats(Settings.Formats));
  JsonFormat.set_active(ReadsJsonFormat(Settings.Formats));
  Discover.set_active(Settings.Discover);
  Gtk::CheckButton PageStyle(SPageStyleLabel);
  PageStyle.set_active(Settings.PageStyle == TPageStyle::System);
  Gtk::CheckButton LocalDates(SLocalDatesLabel);
  LocalDates.set_active(Settings.LocalDates);
  for (Gtk::CheckButton *Box : {&Notify, &Formats, &JsonFormat, &Discover, &PageStyle, &LocalDates})
    Area->pack_start(*Box, Gtk::PACK_SHRINK);

  // Screen readers hear each control by its label; the combo box is labelled by its row's text.
  Interval.get_accessible()->set_name("Refresh interval");
  Interval.get_accessible()->set_description(SRefreshLabel);
  Dialog.get_accessible()->set_name(SPreferencesTitle);

  std::unique_ptr<TPreferencesSyncSection> SyncSection;
  if (Sync)
    SyncSection = std::make_unique<TPreferencesSyncSection>(*Area, *Sync);
  // Below the settings: the words that hide items, with their own small editor.
  std::unique_ptr<TMutedEditor> MutedEditor;
  if (Muted) {
    MutedEditor = std::make_unique<TMutedEditor>(*Muted);
    Area->pack_start(MutedEditor->Box, Gtk::PACK_SHRINK);
  }

  // This also shows the children of both sections, except the widgets they marked with
  // set_no_show_all.
  Dialog.show_all();
  const int Response = Answer ? Answer(Dialog) : Dialog.run();
  // Closing the window by other means gives another response than OK and counts as a cancel.
  if (Response != Gtk::RESPONSE_OK)
    return false;
  // With no active row the number is -1, and the interval stays as it was.
  const int Active = Interval.get_active_row_number();
  if (Active >= 0)
    Settings.RefreshMinutes = Choices[static_cast<size_t>(Active)];
  Settings.Notify = Notify.get_active();
  // The inner call's result feeds the outer one, so both check boxes end up in the one value.
  Settings.Formats = FormatsWithJson(FormatsWithMore(Settings.Formats, Formats.get_active()), JsonFormat.get_active());
  Settings.Discover = Discover.get_active();
  Settings.PageStyle = PageStyle.get_active() ? TPageStyle::System : TPageStyle::Design;
  Settings.LocalDates = LocalDates.get_active();
  if (SyncSection)
    SyncSection->Take(*Sync);
  // Only the entries go back; the feed list was input for the combo box.
  if (Muted)
    Muted->Entries = MutedEditor->Entries;
  return true;
}

} // namespace vesk
