// A feed file read in one go, without a window: the loading chain's pre-check, XML load and
// reading, with the chain's texts. For the headless tool, the benchmarks and the fuzz target; the
// window runs the same stages one message at a time (src/app/FeedLoader).
#pragma once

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
};

// Pre-checks FileName, loads the rebuilt lines (joined with CR LF, as the window's document takes
// them) and reads them into Head and Items. Rebuilt, when given, receives the pre-check's lines.
// A refused numeric reference or a node of mixed content ends in ffReadFailed with the error box's
// text (full stop added); Items then holds what was read so far.
TFeedFileResult ReadFeedFile(const std::string &FileName, TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                             TLineList *Rebuilt = nullptr);

// The channel's ttl as written (the text of the first <ttl> before the first item, within the
// file's first 64 KiB); empty when there is none. The reader's records don't carry it.
std::string ReadChannelTtl(const std::string &FileName);

} // namespace vesk
