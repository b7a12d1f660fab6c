#include "app/PreferencesDialog.h"

#include <gtkmm.h>

#include <algorithm>

namespace vesk {

bool TGtkPreferencesDialog::Edit(TReaderSettings &Settings) { return Run(Settings, nullptr); }

bool TGtkPreferencesDialog::Edit(TReaderSettings &Settings, TSyncPreferences &Sync) { return Run(Settings, &Sync); }

bool TGtkPreferencesDialog::Run(TReaderSettings &Settings, TSyncPreferences *Sync) {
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
  Gtk::CheckButton Discover(SDiscoverLabel);
  Notify.set_active(Settings.Notify);
  Formats.set_active(ReadsMoreFormats(Settings.Formats));
  Discover.set_active(Settings.Discover);
  Gtk::CheckButton PageStyle(SPageStyleLabel);
  PageStyle.set_active(Settings.PageStyle == TPageStyle::System);
  for (Gtk::CheckButton *Box : {&Notify, &Formats, &Discover, &PageStyle})
    Area->pack_start(*Box, Gtk::PACK_SHRINK);

  // Screen readers hear each control by its label; the combo box is labelled by its row's text.
  Interval.get_accessible()->set_name("Refresh interval");
  Interval.get_accessible()->set_description(SRefreshLabel);
  Dialog.get_accessible()->set_name(SPreferencesTitle);

  std::unique_ptr<TPreferencesSyncSection> SyncSection;
  if (Sync)
    SyncSection = std::make_unique<TPreferencesSyncSection>(*Area, *Sync);

  Dialog.show_all();
  const int Response = Answer ? Answer(Dialog) : Dialog.run();
  if (Response != Gtk::RESPONSE_OK)
    return false;
  const int Active = Interval.get_active_row_number();
  if (Active >= 0)
    Settings.RefreshMinutes = Choices[static_cast<size_t>(Active)];
  Settings.Notify = Notify.get_active();
  Settings.Formats = FormatsWithMore(Settings.Formats, Formats.get_active());
  Settings.Discover = Discover.get_active();
  Settings.PageStyle = PageStyle.get_active() ? TPageStyle::System : TPageStyle::Design;
  if (SyncSection)
    SyncSection->Take(*Sync);
  return true;
}

} // namespace vesk
