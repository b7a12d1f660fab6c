// A downloaded feed of any bytes through the loading chain's display-free stages: ReadFeedFile on
// the download file (pre-check and rebuild, the XML load of the rebuilt lines, the reader), the
// item titles to plain text and the pages.
// The raw bytes also go to the XML load directly, so the reader sees documents the pre-check
// would have refused.
#include "FeedShow.h"
#include "FuzzSupport.h"
#include "feedtext/FeedFile.h"
#include "feedtext/FeedXml.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/PageBuilder.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/Errors.h"

namespace {

void ReadAndShow(const std::string &Bytes) {
  using namespace vesk;
  TParsedFeedDocument Doc(Bytes);
  if (!Doc.Load())
    return; // "Error, cannot load XML data."
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  TRssReadResult Result = rrNoRoot;
  try {
    Result = ReadRssDocument(Doc, Head, Items);
  } catch (const ERssReadError &) {
    return; // the error box's cases
  } catch (const EConvertError &) {
    return;
  }
  VESK_FUZZ_CHECK(Doc.Document() == nullptr); // closed on every outcome
  if (Result != rrOk) {
    VESK_FUZZ_CHECK(!RssRefusalText(Result).empty());
    return;
  }
  VESK_FUZZ_CHECK(Items != nullptr);
  fuzz::ShowFeed(Head, *Items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  static const fuzz::TScratchFile File("vesk-fuzz-feed");
  const std::string Bytes = fuzz::Text(Data, Size);
  File.Write(Bytes);

  // The chain's read of the download file, then the pages of what it read.
  TLineList Lines;
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  const TFeedFileResult Read = ReadFeedFile(File.Name, Head, Items, &Lines);
  VESK_FUZZ_CHECK(Read.Outcome != ffFileNotFound);
  VESK_FUZZ_CHECK(Read.Outcome == ffOk ? Read.Message.empty() : !Read.Message.empty());
  if (Read.Outcome == ffNoRssFormat)
    VESK_FUZZ_CHECK(Lines.empty());
  else
    VESK_FUZZ_CHECK(Lines.size() >= 2 && Lines.back() == "</rss>");
  if (Read.Outcome == ffOk) {
    VESK_FUZZ_CHECK(Items != nullptr);
    fuzz::ShowFeed(Head, *Items);
  }
  ReadAndShow(Bytes);
  return 0;
}
