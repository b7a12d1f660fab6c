/*
 * Speaks the Tiny Tiny RSS JSON API over a carrier that posts one request at a time. Send does a
 * single exchange and turns carrier, HTTP and parsing trouble into faults. Call adds the session
 * id on top of it, logging in when there is none and once more when the server has dropped it. The
 * feed and article methods go through Call, while Login, Logout and IsLoggedIn use Send directly
 * because they deal with the session itself. FSession is the state they share: empty means that
 * the next Call logs in first.
 */
#include "sync/TtrssClient.h"

#include "sync/TtrssAnswer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <new>

namespace vesk {

using nlohmann::json;

namespace {

TSyncError Fault(TSyncFault Kind, std::string Text) { return {Kind, std::move(Text)}; }

TSyncError Malformed(const std::string &What) {
  return Fault(TSyncFault::Malformed, "The sync server's answer was not the JSON expected (" + What + ").");
}

// The carrier's own fault is judged first, since the HTTP status is only looked at when an answer
// arrived. Any status but 200 is a fault, even another success code such as 204.
TSyncError CarrierFault(const TJsonPostAnswer &Answer) {
  switch (Answer.Fault) {
  case TJsonPostFault::None:
    break;
  case TJsonPostFault::TimedOut:
    return Fault(TSyncFault::TimedOut, "The sync server did not answer in time.");
  case TJsonPostFault::Unreachable:
    return Fault(TSyncFault::Unreachable, "The sync server could not be reached.");
  case TJsonPostFault::Certificate:
    return Fault(TSyncFault::Certificate, "The sync server's certificate could not be verified.");
  case TJsonPostFault::Relocated:
    return Fault(TSyncFault::Relocated, "The sync server sent the request to another address, which is not followed.");
  case TJsonPostFault::TooLarge:
    return Malformed("too large");
  }
  if (Answer.Status != 200)
    return Fault(TSyncFault::HttpStatus, "The sync server answered with HTTP status " + std::to_string(Answer.Status) + ".");
  return {};
}

// An error name the API sent, shown only when it looks like one (capitals and underscores).
std::string ShownErrorName(const std::string &Name) {
  // The name comes from the server and ends up in a message, so its length and characters are
  // limited: "UNKNOWN_METHOD" is shown, "<b>Oops</b>" becomes "an unknown error".
  const bool Plain = !Name.empty() && Name.size() <= 40 && std::all_of(Name.begin(), Name.end(), [](char C) {
    return (C >= 'A' && C <= 'Z') || C == '_' || (C >= '0' && C <= '9');
  });
  return Plain ? Name : "an unknown error";
}

TSyncError ApiFault(const std::string &Name, const std::string &Password) {
  if (Name == "LOGIN_ERROR")
    return Fault(TSyncFault::LoginRefused, "The sync server did not accept the user name or password.");
  if (Name == "API_DISABLED")
    return Fault(TSyncFault::ApiDisabled, "The sync server has API access turned off for this user.");
  if (Name == "NOT_LOGGED_IN")
    return Fault(TSyncFault::NotLoggedIn, "The sync server ended the session and did not accept a new one.");
  // A server could echo anything; the password never reaches a text.
  const bool Echo = !Password.empty() && Name.find(Password) != std::string::npos;
  // The echo test has to come before ShownErrorName, because a password made of capitals and
  // digits would pass as an error name.
  return Fault(TSyncFault::ServerRefused,
               "The sync server refused the request (" + (Echo ? "an unknown error" : ShownErrorName(Name)) + ").");
}

// A member of an object, or null when Object is no object or lacks it.
const json *Member(const json &Object, const char *Name) {
  // The pointer returned refers into Object, so it is valid only while that value lives unchanged.
  if (!Object.is_object())
    return nullptr;
  const auto It = Object.find(Name);
  return It == Object.end() ? nullptr : &*It;
}

// "status": "OK" answers of logout, unsubscribeFeed, updateFeed and updateArticle.
TSyncError ExpectOk(const json &Content) {
  const json *Status = Member(Content, "status");
  if (!Status || !Status->is_string() || Status->get_ref<const std::string &>() != "OK")
    return Malformed("no OK status");
  return {};
}

} // namespace

TTtrssClient::TTtrssClient(TJsonPost &Carrier, std::string User, std::string Password)
    : FCarrier(Carrier), FUser(std::move(User)), FPassword(std::move(Password)) {}

// Two results need checking: the returned fault, and ApiError when there is none. An API error
// comes back as success here, because Call has to see NOT_LOGGED_IN to renew the session.
TSyncError TTtrssClient::Send(const json &Request, json &Content, std::string &ApiError) {
  // Nothing may escape to the caller: a parse or type error, or memory running out on a huge
  // answer, becomes a fault like any other bad answer.
  try {
    // Counted before posting, so a request that times out counts as well.
    ++FRequests;
    // Text that is not valid UTF-8, in a feed address for instance, gets replacement characters;
    // by default dump would throw on it.
    const TJsonPostAnswer Answer = FCarrier.Post(Request.dump(-1, ' ', false, json::error_handler_t::replace));
    if (TSyncError E = CarrierFault(Answer))
      return E;
    ttrss::TEnvelope Envelope = ttrss::ReadEnvelope(Answer.Body);
    if (Envelope.Error)
      return Envelope.Error;
    ApiError = std::move(Envelope.ApiError);
    Content = std::move(Envelope.Content);
    return {};
  } catch (const std::bad_alloc &) {
    return Malformed("too large");
  } catch (...) {
    return Malformed("unreadable");
  }
}

TSyncError TTtrssClient::Login() {
  if (FUser.empty())
    return Fault(TSyncFault::NoAccount, "No user name is set for the sync server.");
  // Dropped before the attempt, so a failed login leaves no old session id for a later Call to
  // use.
  FSession.clear();
  json Content;
  std::string ApiError;
  if (TSyncError E = Send(json{{"op", "login"}, {"user", FUser}, {"password", FPassword}}, Content, ApiError))
    return E;
  if (!ApiError.empty())
    return ApiFault(ApiError, FPassword);
  const json *Session = Member(Content, "session_id");
  if (!Session || !Session->is_string() || Session->get_ref<const std::string &>().empty() ||
      Session->get_ref<const std::string &>().size() > 250)
    return Malformed("no session id");
  FSession = Session->get<std::string>();
  long long Level = 0;
  const json *LevelValue = Member(Content, "api_level");
  // The level is optional: missing, unreadable or 1000 and above is kept as 0, and the login still
  // succeeds.
  FApiLevel = LevelValue && ttrss::ReadId(*LevelValue, Level) && Level < 1000 ? static_cast<int>(Level) : 0;
  return {};
}

// Request is taken by value because the session id is written into it. Callers leave out "sid".
TSyncError TTtrssClient::Call(json Request, json &Content) {
  if (FSession.empty())
    if (TSyncError E = Login())
      return E;
  for (int Attempt = 0;; ++Attempt) {
    // Set on each pass, since the login at the end of the loop replaces FSession.
    Request["sid"] = FSession;
    std::string ApiError;
    if (TSyncError E = Send(Request, Content, ApiError))
      return E;
    if (ApiError.empty())
      return {};
    // Only the first NOT_LOGGED_IN leads to a new login and a second try. A repeat is returned as
    // a fault, which keeps the loop from running on against a server that refuses each new
    // session.
    if (ApiError != "NOT_LOGGED_IN" || Attempt > 0)
      return ApiFault(ApiError, FPassword);
    if (TSyncError E = Login())
      return E;
  }
}

TSyncError TTtrssClient::Logout() {
  if (FSession.empty())
    return {};
  json Content;
  std::string ApiError;
  TSyncError E = Send(json{{"op", "logout"}, {"sid", FSession}}, Content, ApiError);
  // Forgotten whatever the server answered, so the client counts as logged out even when the
  // request failed.
  FSession.clear();
  if (E)
    return E;
  // A session the server no longer knows is as good as ended.
  if (!ApiError.empty() && ApiError != "NOT_LOGGED_IN")
    return ApiFault(ApiError, FPassword);
  return ApiError.empty() ? ExpectOk(Content) : TSyncError{};
}

TSyncError TTtrssClient::IsLoggedIn(bool &LoggedIn) {
  LoggedIn = false;
  if (FSession.empty())
    return {};
  json Content;
  std::string ApiError;
  // Sent without Call, which would answer a lost session by logging in and so change the very
  // state being asked about.
  if (TSyncError E = Send(json{{"op", "isLoggedIn"}, {"sid", FSession}}, Content, ApiError))
    return E;
  if (!ApiError.empty())
    return ApiFault(ApiError, FPassword);
  const json *Status = Member(Content, "status");
  if (!Status || !Status->is_boolean())
    return Malformed("no logged-in state");
  LoggedIn = Status->get<bool>();
  return {};
}

TSyncError TTtrssClient::GetFeeds(std::vector<TSyncFeed> &Feeds) {
  Feeds.clear();
  json Content;
  // -3: every feed of every category, without the virtual ones.
  if (TSyncError E = Call(json{{"op", "getFeeds"}, {"cat_id", -3}}, Content))
    return E;
  return ttrss::ReadFeeds(Content, Feeds);
}

TSyncError TTtrssClient::SubscribeToFeed(const std::string &Url, long long &FeedId) {
  FeedId = 0;
  json Content;
  if (TSyncError E = Call(json{{"op", "subscribeToFeed"}, {"feed_url", Url}}, Content))
    return E;
  const json *Status = Member(Content, "status");
  const json *Code = Status ? Member(*Status, "code") : nullptr;
  // The result code sits one level down, as in {"status": {"code": 1, "feed_id": 12}}, and status
  // is an object here, not the text that ExpectOk looks for.
  if (!Code || !Code->is_number_integer())
    return Malformed("no subscription result");
  switch (Code->get<long long>()) {
  case 0: // subscribed already
  case 1: { // subscribed now
    const json *Id = Member(*Status, "feed_id");
    // Both success codes must bring a usable id. ReadId accepts 0, so that is refused separately.
    if (!Id || !ttrss::ReadId(*Id, FeedId) || FeedId == 0)
      return Malformed("no feed id");
    return {};
  }
  case 2:
    return Fault(TSyncFault::ServerRefused, "The sync server did not accept the feed's address.");
  case 3:
  case 4:
    return Fault(TSyncFault::ServerRefused, "The sync server found no feed at the address.");
  case 5:
    return Fault(TSyncFault::ServerRefused, "The sync server could not fetch the feed.");
  default:
    return Fault(TSyncFault::ServerRefused, "The sync server could not subscribe to the feed.");
  }
}

TSyncError TTtrssClient::UnsubscribeFeed(long long FeedId) {
  json Content;
  if (TSyncError E = Call(json{{"op", "unsubscribeFeed"}, {"feed_id", FeedId}}, Content))
    return E;
  return ExpectOk(Content);
}

// Collects pages until one comes back short or MaxHeadlines is reached; a maximum of 0 sends
// nothing. After a fault, Headlines may hold the pages read before it.
TSyncError TTtrssClient::GetHeadlines(const THeadlineQuery &Query, std::vector<TSyncHeadline> &Headlines) {
  Headlines.clear();
  std::vector<TSyncHeadline> Page;
  while (Headlines.size() < Query.MaxHeadlines) {
    json Content;
    // The number collected so far is the next offset. If a page held 200, a feed of 400 would be
    // asked with skip 0, 200 and 400, and the empty third page would end the loop.
    const json Request{{"op", "getHeadlines"},   {"feed_id", Query.FeedId},
                       {"since_id", Query.SinceId}, {"limit", PageSize},
                       {"skip", Headlines.size()},  {"view_mode", Query.ViewMode},
                       {"show_content", Query.WithContent}, {"order_by", "date_reverse"}};
    if (TSyncError E = Call(Request, Content))
      return E;
    if (TSyncError E = ttrss::ReadHeadlines(Content, Page))
      return E;
    if (Page.size() > PageSize)
      return Malformed("a page longer than asked");
    const bool Last = Page.size() < PageSize;
    // Each request asks for a full page, so the last one may overshoot the maximum; the surplus is
    // dropped here.
    for (TSyncHeadline &H : Page)
      if (Headlines.size() < Query.MaxHeadlines)
        Headlines.push_back(std::move(H));
    if (Last)
      break;
  }
  return {};
}

// Sends the ids in batches of at most PageSize, and nothing for an empty list. A fault stops at
// that batch while earlier ones stay applied on the server; sending them again sets the same
// value.
TSyncError TTtrssClient::UpdateArticles(const std::vector<long long> &Ids, TSyncMark Mark, bool On) {
  for (std::size_t First = 0; First < Ids.size(); First += PageSize) {
    std::string List;
    // Builds the comma-separated text the request carries: 3, 7 and 9 become "3,7,9".
    for (std::size_t I = First; I < std::min(Ids.size(), First + PageSize); ++I)
      List += (List.empty() ? "" : ",") + std::to_string(Ids[I]);
    json Content;
    // The numeric value of TSyncMark goes out as the field number, so renumbering that enum would
    // change which mark the server sets.
    if (TSyncError E = Call(json{{"op", "updateArticle"},
                                 {"article_ids", List},
                                 {"field", static_cast<int>(Mark)},
                                 {"mode", On ? 1 : 0}},
                            Content))
      return E;
    if (TSyncError E = ExpectOk(Content))
      return E;
  }
  return {};
}

TSyncError TTtrssClient::UpdateFeed(long long FeedId) {
  json Content;
  if (TSyncError E = Call(json{{"op", "updateFeed"}, {"feed_id", FeedId}}, Content))
    return E;
  // OK is all that is checked: no headlines come back here, so they have to be fetched with
  // GetHeadlines.
  return ExpectOk(Content);
}

} // namespace vesk
