#include "platform/Dialogs.h"

#include <gtkmm.h>

namespace vesk {

std::string ErrorBoxText(const std::string &Text) {
  if (!Text.empty() && Text.back() == '.') return Text;
  return Text + ".";
}

TGtkDialogService::TGtkDialogService(Gtk::Window *Parent, std::string Title) : FParent(Parent), FTitle(std::move(Title)) {}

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
  if (FParent) Dialog.set_transient_for(*FParent);
  Dialog.set_position(Gtk::WIN_POS_CENTER);
  Dialog.set_resizable(false);
  Gtk::Label Label(Prompt, Gtk::ALIGN_START, Gtk::ALIGN_CENTER);
  Gtk::Entry Entry;
  Label.set_mnemonic_widget(Entry); // the prompt names the box for screen readers
  Entry.set_max_length(255);
  Entry.set_text(Value);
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
  if (Dialog.run() != Gtk::RESPONSE_OK) return false;
  Value = Entry.get_text();
  return true;
}

} // namespace vesk
