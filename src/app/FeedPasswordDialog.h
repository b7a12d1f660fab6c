// The dialog a feed's password is typed into: when the feed's server asks for one (user name,
// password, "Remember" keeping them in the desktop's keyring), and from Edit for a feed that has
// one (change it, or forget it). Its widgets are named by their labels, so screen readers and
// tests find them; tests answer it through Answer instead of a person.
#pragma once

#include "net/FeedPasswords.h"

#include <functional>
#include <string>

namespace Gtk {
class Window;
class Dialog;
} // namespace Gtk

namespace vesk {

constexpr const char *SPasswordTitle = "Password";
constexpr const char *SFeedPasswordTitle = "Feed password";
constexpr const char *SUserNameLabel = "User name:";
constexpr const char *SPasswordLabel = "Password:";
constexpr const char *SRememberLabel = "Remember";
constexpr const char *SForgetPassword = "Forget password";
constexpr const char *SLoginRefused = "The user name or password was not accepted.";
// The Edit dialog's response that forgets the feed's password.
constexpr int ForgetResponse = 1;

// "The feed at example.com asks for a user name and password." and what the server says of itself.
std::string LoginQuestionText(const TLoginQuestion &Question);
// "The feed at example.com has a password. Type a new one to change it."
std::string EditLoginText(const std::string &Host);

class TFeedPasswordDialog {
public:
  explicit TFeedPasswordDialog(Gtk::Window *Parent) : FParent(Parent) {}

  // Asks for a login; true with Question's Login and Remember filled when the user chose OK.
  bool Ask(TLoginQuestion &Question);

  enum class TEdit { Kept, Changed, Forgotten };
  // Edits a feed's login: Login holds the one in use (its password never shown; left empty it
  // stays as it is); Remember whether it is in the keyring.
  TEdit Edit(const std::string &Host, TFeedLogin &Login, bool &Remember);

  // Answers instead of a person: gets the dialog, shown and ready, and gives the response.
  std::function<int(Gtk::Dialog &Dialog)> Answer;

private:
  int Run(Gtk::Dialog &Dialog);
  Gtk::Window *FParent; // not owned
};

} // namespace vesk
