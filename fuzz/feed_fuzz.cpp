// A downloaded feed of any bytes through the loading chain's display-free stages: ReadFeedFile on
// the download file (pre-check and rebuild, the XML load of the rebuilt lines, the reader), the
// item titles to plain text and the pages.
// The raw bytes also go to the XML load directly, so the reader sees documents the pre-check
// would have refused.
#include "FuzzSupport.h"
#include "feedtext/FeedFile.h"
#include "feedtext/FeedXml.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/PageBuilder.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/Errors.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// One download file per process, rewritten for each input and removed at exit.
struct TDownloadFile {
  std::string Name;
  TDownloadFile() {
    const char *Folder = std::getenv("TMPDIR");
    std::string Pattern = std::string(Folder && *Folder ? Folder : "/tmp") + "/vesk-fuzz-feed-XXXXXX";
    const int Fd = ::mkstemp(Pattern.data());
    VESK_FUZZ_CHECK(Fd >= 0);
    ::close(Fd);
    Name = Pattern;
  }
  ~TDownloadFile() { ::unlink(Name.c_str()); }
};

// The item titles as the list shows them and the pages.
void Show(const vesk::TRssHead &Head, const vesk::TRssItemList &Items) {
  using namespace vesk;
  BuildChannelPage(Head);
  for (const auto &Item : Items) {
    try {
      HtmlToText(Item->Title);
    } catch (const EConvertError &) {
    }
    BuildItemPage(*Item, Head);
  }
}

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
  Show(Head, *Items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  using namespace vesk;
  static TDownloadFile File;
  const std::string Bytes = fuzz::Text(Data, Size);
  {
    std::ofstream Out(File.Name, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    VESK_FUZZ_CHECK(Out.good());
  }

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
    Show(Head, *Items);
  }
  ReadAndShow(Bytes);
  return 0;
}
