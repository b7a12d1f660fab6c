// Feeds in Atom 1.0, Atom 0.3, RSS 1.0 and RSS 0.90, read into the same records as RSS when the
// [Reader] Formats setting names them. Only a document the RSS pre-check refused comes here; it is
// parsed as it stands (no repair), with the feed parser's settings, blank text kept.
//
// Mapping:
//   channel  title; link = the alternate link; description = subtitle (0.3: tagline); copyright =
//            rights (0.3: copyright); lastBuildDate = updated (0.3: modified); language = the feed
//            element's xml:lang as written; image url = logo, else icon.
//   item     title; link = the alternate link; description = content when present and inline,
//            else summary; pubDate = updated, else published (0.3: modified, else issued), as
//            written; category = the first category's term.
//   RDF      channel, image and item elements in the RSS 1.0 or 0.90 namespace, with dc:language,
//            dc:date and dc:rights on the channel, dc:date and dc:subject on items.
//   version  "atom1.0", "atom0.3", "rss1.0", "rss0.90"; encoding as for RSS.
// Text constructs become HTML: text is escaped (& < >), html is taken as decoded once, xhtml (also
// typed "application/xhtml+xml") is the markup inside its div (prefixes kept). Atom 0.3: mode
// "escaped" is html when the type says html, else text; "xml" (the default) is the inline markup
// (inside its div for application/xhtml+xml); "base64" is decoded as UTF-8. In inline markup a
// CDATA section stands for its text. Blanks at both ends are trimmed. Links, logo and icon are resolved against the xml:base in scope; a
// relative one left over is resolved against BaseAddress, or kept when that is empty.
#pragma once

#include "feedtext/FeedFormats.h"
#include "feedtext/FeedXml.h"
#include "feedtext/RssReader.h"
#include "feedtext/RssRecords.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vesk {

enum TOtherFeedKind { okNone = 0, okAtom, okRdf };

// What the start of a document says: okAtom when its root element is feed in the Atom 1.0 or 0.3
// namespace, okRdf when it is RDF in the RDF namespace, each only when that format is enabled;
// okNone otherwise. The XML declaration, comments, processing instructions and a DOCTYPE before
// the root are passed over; a UTF-16 text is looked at through its ASCII characters.
TOtherFeedKind SniffOtherFeed(const char *Data, size_t Size, const TFeedFormats &Formats);

// The format a document is in when the reader reads that format but Formats leaves it off (so the
// pre-check's "no RSS format" is only the settings'); okNone otherwise.
TOtherFeedKind SniffFormatOff(const char *Data, size_t Size, const TFeedFormats &Formats);
// "Atom", "RSS 1.0": the format's name in the status line and the offer to read it.
const char *OtherFeedName(TOtherFeedKind Kind);
// "This feed is Atom." and "This feed is Atom. Read Atom feeds too?"
std::string FormatOffText(TOtherFeedKind Kind);
std::string FormatOfferText(TOtherFeedKind Kind);
// The [Reader] Formats list with Kind's format turned on too.
std::string FormatsWith(const std::string &List, TOtherFeedKind Kind);

enum TOtherReadResult { orOk = 0, orNotFeed };

// Reads an open document (parsed keeping blank text) into Head and Items: orOk, or orNotFeed when
// its root is no enabled Atom feed or rdf:RDF holding an RSS 1.0/0.90 channel (the chain then
// shows "Error, no RSS format."). Progress runs over the root's child nodes as RSS reading runs
// over the channel's; on every outcome the document is closed and its text emptied, as
// ReadRssDocument does.
TOtherReadResult ReadOtherFeedDocument(TFeedDocument &Doc, const TFeedFormats &Formats, const std::string &BaseAddress,
                                       TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                                       const TRssReadProgress &Progress = {});

// Reference resolved against Base by RFC 3986 (libxml2); Reference itself when Base is empty or
// the reference is already absolute.
std::string ResolveAddress(const std::string &Reference, const std::string &Base);

namespace detail {
// An Atom text construct as HTML (Atom03: the 0.3 type and mode rules).
std::string AtomText(xmlNode *Node, bool Atom03);
} // namespace detail

} // namespace vesk
