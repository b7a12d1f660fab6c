// The Preferences dialog's section "Sync with a Tiny Tiny RSS server": server address, user and
// password entries, a Check button whose login runs off the main thread and whose sentence
// shows in the section, and the last sync's fault. Built into the dialog's content area after
// the reader's own controls.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

namespace vesk {

constexpr const char *SSyncHeading = "Sync with a Tiny Tiny RSS server";
constexpr const char *SSyncServerLabel = "_Server address:";
constexpr const char *SSyncUserLabel = "_User:";
constexpr const char *SSyncPasswordLabel = "_Password:";
constexpr const char *SSyncCheckLabel = "Chec_k";
constexpr const char *SSyncChecking = "Logging in...";
constexpr const char *SSyncLastFault = "Last sync: ";

// What the section edits, and who logs in for its Check.
struct TSyncPreferences {
  std::string Server;
  std::string User;
  std::string Password; // never shown: the entry hides it
  std::string LastFault; // the last sync's sentence (empty: none)
  // Feeds kept though the server lists none any more: the sentence that says so (empty: none), and
  // what the button under it does (takes them out of the Sites list).
  std::string KeptFeeds;
  std::function<void()> RemoveKept;
  // Logs in with the values typed (server, user, password) off the main thread; Done gets the
  // sentence on the main loop. Unset: the button does nothing.
  std::function<void(const std::string &Server, const std::string &User, const std::string &Password,
                     std::function<void(const std::string &Sentence)> Done)>
      Check;
};

class TPreferencesSyncSection {
public:
  // Packs the section's controls at the end of Area, filled from Prefs.
  TPreferencesSyncSection(Gtk::Box &Area, const TSyncPreferences &Prefs);
  ~TPreferencesSyncSection();
  // The values typed, into Prefs.
  void Take(TSyncPreferences &Prefs) const;

  Gtk::Entry Server, User, Password;
  Gtk::Button CheckBt;
  Gtk::Label CheckResult; // the Check's sentence
  Gtk::Label FaultLabel;  // the last sync's fault
  Gtk::Label KeptLabel;   // the feeds kept though the server lists none
  Gtk::Button RemoveKeptBt;

private:
  void CheckClick();
  std::function<void()> FRemoveKept;
  std::function<void(const std::string &, const std::string &, const std::string &,
                     std::function<void(const std::string &)>)>
      FCheck;
  Gtk::Label FHeading;
  Gtk::Grid FGrid;
  Gtk::Label FServerLabel, FUserLabel, FPasswordLabel;
  Gtk::Box FCheckRow{Gtk::ORIENTATION_HORIZONTAL, 8};
  // A Check's answer that comes after the dialog closed finds this false.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace vesk
