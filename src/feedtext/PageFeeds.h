// A web page's own feed: the feeds a page names in its head with
// <link rel="alternate" type="application/rss+xml" href="...">, for a page downloaded where a feed
// was expected.
#pragma once

#include "feedtext/FeedFormats.h"

#include <string>

namespace vesk {

struct TPageFeed {
  std::string Title;   // the link's title, else the page's title, else the address; one line
  std::string Address; // absolute http or https address
};

// The first feed Html's head names by a link whose rel holds "alternate" and whose type is
// application/rss+xml, or application/atom+xml / application/rdf+xml when that format is enabled.
// Its href is resolved against the head's <base href> and PageAddress; an address that is not
// http(s) or that is PageAddress itself is passed over. The page is parsed by libxml2's HTML
// parser without network, errors or warnings, up to its body. False when none is named.
bool FindPageFeed(const std::string &Html, const std::string &PageAddress, const TFeedFormats &Formats,
                  TPageFeed &Feed);

// "This page names a feed: TITLE (ADDRESS). Use it for this feed?"
std::string PageFeedQuestion(const TPageFeed &Feed);

} // namespace vesk
