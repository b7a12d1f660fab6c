// The RSS document reader: fills the channel header and the item records from an open feed
// document, then closes the document in every case.
//
// What the main window's WMFeedParse does with ReadRssDocument:
//   rrOk            post WM_FEEDSHOW (Items holds the records, possibly none);
//   rrNoRoot, rrNotRss, rrNoChannel
//                   show the plain box with RssRefusalText(result) and end the chain
//                   (Items is absent: rrNoRoot/rrNotRss/rrNoChannel happen before it is created);
//   an exception    ERssReadError (an inspected node holds other than one text or CDATA node) or
//                   EConvertError (a refused numeric character reference in a CDATA section):
//                   let it reach the error box, which shows what() with a full stop added when it
//                   lacks one; no WM_FEEDSHOW. Items then holds the records read so far (not to be
//                   listed), Head what was read before the failure.
// On every outcome, exceptions included, the reader has already put the progress position back
// to 0, closed the document (its after-close handler releases the text and the download file)
// and emptied the document's text before it returns or throws.
#pragma once

#include "feedtext/FeedXml.h"
#include "feedtext/RssRecords.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vesk {

// An inspected node's content is not a single text or CDATA node.
class ERssReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The message of ERssReadError, as the error box shows it.
extern const char *const SElementNotSingleText; // "Element does not contain a single text node."

enum TRssReadResult { rrOk = 0, rrNoRoot, rrNotRss, rrNoChannel };

// "Selected file has invalid XML code." / "Selected file is not a valid RSS file." /
// "Selected RSS file has not channel information."; empty for rrOk.
std::string RssRefusalText(TRssReadResult Result);

// How the reading reaches the main window's progress bar. Any member may be empty.
struct TRssReadProgress {
  // Sets the bar's Tag: the channel's child node count less 1 (set once, before the walk).
  std::function<void(int Tag)> SetTag;
  // ShowProgress(Value): after each channel child node, its index from 0.
  std::function<void(int Value)> ShowProgress;
  // Puts the bar's position back to 0 (at the end, on every outcome).
  std::function<void()> ResetPosition;
};

// Reads Doc into Head and Items (see the outcomes above). Head is cleared first and its Encoding
// set; Items is replaced by a new empty list once the channel is found. The channel's child
// nodes are released from the tree as they are read, since the document is closed right after.
TRssReadResult ReadRssDocument(TFeedDocument &Doc, TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                               const TRssReadProgress &Progress = {});

// Rewrites the text of every CDATA section below Node (depth first, document order) with its
// numeric character references decoded. Null does nothing. Raises EConvertError for a refused
// reference.
void DecodeCdataSections(xmlNode *Node);

// An element's text by the reading rule: empty content gives "", one text node or one CDATA
// section gives its text; a node that is no element gives its own value. Raises ERssReadError
// for any other content.
std::string NodeText(const xmlNode *Node);

// A name in lower case, A to Z only.
std::string LowerAsciiName(const std::string &Name);

// Text with a full stop added when it does not end in one (the error box's rule).
std::string WithFullStop(const std::string &Text);

} // namespace vesk
