/*
 * A login is asked for or edited in a modal dialog built afresh for each call. Ask and Edit add
 * their buttons, let one shared form fill the content area, and then Run shows the dialog and
 * waits for a response. The form is read after that response, and the caller's values are written
 * only on OK, so a cancelled dialog leaves them as they were.
 */
#include "app/FeedPasswordDialog.h"

#include <gtkmm.h>

namespace vesk {

namespace {

// The dialog's body: the text, the two entries and the check box, each entry labelled for screen
// readers by its label.
struct TLoginForm {
  // The widgets are members of the form, not managed by the dialog, so the form has to stay alive
  // while the dialog runs.
  Gtk::Label Text;
  Gtk::Grid Grid;
  Gtk::Label UserLabel{SUserNameLabel, Gtk::ALIGN_END, Gtk::ALIGN_CENTER};
  Gtk::Label PasswordLabel{SPasswordLabel, Gtk::ALIGN_END, Gtk::ALIGN_CENTER};
  Gtk::Entry User, Password;
  Gtk::CheckButton Remember{SRememberLabel};

  TLoginForm(Gtk::Dialog &Dialog, const std::string &Words, const TFeedLogin &Login, bool RememberOn) {
    Text.set_text(Words); // plain text: the server's words are never markup
    Text.set_line_wrap(true);
    Text.set_max_width_chars(50);
    Text.set_xalign(0);
    User.set_text(Login.User);
    // Enter in this entry presses the dialog's default button, which Run sets to OK.
    User.set_activates_default(true);
    // The entry is not filled from Login.Password, so the stored password is not shown even as
    // dots, and Edit can read an empty entry as no change.
    Password.set_visibility(false);
    Password.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
    Password.set_activates_default(true);
    Remember.set_active(RememberOn);
    UserLabel.set_mnemonic_widget(User);
    PasswordLabel.set_mnemonic_widget(Password);
    User.set_name(SUserNameLabel);
    Password.set_name(SPasswordLabel);
    Remember.set_name(SRememberLabel);
    User.get_accessible()->set_name("User name");
    Password.get_accessible()->set_name("Password");
    Grid.set_row_spacing(6);
    Grid.set_column_spacing(8);
    Grid.attach(UserLabel, 0, 0);
    Grid.attach(User, 1, 0);
    Grid.attach(PasswordLabel, 0, 1);
    Grid.attach(Password, 1, 1);
    Grid.attach(Remember, 1, 2);
    Gtk::Box *Area = Dialog.get_content_area();
    Area->set_spacing(10);
    Area->set_border_width(12);
    Area->pack_start(Text, Gtk::PACK_SHRINK);
    Area->pack_start(Grid, Gtk::PACK_SHRINK);
    // The keyboard starts where the typing is needed.
    if (Login.User.empty())
      User.grab_focus();
    else
      Password.grab_focus();
  }
};

void SetUp(Gtk::Dialog &Dialog, Gtk::Window *Parent, const char *Title) {
  if (Parent)
    Dialog.set_transient_for(*Parent);
  Dialog.set_resizable(false);
  Dialog.get_accessible()->set_name(Title);
}

} // namespace

std::string LoginQuestionText(const TLoginQuestion &Q) {
  std::string Text;
  // After a refused login the text opens with that notice on its own line, and the question
  // follows on the next.
  if (Q.Refused)
    Text = std::string(SLoginRefused) + "\n";
  Text += "The feed at " + Q.Host + " asks for a user name and password.";
  if (!Q.Realm.empty())
    Text += "\nThe server says: \"" + Q.Realm + "\"";
  return Text;
}

std::string EditLoginText(const std::string &Host) {
  return "The feed at " + Host + " has a password. Type a new one to change it.";
}

int TFeedPasswordDialog::Run(Gtk::Dialog &Dialog) {
  // This acts on buttons already in the dialog, so Ask and Edit add theirs before calling Run.
  Dialog.set_default_response(Gtk::RESPONSE_OK);
  Dialog.show_all();
  return Answer ? Answer(Dialog) : Dialog.run();
}

bool TFeedPasswordDialog::Ask(TLoginQuestion &Question) {
  Gtk::Dialog Dialog(SPasswordTitle, true);
  SetUp(Dialog, FParent, SPasswordTitle);
  Dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  Dialog.add_button("_OK", Gtk::RESPONSE_OK);
  TLoginForm Form(Dialog, LoginQuestionText(Question), Question.Login, Question.Remember);
  // Closing the window or pressing Escape also gives a response other than OK, and so counts as a
  // cancel.
  if (Run(Dialog) != Gtk::RESPONSE_OK)
    return false;
  Question.Login.User = Form.User.get_text();
  Question.Login.Password = Form.Password.get_text();
  Question.Remember = Form.Remember.get_active();
  return true;
}

TFeedPasswordDialog::TEdit TFeedPasswordDialog::Edit(const std::string &Host, TFeedLogin &Login, bool &Remember) {
  Gtk::Dialog Dialog(SFeedPasswordTitle, true);
  SetUp(Dialog, FParent, SFeedPasswordTitle);
  Dialog.add_button(SForgetPassword, ForgetResponse);
  Dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  Dialog.add_button("_OK", Gtk::RESPONSE_OK);
  TLoginForm Form(Dialog, EditLoginText(Host), Login, Remember);
  const int Response = Run(Dialog);
  // Nothing is erased here and Login stays as it was; the caller learns from the result that the
  // login is to be forgotten.
  if (Response == ForgetResponse)
    return TEdit::Forgotten;
  if (Response != Gtk::RESPONSE_OK)
    return TEdit::Kept;
  Login.User = Form.User.get_text();
  // An empty entry keeps the old password, while the user name above is taken as it stands.
  // Editing user "a" with password "x" to user "b" and typing no password gives "b" with "x".
  if (!Form.Password.get_text().empty())
    Login.Password = Form.Password.get_text();
  Remember = Form.Remember.get_active();
  return TEdit::Changed;
}

} // namespace vesk
