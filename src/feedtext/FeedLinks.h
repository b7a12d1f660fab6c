// Links handed to the reader from outside (the command line, a browser, a second start): each
// becomes the address and title of a new feed, or a refusal the user is told about.
#pragma once

#include "feedtext/FeedFormats.h"

#include <string>

namespace vesk {

struct TFeedLink {
  bool Accepted = false;
  std::string Url;     // the http or https address to store
  std::string Title;   // the name it suggests; may be empty
  std::string Refusal; // the message shown when not accepted
};

// The forms taken:
//   http://... and https://...            as they are, titled with the address itself
//   feed://host/path                       http://host/path
//   feed:https://... and feed:http://...   the address after "feed:"
//   a ".url" or ".desktop" link file       its link (by the forms above), titled with the file's
//                                          name less its extension (a desktop entry's Name= first)
//   any other local file                   an RSS document: its channel's atom:link rel="self"
//                                          address, titled with the channel's title; with Atom
//                                          among the Formats also an Atom feed: its link
//                                          rel="self" address, titled with the feed's title;
//                                          with JSON among them a JSON feed: its feed_url,
//                                          titled with its title
// Local files are absolute paths or file:// URIs. Scheme names compare without regard to case.
TFeedLink ResolveFeedLink(const std::string &Link, const TFeedFormats &Formats = {});

// The address forms alone: true with Url set when Address is one of the first three forms and
// names a host; blanks and control characters are refused.
bool FeedAddressToUrl(const std::string &Address, std::string &Url);

// The self address and the channel title of an RSS document's text; false when the text is no
// RSS document (Title is then left empty). Url is empty when the channel names no self address.
bool FindRssSelfLink(const std::string &Text, std::string &Url, std::string &Title);

// The same for an Atom 1.0 or 0.3 feed: its link rel="self" (resolved against the xml:base in
// scope) and its title; false when the text is no Atom feed.
bool FindAtomSelfLink(const std::string &Text, std::string &Url, std::string &Title);

} // namespace vesk
