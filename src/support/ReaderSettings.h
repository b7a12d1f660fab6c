// The reader's own preferences, kept under [Reader] in the settings file: the background refresh
// interval, desktop notifications, the feed formats read beyond RSS, the discovery of a web
// page's feed, how long the library keeps read items and whether pages follow a dark desktop. A missing or unreadable key means its default, so a file that never had the
// section reads as the design's reader.
#pragma once

#include "support/PageLook.h"

#include <string>
#include <vector>

namespace vesk {

class TIniText;
class TIniBatch;

struct TReaderSettings {
  int RefreshMinutes = 60;     // 0: no refresh in the background
  bool Notify = true;          // a desktop notification when unread items rose
  std::string Formats = "rss"; // a comma list of rss, atom, rdf, json as written
  bool Discover = false;       // ask to use the feed a web page names
  int KeepDays = 180;          // read, unstarred items older than this leave the library; 0: never
  TPageStyle PageStyle = TPageStyle::Design; // System: built pages go dark with the desktop
  bool LocalDates = false;     // Dates=local: a feed's own list shows its dates as the views do
  std::string FormatsOffered;  // the formats (atom, rdf) the user was once offered to read
  bool TitleLinks = false;     // TitleLinks=1: an item page's title links to the item's address
};

TReaderSettings ReadReaderSettings(const TIniText &Ini);
// Whether the text holds the section at all (a rewrite of the file keeps it then).
bool HasReaderSettings(const TIniText &Ini);
// Writes every [Reader] key; the caller commits the batch (one atomic write).
void WriteReaderSettings(TIniBatch &Batch, const TReaderSettings &Reader);

// The refresh intervals offered, in minutes (0: off), and how each reads.
const std::vector<int> &RefreshChoices();
std::string RefreshChoiceText(int Minutes);

// Whether a Formats list reads more than RSS (names in any letter case, blanks ignored).
bool ReadsMoreFormats(const std::string &Formats);
// The Formats value after the "more than RSS" choice: a list that already reads more keeps its
// own words when the choice stays on; on from RSS alone is "rss,atom,rdf"; off is "rss". A json
// word is kept either way (",json" after "rss,atom,rdf" and "rss").
std::string FormatsWithMore(const std::string &Formats, bool More);

// Whether a Formats list reads JSON feeds.
bool ReadsJsonFormat(const std::string &Formats);
// The Formats value after the JSON Feed choice: on adds ",json" unless the list reads it already;
// off drops every json word and keeps the others as written ("rss" when none is left).
std::string FormatsWithJson(const std::string &Formats, bool Json);

} // namespace vesk
