// A stand-in for a Tiny Tiny RSS server behind the JSON carrier: one user, feeds, articles with
// their unread and starred marks, and the API calls the sync uses, answered as the server answers
// them (pages of at most 200, since_id, view modes, the virtual feeds -4 and -1). Tests and
// benchmarks plant feeds and articles, look at the marks and requests, and can intercept a request
// to answer it otherwise.
#pragma once

#include "net/JsonPost.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

// Keeps feeds and articles in memory and answers each posted JSON request from them. Post parses
// the body, records it, gives Down and then Intercept the chance to settle it, and only then picks
// the branch by "op". Every op but login needs the session id of the latest login, so a client
// logs in first. The answering branches read and change the same public maps that tests fill
// through AddFeed and AddArticle, and wrap results with Ok or Error. There is no lock, so calls
// from several threads must be kept apart by the caller.
class TFakeTtrss : public TJsonPost {
public:
  struct TArticle {
    long long Id = 0, FeedId = 0;
    std::string Title, Link, Guid, Content;
    long long Updated = 0;
    bool Unread = true, Starred = false;
  };
  struct TFeed {
    long long Id = 0;
    std::string Url, Title;
  };

  std::string User = "reader", Password = "secret";
  std::map<long long, TFeed> Feeds;
  // Ordered by id, which getHeadlines relies on for its ascending pages.
  std::map<long long, TArticle> Articles;
  std::vector<nlohmann::json> Requests; // every request as sent (the password blanked out)
  // Every updateArticle: (field, mode) -> ids, in order.
  std::vector<std::pair<std::pair<int, int>, std::vector<long long>>> Updates;
  // Answers a request instead of the server when it returns an answer.
  std::function<std::optional<TJsonPostAnswer>(const nlohmann::json &Request)> Intercept;
  // Called by updateFeed (a feed's server fetch): may add articles.
  std::function<void(long long FeedId)> OnUpdateFeed;
  bool Down = false; // nothing answers

  // The server's database made afresh (a reset): no feed, no article, ids counted from the start.
  void Reset() {
    // The session, Requests and Updates stay. Ids are handed out again from 1 and 1000, so a
    // client still asking with a since_id of 1005 misses new articles up to that id.
    Feeds.clear();
    Articles.clear();
    FNextFeed = 1;
    FNextArticle = 1000;
  }
  long long AddFeed(const std::string &Url, const std::string &Title) {
    const long long Id = FNextFeed++;
    Feeds[Id] = {Id, Url, Title};
    return Id;
  }
  long long AddArticle(long long FeedId, const std::string &Title, const std::string &Link, const std::string &Guid,
                       long long Updated) {
    // FeedId is not checked against Feeds; an article starts unread and not starred by TArticle's
    // defaults.
    const long long Id = FNextArticle++;
    TArticle &A = Articles[Id];
    A.Id = Id;
    A.FeedId = FeedId;
    A.Title = Title;
    A.Link = Link;
    A.Guid = Guid;
    A.Content = "<p>" + Title + "</p>";
    A.Updated = Updated;
    return Id;
  }
  // Counts requests that met Down or Intercept too, since Post records before it looks at either.
  std::size_t Count(const std::string &Op) const {
    return static_cast<std::size_t>(std::count_if(Requests.begin(), Requests.end(), [&](const nlohmann::json &R) {
      return R.value("op", "") == Op;
    }));
  }

  TJsonPostAnswer Post(const std::string &Body) override {
    using nlohmann::json;
    json Request = json::parse(Body, nullptr, false);
    // The password is blanked in a copy because login and Intercept still need the real one.
    json Logged = Request;
    if (Logged.is_object() && Logged.contains("password"))
      Logged["password"] = "-";
    Requests.push_back(Logged);
    if (Down)
      return {TJsonPostFault::Unreachable, 0, {}};
    if (Intercept)
      if (std::optional<TJsonPostAnswer> A = Intercept(Request))
        return *A;
    const std::string Op = Request.value("op", "");
    if (Op == "login") {
      if (Request.value("user", "") != User || Request.value("password", "") != Password)
        return Error("LOGIN_ERROR");
      // Each login replaces the id: after "s1" and then "s2", a request with "s1" gets
      // NOT_LOGGED_IN.
      FSession = "s" + std::to_string(++FSessions);
      return Ok({{"session_id", FSession}, {"api_level", 15}});
    }
    // The empty test matters after a logout: a request without "sid" reads as "" and would
    // otherwise equal the cleared session.
    if (Request.value("sid", "") != FSession || FSession.empty())
      return Error("NOT_LOGGED_IN");
    if (Op == "logout") {
      FSession.clear();
      return Ok({{"status", "OK"}});
    }
    if (Op == "getFeeds") {
      json List = json::array();
      for (const auto &[Id, F] : Feeds) {
        long long Unread = 0;
        for (const auto &[A, Article] : Articles)
          Unread += Article.FeedId == Id && Article.Unread;
        List.push_back({{"id", Id}, {"title", F.Title}, {"feed_url", F.Url}, {"unread", Unread}, {"cat_id", 0}});
      }
      return Ok(List);
    }
    if (Op == "subscribeToFeed") {
      // Subscribing to a known address gives code 0 and the id it already has; a new one gives
      // code 1 and takes the address as its title.
      const std::string Url = Request.value("feed_url", "");
      for (const auto &[Id, F] : Feeds)
        if (F.Url == Url)
          return Ok({{"status", {{"code", 0}, {"feed_id", Id}}}});
      return Ok({{"status", {{"code", 1}, {"feed_id", AddFeed(Url, Url)}}}});
    }
    if (Op == "unsubscribeFeed") {
      const long long Id = Request.value("feed_id", 0LL);
      if (!Feeds.erase(Id))
        return Error("FEED_NOT_FOUND");
      // The feed's articles go with it, starred ones included.
      for (auto It = Articles.begin(); It != Articles.end();)
        It = It->second.FeedId == Id ? Articles.erase(It) : std::next(It);
      return Ok({{"status", "OK"}});
    }
    if (Op == "updateFeed") {
      if (OnUpdateFeed)
        OnUpdateFeed(Request.value("feed_id", 0LL));
      return Ok({{"status", "OK"}});
    }
    if (Op == "updateArticle") {
      std::vector<long long> Ids;
      std::string List = Request.value("article_ids", "");
      for (std::size_t At = 0; At < List.size();) {
        // For "12,7" the first End is 2 and gives 12; then no comma is found, End becomes the size
        // 4 and gives 7, and At = 5 ends the loop.
        const std::size_t End = std::min(List.find(',', At), List.size());
        Ids.push_back(std::stoll(List.substr(At, End - At)));
        At = End + 1;
      }
      const int Field = Request.value("field", -1), Mode = Request.value("mode", -1);
      // Field 0 changes the star and any other field the unread mark; mode 1 sets it and any other
      // mode clears it. Unknown ids are passed over but still counted in "updated" and kept in
      // Updates.
      for (const long long Id : Ids) {
        auto It = Articles.find(Id);
        if (It == Articles.end())
          continue;
        (Field == 0 ? It->second.Starred : It->second.Unread) = Mode == 1;
      }
      Updates.push_back({{Field, Mode}, Ids});
      return Ok({{"status", "OK"}, {"updated", Ids.size()}});
    }
    if (Op == "getHeadlines") {
      const long long Feed = Request.value("feed_id", 0LL), Since = Request.value("since_id", 0LL);
      const std::string Mode = Request.value("view_mode", "all_articles");
      const std::size_t Skip = Request.value("skip", 0u), Limit = std::min<std::size_t>(Request.value("limit", 200u), 200);
      const bool Content = Request.value("show_content", false);
      json List = json::array();
      std::size_t Index = 0;
      for (const auto &[Id, A] : Articles) {
        // A feed id above 0 keeps that feed and -1 the starred articles; -4 matches neither test,
        // so it lets all feeds through.
        if (Id <= Since || (Feed > 0 && A.FeedId != Feed) || (Feed == -1 && !A.Starred) ||
            (Mode == "unread" && !A.Unread) || (Mode == "marked" && !A.Starred))
          continue;
        // Skip counts only articles that passed the filter: with 250 matches, skip 200 gives the
        // last 50.
        if (Index++ < Skip)
          continue;
        if (List.size() == Limit)
          break;
        json H = {{"id", Id},         {"feed_id", std::to_string(A.FeedId)}, {"unread", A.Unread},
                  {"marked", A.Starred}, {"title", A.Title}, {"link", A.Link}, {"guid", A.Guid},
                  {"updated", A.Updated}, {"author", ""}};
        if (Content)
          H["content"] = A.Content;
        List.push_back(std::move(H));
      }
      return Ok(List);
    }
    return Error("UNKNOWN_METHOD");
  }

  static TJsonPostAnswer Ok(const nlohmann::json &Content) {
    return {TJsonPostFault::None, 200, nlohmann::json{{"seq", 0}, {"status", 0}, {"content", Content}}.dump()};
  }
  static TJsonPostAnswer Error(const std::string &Name) {
    // An API error still travels as HTTP 200 without a carrier fault; only "status" 1 tells it
    // from a good answer.
    return {TJsonPostFault::None, 200,
            nlohmann::json{{"seq", 0}, {"status", 1}, {"content", {{"error", Name}}}}.dump()};
  }

private:
  std::string FSession;
  int FSessions = 0;
  long long FNextFeed = 1, FNextArticle = 1000;
};

} // namespace vesk::test
