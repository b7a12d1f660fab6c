// Which feed formats the reader takes beyond RSS, from the [Reader] Formats list ("rss",
// "rss,atom", "ATOM, rdf", "rss,json", ...). RSS is always read; the others only when named.
#pragma once

#include <string>

namespace vesk {

struct TFeedFormats {
  bool Atom = false; // Atom 1.0 and 0.3
  bool Rdf = false;  // RSS 1.0 and 0.90 (rdf:RDF documents)
  bool Json = false; // JSON Feed 1.0 and 1.1
  bool AnyBeyondRss() const { return Atom || Rdf || Json; }
};

// The formats of a comma list of rss, atom, rdf and json, in any order and letter case, blanks around
// the words allowed; unknown words are passed over.
TFeedFormats ParseFeedFormats(const std::string &List);

} // namespace vesk
