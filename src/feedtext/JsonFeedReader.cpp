/*
 * Reads a JSON Feed document into head and item records. ParseFeed applies the limits and parses,
 * VersionOf decides whether the object is a feed of a known version, and ReadJsonFeed then fills
 * the head and passes each entry of the items array to ReadItem. The member helpers treat an
 * absent key and a null alike and throw EWrongType for a wrong type, so one bad value under a key
 * that is read ends the whole reading. FindJsonFeedSelfLink takes the same first steps but reads
 * only the title and the feed's own address.
 */
#include "feedtext/JsonFeedReader.h"

#include "feedtext/AtomRdfReader.h"
#include "feedtext/RssEnclosures.h"
#include "support/JsonDepth.h"
#include "support/Support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vesk {

using nlohmann::json;

namespace {

constexpr const char *SPrefix = "Error, the feed's JSON ";

// A used key holding the wrong type: the reading stops with its sentence.
struct EWrongType {
  // The key named in the fault message; for a bad entry of a list it is the list's key.
  std::string Key;
};

bool IsBlankChar(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Blanks at both ends trimmed, and NULs (a "\u0000" escape) gone: no text of a feed holds one.
std::string Trimmed(const std::string &Text) {
  size_t First = 0, Last = Text.size();
  while (First < Last && IsBlankChar(Text[First]))
    ++First;
  while (Last > First && IsBlankChar(Text[Last - 1]))
    --Last;
  std::string Result = First == 0 && Last == Text.size() ? Text : Text.substr(First, Last - First);
  if (Result.find('\0') != std::string::npos)
    Result.erase(std::remove(Result.begin(), Result.end(), '\0'), Result.end());
  return Result;
}

// The member Key of Object, or null when it is absent or null.
const json *Member(const json &Object, const char *Key) {
  // The pointer returned leads into Object, so it is valid only while Object lives unchanged.
  const auto It = Object.find(Key);
  return It == Object.end() || It->is_null() ? nullptr : &*It;
}

// A text member, blanks at both ends trimmed; empty when absent.
std::string TextMember(const json &Object, const char *Key) {
  const json *Value = Member(Object, Key);
  if (!Value)
    return {};
  if (!Value->is_string())
    throw EWrongType{Key};
  return Trimmed(Value->get_ref<const std::string &>());
}

const json *Array(const json &Object, const char *Key) {
  const json *Value = Member(Object, Key);
  if (Value && !Value->is_array())
    throw EWrongType{Key};
  return Value;
}

// The names of an authors array, or of the older single author object, joined by ", ".
std::string Authors(const json &Object) {
  std::string Names;
  auto Add = [&](const json &Author, const char *Key) {
    if (!Author.is_object())
      throw EWrongType{Key};
    const std::string Name = TextMember(Author, "name");
    if (!Name.empty())
      Names += (Names.empty() ? "" : ", ") + Name;
  };
  if (const json *List = Array(Object, "authors")) {
    for (const json &Author : *List)
      Add(Author, "authors");
    // An authors list that yields no name, being empty or holding only blank names, falls through
    // to the older author key. Once a name is found, author is not even checked for its type.
    if (!Names.empty())
      return Names;
  }
  if (const json *Author = Member(Object, "author"))
    Add(*Author, "author");
  return Names;
}

// The id as text: a string as written, a number as its JSON text (42, 4.5); blank ids are none.
std::string IdOf(const json &Item) {
  const json *Id = Member(Item, "id");
  if (!Id)
    return {};
  if (Id->is_number())
    return Id->dump();
  if (!Id->is_string())
    throw EWrongType{"id"};
  return Trimmed(Id->get_ref<const std::string &>());
}

std::string Address(const json &Object, const char *Key, const std::string &Base) {
  const std::string Text = TextMember(Object, Key);
  return Text.empty() ? Text : ResolveAddress(Text, Base);
}

void ReadAttachments(const json &Item, const std::string &Base, TRssItem &Out) {
  const json *List = Array(Item, "attachments");
  if (!List)
    return;
  for (const json &File : *List) {
    if (!File.is_object())
      throw EWrongType{"attachments"};
    TRssEnclosure Enclosure;
    Enclosure.Url = Address(File, "url", Base);
    Enclosure.Type = TextMember(File, "mime_type");
    if (const json *Size = Member(File, "size_in_bytes")) {
      if (!Size->is_number())
        throw EWrongType{"size_in_bytes"};
      // The parser stores non-negative integers as unsigned, so these are compared with the
      // int64_t maximum before the conversion. A negative, fractional or larger number is passed
      // over and Length keeps its default, while a size that is no number fails the feed.
      if (Size->is_number_unsigned() ? Size->get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())
                                     : Size->is_number_integer() && Size->get<int64_t>() >= 0)
        Enclosure.Length = Size->get<int64_t>();
    }
    // Entries without a url are dropped, and so are those past MaxEnclosures, though their types
    // are still checked.
    if (!Enclosure.Url.empty() && Out.Enclosures.size() < MaxEnclosures)
      Out.Enclosures.push_back(std::move(Enclosure));
  }
}

std::string Tags(const json &Item) {
  std::string Joined;
  if (const json *List = Array(Item, "tags"))
    for (const json &Tag : *List) {
      if (!Tag.is_string())
        throw EWrongType{"tags"};
      const std::string Word = Trimmed(Tag.get_ref<const std::string &>());
      if (!Word.empty())
        Joined += (Joined.empty() ? "" : ", ") + Word;
    }
  return Joined;
}

std::unique_ptr<TRssItem> ReadItem(const json &Item, const std::string &Base, const std::string &FeedAuthors) {
  if (!Item.is_object())
    throw EWrongType{"items"};
  auto Out = std::make_unique<TRssItem>();
  // The id is read first: an item without one is left out whatever its other keys hold.
  Out->Guid = IdOf(Item);
  if (Out->Guid.empty())
    return nullptr;
  Out->Link = Address(Item, "url", Base);
  Out->Title = EscapeMarkup(TextMember(Item, "title"));
  // This is markup already and goes in as it is, while the plain texts that stand in for it are
  // escaped. Each fallback is read, and its type checked, only when the one before came out empty.
  Out->Description = TextMember(Item, "content_html");
  if (Out->Description.empty())
    Out->Description = EscapeMarkup(TextMember(Item, "content_text"));
  if (Out->Description.empty())
    Out->Description = EscapeMarkup(TextMember(Item, "summary"));
  Out->PubDate = TextMember(Item, "date_published");
  if (Out->PubDate.empty())
    Out->PubDate = TextMember(Item, "date_modified");
  Out->Author = Authors(Item);
  if (Out->Author.empty())
    Out->Author = FeedAuthors;
  Out->Category = Tags(Item);
  ReadAttachments(Item, Base, *Out);
  return Out;
}

// "json1.0" or "json1.1" for the version URLs of jsonfeed.org; empty for anything else.
std::string VersionOf(const json &Feed) {
  const json *Version = Member(Feed, "version");
  // A wrong type here means no version instead of an EWrongType, because both callers run this
  // outside their try block.
  if (!Version || !Version->is_string())
    return {};
  std::string Url = Trimmed(Version->get_ref<const std::string &>());
  // The scheme is cut off, so http, https and no scheme at all name the same version.
  if (Url.compare(0, 8, "https://") == 0)
    Url.erase(0, 8);
  else if (Url.compare(0, 7, "http://") == 0)
    Url.erase(0, 7);
  if (Url == "jsonfeed.org/version/1" || Url == "jsonfeed.org/version/1.0")
    return "json1.0";
  if (Url == "jsonfeed.org/version/1.1")
    return "json1.1";
  return {};
}

TJsonFeedResult Fault(const std::string &Rest) { return {false, SPrefix + Rest}; }

// The parsed feed, or a fault: the size and nesting are checked before the parse.
TJsonFeedResult ParseFeed(std::string_view Text, json &Feed) {
  if (Text.size() > MaxJsonFeedSize)
    return Fault("is larger than " + std::to_string(MaxJsonFeedSize >> 20) + " MB.");
  if (JsonDepth(Text, MaxJsonFeedDepth) > MaxJsonFeedDepth)
    return Fault("is nested more than " + std::to_string(MaxJsonFeedDepth) + " levels deep.");
  // The false argument turns parse exceptions off: bad JSON comes back as a discarded value,
  // tested next.
  Feed = json::parse(Text.begin(), Text.end(), nullptr, false);
  if (Feed.is_discarded())
    return Fault("is not valid JSON.");
  if (!Feed.is_object())
    return Fault("is not an object.");
  return {true, {}};
}

} // namespace

bool LooksLikeJson(const char *Data, size_t Size) {
  size_t P = Size >= 3 && std::string_view(Data, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (P < Size && IsBlankChar(Data[P]))
    ++P;
  // A text of nothing but blanks leaves P equal to Size, so the bound is tested before the
  // character is read.
  return P < Size && Data[P] == '{';
}

TJsonFeedResult ReadJsonFeed(std::string_view Text, const std::string &BaseAddress, TRssHead &Head,
                             std::unique_ptr<TRssItemList> &Items) {
  // Both outputs are cleared first, so no old records outlast a fault.
  Head = TRssHead();
  Items.reset();
  if (Text.size() >= 3 && Text.substr(0, 3) == "\xEF\xBB\xBF")
    Text.remove_prefix(3);
  json Feed;
  TJsonFeedResult Parsed = ParseFeed(Text, Feed);
  if (!Parsed.Ok)
    return Parsed;
  Head.Version = VersionOf(Feed);
  // Head needs no reset here: Version is the only member set so far, and it is empty.
  if (Head.Version.empty())
    return Fault("names no JSON Feed version (https://jsonfeed.org/version/1 or 1.1).");
  Head.Encoding = "UTF-8";
  try {
    Head.Title = EscapeMarkup(TextMember(Feed, "title"));
    Head.Link = Address(Feed, "home_page_url", BaseAddress);
    Head.Description = EscapeMarkup(TextMember(Feed, "description"));
    Head.Language = TextMember(Feed, "language");
    Head.Image.Url = Address(Feed, "icon", BaseAddress);
    const std::string FeedAuthors = Authors(Feed);
    const json *List = Array(Feed, "items");
    // The items gather in a local list that is handed over only when complete, so a throw midway
    // leaves Items null. A feed without an items key still gives an empty list, not null.
    auto Read = std::make_unique<TRssItemList>();
    if (List) {
      Read->reserve(List->size());
      for (const json &Item : *List)
        if (auto Record = ReadItem(Item, BaseAddress, FeedAuthors))
          Read->push_back(std::move(Record));
    }
    Items = std::move(Read);
  } catch (const EWrongType &E) {
    // Head was filled in place and may be half read, so it is cleared again.
    Head = TRssHead();
    return Fault("holds the wrong type of value for \"" + E.Key + "\".");
  }
  return {true, {}};
}

bool FindJsonFeedSelfLink(std::string_view Text, std::string &Url, std::string &Title) {
  Url.clear();
  Title.clear();
  json Feed;
  if (!ParseFeed(Text, Feed).Ok || VersionOf(Feed).empty())
    return false;
  try {
    Title = SingleLine(TextMember(Feed, "title"));
    const std::string Self = TextMember(Feed, "feed_url");
    // For a relative address or another scheme Url stays empty, and the result is still true.
    if (Self.compare(0, 7, "http://") == 0 || Self.compare(0, 8, "https://") == 0)
      Url = Self;
  } catch (const EWrongType &) {
    return false;
  }
  return true;
}

} // namespace vesk
