// A client of the Tiny Tiny RSS JSON API (level 15 and later) over an injected carrier: log in and
// out, the subscriptions, headlines in pages, read and starred marks, a feed's update. Every call
// returns a fault value with one English sentence, never throws; a session the server forgot
// (NOT_LOGGED_IN) gets one new login and one retry. The password goes only into the login
// request's body: it is never in a fault text nor logged.
#pragma once

#include "net/JsonPost.h"
#include "sync/TtrssTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace vesk {

// updateArticle's fields and modes.
enum class TSyncMark { Starred = 0, Unread = 2 };

struct THeadlineQuery {
  long long FeedId = -4; // a feed's server id; -4 all articles, -3 fresh, -1 starred (the API's own)
  long long SinceId = 0; // only articles with a larger id
  std::string ViewMode = "all_articles"; // or "unread", "marked"
  bool WithContent = false;
  std::size_t MaxHeadlines = 100000; // pages stop once this many came
};

class TTtrssClient {
public:
  // One request carries at most this many headlines or article ids (the server's own page).
  static constexpr std::size_t PageSize = 200;

  TTtrssClient(TJsonPost &Carrier, std::string User, std::string Password);

  // Logs in (a new session each time) and keeps the session id.
  TSyncError Login();
  // Ends the session on the server; the local session id goes in any case.
  TSyncError Logout();
  bool HasSession() const { return !FSession.empty(); }
  // The API level the last login reported (0 before one).
  int ApiLevel() const { return FApiLevel; }

  TSyncError IsLoggedIn(bool &LoggedIn);
  TSyncError GetFeeds(std::vector<TSyncFeed> &Feeds);
  // Subscribes to Url; FeedId gets the server's id (also when it was subscribed already).
  TSyncError SubscribeToFeed(const std::string &Url, long long &FeedId);
  TSyncError UnsubscribeFeed(long long FeedId);
  // Headlines in pages of PageSize, oldest first, until a short page or Query.MaxHeadlines.
  TSyncError GetHeadlines(const THeadlineQuery &Query, std::vector<TSyncHeadline> &Headlines);
  // Sets a mark on articles: PageSize ids per request.
  TSyncError UpdateArticles(const std::vector<long long> &Ids, TSyncMark Mark, bool On);
  // Has the server fetch a feed now.
  TSyncError UpdateFeed(long long FeedId);

  // Requests sent so far (logins included).
  std::size_t RequestCount() const { return FRequests; }

private:
  // Sends one operation with the session id, logging in again once on NOT_LOGGED_IN; Content
  // gets the answer's "content".
  TSyncError Call(nlohmann::json Request, nlohmann::json &Content);
  // One request and its envelope; ApiError gets the error an answer names.
  TSyncError Send(const nlohmann::json &Request, nlohmann::json &Content, std::string &ApiError);

  TJsonPost &FCarrier;
  std::string FUser;
  std::string FPassword;
  std::string FSession;
  int FApiLevel = 0;
  std::size_t FRequests = 0;
};

} // namespace vesk
