// Any bytes read as a JSON feed: straight into the reader, and through the whole headless read of
// a file with JSON Feed on (beside the other formats). Every outcome is a result or one sentence;
// what the reader lists shows as the window shows it; RSS reads exactly as without JSON Feed.
#include "FeedShow.h"
#include "FuzzSupport.h"
#include "feedtext/FeedFile.h"
#include "feedtext/FeedLinks.h"
#include "feedtext/JsonFeedReader.h"

namespace {

using namespace vesk;

const TFeedFormats Everything = ParseFeedFormats("rss,atom,rdf,json");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  static const fuzz::TScratchFile File("vesk-fuzz-jsonfeed");
  const std::string Bytes = fuzz::Text(Data, Size);

  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  const TJsonFeedResult Direct = ReadJsonFeed(Bytes, "http://feeds.example/dir/feed.json", Head, Items);
  VESK_FUZZ_CHECK(Direct.Ok ? Direct.Message.empty() && Items != nullptr
                            : Direct.Message.rfind("Error, the feed's JSON ", 0) == 0 && Items == nullptr);
  if (Direct.Ok) {
    VESK_FUZZ_CHECK(Head.Version == "json1.0" || Head.Version == "json1.1");
    for (const auto &Item : *Items)
      VESK_FUZZ_CHECK(!Item->Guid.empty());
    fuzz::ShowFeed(Head, *Items);
  }

  File.Write(Bytes);
  TRssHead RssHead, FileHead;
  std::unique_ptr<TRssItemList> RssItems, FileItems;
  const TFeedFileResult Rss = ReadFeedFile(File.Name, RssHead, RssItems);
  const TFeedFileResult Read = ReadFeedFile(File.Name, TFeedReadOptions{Everything, ""}, FileHead, FileItems);
  VESK_FUZZ_CHECK(Read.Outcome == ffOk ? Read.Message.empty() : !Read.Message.empty());
  if (Rss.Outcome != ffNoRssFormat)
    VESK_FUZZ_CHECK(Read.Outcome == Rss.Outcome && Read.Message == Rss.Message);
  if (Read.Outcome == ffOk)
    fuzz::ShowFeed(FileHead, *FileItems);

  std::string Url, Title;
  if (FindJsonFeedSelfLink(Bytes, Url, Title))
    VESK_FUZZ_CHECK(Url.empty() || Url.rfind("http", 0) == 0);
  ResolveFeedLink(File.Name, Everything);
  return 0;
}
