// How the library keeps an item's fields in its row: the enclosures in one text column, the time
// the views sort by, and the plain text the search indexes.
#pragma once

#include "feedtext/RssRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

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
