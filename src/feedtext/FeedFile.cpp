/*
 * Reads a feed file from disk into the head and item records and turns each stage's failure into
 * an outcome with its text. The plain ReadFeedFile runs the RSS stages: line check, rebuilt text,
 * XML load, reading. The overload with options tries that path and hands a text refused as no RSS
 * to the JSON, Atom or RDF reader, working on the mapped bytes. A file without "<rss" skips the
 * RSS stages when another format is enabled. Only a final refusal is sniffed again, to name a
 * format that is switched off.
 */
#include "feedtext/FeedFile.h"

#include "feedtext/AtomRdfReader.h"
#include "feedtext/ChainTexts.h"
#include "feedtext/FeedXml.h"
#include "feedtext/JsonFeedReader.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"
#include "support/Errors.h"

#include <cstring>
#include <exception>
#include <fstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

// A feed file's bytes for the formats' read: mapped read-only when it is a regular file up to
// MaxOtherFeedSize, so a large feed is parsed where it lies instead of copied first.
class TMappedFeed {
public:
  // Any failure leaves FData null, which Mapped() reports; no error is raised. An empty file is
  // left unmapped as well, since mmap refuses a length of zero.
  explicit TMappedFeed(const std::string &FileName) {
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
      return;
    struct stat Info;
    if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0 &&
        static_cast<unsigned long long>(Info.st_size) <= MaxOtherFeedSize) {
      // The mapping stays valid after the descriptor is closed below; only munmap in the
      // destructor ends it.
      void *Address = ::mmap(nullptr, static_cast<size_t>(Info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, Fd, 0);
      if (Address != MAP_FAILED) {
        FData = static_cast<const char *>(Address);
        FSize = static_cast<size_t>(Info.st_size);
      }
    }
    ::close(Fd);
  }
  ~TMappedFeed() {
    if (FData)
      ::munmap(const_cast<char *>(FData), FSize);
  }
  // A copy would unmap the same range a second time.
  TMappedFeed(const TMappedFeed &) = delete;
  TMappedFeed &operator=(const TMappedFeed &) = delete;
  bool Mapped() const { return FData != nullptr; }
  const char *Data() const { return FData; }
  size_t Size() const { return FSize; }

private:
  const char *FData = nullptr;
  size_t FSize = 0;
};

// A document parsed from bytes that are not ours to keep (the mapping).
class TTreeDocument : public TFeedDocument {
public:
  explicit TTreeDocument(TXmlDocPtr Doc) : FDoc(std::move(Doc)) {}
  xmlDoc *Document() const override { return FDoc.get(); }
  std::string Encoding() const override { return DeclaredEncoding(FDoc.get()); }
  void Close() override { FDoc.reset(); }
  // Nothing to empty: the text belongs to the mapping, and this class holds only the tree.
  void ClearText() override {}

private:
  TXmlDocPtr FDoc;
};

// The bytes of a document the pre-check refused, read as a JSON feed, or as Atom or RDF, when it
// is one of an enabled format; ffNoRssFormat otherwise.
TFeedFileResult ReadOtherBytes(const char *Data, size_t Size, const TFeedReadOptions &Options, TRssHead &Head,
                               std::unique_ptr<TRssItemList> &Items) {
  // JSON is settled here either way: once the bytes look like JSON, a failed read returns its own
  // message and the XML formats are not tried.
  if (Options.Formats.Json && LooksLikeJson(Data, Size)) {
    const TJsonFeedResult Json = ReadJsonFeed(std::string_view(Data, Size), Options.BaseAddress, Head, Items);
    return Json.Ok ? TFeedFileResult{} : TFeedFileResult{ffReadFailed, Json.Message};
  }
  if (SniffOtherFeed(Data, Size, Options.Formats) == okNone)
    return {ffNoRssFormat, SErrorNoRss};
  TFeedXmlParser Parser(true);
  Parser.Feed(Data, Size);
  TTreeDocument Doc(Parser.Finish());
  if (!Doc.Document())
    return {ffLoadFailed, SErrorLoadXml};
  // The sniff saw only the root's start tag, so the reader can still refuse, as with an rdf:RDF
  // that holds no channel. That ends like a refusal by the pre-check.
  if (ReadOtherFeedDocument(Doc, Options.Formats, Options.BaseAddress, Head, Items) != orOk)
    return {ffNoRssFormat, SErrorNoRss};
  return {};
}

// A file that could not be mapped (or read whole): only a feed of an enabled format is worth the
// load's box.
TFeedFileResult UnreadableOtherFeed(const std::string &FileName, const TFeedFormats &Formats) {
  // The first 4096 bytes are enough to choose the message. A file that can't be opened gives a
  // count of 0.
  std::ifstream In(FileName, std::ios::binary);
  char Start[4096];
  In.read(Start, sizeof Start);
  const size_t Got = static_cast<size_t>(In.gcount());
  if (Formats.Json && LooksLikeJson(Start, Got))
    return {ffReadFailed, "Error, the feed's JSON is larger than " + std::to_string(MaxJsonFeedSize >> 20) + " MB."};
  if (SniffOtherFeed(Start, Got, Formats) == okNone)
    return {ffNoRssFormat, SErrorNoRss};
  return {ffLoadFailed, SErrorLoadXml};
}

} // namespace

bool ReadFeedBytes(const std::string &FileName, std::string &Bytes) {
  // Opening at the end makes tellg the file's size; it gives -1 on failure, which the test below
  // catches before the cast can matter.
  std::ifstream In(FileName, std::ios::binary | std::ios::ate);
  if (!In)
    return false;
  const std::streamoff Size = In.tellg();
  if (Size < 0 || static_cast<unsigned long long>(Size) > MaxOtherFeedSize)
    return false;
  Bytes.resize(static_cast<size_t>(Size));
  In.seekg(0);
  // An empty file counts as read. A file that turns out shorter than its measured size gives
  // false, with Bytes already resized.
  return Size == 0 || static_cast<bool>(In.read(&Bytes[0], Size));
}

namespace {

TFeedFileResult ReadAnyFeedFile(const std::string &FileName, const TFeedReadOptions &Options, TRssHead &Head,
                                std::unique_ptr<TRssItemList> &Items, TLineList *Rebuilt) {
  if (!Options.Formats.AnyBeyondRss())
    return ReadFeedFile(FileName, Head, Items, Rebuilt);
  {
    // A text without "<rss" anywhere is refused by the pre-check whatever else it holds: such a
    // file goes straight to the other formats, without the pre-check's pass over it.
    const TMappedFeed Feed(FileName);
    // The bytes are read before Feed goes out of scope, as the parse works on the mapping itself.
    // When "<rss" is present, the block's end releases the mapping before the RSS stages open the
    // file.
    if (Feed.Mapped() && !::memmem(Feed.Data(), Feed.Size(), "<rss", 4))
      return ReadOtherBytes(Feed.Data(), Feed.Size(), Options, Head, Items);
  }
  TFeedFileResult Result = ReadFeedFile(FileName, Head, Items, Rebuilt);
  // Only a refusal as no RSS moves on to the other formats. A missing file, broken XML or a failed
  // read of an RSS document keeps its own outcome.
  if (Result.Outcome != ffNoRssFormat)
    return Result;
  const TMappedFeed Feed(FileName);
  if (Feed.Mapped())
    return ReadOtherBytes(Feed.Data(), Feed.Size(), Options, Head, Items);
  return UnreadableOtherFeed(FileName, Options.Formats);
}

} // namespace

TOtherFeedKind FileFormatOff(const std::string &FileName, const TFeedFormats &Formats) {
  // Only the first 4096 bytes are sniffed, so the root's start tag must end within them for the
  // format to be named. An unreadable file yields okNone.
  std::ifstream In(FileName, std::ios::binary);
  char Start[4096];
  In.read(Start, sizeof Start);
  return SniffFormatOff(Start, static_cast<size_t>(In.gcount()), Formats);
}

TFeedFileResult ReadFeedFile(const std::string &FileName, const TFeedReadOptions &Options, TRssHead &Head,
                             std::unique_ptr<TRssItemList> &Items, TLineList *Rebuilt) {
  TFeedFileResult Result = ReadAnyFeedFile(FileName, Options, Head, Items, Rebuilt);
  if (Result.Outcome == ffNoRssFormat) {
    Result.FormatOff = FileFormatOff(FileName, Options.Formats);
    if (Result.FormatOff != okNone)
      Result.Message += " " + FormatOffText(Result.FormatOff);
  }
  return Result;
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
  // The 2 is for each line's CR LF: lines "ab" and "c" need 4 + 3 = 7 bytes, reserved in one go.
  for (const std::string &Line : Lines)
    Size += Line.size() + 2;
  Text.reserve(Size);
  for (const std::string &Line : Lines)
    Text.append(Line).append("\r\n");
  // Lines may be given away only now, after Text has been built from it. Rebuilt is therefore
  // filled even when the load or the reading fails afterwards.
  if (Rebuilt)
    *Rebuilt = std::move(Lines);
  else
    TLineList().swap(Lines); // the document's text is the only copy the load needs

  TParsedFeedDocument Doc(std::move(Text));
  if (!Doc.Load())
    return {ffLoadFailed, SErrorLoadXml};
  TRssReadResult Result;
  // The reader may throw part-way, so the error becomes an outcome here and doesn't reach the
  // caller.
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
  // A file shorter than the buffer leaves zero bytes behind the text; cutting to the count read
  // drops them.
  Head.resize(static_cast<size_t>(In.gcount()));
  const size_t Item = Head.find("<item");
  const size_t Open = Head.find("<ttl>");
  // A <ttl> after the first "<item" is not taken for the channel's.
  if (Open == std::string::npos || (Item != std::string::npos && Open > Item))
    return {};
  const size_t Start = Open + 5;
  const size_t Close = Head.find("</ttl>", Start);
  // With <ttl>60</ttl> at offset 100, Start is 105 and Close 107, which gives "60". More than 32
  // characters between the tags counts as no ttl.
  if (Close == std::string::npos || Close - Start > 32)
    return {};
  return Head.substr(Start, Close - Start);
}

} // namespace vesk
