#include "platform/Dialogs.h"

#include <gtkmm.h>

#include <algorithm>

namespace vesk {

namespace {
constexpr int SInputLimit = 255; // characters a person may type into the input box
} // namespace

std::string ErrorBoxText(const std::string &Text) {
  if (!Text.empty() && Text.back() == '.')
    return Text;
  return Text + ".";
}

TGtkDialogService::TGtkDialogService(Gtk::Window *Parent, std::string Title)
    : FParent(Parent), FTitle(std::move(Title)) {}

namespace {

int RunBox(Gtk::Window *Parent, const std::string &Caption, const std::string &Text, Gtk::MessageType Type,
           Gtk::ButtonsType Buttons) {
  std::unique_ptr<Gtk::MessageDialog> Box;
  if (Parent)
    Box = std::make_unique<Gtk::MessageDialog>(*Parent, Text, false, Type, Buttons, true);
  else
    Box = std::make_unique<Gtk::MessageDialog>(Text, false, Type, Buttons, true);
  Box->set_title(Caption);
  Box->set_position(Parent ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
  return Box->run();
}

} // namespace

void TGtkDialogService::ShowInformation(const std::string &Text) {
  RunBox(FParent, "Information", Text, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
}

void TGtkDialogService::ShowPlain(const std::string &Text) {
  RunBox(FParent, FTitle, Text, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_OK);
}

void TGtkDialogService::ShowError(const std::string &Text) {
  RunBox(FParent, FTitle, ErrorBoxText(Text), Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
}

bool TGtkDialogService::Confirm(const std::string &Text) {
  return RunBox(FParent, FTitle, Text, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO) == Gtk::RESPONSE_YES;
}

bool TGtkDialogService::InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) {
  Gtk::Dialog Dialog(Caption, true);
  if (FParent)
    Dialog.set_transient_for(*FParent);
  Dialog.set_position(Gtk::WIN_POS_CENTER);
  Dialog.set_resizable(false);
  Gtk::Label Label(Prompt, Gtk::ALIGN_START, Gtk::ALIGN_CENTER);
  Gtk::Entry Entry;
  Label.set_mnemonic_widget(Entry); // the prompt names the box for screen readers
  // One line: text pasted into the box keeps its first line, so an address copied with its line
  // break just works.
  Entry.property_truncate_multiline() = true;
  // The limit holds for typing only: a longer value offered is shown and kept whole. Whenever text
  // goes, the limit comes down with it (never below 255), so the value can't grow past it again.
  auto Limit = [](int Length) { return std::min(std::max(SInputLimit, Length), 65535); };
  Entry.set_max_length(Limit(static_cast<int>(Glib::ustring(Value).length())));
  Entry.set_text(Value);
  Entry.get_buffer()->signal_deleted_text().connect(
      [&Entry, Limit](guint, guint) { Entry.set_max_length(Limit(Entry.get_text_length())); });
  Entry.set_activates_default(true);
  Entry.set_width_chars(40);
  Gtk::Box *Area = Dialog.get_content_area();
  Area->set_spacing(6);
  Area->set_border_width(8);
  Area->pack_start(Label, Gtk::PACK_SHRINK);
  Area->pack_start(Entry, Gtk::PACK_SHRINK);
  Dialog.add_button("OK", Gtk::RESPONSE_OK);
  Dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  Dialog.set_default_response(Gtk::RESPONSE_OK);
  Dialog.show_all();
  Entry.grab_focus();
  Entry.select_region(0, -1);
  if (Dialog.run() != Gtk::RESPONSE_OK)
    return false;
  Value = Entry.get_text();
  return true;
}

bool TGtkDialogService::ChooseFile(TFileChoice Kind, const std::string &Title, const TFileFilter &Filter,
                                   std::string &Path) {
  // The desktop's own chooser where a portal offers one.
  const bool Save = Kind == TFileChoice::Save;
  auto Chooser = Gtk::FileChooserNative::create(
      Title, Save ? Gtk::FILE_CHOOSER_ACTION_SAVE : Gtk::FILE_CHOOSER_ACTION_OPEN, Save ? "_Save" : "_Open", "_Cancel");
  if (FParent)
    Chooser->set_transient_for(*FParent);
  Chooser->set_modal(true);
  auto Offered = Gtk::FileFilter::create();
  Offered->set_name(Filter.Name);
  for (const std::string &Pattern : Filter.Patterns)
    Offered->add_pattern(Pattern);
  Chooser->add_filter(Offered);
  auto All = Gtk::FileFilter::create();
  All->set_name("All files");
  All->add_pattern("*");
  Chooser->add_filter(All);
  if (Save) {
    Chooser->set_do_overwrite_confirmation(true);
    if (!Path.empty())
      Chooser->set_current_name(Path);
  }
  if (Chooser->run() != Gtk::RESPONSE_ACCEPT)
    return false;
  const std::string Chosen = Chooser->get_filename();
  if (Chosen.empty())
    return false; // a place that is no local file
  Path = Chosen;
  return true;
}

} // namespace vesk
