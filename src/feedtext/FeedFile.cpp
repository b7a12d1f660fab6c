#include "feedtext/FeedFile.h"

#include "feedtext/ChainTexts.h"
#include "feedtext/FeedXml.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/Errors.h"

#include <exception>

namespace vesk {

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
