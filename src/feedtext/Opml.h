// OPML subscription lists: reading one (the feed documents' safe parser settings, a size cap),
// merging its feeds into a feed list (names made unique, addresses already listed skipped), and
// writing a feed list as OPML 2.0. Plain logic; the window and the command line share it.
#pragma once

#include <cstddef>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk {

// Largest OPML file read, in bytes.
constexpr size_t OpmlMaxFileSize = size_t{16} << 20;
// Longest name taken from an outline, in bytes: with any " (n)" added it still reads back whole
// from the settings file (2047 bytes a value).
constexpr size_t OpmlMaxNameBytes = 2000;
// Longest address taken; a longer one would not read back whole, so the outline is unusable.
constexpr size_t OpmlMaxAddressBytes = 2047;

constexpr const char *SOpmlCannotRead = "Error, cannot read the OPML file.";
constexpr const char *SOpmlTooLarge = "Error, the OPML file is larger than 16 MiB.";
constexpr const char *SOpmlNotXml = "Error, the OPML file is not well-formed XML.";
constexpr const char *SOpmlNotOpml = "Error, no OPML format.";
constexpr const char *SOpmlNoFeeds = "Error, the OPML file holds no feed address.";
constexpr const char *SOpmlNoName = "no name";
constexpr const char *SOpmlExportTitle = "Vesk RSS News Reader feeds";

// An OPML file that can't be used; what() is one of the fixed texts above.
class EOpmlError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TOpmlFeed {
  std::string Name;
  std::string Address;
};

// What a file offers: its usable feeds in document order, and how many outlines were unusable
// (a leaf outline without xmlUrl, or an xmlUrl that is empty, relative or otherwise no address).
struct TOpmlOutlines {
  std::vector<TOpmlFeed> Feeds;
  size_t WithoutAddress = 0;
};

// Reads at most OpmlMaxFileSize bytes; EOpmlError (cannot read, too large) otherwise.
std::string ReadOpmlFile(const std::string &FileName);

// The outlines of an OPML 1.0 or 2.0 text, at any depth under body. Name: title, else text,
// else "no name" (control characters made blanks, trimmed). EOpmlError when the text is no
// well-formed XML, its root is no opml element, or no outline has a usable feed address.
TOpmlOutlines ParseOpml(const std::string &Bytes);

// Whether the bytes look like the start of an OPML document (an opml root element in the first
// kilobytes): for telling an OPML file dropped under any name from other files.
bool LooksLikeOpml(const std::string &Head);

// Whether a local file is an OPML list to import when dropped: a regular file named *.opml (in
// any letter case), or one whose first kilobytes start an opml document. Never opens anything
// but a regular file, so a pipe or a device can't block the caller.
bool IsOpmlFile(const std::string &FileName);

// The outcome of adding a file's feeds to a list.
struct TOpmlMerge {
  std::vector<TOpmlFeed> Added; // to append, in document order, names already unique
  size_t AlreadyListed = 0;     // feeds whose address the list (or an earlier outline) has
  size_t WithoutAddress = 0;
};

// Decides what an import adds to List. A name already taken (exactly, case included) gets
// " (2)", " (3)", ...; an address is compared after the clean-up a download applies to it
// (EncodeFeedURL), so "http://host:80/a#top" and "http://host/a" are the same feed.
TOpmlMerge MergeOpmlFeeds(const std::vector<TOpmlFeed> &List, const TOpmlOutlines &Outlines);

// "N feeds added, M already in the list." and, with unusable outlines,
// "N feeds added, M already in the list, K outlines without a feed address."
std::string OpmlSummaryText(const TOpmlMerge &Merge);

// The list as an OPML 2.0 document in UTF-8, one rss outline per feed in list order. Bytes that
// are no UTF-8, and characters XML can't hold, become U+FFFD, so any XML parser reads it.
std::string BuildOpml(const std::vector<TOpmlFeed> &Feeds, std::time_t Created);

// An RFC 822 date in GMT with English names: "Tue, 15 Dec 2026 07:14:34 GMT".
std::string Rfc822Date(std::time_t Time);

} // namespace vesk
