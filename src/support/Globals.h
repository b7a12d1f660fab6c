// Settings held for the whole run: the proxy in force, the about page's links, and the two paths.
#pragma once

#include <string>

namespace vesk {

struct TProxy {
  bool Autodetect = true;
  bool Enabled = false;
  std::string Address;
  std::string Port;
  bool Authenticate = false;
  std::string Username;
  std::string Password; // in clear in memory only; sealed on disk
  // The sealed text Password was read from, written back unchanged at every save (empty when the
  // file held none); whoever changes Password empties it.
  std::string SealedPassword;
};

struct TPopups {
  std::string Reserved1;
  std::string SiteLink;
  std::string MailLink;
  std::string Reserved2;
  std::string Reserved3;
  std::string Reserved4;
  std::string Reserved5;
  std::string ProductsLink;
  std::string DateShown;
};

extern TProxy Proxy;
extern TPopups Popups;
extern std::string SettingsPath; // full path of the settings file
extern std::string TempFolder;   // system temporary folder, with a trailing "/"

} // namespace vesk
