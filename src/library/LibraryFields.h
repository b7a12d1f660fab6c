// How the library keeps an item's fields in its row: their columns, the enclosures in one text
// column, the time the views sort by, and the plain text the search indexes.
#pragma once

#include "feedtext/RssRecords.h"
#include "library/FeedStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// An item's kept fields as columns, in this order, as statements bind and read them from the
// column or parameter numbered First on.
constexpr const char *SItemFieldColumns = "title, link, description, pub_date, category, guid, enclosures";
void BindItemFields(TStatement &Q, int First, const TRssItem &Item);
void ReadItemFields(const TStatement &Q, int First, TRssItem &Item);

// Enclosures as one text: fields and records split by control characters no XML text can hold.
std::string EncodeEnclosures(const std::vector<TRssEnclosure> &Enclosures);
std::vector<TRssEnclosure> DecodeEnclosures(const std::string &Text);

// What the views sort by: the item's date when it reads as one and is not later than when the
// item was first seen (a date in the future never pins an item on top), else when first seen.
int64_t ItemSortTime(const std::string &PubDate, int64_t FirstSeen);

// A text as the page shows it, without markup, for the search index; never fails (a reference
// the converter refuses leaves the text with its tags removed only).
std::string SearchableText(const std::string &Html);

} // namespace vesk
