#include "feedtext/FeedFile.h"

#include "feedtext/ChainTexts.h"
#include "feedtext/FeedXml.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/Errors.h"

#include <exception>
#include <fstream>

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

std::string ReadChannelTtl(const std::string &FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::string Head(64 * 1024, '\0');
  In.read(&Head[0], static_cast<std::streamsize>(Head.size()));
  Head.resize(static_cast<size_t>(In.gcount()));
  const size_t Item = Head.find("<item");
  const size_t Open = Head.find("<ttl>");
  if (Open == std::string::npos || (Item != std::string::npos && Open > Item))
    return {};
  const size_t Start = Open + 5;
  const size_t Close = Head.find("</ttl>", Start);
  if (Close == std::string::npos || Close - Start > 32)
    return {};
  return Head.substr(Start, Close - Start);
}

} // namespace vesk
