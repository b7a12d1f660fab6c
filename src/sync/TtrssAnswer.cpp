/*
 * Turns the text of a Tiny Tiny RSS answer into checked records. ReadEnvelope comes first: it
 * applies the limits, parses, and separates an API error name from the content. That content then
 * goes to ReadFeeds or ReadHeadlines, which read each object through small field helpers. A helper
 * only reports false; the list reader turns that into a Malformed fault and gives up the whole
 * list, so one bad record is enough to refuse an answer.
 */
#include "sync/TtrssAnswer.h"

#include <cctype>

namespace vesk::ttrss {

using nlohmann::json;

namespace {

TSyncError Malformed(const std::string &What) {
  return {TSyncFault::Malformed, "The sync server's answer was not the JSON expected (" + What + ")."};
}

// A text field: a string, or null/missing as empty; anything else is a fault.
bool ReadText(const json &Object, const char *Name, std::string &Out) {
  const auto It = Object.find(Name);
  if (It == Object.end() || It->is_null()) {
    Out.clear();
    return true;
  }
  if (!It->is_string())
    return false;
  Out = It->get_ref<const std::string &>();
  return true;
}

// A flag: true/false, or the 0/1 some servers send.
bool ReadFlag(const json &Object, const char *Name, bool &Out) {
  const auto It = Object.find(Name);
  // Unlike the text and number fields, a flag has no default: a missing one is a fault, not a
  // silent false.
  if (It == Object.end())
    return false;
  if (It->is_boolean()) {
    Out = It->get<bool>();
    return true;
  }
  if (It->is_number_integer()) {
    const long long V = It->get<long long>();
    Out = V != 0;
    // A 2 would set Out to true but still return false, so callers must look at the result before
    // using Out.
    return V == 0 || V == 1;
  }
  return false;
}

// A count or a time: a whole number (or digit string); null/missing as 0.
bool ReadNumber(const json &Object, const char *Name, long long &Out) {
  const auto It = Object.find(Name);
  Out = 0;
  if (It == Object.end() || It->is_null())
    return true;
  // Negative numbers pass here, while a digit string goes through ReadId below, which refuses a
  // sign: -5 is read, "-5" is a fault.
  if (It->is_number_integer()) {
    Out = It->get<long long>();
    return true;
  }
  return ReadId(*It, Out);
}

} // namespace

bool ReadId(const json &Value, long long &Id) {
  // 2^53 is 9007199254740992, a number of 16 digits, which is where the length limit for strings
  // comes from.
  constexpr long long MaxId = 1LL << 53;
  if (Value.is_number_unsigned()) {
    const auto V = Value.get<unsigned long long>();
    if (V > static_cast<unsigned long long>(MaxId))
      return false;
    Id = static_cast<long long>(V);
    return true;
  }
  // The parser stores non-negative whole numbers as unsigned, so a parsed number that gets here is
  // negative and is refused.
  if (Value.is_number_integer()) {
    const long long V = Value.get<long long>();
    if (V < 0)
      return false;
    Id = V;
    return true;
  }
  if (!Value.is_string())
    return false;
  const std::string &S = Value.get_ref<const std::string &>();
  if (S.empty() || S.size() > 16)
    return false;
  long long V = 0;
  for (const char C : S) {
    if (!std::isdigit(static_cast<unsigned char>(C)))
      return false;
    V = V * 10 + (C - '0');
  }
  // Sixteen digits give at most 9999999999999999, which fits a long long, so the loop can't
  // overflow before this comparison.
  if (V > MaxId)
    return false;
  Id = V;
  return true;
}

TEnvelope ReadEnvelope(const std::string &Body) {
  TEnvelope Result;
  if (Body.size() > MaxAnswerSize) {
    Result.Error = Malformed("too large");
    return Result;
  }
  // Runs on the raw text, so a deeply nested body is refused before the parser builds anything
  // from it.
  if (JsonDepth(Body, MaxAnswerDepth) > MaxAnswerDepth) {
    Result.Error = Malformed("nested too deeply");
    return Result;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which has to be tested
  // before any other use.
  json Doc = json::parse(Body, nullptr, false);
  if (Doc.is_discarded()) {
    Result.Error = Malformed("not JSON");
    return Result;
  }
  if (!Doc.is_object()) {
    Result.Error = Malformed("not an object");
    return Result;
  }
  const auto Status = Doc.find("status");
  const auto Content = Doc.find("content");
  if (Status == Doc.end() || !Status->is_number_integer() || Content == Doc.end()) {
    Result.Error = Malformed("no status or content");
    return Result;
  }
  const long long Code = Status->get<long long>();
  if (Code == 1) {
    // end() only stands in when Content is no object; the test below stops at is_object() before
    // comparing it.
    const auto Error = Content->is_object() ? Content->find("error") : Content->end();
    if (!Content->is_object() || Error == Content->end() || !Error->is_string() || Error->get_ref<const std::string &>().empty()) {
      Result.Error = Malformed("an error without its name");
      return Result;
    }
    // An API error is not a fault at this level: Error stays empty and the caller must look at
    // ApiError too.
    Result.ApiError = Error->get<std::string>();
  } else if (Code != 0) {
    Result.Error = Malformed("unknown status");
    return Result;
  }
  // Moved last, because the error name above is copied out of this same value.
  Result.Content = std::move(*Content);
  return Result;
}

// After a fault, Feeds may still hold the entries read before the bad one, so it is meaningful
// only when no fault is returned.
TSyncError ReadFeeds(const json &Content, std::vector<TSyncFeed> &Feeds) {
  Feeds.clear();
  if (!Content.is_array())
    return Malformed("the feed list is not a list");
  for (const json &Item : Content) {
    if (!Item.is_object())
      return Malformed("a feed is not an object");
    // Categories and virtual feeds (negative ids, no address) are not subscriptions.
    const auto Url = Item.find("feed_url");
    if (Url == Item.end())
      continue;
    TSyncFeed Feed;
    const auto Id = Item.find("id");
    if (Id == Item.end() || !ReadId(*Id, Feed.Id))
      return Malformed("a feed id is not a number");
    // A missing address skips the entry above, but an address that is present and empty or not
    // text is a fault.
    if (!Url->is_string() || Url->get_ref<const std::string &>().empty())
      return Malformed("a feed has no address");
    Feed.Url = Url->get<std::string>();
    if (!ReadText(Item, "title", Feed.Title) || !ReadNumber(Item, "cat_id", Feed.CategoryId) ||
        !ReadNumber(Item, "unread", Feed.Unread))
      return Malformed("a feed field has the wrong type");
    Feeds.push_back(std::move(Feed));
  }
  return {};
}

// Follows ReadFeeds: the list is cleared first and may be partly filled after a fault. The id and
// both flags are required; the other fields may be missing or null and then become 0 or empty.
TSyncError ReadHeadlines(const json &Content, std::vector<TSyncHeadline> &Headlines) {
  Headlines.clear();
  if (!Content.is_array())
    return Malformed("the headline list is not a list");
  for (const json &Item : Content) {
    if (!Item.is_object())
      return Malformed("a headline is not an object");
    TSyncHeadline H;
    const auto Id = Item.find("id");
    if (Id == Item.end() || !ReadId(*Id, H.Id))
      return Malformed("a headline id is not a number");
    if (!ReadFlag(Item, "unread", H.Unread) || !ReadFlag(Item, "marked", H.Starred))
      return Malformed("a headline has no read or starred state");
    if (!ReadNumber(Item, "feed_id", H.FeedId) || !ReadNumber(Item, "updated", H.Updated) ||
        !ReadText(Item, "guid", H.Guid) || !ReadText(Item, "title", H.Title) || !ReadText(Item, "link", H.Link) ||
        !ReadText(Item, "author", H.Author) || !ReadText(Item, "content", H.Content))
      return Malformed("a headline field has the wrong type");
    Headlines.push_back(std::move(H));
  }
  return {};
}

} // namespace vesk::ttrss
