#include "feedtext/FeedFile.h"

#include "feedtext/AtomRdfReader.h"
#include "feedtext/ChainTexts.h"
#include "feedtext/FeedXml.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/Errors.h"

#include <exception>
#include <fstream>

namespace vesk {

namespace {

// The document the pre-check refused, read as Atom or RDF when it is one of an enabled format;
// ffNoRssFormat otherwise.
TFeedFileResult ReadOtherFeedFile(const std::string &FileName, const TFeedReadOptions &Options, TRssHead &Head,
                                  std::unique_ptr<TRssItemList> &Items) {
  std::string Bytes;
  if (!ReadFeedBytes(FileName, Bytes)) {
    // Too large to be read, or gone: only a feed of an enabled format is worth the load's box.
    std::ifstream In(FileName, std::ios::binary);
    char Start[4096];
    In.read(Start, sizeof Start);
    if (SniffOtherFeed(Start, static_cast<size_t>(In.gcount()), Options.Formats) == okNone)
      return {ffNoRssFormat, SErrorNoRss};
    return {ffLoadFailed, SErrorLoadXml};
  }
  if (SniffOtherFeed(Bytes.data(), Bytes.size(), Options.Formats) == okNone)
    return {ffNoRssFormat, SErrorNoRss};
  TParsedFeedDocument Doc(std::move(Bytes), true);
  if (!Doc.Load())
    return {ffLoadFailed, SErrorLoadXml};
  if (ReadOtherFeedDocument(Doc, Options.Formats, Options.BaseAddress, Head, Items) != orOk)
    return {ffNoRssFormat, SErrorNoRss};
  return {};
}

} // namespace

bool ReadFeedBytes(const std::string &FileName, std::string &Bytes) {
  std::ifstream In(FileName, std::ios::binary | std::ios::ate);
  if (!In)
    return false;
  const std::streamoff Size = In.tellg();
  if (Size < 0 || static_cast<unsigned long long>(Size) > MaxOtherFeedSize)
    return false;
  Bytes.resize(static_cast<size_t>(Size));
  In.seekg(0);
  return Size == 0 || static_cast<bool>(In.read(&Bytes[0], Size));
}

TFeedFileResult ReadFeedFile(const std::string &FileName, const TFeedReadOptions &Options, TRssHead &Head,
                             std::unique_ptr<TRssItemList> &Items, TLineList *Rebuilt) {
  TFeedFileResult Result = ReadFeedFile(FileName, Head, Items, Rebuilt);
  if (Result.Outcome != ffNoRssFormat || !Options.Formats.AnyBeyondRss())
    return Result;
  return ReadOtherFeedFile(FileName, Options, Head, Items);
}

TFeedFileResult ReadFeedFile(const std::string &FileName, TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                             TLineList *Rebuilt) {
  TLineList Lines;
  int Check;
  try {
    Check = CheckRssFile(FileName, Lines);
  } catch (const EFileError &E) {
    return {ffFileNotFound, E.what()};
  }
  if (Check == rcFileNotFound)
    return {ffFileNotFound, SErrorFileNotFound};
  if (Check == rcNoRssFormat)
    return {ffNoRssFormat, SErrorNoRss};

  std::string Text;
  size_t Size = 0;
  for (const std::string &Line : Lines)
    Size += Line.size() + 2;
  Text.reserve(Size);
  for (const std::string &Line : Lines)
    Text.append(Line).append("\r\n");
  if (Rebuilt)
    *Rebuilt = std::move(Lines);
  else
    TLineList().swap(Lines); // the document's text is the only copy the load needs

  TParsedFeedDocument Doc(std::move(Text));
  if (!Doc.Load())
    return {ffLoadFailed, SErrorLoadXml};
  TRssReadResult Result;
  try {
    Result = ReadRssDocument(Doc, Head, Items);
  } catch (const std::exception &E) {
    return {ffReadFailed, WithFullStop(E.what())};
  }
  if (Result != rrOk)
    return {ffReadFailed, RssRefusalText(Result)};
  return {};
}

} // namespace vesk
