// The background schedule over a fake clock and fake fetch results: the interval and its hints,
// the start spread, busy hosts, failures and their back-off, a feed gone, permanent moves, hostile
// header values, and whole simulated days of fetching.
#include "net/FeedSchedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr TUnixTime T0 = 1'800'000'000; // a fixed "now"
constexpr int64_t Minute = 60, Hour = 3600, Day = 86400;

TRandom Fixed(double V) {
  return [V] { return V; };
}
const TRandom Middle = Fixed(0.5); // no spread

TFetchResult Ok(int Status = 200) {
  TFetchResult R;
  R.Status = Status;
  R.RequestUrl = "http://example.com/feed";
  return R;
}
TFetchResult Failed(int Status, std::string Text = "Error, cannot download") {
  TFetchResult R = Ok(Status);
  R.ErrorText = std::move(Text);
  return R;
}

// ---- Header values. ----

TEST(FeedScheduleHeaders, HttpDatesInTheirThreeForms) {
  struct {
    const char *Text;
    bool Parsed;
    TUnixTime Time;
  } Cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", true, 784111777},
      {"Sun Nov  6 08:49:37 1994", true, 784111777},
      {"Thu, 29 Feb 2024 00:00:00 GMT", true, 1709164800},
      {"Wed, 15 Jan 2031 12:00:00 GMT", true, 1926244800},
      {"Sun, 06 Nov 1994 08:49:37 PST", false, 0},
      {"Sun, 32 Nov 1994 08:49:37 GMT", false, 0},
      {"Sun, 06 Foo 1994 08:49:37 GMT", false, 0},
      {"Sun, 06 Nov 1994 25:49:37 GMT", false, 0},
      {"tomorrow", false, 0},
      {"", false, 0},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Text);
    TUnixTime T = 0;
    EXPECT_EQ(ParseHttpDate(C.Text, T), C.Parsed);
    if (C.Parsed) {
      EXPECT_EQ(T, C.Time);
    }
  }
}

TEST(FeedScheduleHeaders, HostileValuesAreIgnoredOrCapped) {
  EXPECT_EQ(ParseDeltaSeconds("120"), 120);
  EXPECT_EQ(ParseDeltaSeconds(" 120 "), 120);
  EXPECT_EQ(ParseDeltaSeconds("-120"), -1);
  EXPECT_EQ(ParseDeltaSeconds("+120"), -1);
  EXPECT_EQ(ParseDeltaSeconds("1e9"), -1);
  EXPECT_EQ(ParseDeltaSeconds("soon"), -1);
  EXPECT_EQ(ParseDeltaSeconds("99999999999999999999999999"), MaxInterval);

  EXPECT_EQ(CacheControlMaxAge("public, max-age=3600"), 3600);
  EXPECT_EQ(CacheControlMaxAge("Max-Age=\"600\", must-revalidate"), 600);
  EXPECT_EQ(CacheControlMaxAge("s-maxage=600"), -1);
  EXPECT_EQ(CacheControlMaxAge("max-age=-1"), -1);
  EXPECT_EQ(CacheControlMaxAge("max-age=99999999999"), MaxInterval);
  EXPECT_EQ(CacheControlMaxAge("no-cache"), -1);

  EXPECT_EQ(TtlSeconds("60"), Hour);
  EXPECT_EQ(TtlSeconds("0"), -1);
  EXPECT_EQ(TtlSeconds("-5"), -1);
  EXPECT_EQ(TtlSeconds("sixty"), -1);
  EXPECT_EQ(TtlSeconds("999999999999999999999"), MaxInterval);

  EXPECT_EQ(RetryAfterSeconds("120", T0), 120);
  EXPECT_EQ(RetryAfterSeconds("", T0), -1);
  EXPECT_EQ(RetryAfterSeconds("later", T0), -1);
  EXPECT_EQ(RetryAfterSeconds("-30", T0), -1);
  EXPECT_EQ(RetryAfterSeconds("9999999999", T0), MaxInterval);
  EXPECT_EQ(RetryAfterSeconds("Wed, 15 Jan 2031 12:00:00 GMT", 1926244800 - 300), 300);
  EXPECT_EQ(RetryAfterSeconds("Sun, 06 Nov 1994 08:49:37 GMT", T0), 0); // the past means now
  EXPECT_EQ(RetryAfterSeconds("Fri, 31 Dec 9999 23:59:59 GMT", T0), MaxInterval);
}

TEST(FeedScheduleHeaders, FreshnessFromMaxAgeAgeOrExpires) {
  EXPECT_EQ(FreshnessSeconds("max-age=7200", "3600", "", "", T0), 3600);
  EXPECT_EQ(FreshnessSeconds("max-age=7200", "9000", "", "", T0), 0);
  EXPECT_EQ(FreshnessSeconds("max-age=7200", "bogus", "", "", T0), 7200);
  // Expires against the server's Date when it sent one, else against the clock.
  EXPECT_EQ(FreshnessSeconds("", "", "Wed, 15 Jan 2031 14:00:00 GMT", "Wed, 15 Jan 2031 12:00:00 GMT", T0), 2 * Hour);
  EXPECT_EQ(FreshnessSeconds("", "", "Wed, 15 Jan 2031 14:00:00 GMT", "", 1926244800), 2 * Hour);
  EXPECT_EQ(FreshnessSeconds("", "", "Sun, 06 Nov 1994 08:49:37 GMT", "", T0), 0);
  EXPECT_EQ(FreshnessSeconds("", "", "0", "", T0), -1); // an invalid Expires says nothing
  // max-age wins over Expires.
  EXPECT_EQ(FreshnessSeconds("max-age=60", "", "Wed, 15 Jan 2031 14:00:00 GMT", "", 1926244800), 60);
}

// ---- The interval. ----

struct TIntervalCase {
  const char *Name;
  int UserMinutes;
  const char *Ttl;
  const char *CacheControl;
  const char *Age;
  int64_t Expected;
};

TEST(FeedSchedule, IntervalIsTheLargestHintCappedAndFloored) {
  const TIntervalCase Cases[] = {
      {"UserChoiceAlone", 60, "", "", "", Hour},
      {"TtlLonger", 60, "180", "", "", 3 * Hour},
      {"TtlShorterLoses", 120, "30", "", "", 2 * Hour},
      {"MaxAgeLessAge", 30, "", "max-age=7200", "1800", 90 * Minute},
      {"MaxAgeShorterLoses", 240, "", "max-age=60", "", 4 * Hour},
      {"CappedAtADay", 60, "100000", "", "", Day},
      {"HugeMaxAgeCapped", 60, "", "max-age=999999999", "", Day},
      {"FlooredForAutomaticFetches", 0, "", "max-age=10", "", 15 * Minute},
      {"HostileTtlIgnored", 30, "-300", "", "", 30 * Minute},
      {"NonNumericTtlIgnored", 30, "soon", "", "", 30 * Minute},
      {"HostileMaxAgeIgnored", 30, "", "max-age=-999", "", 30 * Minute},
      {"UserDay", 1440, "", "", "", Day},
  };
  for (const TIntervalCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TFetchResult R = Ok();
    R.Ttl = C.Ttl;
    R.CacheControl = C.CacheControl;
    R.Age = C.Age;
    EXPECT_EQ(FeedInterval(C.UserMinutes, R, T0), C.Expected);
    TFeedSchedule S;
    ScheduleNextCheck(S, R, C.UserMinutes, T0, Middle);
    EXPECT_EQ(S.NextDue, T0 + C.Expected);
  }
}

TEST(FeedSchedule, SpreadIsTenPercentEitherWay) {
  TFeedSchedule S;
  ScheduleNextCheck(S, Ok(), 60, T0, Fixed(0.0));
  EXPECT_EQ(S.NextDue, T0 + 54 * Minute);
  ScheduleNextCheck(S, Ok(), 60, T0, Fixed(0.999999));
  EXPECT_EQ(S.NextDue, T0 + 66 * Minute - 1);
  // The spread never goes below the floor nor past the cap.
  ScheduleNextCheck(S, Ok(), 15, T0, Fixed(0.0));
  EXPECT_EQ(S.NextDue, T0 + 15 * Minute);
  ScheduleNextCheck(S, Ok(), 1440, T0, Fixed(0.999999));
  EXPECT_EQ(S.NextDue, T0 + Day);
}

TEST(FeedSchedule, DueFeedsAreSpreadOverTheFirstFiveMinutes) {
  std::vector<TFeedSchedule> Feeds(200);
  Feeds[0].NextDue = T0 + Hour; // not due: untouched
  Feeds[1].NextDue = T0 - Day;  // long overdue
  std::vector<TFeedSchedule *> Ptrs;
  for (auto &F : Feeds)
    Ptrs.push_back(&F);
  unsigned Seed = 1;
  TRandom Random = [&Seed] {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<double>((Seed >> 8) % 10000) / 10000.0;
  };
  SpreadDueFeeds(Ptrs, T0, Random);
  EXPECT_EQ(Feeds[0].NextDue, T0 + Hour);
  int PerMinute[5] = {};
  for (size_t I = 1; I < Feeds.size(); ++I) {
    ASSERT_GE(Feeds[I].NextDue, T0);
    ASSERT_LT(Feeds[I].NextDue, T0 + StartSpread);
    ++PerMinute[(Feeds[I].NextDue - T0) / 60];
  }
  for (int M = 0; M < 5; ++M)
    EXPECT_LT(PerMinute[M], 80) << "minute " << M; // never all at once
}

// ---- Failures. ----

TEST(FeedSchedule, FailuresDoubleTheIntervalUpToADayAndASuccessRestoresIt) {
  TFeedSchedule S;
  const int64_t Expected[] = {2 * Hour, 4 * Hour, 8 * Hour, 16 * Hour, Day, Day};
  for (int64_t E : Expected) {
    ScheduleNextCheck(S, Failed(500), 60, T0, Middle);
    EXPECT_EQ(S.NextDue - T0, E);
  }
  EXPECT_EQ(S.FailuresInRow, 6);
  EXPECT_EQ(S.LastError, "Error, cannot download");
  ScheduleNextCheck(S, Ok(304), 60, T0, Middle);
  EXPECT_EQ(S.NextDue - T0, Hour);
  EXPECT_EQ(S.FailuresInRow, 0);
  EXPECT_EQ(S.LastError, "");
}

TEST(FeedSchedule, NotFoundAndForbiddenWaitAtLeastFourHours) {
  for (int Status : {403, 404}) {
    SCOPED_TRACE(Status);
    TFeedSchedule S;
    ScheduleNextCheck(S, Failed(Status), 30, T0, Middle);
    EXPECT_EQ(S.NextDue - T0, 4 * Hour);
    ScheduleNextCheck(S, Failed(Status), 30, T0, Middle);
    EXPECT_EQ(S.NextDue - T0, 4 * Hour);
    ScheduleNextCheck(S, Failed(Status), 30, T0, Middle);
    EXPECT_EQ(S.NextDue - T0, 4 * Hour);
    ScheduleNextCheck(S, Failed(Status), 30, T0, Middle);
    EXPECT_EQ(S.NextDue - T0, 8 * Hour);
  }
  // A network failure or a feed the reader refuses backs off too.
  TFeedSchedule S;
  TFetchResult Net;
  Net.ErrCode = 10061;
  ScheduleNextCheck(S, Net, 60, T0, Middle);
  EXPECT_EQ(S.NextDue - T0, 2 * Hour);
  TFetchResult Refused = Ok();
  Refused.FeedError = true;
  ScheduleNextCheck(S, Refused, 60, T0, Middle);
  EXPECT_EQ(S.NextDue - T0, 4 * Hour);
}

struct TBusyCase {
  const char *Name;
  int Status;
  const char *RetryAfter;
  TUnixTime Now;
  int64_t CoolDown; // from Now
};

TEST(FeedSchedule, BusyHostsCoolDownForTheirRetryAfter) {
  const TBusyCase Cases[] = {
      {"Seconds429", 429, "120", T0, 120},
      {"Seconds503", 503, "900", T0, 900},
      {"Absent", 429, "", T0, DefaultCoolDown},
      {"Garbage", 503, "in a while", T0, DefaultCoolDown},
      {"Negative", 429, "-60", T0, DefaultCoolDown},
      {"Huge", 429, "31536000", T0, Day},
      {"Date", 503, "Wed, 15 Jan 2031 13:00:00 GMT", 1926244800, Hour},
      {"DateInThePast", 429, "Sun, 06 Nov 1994 08:49:37 GMT", T0, 0},
  };
  for (const TBusyCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TFeedSchedule S;
    S.FailuresInRow = 2;
    TFetchResult R = Failed(C.Status, "busy");
    R.RetryAfter = C.RetryAfter;
    const TScheduleDecision D = ScheduleNextCheck(S, R, 60, C.Now, Middle);
    EXPECT_EQ(D.HostCoolDownUntil, C.Now + C.CoolDown);
    EXPECT_EQ(S.FailuresInRow, 2); // a busy host is not the feed's failure
    EXPECT_GE(S.NextDue, D.HostCoolDownUntil);
    EXPECT_GE(S.NextDue, C.Now + 60 * Minute);
  }
}

TEST(FeedSchedule, HostCoolDownsEndAndTheLaterOneWins) {
  THostCoolDowns H;
  H.CoolDown("a", T0 + 120);
  H.CoolDown("a", T0 + 60); // an earlier end never shortens a cool-down
  H.CoolDown("b", T0 + 600);
  EXPECT_TRUE(H.Cooling("a", T0 + 119));
  EXPECT_FALSE(H.Cooling("a", T0 + 120));
  EXPECT_FALSE(H.Cooling("c", T0));
  EXPECT_EQ(H.NextEnd(T0), T0 + 120);
  EXPECT_EQ(H.NextEnd(T0 + 120), T0 + 600);
  H.Forget(T0 + 300);
  EXPECT_EQ(H.All().size(), 1u);
}

TEST(FeedSchedule, GoneMarksTheFeedDiscontinuedAndASuccessRevivesIt) {
  TFeedSchedule S;
  ScheduleNextCheck(S, Failed(410, "Error, cannot download (code 410)"), 60, T0, Middle);
  EXPECT_TRUE(S.Discontinued);
  EXPECT_EQ(S.FailuresInRow, 0);
  // A double-click still tries; when the feed is back, so is its schedule.
  ScheduleNextCheck(S, Ok(), 60, T0, Middle);
  EXPECT_FALSE(S.Discontinued);
}

// ---- Moves. ----

TFetchResult Moved(std::vector<TRelocationHop> Hops, const std::string &From = "https://old.example/feed") {
  TFetchResult R = Ok();
  R.RequestUrl = From;
  R.Hops = std::move(Hops);
  return R;
}

TEST(FeedSchedule, ThreeWholePermanentMovesInARowChangeTheAddress) {
  const TFetchResult Move = Moved({{301, "https://mid.example/feed"}, {308, "https://new.example/feed"}});
  TFeedSchedule S;
  EXPECT_EQ(ScheduleNextCheck(S, Move, 60, T0, Middle).NewAddress, "");
  EXPECT_EQ(ScheduleNextCheck(S, Move, 60, T0, Middle).NewAddress, "");
  EXPECT_EQ(ScheduleNextCheck(S, Move, 60, T0, Middle).NewAddress, "https://new.example/feed");
  EXPECT_EQ(S.MoveStreak, 0);

  // A fetch without the move in between starts the count again; so does a failure.
  for (const TFetchResult &Break : {Ok(), Failed(500)}) {
    TFeedSchedule B;
    ScheduleNextCheck(B, Move, 60, T0, Middle);
    ScheduleNextCheck(B, Move, 60, T0, Middle);
    ScheduleNextCheck(B, Break, 60, T0, Middle);
    EXPECT_EQ(ScheduleNextCheck(B, Move, 60, T0, Middle).NewAddress, "");
  }
  // Another target starts the count again.
  TFeedSchedule C;
  ScheduleNextCheck(C, Move, 60, T0, Middle);
  ScheduleNextCheck(C, Moved({{301, "https://other.example/feed"}}), 60, T0, Middle);
  ScheduleNextCheck(C, Move, 60, T0, Middle);
  EXPECT_EQ(C.MoveStreak, 1);
}

TEST(FeedSchedule, TemporaryMixedOrDowngradingChainsNeverMove) {
  const std::vector<TFetchResult> Chains = {
      Moved({{302, "https://new.example/feed"}}),
      Moved({{303, "https://new.example/feed"}}),
      Moved({{307, "https://new.example/feed"}}),
      Moved({{301, "https://mid.example/feed"}, {302, "https://new.example/feed"}}),
      Moved({{301, "http://new.example/feed"}}),
      Moved({{301, "https://mid.example/feed"}, {301, "http://new.example/feed"}}),
  };
  for (size_t I = 0; I < Chains.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_FALSE(PermanentMove(Chains[I]));
    TFeedSchedule S;
    for (int N = 0; N < 5; ++N)
      EXPECT_EQ(ScheduleNextCheck(S, Chains[I], 60, T0, Middle).NewAddress, "");
  }
  // From http to https is fine.
  EXPECT_TRUE(PermanentMove(Moved({{301, "https://new.example/feed"}}, "http://old.example/feed")));
}

// ---- Simulated days. ----

// Runs one feed for Days days against Server (given the fetch's time), fetching whenever it is
// due and its host is not cooling; gives the times of the fetches.
std::vector<TUnixTime> Simulate(int Days, int UserMinutes, const std::function<TFetchResult(TUnixTime)> &Server,
                                const TRandom &Random) {
  std::vector<TUnixTime> Fetches;
  TFeedSchedule S;
  THostCoolDowns Hosts;
  TUnixTime Now = T0;
  std::vector<TFeedSchedule *> All{&S};
  SpreadDueFeeds(All, Now, Random);
  const TUnixTime End = T0 + Days * Day;
  while (true) {
    Now = std::max(S.NextDue, Hosts.NextEnd(Now));
    if (Now >= End)
      break;
    if (Hosts.Cooling("h", Now))
      continue;
    Fetches.push_back(Now);
    const TScheduleDecision D = ScheduleNextCheck(S, Server(Now), UserMinutes, Now, Random);
    if (D.HostCoolDownUntil)
      Hosts.CoolDown("h", D.HostCoolDownUntil);
  }
  return Fetches;
}

TEST(FeedScheduleDays, AHealthyFeedIsFetchedAboutOncePerInterval) {
  unsigned Seed = 7;
  TRandom Random = [&Seed] {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<double>((Seed >> 8) % 10000) / 10000.0;
  };
  const auto Fetches = Simulate(7, 60, [](TUnixTime) { return Ok(304); }, Random);
  EXPECT_GE(Fetches.size(), 7u * 24 * 10 / 11);
  EXPECT_LE(Fetches.size(), 7u * 24 * 10 / 9 + 1);
  for (size_t I = 1; I < Fetches.size(); ++I)
    ASSERT_GE(Fetches[I] - Fetches[I - 1], 54 * Minute);
}

TEST(FeedScheduleDays, APublisherAskingForADayGetsOneFetchADay) {
  const auto Fetches = Simulate(
      10, 30,
      [](TUnixTime) {
        TFetchResult R = Ok();
        R.CacheControl = "max-age=86400";
        return R;
      },
      Middle);
  EXPECT_EQ(Fetches.size(), 10u);
}

TEST(FeedScheduleDays, ADeadFeedSettlesAtOneTryADay) {
  const auto Fetches = Simulate(30, 60, [](TUnixTime) { return Failed(500); }, Middle);
  // 2, 4, 8, 16 hours, then a day: 4 tries in the first 30 hours, then one a day.
  EXPECT_LE(Fetches.size(), 4u + 30u);
  for (size_t I = 5; I < Fetches.size(); ++I)
    EXPECT_EQ(Fetches[I] - Fetches[I - 1], Day);
}

TEST(FeedScheduleDays, ABusyHostIsLeftAloneForItsRetryAfter) {
  // The host is busy for the first 6 hours and asks for an hour each time.
  const auto Fetches = Simulate(
      1, 15,
      [](TUnixTime Now) {
        if (Now < T0 + 6 * Hour) {
          TFetchResult R = Failed(429, "busy");
          R.RetryAfter = "3600";
          return R;
        }
        return Ok();
      },
      Middle);
  int DuringBusy = 0;
  for (TUnixTime T : Fetches)
    DuringBusy += T < T0 + 6 * Hour;
  EXPECT_LE(DuringBusy, 6);
  for (size_t I = 1; I < Fetches.size(); ++I)
    if (Fetches[I - 1] < T0 + 6 * Hour) {
      EXPECT_GE(Fetches[I] - Fetches[I - 1], Hour);
    }
  // Afterwards every 15 minutes.
  EXPECT_GE(Fetches.size(), static_cast<size_t>(DuringBusy + 18 * 4 - 2));
}

} // namespace
