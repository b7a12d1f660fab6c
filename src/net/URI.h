// Turns a stored feed address into the URL to request: split, percent-escape, join.
#pragma once

#include <string>

namespace vesk {

struct TIdURI {
  std::string Document;
  std::string Scheme;
  std::string FullURI;
  std::string Port;
  std::string Path;
  std::string Host;
  std::string Fragment;
  std::string User;
  std::string UserPassword;
  std::string Query;
  std::string IPVersion;
};

// The address to request, or an empty text when the address can't be used.
std::string EncodeFeedURL(const std::string &Address);

} // namespace vesk
