// The three HTML pages the content window shows: the channel page, an item page and the about
// page, built anew per request from the records. Feed values written as content go in verbatim
// (markup renders as markup); values inside an attribute have each double quote written as
// "&quot;" and nothing else changed. No page declares a character set. Each page takes its
// colours from a palette: the design's (the default) or the dark style of the same layout.
#pragma once

#include "feedtext/PageColours.h"
#include "feedtext/RssRecords.h"
#include "support/SettingsRecords.h"

#include <string>

namespace vesk {

// The channel's image, title, description, language, last update and copyright, and the footer.
std::string BuildChannelPage(const TRssHead &Head, const TPageColours &Colours = DesignPageColours());
// One item's title, description, link and date; the language is the channel's. Then each of its
// enclosures: its file name (linked to EnclosureLinkBase + the percent-encoded address, which the
// browser view hands to the desktop on a click, with its type), type and size, written as text.
// LinkTitle ([Reader] TitleLinks=1): the title links to the item's address, as "[+]" does.
std::string BuildItemPage(const TRssItem &Item, const TRssHead &Head,
                          const TPageColours &Colours = DesignPageColours(), bool LinkTitle = false);

// The address form of an enclosure's link on an item page.
constexpr const char *EnclosureLinkBase = "vesk://enclosure/";
// The fixed about page: logo from Popups.SiteLink + "/logo.jpg", the built-in texts and the links.
std::string BuildAboutPage(const TPopups &Popups, const TPageColours &Colours = DesignPageColours());

// The attribute rule: every double quote written as "&quot;".
std::string QuoteAttribute(const std::string &Value);

} // namespace vesk
