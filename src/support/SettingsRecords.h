// Settings records: the proxy in force and the about page's links. The main window owns the
// values of a run and hands them to whoever needs them.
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
  std::string SiteLink;
  std::string MailLink;
  std::string ProductsLink;
  std::string DateShown;
};

} // namespace vesk
