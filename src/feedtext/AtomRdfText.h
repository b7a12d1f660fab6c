// Small text helpers and namespace names shared by the Atom and RDF sniff and reader.
#pragma once

#include <string_view>

namespace vesk::atomrdf {

// The sniff compares these names as whole strings, case included, so a closing "/" or "#" is part
// of the name.
inline constexpr const char *AtomNs10 = "http://www.w3.org/2005/Atom";
inline constexpr const char *AtomNs03 = "http://purl.org/atom/ns#";
inline constexpr const char *RdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char *Rss10Ns = "http://purl.org/rss/1.0/";
inline constexpr const char *Rss090Ns = "http://my.netscape.com/rdf/simple/0.9/";
inline constexpr const char *DcNs = "http://purl.org/dc/elements/1.1/";

inline bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The result points into the caller's text, which must outlive it. Text of blanks alone gives an
// empty view.
inline std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 sequences pass through
// untouched.
inline char LowerChar(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Text equals Lower (given in lower case) without regard to ASCII case.
inline bool SameNoCase(std::string_view Text, std::string_view Lower) {
  if (Text.size() != Lower.size())
    return false;
  // Only Text is lowered here: a capital in Lower would never match.
  for (size_t I = 0; I < Text.size(); ++I)
    if (LowerChar(Text[I]) != Lower[I])
      return false;
  return true;
}

inline bool StartsNoCase(std::string_view Text, std::string_view Lower) {
  return Text.size() >= Lower.size() && SameNoCase(Text.substr(0, Lower.size()), Lower);
}

inline bool ContainsNoCase(std::string_view Text, std::string_view Lower) {
  // The sum stands on the left because Text.size() - Lower.size() would wrap round when Lower is
  // the longer one. An empty Lower is found in any text but an empty one too.
  for (size_t I = 0; I + Lower.size() <= Text.size(); ++I)
    if (SameNoCase(Text.substr(I, Lower.size()), Lower))
      return true;
  return false;
}

} // namespace vesk::atomrdf
