// Splits a stored feed address into its parts, percent-escapes path, document and query,
// and joins them again without user info, fragment or a port of 80.
#include "net/URI.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace vesk {

namespace uri_detail {

namespace {

// 1-based position of the first Sub in Text, 0 when absent.
int64_t Pos(const std::string &Sub, const std::string &Text) {
  const size_t At = Text.find(Sub);
  return At == std::string::npos ? 0 : static_cast<int64_t>(At) + 1;
}

char LowerAscii(char Ch) { return (Ch >= 'A' && Ch <= 'Z') ? static_cast<char>(Ch - 'A' + 'a') : Ch; }

std::string Escape(const std::string &Text, bool (*NeedsEscape)(unsigned char)) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Result;
  Result.reserve(Text.size());
  for (const char Ch : Text) {
    const auto Byte = static_cast<unsigned char>(Ch);
    if (NeedsEscape(Byte)) {
      Result += '%';
      Result += Hex[Byte >> 4];
      Result += Hex[Byte & 0x0F];
    } else {
      Result += Ch;
    }
  }
  return Result;
}

bool IsPathSign(unsigned char Byte) {
  switch (Byte) {
  case ' ':
  case '#':
  case '%':
  case '*':
  case '+':
  case '<':
  case '>':
  case '[':
  case ']': return true;
  default: return Byte < 0x20 || Byte >= 0x80;
  }
}

// Unlike a path, "+" and the byte 0x80 stay, and the limit below is 0x21.
bool IsQuerySign(unsigned char Byte) {
  switch (Byte) {
  case ' ':
  case '#':
  case '%':
  case '*':
  case '<':
  case '>':
  case '[':
  case ']': return true;
  default: return Byte < 0x21 || Byte > 0x80;
  }
}

// The query start q (first "?", else first "=") and the path end s (the last "/" before q).
void FindQueryAndPathEnd(const std::string &W, int64_t &q, int64_t &s) {
  q = Pos("?", W);
  if (q == 0)
    q = Pos("=", W);
  s = LastPos("/", W, q > 0 ? q : -1);
}

// Document and Query from W (steps shared by absolute and relative addresses).
void TakeDocumentAndQuery(const std::string &W, int64_t q, int64_t s, TIdURI &U) {
  if (q > 0) {
    U.Document = W.substr(0, static_cast<size_t>(q - 1));
    U.Query = W.substr(static_cast<size_t>(q - 1));
  } else {
    U.Document = W;
  }
  U.Document.erase(0, std::min(static_cast<size_t>(s), U.Document.size()));
}

} // namespace

std::string FetchToken(std::string &Source, const std::string &Delimiter) {
  const size_t At = Delimiter.empty() ? std::string::npos : Source.find(Delimiter);
  std::string Token;
  if (At == std::string::npos) {
    Token.swap(Source);
    Source.clear();
  } else {
    Token = Source.substr(0, At);
    Source.erase(0, At + Delimiter.size());
  }
  return Token;
}

int64_t LastPos(const std::string &Sub, const std::string &Text, int64_t Start) {
  if (Sub.empty() || Sub.size() > Text.size())
    return 0;
  const auto LastPlace = static_cast<int64_t>(Text.size() - Sub.size()) + 1;
  if (Start == -1 || Start > LastPlace)
    Start = LastPlace;
  for (int64_t At = Start; At >= 1; --At) {
    bool Match = true;
    for (size_t i = 0; i < Sub.size() && Match; ++i)
      Match = LowerAscii(Text[static_cast<size_t>(At - 1) + i]) == LowerAscii(Sub[i]);
    if (Match)
      return At;
  }
  return 0;
}

void ForwardSlashes(std::string &Text) {
  // Byte by byte: in UTF-8 a backslash byte is never part of a longer sequence.
  std::replace(Text.begin(), Text.end(), '\\', '/');
}

std::string EncodePath(const std::string &Text) { return Escape(Text, IsPathSign); }

std::string EncodeQuery(const std::string &Text) { return Escape(Text, IsQuerySign); }

TIdURI SplitURL(const std::string &Address) {
  TIdURI U;
  U.FullURI = Address;
  ForwardSlashes(U.FullURI);
  std::string W = U.FullURI;
  U.IPVersion = "IPv4";

  int64_t q = 0, s = 0;
  const int64_t p = Pos("://", W);
  if (p > 0) {
    U.Scheme = W.substr(0, static_cast<size_t>(p - 1));
    W.erase(0, static_cast<size_t>(p + 2));

    std::string A = FetchToken(W, "/");
    const int64_t a = Pos("@", A);
    if (a > 0) {
      U.UserPassword = A.substr(0, static_cast<size_t>(a - 1));
      A.erase(0, static_cast<size_t>(a));
    }
    U.User = FetchToken(U.UserPassword, ":");
    if (U.User.empty())
      U.UserPassword.clear(); // a password without a user name is dropped

    const size_t Open = A.find('['), Close = A.find(']');
    if (Open != std::string::npos && Close != std::string::npos && Close > Open) {
      U.Host = FetchToken(A, "]");
      U.Host.erase(0, U.Host.find('[') + 1);
      FetchToken(A, ":");
      U.IPVersion = "IPv6";
    } else {
      U.Host = FetchToken(A, ":");
    }
    U.Port = A;

    FindQueryAndPathEnd(W, q, s);
    U.Path = "/" + W.substr(0, static_cast<size_t>(s));
    TakeDocumentAndQuery(W, q, s, U);
    U.Fragment = U.Document;
    U.Document = FetchToken(U.Fragment, "#");
  } else {
    FindQueryAndPathEnd(W, q, s);
    TakeDocumentAndQuery(W, q, s, U);
    U.Path = W.substr(0, static_cast<size_t>(s));
  }

  // A "#" inside the query ends it; what follows is the fragment.
  if (U.Fragment.empty()) {
    U.Fragment = U.Query;
    U.Query = FetchToken(U.Fragment, "#");
  }
  return U;
}

std::optional<std::string> JoinURL(const TIdURI &U, unsigned Options) {
  if (U.Scheme.empty())
    return std::nullopt;
  std::string Text = U.Scheme + "://";
  if ((Options & joUserInfo) && !U.User.empty()) {
    Text += U.User;
    if (!U.UserPassword.empty())
      Text += ":" + U.UserPassword;
    Text += "@";
  }
  if (U.Host.empty())
    return std::nullopt;
  if (U.IPVersion == "IPv6")
    Text += "[" + U.Host + "]";
  else
    Text += U.Host;
  // Whatever the scheme, a port of exactly "80" is left out.
  if (!U.Port.empty() && U.Port != "80")
    Text += ":" + U.Port;
  Text += U.Path + U.Document + U.Query;
  if ((Options & joFragment) && !U.Fragment.empty())
    Text += "#" + U.Fragment;
  return Text;
}

} // namespace uri_detail

std::string EncodeFeedURL(const std::string &Address) {
  using namespace uri_detail;
  if (Address.empty())
    return std::string();
  TIdURI U = SplitURL(Address);
  U.Path = EncodePath(U.Path);
  U.Document = EncodePath(U.Document);
  U.Query = EncodeQuery(U.Query);
  return JoinURL(U, 0).value_or(std::string());
}

std::string FeedHost(const std::string &Address) {
  GError *Error = nullptr;
  GUri *Uri = g_uri_parse(EncodeFeedURL(Address).c_str(), G_URI_FLAGS_NONE, &Error);
  // Deliberately dropped: an address that doesn't parse has no host, and its fetch fails at its start.
  g_clear_error(&Error);
  std::string Host = Uri && g_uri_get_host(Uri) ? g_uri_get_host(Uri) : "";
  if (Uri)
    g_uri_unref(Uri);
  for (char &C : Host)
    C = g_ascii_tolower(C);
  return Host;
}

} // namespace vesk
