// A web page's own feed: the feeds a page names in its head with
// <link rel="alternate" type="application/rss+xml" href="...">, for a page downloaded where a feed
// was expected.
#pragma once

#include "feedtext/FeedFormats.h"

#include <string>
#include <vector>

namespace vesk {

struct TPageFeed {
  std::string Title;   // the link's title, else the page's title, else the address; one line
  std::string Address; // absolute http or https address
};

// The feeds Html's head names by links whose rel holds "alternate" and whose type is
// application/rss+xml, or application/atom+xml / application/rdf+xml / application/feed+json when
// that format is enabled, in the page's order; with JSON Feed enabled, links typed
// application/json follow them (such a link is a feed only when what it serves names a JSON Feed
// version, which its read checks). Each href is resolved against the head's <base href> and
// PageAddress; an address that is not http(s), that is PageAddress itself or that is named already
// is passed over. The page is parsed by libxml2's HTML parser without network, errors or
// warnings, up to its body.
std::vector<TPageFeed> FindPageFeeds(const std::string &Html, const std::string &PageAddress,
                                     const TFeedFormats &Formats);

// The first of FindPageFeeds; false when none is named.
bool FindPageFeed(const std::string &Html, const std::string &PageAddress, const TFeedFormats &Formats,
                  TPageFeed &Feed);

// "This page names a feed: TITLE (ADDRESS). Use it for this feed?"
std::string PageFeedQuestion(const TPageFeed &Feed);

} // namespace vesk
