// A download of any bytes read with every format on: Atom 1.0/0.3 and RSS 1.0/0.90 documents
// through the whole headless read (sniff, parse with blanks kept, reading, links resolved against
// an address), the bytes straight into the reader whatever their root, and the search for a web
// page's own feed. RSS must read exactly as without the formats.
#include "FeedShow.h"
#include "FuzzSupport.h"
#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedFile.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/PageBuilder.h"
#include "feedtext/PageFeeds.h"
#include "support/Errors.h"

namespace {

using namespace vesk;

const TFeedFormats Everything = ParseFeedFormats("rss,atom,rdf");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  static const fuzz::TScratchFile File("vesk-fuzz-otherfeed");
  const std::string Bytes = fuzz::Text(Data, Size);
  File.Write(Bytes);

  TRssHead RssHead, Head;
  std::unique_ptr<TRssItemList> RssItems, Items;
  const TFeedFileResult Rss = ReadFeedFile(File.Name, RssHead, RssItems);
  const TFeedFileResult Read =
      ReadFeedFile(File.Name, TFeedReadOptions{Everything, "http://feeds.example/dir/feed.xml"}, Head, Items);
  VESK_FUZZ_CHECK(Read.Outcome == ffOk ? Read.Message.empty() : !Read.Message.empty());
  if (Rss.Outcome != ffNoRssFormat) {
    // What RSS reads is never touched by the formats.
    VESK_FUZZ_CHECK(Read.Outcome == Rss.Outcome && Read.Message == Rss.Message);
    VESK_FUZZ_CHECK(Head.Title == RssHead.Title && Head.Version == RssHead.Version);
  } else {
    VESK_FUZZ_CHECK(Read.Outcome == ffOk || Read.Outcome == ffNoRssFormat || Read.Outcome == ffLoadFailed);
    if (SniffOtherFeed(Bytes.data(), Bytes.size(), Everything) == okNone)
      VESK_FUZZ_CHECK(Read.Outcome == ffNoRssFormat);
  }
  if (Read.Outcome == ffOk) {
    VESK_FUZZ_CHECK(Items != nullptr);
    fuzz::ShowFeed(Head, *Items);
  }

  // The reader on whatever the parser builds, sniffed or not.
  TParsedFeedDocument Doc(Bytes, true);
  if (Doc.Load()) {
    TRssHead DirectHead;
    std::unique_ptr<TRssItemList> DirectItems;
    if (ReadOtherFeedDocument(Doc, Everything, "", DirectHead, DirectItems) == orOk) {
      VESK_FUZZ_CHECK(DirectItems != nullptr);
      fuzz::ShowFeed(DirectHead, *DirectItems);
    }
    VESK_FUZZ_CHECK(Doc.Document() == nullptr);
  }

  TPageFeed Feed;
  if (FindPageFeed(Bytes, "http://pages.example/a/b.html", Everything, Feed)) {
    VESK_FUZZ_CHECK(Feed.Address.rfind("http", 0) == 0 && !Feed.Title.empty());
    PageFeedQuestion(Feed);
  }
  return 0;
}
