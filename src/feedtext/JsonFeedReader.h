// Feeds in JSON Feed 1.0 and 1.1 (jsonfeed.org), read into the same records as RSS when the
// [Reader] Formats setting names json. Only a text the RSS pre-check refused comes here.
//
// Mapping:
//   channel  title; link = home_page_url; description; language; image url = icon;
//            version "json1.0" or "json1.1"; encoding "UTF-8".
//   item     guid = id (a number as its text; an item without an id, or with a blank one, is left
//            out); link = url; title; description = content_html, else content_text, else summary
//            (both plain text, escaped); pubDate = date_published, else date_modified, as written;
//            author = the names of authors, else of the older author, else the feed's, joined by
//            ", "; category = tags joined by ", "; enclosures = attachments (url, mime_type,
//            size_in_bytes).
// Plain texts (titles, the feed's description, content_text, summary) are escaped (& < >), as an
// Atom text construct of type text is. Links and the icon are resolved against BaseAddress when
// relative. Keys starting with "_" (extensions) and keys the mapping does not use are passed over
// whatever they hold; a used key of the wrong type fails the whole feed, null counts as absent.
#pragma once

#include "feedtext/RssRecords.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vesk {

// The largest JSON feed read (a thousand long items stay far below it) and the deepest nesting
// of arrays and objects taken (the format itself nests four levels; extensions get room).
constexpr size_t MaxJsonFeedSize = size_t{16} * 1024 * 1024;
constexpr int MaxJsonFeedDepth = 64;

// Whether Data looks like JSON rather than markup: its first character past a UTF-8 BOM and
// blanks is "{". Such a text, when JSON Feed is read, gets the JSON reader's answer.
bool LooksLikeJson(const char *Data, size_t Size);

struct TJsonFeedResult {
  bool Ok = false;
  std::string Message; // "Error, the feed's JSON ..." when not Ok
};

// Reads Text into Head and Items. On a fault Items is empty (absent) and Message is one sentence
// naming it: too large, nested too deeply, not valid JSON, not an object, no JSON Feed version,
// or a key holding the wrong type.
TJsonFeedResult ReadJsonFeed(std::string_view Text, const std::string &BaseAddress, TRssHead &Head,
                             std::unique_ptr<TRssItemList> &Items);

// The address a JSON feed gives for itself (feed_url, absolute http or https only) and its title;
// false when Text is no JSON feed the reader would take.
bool FindJsonFeedSelfLink(std::string_view Text, std::string &Url, std::string &Title);

} // namespace vesk
