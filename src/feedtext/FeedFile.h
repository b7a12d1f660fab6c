// A feed file read in one go, without a window: the loading chain's pre-check, XML load and
// reading, with the chain's texts. For the headless tool, the benchmarks and the fuzz target; the
// window runs the same stages one message at a time (src/chain/FeedLoader).
#pragma once

#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedFormats.h"
#include "feedtext/RssRecords.h"
#include "support/LineList.h"

#include <memory>
#include <string>

namespace vesk {

enum TFeedFileOutcome {
  ffOk = 0,
  ffFileNotFound, // the file is missing or can't be read (Message says which)
  ffNoRssFormat,  // the pre-check refused the text
  ffLoadFailed,   // the rebuilt text is not XML the parser accepts
  ffReadFailed    // the reader refused the document or raised an error
};

struct TFeedFileResult {
  TFeedFileOutcome Outcome = ffOk;
  std::string Message; // the text the chain shows; empty for ffOk
  // With the formats (below): ffNoRssFormat only because the document's format is left off; the
  // Message then names it ("Error, no RSS format. This feed is Atom.").
  TOtherFeedKind FormatOff = okNone;
};

// Pre-checks FileName, loads the rebuilt lines (joined with CR LF, as the window's document takes
// them) and reads them into Head and Items. Rebuilt, when given, receives the pre-check's lines.
// A refused numeric reference or a node of mixed content ends in ffReadFailed with the error box's
// text (full stop added); Items then holds what was read so far.
TFeedFileResult ReadFeedFile(const std::string &FileName, TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                             TLineList *Rebuilt = nullptr);

// The format of the file's document when the pre-check refuses it only because Formats leaves it off.
TOtherFeedKind FileFormatOff(const std::string &FileName, const TFeedFormats &Formats);

// How a feed file is read beyond the design's RSS.
struct TFeedReadOptions {
  TFeedFormats Formats;    // the formats read besides RSS (none by default)
  std::string BaseAddress; // the feed's address: relative Atom/RDF links left over are resolved
                           // against it; empty keeps them as written
};

// ReadFeedFile with the formats: where the pre-check refuses the text as no RSS and the document
// is an Atom or RDF feed of an enabled format, it is parsed as it stands (ffLoadFailed with
// "Error, cannot load XML data." when it is not well-formed or larger than MaxOtherFeedSize) and
// read (AtomRdfReader.h). With JSON Feed among the formats, a refused text that starts as JSON is
// read by ReadJsonFeed (JsonFeedReader.h): ffReadFailed with its sentence when that fails. RSS goes
// exactly as above, whatever the options. A feed of a format left off is named (FormatOff).
TFeedFileResult ReadFeedFile(const std::string &FileName, const TFeedReadOptions &Options, TRssHead &Head,
                             std::unique_ptr<TRssItemList> &Items, TLineList *Rebuilt = nullptr);

// The most a feed file read as Atom or RDF may hold: the download's own limit.
constexpr size_t MaxOtherFeedSize = size_t{256} * 1024 * 1024;

// The whole file in Bytes; false when it can't be read or is larger than MaxOtherFeedSize.
bool ReadFeedBytes(const std::string &FileName, std::string &Bytes);
// The channel's ttl as written (the text of the first <ttl> before the first item, within the
// file's first 64 KiB); empty when there is none. The reader's records don't carry it.
std::string ReadChannelTtl(const std::string &FileName);

} // namespace vesk
