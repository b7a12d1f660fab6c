// A feed's health as the status window shows it: the last fetch's sentence for each kind of
// result, the 304 share, the next due time and cool-down texts, the condition, when a feed counts
// as dead (7 days of failures or of 404s, or a 410), where its site is, and the order the feeds
// found there are offered in.
#include "refresh/FeedHealth.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk {
namespace {

// Every call that needs the time is handed this fixed instant, so ages such as "5 minutes ago"
// come out the same on each run.
constexpr TUnixTime Now = 1'800'000'000;
constexpr int64_t Day = 24 * 60 * 60;

// Fills in only the last fetch. The starts of failure runs, the failure count and the discontinued
// and paused marks keep their defaults, so a case that needs them sets them itself. The default
// age of 300 seconds is what reads as "5 minutes ago".
TFeedHealth Fetched(int Status, const std::string &Error = {}, TUnixTime Ago = 5 * 60) {
  TFeedHealth H;
  H.Address = "https://news.example/feed.xml";
  H.LastFetch = Now - Ago;
  H.LastStatus = Status;
  H.LastError = Error;
  return H;
}

TEST(FeedHealth, TheLastFetchInOneSentence) {
  // Two different times meet in one sentence: "2 hours ago" comes from LastFetch, "since 3 days
  // ago" from the start of the run of 404s.
  TFeedHealth NotFound = Fetched(404, "Error 404 Not Found.", 2 * 3600);
  NotFound.NotFoundSince = Now - 3 * Day;
  struct {
    TFeedHealth H;
    const char *Sentence;
  } Cases[] = {
      {TFeedHealth(), "Not fetched in the background yet."},
      {Fetched(200, {}, 30), "Fetched just now: read (200)."},
      {Fetched(304), "Fetched 5 minutes ago: read, no change since the fetch before (304)."},
      {Fetched(410, "Error 410 Gone.", Day + 5), "Fetched 1 day ago: gone for good (410)."},
      {NotFound, "Fetched 2 hours ago: not found (404) since 3 days ago."},
      {Fetched(429, "Error 429."), "Fetched 5 minutes ago: the server asked for a rest (429)."},
      {Fetched(0, "The server could not be found"), "Fetched 5 minutes ago: failed: The server could not be found."},
      {Fetched(200, "Error, no RSS format."), "Fetched 5 minutes ago: failed: Error, no RSS format."},
  };
  // The status alone does not decide: a 200 with an error text reads as failed. The sentence ends
  // in one full stop whether or not the error text brings its own.
  for (const auto &C : Cases)
    EXPECT_EQ(C.Sentence, LastFetchSentence(C.H, Now));
}

// One record is changed step by step, so each expectation depends on the assignments above it.
TEST(FeedHealth, TheCellsOfARow) {
  TFeedHealth H = Fetched(304);
  H.Name = "News";
  H.Fetches = 12;
  H.NotModified = 3;
  // 6144 bytes, which at 1024 to the KB is the "6.00KB" expected below.
  H.BytesSaved = 3 * 2048;
  // One second past due already gives "due now" instead of a time.
  H.NextDue = Now - 1;
  H.Moves = 1;
  H.Kept = 40;
  H.Unread = 7;
  const std::vector<std::string> Row = FeedStatusRow(H, Now);
  ASSERT_EQ(FeedStatusColumns().size(), Row.size());
  EXPECT_EQ((std::vector<std::string>{"News", "fine", "Fetched 5 minutes ago: read, no change since the fetch before (304).",
                                      "304", "25% (3 of 12)", "6.00KB", "due now", "none", "1", "40", "7"}),
            Row);
  // With no fetches there is nothing to divide by, so a text stands in for the percentage.
  EXPECT_EQ("none yet", NotModifiedShare(TFeedHealth()));
  // Copied while NextDue is still in the past, which shows that a pause or a discontinued mark
  // wins over "due now".
  TFeedHealth Paused = H, Gone = H;
  Paused.Paused = true;
  Gone.Discontinued = true;
  EXPECT_EQ("never (paused)", NextDueText(Paused, Now));
  EXPECT_EQ("never (discontinued)", NextDueText(Gone, Now));
  H.NextDue = Now + 3600;
  EXPECT_EQ(TimeText(Now + 3600), NextDueText(H, Now));
  H.CoolUntil = Now + 600;
  H.LastStatus = 503;
  EXPECT_EQ("until " + TimeText(Now + 600) + " (the server answered 503)", CoolDownText(H, Now));
  // A cool-down one second over counts as none, though the last status is still 503.
  H.CoolUntil = Now - 1;
  EXPECT_EQ("none", CoolDownText(H, Now));
  const std::vector<std::string> Lines = FeedStatusLines(H, Now);
  EXPECT_EQ("Address: https://news.example/feed.xml", Lines.front());
  EXPECT_EQ("Unread: 7", Lines.back());
}

TEST(FeedHealth, ConditionAndDeath) {
  // The seven-day limit is inclusive: a run begun exactly 7 * Day ago is dead, one of 6 days is
  // not. The 7-day 404 case leaves FailingSince unset, so the run of 404s is enough by itself, and
  // the 410 case needs no run at all.
  struct {
    const char *Name;
    TFeedHealth H;
    TFeedCondition Condition;
    bool Dead;
  } Cases[] = {
      {"never fetched", TFeedHealth(), TFeedCondition::Fine, false},
      {"good", Fetched(200), TFeedCondition::Fine, false},
      {"failing a day", [] { auto H = Fetched(500, "Error 500."); H.FailuresInRow = 3; H.FailingSince = Now - Day; return H; }(),
       TFeedCondition::Failing, false},
      {"failing 7 days", [] { auto H = Fetched(500, "Error 500."); H.FailuresInRow = 30; H.FailingSince = Now - 7 * Day; return H; }(),
       TFeedCondition::Failing, true},
      {"404 for 6 days", [] { auto H = Fetched(404, "Error 404."); H.FailuresInRow = 1; H.FailingSince = Now - 6 * Day; H.NotFoundSince = Now - 6 * Day; return H; }(),
       TFeedCondition::Failing, false},
      {"404 for 7 days", [] { auto H = Fetched(404, "Error 404."); H.FailuresInRow = 1; H.NotFoundSince = Now - 7 * Day; return H; }(),
       TFeedCondition::Failing, true},
      {"410 at once", [] { auto H = Fetched(410, "Error 410."); H.Discontinued = true; return H; }(),
       TFeedCondition::Discontinued, true},
      {"paused", [] { auto H = Fetched(200); H.Paused = true; return H; }(), TFeedCondition::Paused, false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Condition, ConditionOf(C.H));
    EXPECT_EQ(C.Dead, IsDeadFeed(C.H, Now));
  }
  // Cases are picked by position (3 is "failing 7 days", 6 is "410 at once"), so a row inserted
  // above them shifts these. Cell 1 is the condition; a discontinued feed is dead too, but its
  // cell does not add that.
  TFeedHealth Dead = Cases[3].H;
  EXPECT_EQ("failing, dead", FeedStatusRow(Dead, Now)[1]);
  EXPECT_EQ("discontinued", FeedStatusRow(Cases[6].H, Now)[1]);
}

TEST(FeedHealth, TheSiteOfADeadFeed) {
  TFeedHealth H;
  struct {
    const char *Address, *SiteLink, *Site;
  } Cases[] = {
      {"https://news.example/feeds/a.xml", "https://www.news.example/blog/", "https://www.news.example/blog/"},
      {"https://news.example/feeds/a.xml", "", "https://news.example/"},
      {"http://news.example:8080/a.xml?x=1", "mailto:x@y", "http://news.example:8080/"},
      {"http://news.example", "", "http://news.example/"},
      {"file:///tmp/a.xml", "", ""},
  };
  for (const auto &C : Cases) {
    H.Address = C.Address;
    H.SiteLink = C.SiteLink;
    EXPECT_EQ(C.Site, FeedSiteAddress(H)) << C.Address;
  }
}

TEST(FeedHealth, TheFeedCarryingTheKeptItemsOnComesFirst) {
  // The trailing 0 is Matches, which the ranking fills in. "New" shares p2 and p3 with the kept
  // links and gets 2; the empty link on both sides must not make it 3.
  std::vector<TAddressCandidate> Found = {
      {"https://n.example/comments.xml", "Comments", {"https://n.example/c1", "https://n.example/c2"}, 0},
      {"https://n.example/old.xml", "Old", {"https://n.example/p1"}, 0},
      {"https://n.example/new.json", "New", {"https://n.example/p3", "https://n.example/p2", ""}, 0},
      {"https://n.example/other.xml", "Other", {}, 0},
  };
  const std::vector<std::string> Kept = {"https://n.example/p1", "https://n.example/p2", "https://n.example/p3", ""};
  // The last argument is an address to leave out: "Old" is dropped although its p1 is among the
  // kept links. Candidates with equal matches stay in the order found.
  const std::vector<TAddressCandidate> Ranked = RankCandidates(Found, Kept, "https://n.example/old.xml");
  std::vector<std::string> Order;
  for (const auto &C : Ranked)
    Order.push_back(C.Title + " " + std::to_string(C.Matches));
  EXPECT_EQ((std::vector<std::string>{"New 2", "Comments 0", "Other 0"}), Order);
}

TEST(FeedHealth, TheBackgroundsNotice) {
  // The count changes two words, "feed" to "feeds" and "it" to "them", so both forms are checked.
  EXPECT_EQ("News is discontinued; its site names 1 feed. \"Feed status\" offers it as its new address.",
            NewAddressNotice("News", 1));
  EXPECT_EQ("News is discontinued; its site names 2 feeds. \"Feed status\" offers them as its new address.",
            NewAddressNotice("News", 2));
}

} // namespace
} // namespace vesk
