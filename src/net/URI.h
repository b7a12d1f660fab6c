// Turns a stored feed address into the URL to request: split, percent-escape, join.
#pragma once

#include <cstdint>
#include <optional>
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

// An address's host as the per-host limits and rests count it: lower case, without the port;
// empty when the address has none.
std::string FeedHost(const std::string &Address);

// The pieces EncodeFeedURL is built from; texts are bytes, positions 1-based.
namespace uri_detail {

// Join options: a set of flags.
enum TJoinOption : unsigned { joUserInfo = 1u, joFragment = 2u };

// The parts of an address.
TIdURI SplitURL(const std::string &Address);
// Builds an address from its parts; nothing when Scheme or Host is empty.
std::optional<std::string> JoinURL(const TIdURI &U, unsigned Options);
// Percent-escaping of a directory path or document name, and of a query.
std::string EncodePath(const std::string &Text);
std::string EncodeQuery(const std::string &Text);
// The text before the first Delimiter; Source keeps what follows it (empty when there is none).
std::string FetchToken(std::string &Source, const std::string &Delimiter);
// The last 1-based position at or before Start where Sub occurs in Text ignoring letter case,
// or 0. Start -1 means the end; a Start beyond the last possible place is brought back to it.
int64_t LastPos(const std::string &Sub, const std::string &Text, int64_t Start);
// Turns every backslash into a slash.
void ForwardSlashes(std::string &Text);

} // namespace uri_detail

} // namespace vesk
