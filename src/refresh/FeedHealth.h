// A feed's health as the "Feed status" window shows it: what the store records of its fetches,
// the sentences and cells made of it, when a feed counts as dead, where its site is and which of
// the feeds found there most likely carries it on. Plain values over an injected clock.
#pragma once

#include "net/FeedSchedule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// How long a feed fails (or answers 404) before it counts as dead.
constexpr int64_t DeadAfter = int64_t{7} * 24 * 60 * 60;

struct TFeedHealth {
  std::string Address;
  std::string Name;      // the Sites list's name (the address when none)
  std::string SiteLink;  // the channel's link as last read
  TUnixTime LastFetch = 0; // 0: never fetched in the background
  int LastStatus = 0;      // the last fetch's HTTP status; 0 when none came
  uint16_t LastErrCode = 0; // the network's error number of the last fetch
  std::string LastError;   // the last fetch's failure; empty after a success
  int64_t Fetches = 0;     // background fetches recorded
  int64_t NotModified = 0; // of them answered 304
  int64_t BytesSaved = 0;  // the kept copy's size at each 304, summed
  TUnixTime NextDue = 0;
  TUnixTime CoolUntil = 0;  // the feed's host rests until then (0: it does not)
  TUnixTime FailingSince = 0;  // the first failure of the current run of failures
  TUnixTime NotFoundSince = 0; // the first 404 of the current run of 404s
  int FailuresInRow = 0;
  int Moves = 0;  // times its address changed
  int Kept = 0;   // items the library keeps
  int Unread = 0;
  bool Paused = false;
  bool Discontinued = false; // a 410: never fetched automatically again
  bool SearchedNewAddress = false; // the background searched its site once already
};

enum class TFeedCondition { Fine, Paused, Failing, Discontinued };

TFeedCondition ConditionOf(const TFeedHealth &H);
// "fine", "paused", "failing", "discontinued".
std::string ConditionText(TFeedCondition Condition);

// Failing for DeadAfter, answering 404 for DeadAfter, or gone (410): the feed's site is worth a
// search for a new address.
bool IsDeadFeed(const TFeedHealth &H, TUnixTime Now);

// "just now", "5 minutes ago", "3 hours ago", "2 days ago" (never negative).
std::string AgoText(TUnixTime Then, TUnixTime Now);
// Local time as "2026-12-18 11:05".
std::string TimeText(TUnixTime Time);

// The last fetch and its result in one sentence: "Not fetched in the background yet.",
// "Fetched 5 minutes ago: read, no change since the fetch before (304).", "Fetched 2 hours ago:
// read (200).", "... : gone for good (410).", "... : not found (404) since 3 days ago.",
// "... : the server asked for a rest (429).", "... : failed: <the error>".
std::string LastFetchSentence(const TFeedHealth &H, TUnixTime Now);
// "25% (3 of 12)"; "none yet" without fetches.
std::string NotModifiedShare(const TFeedHealth &H);
// "due now", "2026-12-18 11:05", "never (paused)", "never (discontinued)".
std::string NextDueText(const TFeedHealth &H, TUnixTime Now);
// "none", or "until 2026-12-18 11:05 (the server answered 429)".
std::string CoolDownText(const TFeedHealth &H, TUnixTime Now);

// One row of the status table, in the columns' order (FeedStatusColumns).
const std::vector<std::string> &FeedStatusColumns();
std::vector<std::string> FeedStatusRow(const TFeedHealth &H, TUnixTime Now);
// One feed's status as lines "Label: value" (the columns and the full sentence).
std::vector<std::string> FeedStatusLines(const TFeedHealth &H, TUnixTime Now);

// Where a dead feed's site is: its channel link when that is http(s), else the root of the
// feed address's host ("https://host/"); empty when neither is usable.
std::string FeedSiteAddress(const TFeedHealth &H);

// A feed found on the site, with the links of the items it lists.
struct TAddressCandidate {
  std::string Address;
  std::string Title;
  std::vector<std::string> ItemLinks;
  int Matches = 0; // items whose link the library keeps for the dead feed (RankCandidates sets it)
};

// Candidates in the order to offer them: most items matching KeptLinks first, the site's own order
// among equals; the dead feed's own address left out.
std::vector<TAddressCandidate> RankCandidates(std::vector<TAddressCandidate> Candidates,
                                              const std::vector<std::string> &KeptLinks,
                                              const std::string &DeadAddress);

// What the background tells when its own search found feeds for a discontinued one.
std::string NewAddressNotice(const std::string &FeedName, size_t Found);

} // namespace vesk
