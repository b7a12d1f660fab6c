// When each feed is fetched again in the background: a plain function of the last fetch's result,
// the feed's own hints (the channel's ttl, the server's cache headers), the user's interval, the
// clock and a random spread, so that simulated days run in a test in milliseconds. Times are
// seconds since the epoch; the caller owns the clock and the random source.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk {

using TUnixTime = int64_t;

constexpr int64_t MinAutoInterval = 15 * 60;  // no automatic fetch comes sooner
constexpr int64_t MaxInterval = 24 * 60 * 60; // no interval, back-off or cool-down is longer
constexpr int64_t ForbiddenWait = 4 * 60 * 60; // after a 403 or 404
constexpr int64_t DefaultCoolDown = 10 * 60;   // a 429 or 503 without a usable Retry-After
constexpr int64_t StartSpread = 5 * 60;        // feeds already due at start are spread over this
constexpr int MoveStreakNeeded = 3;            // whole permanent moves in a row before the address changes

// A random number in [0, 1).
using TRandom = std::function<double()>;

// ---- The server's headers (outside values: anything odd is ignored or capped). ----

// An HTTP date in any of the three forms HTTP allows (IMF-fixdate, RFC 850, asctime); false when
// Text is none of them.
bool ParseHttpDate(const std::string &Text, TUnixTime &Time);
// A delta-seconds value (digits only, blanks around allowed), capped at MaxInterval; -1 when Text
// is empty, signed or holds anything else.
int64_t ParseDeltaSeconds(const std::string &Text);
// The max-age directive of a Cache-Control value, capped; -1 when there is none usable.
int64_t CacheControlMaxAge(const std::string &CacheControl);
// How long the server says the answer stays fresh: max-age less Age, else Expires less Date (or
// less Now without a Date); 0 for a date in the past; -1 when the headers say nothing usable.
int64_t FreshnessSeconds(const std::string &CacheControl, const std::string &Age, const std::string &Expires,
                         const std::string &Date, TUnixTime Now);
// Retry-After in seconds from Now (delta-seconds or an HTTP date; a date in the past is 0), capped
// at MaxInterval; -1 when absent or unusable.
int64_t RetryAfterSeconds(const std::string &RetryAfter, TUnixTime Now);
// A channel's ttl (minutes) in seconds, capped; -1 when it is no plain positive number.
int64_t TtlSeconds(const std::string &Ttl);

// ---- One fetch and its result. ----

struct TRelocationHop {
  int Status = 0;  // the 3xx followed
  std::string To;  // the address it led to
};

struct TFetchResult {
  int Status = 0;           // the final HTTP status; 0 when none came
  uint16_t ErrCode = 0;     // the network's error number (HttpErr), 0 when a status came
  bool FeedError = false;   // the body was no feed the reader takes (pre-check, load or read)
  std::string ErrorText;    // what failed, for the feed's row; empty on success
  std::string Ttl;          // the channel's ttl as written
  std::string CacheControl; // the final response's headers as sent
  std::string Age;
  std::string Expires;
  std::string Date;
  std::string RetryAfter;
  std::string RequestUrl;             // the address asked for
  std::vector<TRelocationHop> Hops;   // the relocations followed, in order
  bool Good() const { return ErrCode == 0 && !FeedError && ((Status >= 200 && Status <= 299) || Status == 304); }
  bool HostBusy() const { return ErrCode == 0 && (Status == 429 || Status == 503); }
};

// A relocation chain that is whole and permanent: at least one hop, every hop 301 or 308, and no
// hop from https down to http.
bool PermanentMove(const TFetchResult &Result);

// ---- A feed's schedule, kept between runs. ----

struct TFeedSchedule {
  TUnixTime NextDue = 0;  // 0: due now (never fetched)
  int FailuresInRow = 0;  // failures other than a busy host, since the last success
  bool Discontinued = false; // a 410 Gone: never fetched automatically again
  std::string LastError;  // the last fetch's failure; empty after a success
  int MoveStreak = 0;     // whole permanent moves in a row to MoveTarget
  std::string MoveTarget;
};

struct TScheduleDecision {
  TUnixTime HostCoolDownUntil = 0; // non-zero: the feed's host rests until then (429, 503)
  std::string NewAddress;          // non-empty: the feed has moved for good to this address
};

// The feed's interval before any spread or back-off: the largest of the user's choice, the
// channel's ttl and the server's freshness, capped at MaxInterval, never under MinAutoInterval.
int64_t FeedInterval(int UserMinutes, const TFetchResult &Result, TUnixTime Now);

// Takes a finished fetch into Schedule (next due time, failures, discontinued, move streak) and
// says what else follows from it.
TScheduleDecision ScheduleNextCheck(TFeedSchedule &Schedule, const TFetchResult &Result, int UserMinutes,
                                    TUnixTime Now, const TRandom &Random);

// Feeds already due (NextDue at or before Now) get a due time spread over the Spread seconds after
// Now (StartSpread at start), so a start never fetches everything at once.
void SpreadDueFeeds(std::vector<TFeedSchedule *> &Feeds, TUnixTime Now, const TRandom &Random,
                    int64_t Spread = StartSpread);

// Host cool-downs, kept between runs: host -> until when it rests.
class THostCoolDowns {
public:
  void CoolDown(const std::string &Host, TUnixTime Until);
  bool Cooling(const std::string &Host, TUnixTime Now) const;
  // The earliest end of a cool-down still running at Now; 0 when none runs.
  TUnixTime NextEnd(TUnixTime Now) const;
  void Forget(TUnixTime Now); // drops the ended ones
  const std::map<std::string, TUnixTime> &All() const { return FUntil; }

private:
  std::map<std::string, TUnixTime> FUntil;
};

} // namespace vesk
