/*
 * Turns a feed's health record into the words, table cells and notices shown to the user, and
 * ranks possible new addresses for a feed that is gone. FeedStatusRow gathers the single texts
 * into one row, and FeedStatusLines pairs that row with the column names. Nothing here reads the
 * clock or changes the record: the caller passes Now, so the texts of one row agree with each
 * other.
 */
#include "refresh/FeedHealth.h"

#include "support/Support.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace vesk {

namespace {

// Only the scheme is checked, in either case of letters. Eight characters hold the longer scheme
// whole, and a shorter address is simply compared as it is.
bool IsHttpAddress(const std::string &Address) {
  std::string Start = Address.substr(0, 8);
  std::transform(Start.begin(), Start.end(), Start.begin(), [](unsigned char C) { return std::tolower(C); });
  return Start.compare(0, 7, "http://") == 0 || Start == "https://";
}

std::string Counted(int64_t N, const char *One, const char *Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

// What the last fetch came to, after "Fetched ... ago: ".
std::string ResultPart(const TFeedHealth &H, TUnixTime Now) {
  const std::string Status = " (" + std::to_string(H.LastStatus) + ")";
  // The order matters: a 304 that carries an error falls through to "failed", while 410, 404, 429
  // and 503 are worded by their status even when an error text is present.
  if (H.LastStatus == 304 && H.LastError.empty())
    return "read, no change since the fetch before" + Status + ".";
  if (H.LastStatus == 410)
    return "gone for good" + Status + ".";
  if (H.LastStatus == 404)
    return "not found" + Status + (H.NotFoundSince > 0 ? " since " + AgoText(H.NotFoundSince, Now) : "") + ".";
  if (H.LastStatus == 429 || H.LastStatus == 503)
    return "the server asked for a rest" + Status + ".";
  // A status of 0 with no error gives a plain "read.", without a number in brackets.
  if (H.LastError.empty())
    return "read" + (H.LastStatus > 0 ? Status : std::string()) + ".";
  std::string Error = H.LastError;
  if (!Error.empty() && Error.back() != '.')
    Error += '.';
  return "failed: " + Error;
}

} // namespace

// The first match wins, so a paused feed with failures in a row shows as paused. An error text
// alone is enough for failing, even with the failure count at 0.
TFeedCondition ConditionOf(const TFeedHealth &H) {
  if (H.Discontinued)
    return TFeedCondition::Discontinued;
  if (H.Paused)
    return TFeedCondition::Paused;
  if (H.FailuresInRow > 0 || !H.LastError.empty())
    return TFeedCondition::Failing;
  return TFeedCondition::Fine;
}

std::string ConditionText(TFeedCondition Condition) {
  switch (Condition) {
  case TFeedCondition::Paused: return "paused";
  case TFeedCondition::Failing: return "failing";
  case TFeedCondition::Discontinued: return "discontinued";
  case TFeedCondition::Fine: break;
  }
  return "fine";
}

// A "since" of 0 means that the trouble is not going on. Either span is enough by itself, and one
// of exactly DeadAfter already counts.
bool IsDeadFeed(const TFeedHealth &H, TUnixTime Now) {
  if (H.Discontinued)
    return true;
  if (H.NotFoundSince > 0 && Now - H.NotFoundSince >= DeadAfter)
    return true;
  return H.FailingSince > 0 && Now - H.FailingSince >= DeadAfter;
}

std::string AgoText(TUnixTime Then, TUnixTime Now) {
  // A time ahead of Now, as after a clock change, counts as 0 seconds and reads "just now". Units
  // round down: 119 seconds give "1 minute ago" and 7199 give "1 hour ago".
  const int64_t Seconds = std::max<int64_t>(0, Now - Then);
  if (Seconds < 60)
    return "just now";
  if (Seconds < 60 * 60)
    return Counted(Seconds / 60, "minute", "minutes") + " ago";
  if (Seconds < 24 * 60 * 60)
    return Counted(Seconds / 3600, "hour", "hours") + " ago";
  return Counted(Seconds / 86400, "day", "days") + " ago";
}

// Written in the machine's local time zone.
std::string TimeText(TUnixTime Time) {
  const std::time_t T = static_cast<std::time_t>(Time);
  std::tm Local{};
  localtime_r(&T, &Local);
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M", &Local);
  return Text;
}

std::string LastFetchSentence(const TFeedHealth &H, TUnixTime Now) {
  if (H.LastFetch <= 0)
    return "Not fetched in the background yet.";
  return "Fetched " + AgoText(H.LastFetch, Now) + ": " + ResultPart(H, Now);
}

// The share is cut to a whole percent: 2 of 3 gives "66% (2 of 3)". The early return also keeps
// the division from meeting a zero.
std::string NotModifiedShare(const TFeedHealth &H) {
  if (H.Fetches <= 0)
    return "none yet";
  return std::to_string(H.NotModified * 100 / H.Fetches) + "% (" + std::to_string(H.NotModified) + " of " +
         std::to_string(H.Fetches) + ")";
}

// Discontinued and paused come before the time, since NextDue may still hold a value for such a
// feed. A NextDue of 0 reads "due now".
std::string NextDueText(const TFeedHealth &H, TUnixTime Now) {
  if (H.Discontinued)
    return "never (discontinued)";
  if (H.Paused)
    return "never (paused)";
  if (H.NextDue <= Now)
    return "due now";
  return TimeText(H.NextDue);
}

std::string CoolDownText(const TFeedHealth &H, TUnixTime Now) {
  if (H.CoolUntil <= Now)
    return "none";
  // The reason comes from the last status, so the number is named only while that status is still
  // 429 or 503.
  const std::string Reason = H.LastStatus == 429 || H.LastStatus == 503
                                 ? "the server answered " + std::to_string(H.LastStatus)
                                 : std::string("the server asked for a rest");
  return "until " + TimeText(H.CoolUntil) + " (" + Reason + ")";
}

// The order here must match the cells of FeedStatusRow one for one, as FeedStatusLines looks names
// up by position; an extra cell there would read past the end of this list.
const std::vector<std::string> &FeedStatusColumns() {
  static const std::vector<std::string> Columns = {"Feed",    "State",  "Last fetch",   "HTTP status",
                                                   "304 share", "Saved by 304", "Next due", "Cool-down",
                                                   "Moves",   "Kept",   "Unread"};
  return Columns;
}

std::vector<std::string> FeedStatusRow(const TFeedHealth &H, TUnixTime Now) {
  std::string State = ConditionText(ConditionOf(H));
  // IsDeadFeed is true for each discontinued feed, so the suffix is left off where the state
  // already says it. A paused feed can read "paused, dead".
  if (IsDeadFeed(H, Now) && !H.Discontinued)
    State += ", dead";
  return {H.Name.empty() ? H.Address : H.Name,
          State,
          LastFetchSentence(H, Now),
          H.LastStatus > 0 ? std::to_string(H.LastStatus) : std::string("none"),
          NotModifiedShare(H),
          SizeText(H.BytesSaved),
          NextDueText(H, Now),
          CoolDownText(H, Now),
          std::to_string(H.Moves),
          std::to_string(H.Kept),
          std::to_string(H.Unread)};
}

std::vector<std::string> FeedStatusLines(const TFeedHealth &H, TUnixTime Now) {
  const std::vector<std::string> Row = FeedStatusRow(H, Now);
  std::vector<std::string> Lines;
  Lines.push_back("Address: " + H.Address);
  // Starts at 1 because cell 0 is the feed's name; the address line stands in its place.
  for (size_t I = 1; I < Row.size(); ++I)
    Lines.push_back(FeedStatusColumns()[I] + ": " + Row[I]);
  return Lines;
}

// Prefers the site link the feed gave. Otherwise the feed's own address is cut at the first slash,
// question mark or hash after the scheme, which keeps a port. The result is empty when neither is
// an HTTP address or no host precedes the cut.
std::string FeedSiteAddress(const TFeedHealth &H) {
  if (IsHttpAddress(H.SiteLink))
    return H.SiteLink;
  if (!IsHttpAddress(H.Address))
    return {};
  const size_t Host = H.Address.find("://") + 3;
  const size_t End = H.Address.find_first_of("/?#", Host);
  if (End == Host)
    return {};
  return H.Address.substr(0, End == std::string::npos ? H.Address.size() : End) + "/";
}

// Scores each candidate by how many of its item links are among the kept ones; an empty link never
// counts. Candidates without a match stay in the list, at its end.
std::vector<TAddressCandidate> RankCandidates(std::vector<TAddressCandidate> Candidates,
                                              const std::vector<std::string> &KeptLinks,
                                              const std::string &DeadAddress) {
  const std::set<std::string> Kept(KeptLinks.begin(), KeptLinks.end());
  Candidates.erase(std::remove_if(Candidates.begin(), Candidates.end(),
                                  [&](const TAddressCandidate &C) { return C.Address == DeadAddress; }),
                   Candidates.end());
  for (TAddressCandidate &C : Candidates) {
    C.Matches = 0;
    for (const std::string &Link : C.ItemLinks)
      C.Matches += !Link.empty() && Kept.count(Link) ? 1 : 0;
  }
  // Stable, so equal scores keep the order they came in: matches of 0, 3 and 3 give the second,
  // the third, then the first.
  std::stable_sort(Candidates.begin(), Candidates.end(),
                   [](const TAddressCandidate &A, const TAddressCandidate &B) { return A.Matches > B.Matches; });
  return Candidates;
}

std::string NewAddressNotice(const std::string &FeedName, size_t Found) {
  return FeedName + " is discontinued; its site names " + Counted(static_cast<int64_t>(Found), "feed", "feeds") +
         ". \"Feed status\" offers " + (Found == 1 ? "it" : "them") + " as its new address.";
}

} // namespace vesk
