/*
 * Turns the texts of HTTP headers and the outcome of a fetch into the time of a feed's next fetch.
 * The small parsers answer -1, 0 or false for input they can't use, and FeedInterval takes the
 * largest of what is left, so a bad header simply loses. ScheduleNextCheck then adds back-off and
 * a random spread and writes the caller's TFeedSchedule. It reports a host's rest only in its
 * decision; THostCoolDowns learns of it through a separate CoolDown call.
 */
#include "net/FeedSchedule.h"

#include <algorithm>
#include <cctype>

namespace vesk {

namespace {

std::string Trim(const std::string &S) {
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == ' ' || S[B] == '\t'))
    ++B;
  while (E > B && (S[E - 1] == ' ' || S[E - 1] == '\t'))
    --E;
  return S.substr(B, E - B);
}

// Digits only, saturating at Cap; -1 for anything else.
int64_t Digits(const std::string &Text, int64_t Cap) {
  const std::string S = Trim(Text);
  if (S.empty() || S.size() > 64)
    return -1;
  int64_t V = 0;
  for (char C : S) {
    if (C < '0' || C > '9')
      return -1;
    // Stops growing at Cap while the loop still checks the characters that follow, so V can't
    // overflow: with a cap of 86400, 99999999 stops at 99999 and ends as 86400.
    if (V < Cap)
      V = V * 10 + (C - '0');
  }
  return std::min(V, Cap);
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // March is month 0 here and February 11; (153 * month + 2) / 5 gives the days before it, such as
  // 31 for April and 61 for May.
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

int MonthNumber(const std::string &Name) {
  static const char *const Names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int I = 0; I < 12; ++I)
    if (Name == Names[I])
      return I + 1;
  return 0;
}

bool ParseClock(const std::string &Text, int &H, int &M, int &S) {
  if (Text.size() != 8 || Text[2] != ':' || Text[5] != ':')
    return false;
  for (size_t I : {0u, 1u, 3u, 4u, 6u, 7u})
    if (!std::isdigit(static_cast<unsigned char>(Text[I])))
      return false;
  H = (Text[0] - '0') * 10 + (Text[1] - '0');
  M = (Text[3] - '0') * 10 + (Text[4] - '0');
  S = (Text[6] - '0') * 10 + (Text[7] - '0');
  return H <= 23 && M <= 59 && S <= 60;
}

bool AllDigits(const std::string &S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// A run of blanks gives no empty word, so the padded day of an asctime date is still one word.
std::vector<std::string> Words(const std::string &Text) {
  std::vector<std::string> R;
  std::string W;
  for (char C : Text) {
    if (C == ' ' || C == '\t') {
      if (!W.empty())
        R.push_back(W);
      W.clear();
    } else {
      W += C;
    }
  }
  if (!W.empty())
    R.push_back(W);
  return R;
}

bool MakeTime(int64_t Year, int Month, int Day, int H, int M, int S, TUnixTime &Time) {
  static const int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month 0 from MonthNumber is refused before it can index the table; a Month above 12 must not
  // be passed. Time keeps its value on failure.
  if (Month < 1 || Day < 1 || Day > MonthDays[Month - 1] || Year < 1900 || Year > 9999)
    return false;
  Time = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) * 86400 + H * 3600 + M * 60 + S;
  return true;
}

bool IsHttps(const std::string &Url) {
  static const char Prefix[] = "https://";
  if (Url.size() < sizeof Prefix - 1)
    return false;
  for (size_t I = 0; I + 1 < sizeof Prefix; ++I)
    if (std::tolower(static_cast<unsigned char>(Url[I])) != Prefix[I])
      return false;
  return true;
}

} // namespace

// The word count and the first word pick the form, and a text that fails its form's checks isn't
// tried as another. The weekday's name isn't compared with the date.
bool ParseHttpDate(const std::string &Text, TUnixTime &Time) {
  const std::vector<std::string> W = Words(Text);
  int H = 0, M = 0, S = 0;
  if (W.size() == 6 && W[0].size() == 4 && W[0][3] == ',' && W[5] == "GMT") {
    // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
    if (W[1].size() != 2 || !AllDigits(W[1]) || W[3].size() != 4 || !AllDigits(W[3]) || !ParseClock(W[4], H, M, S))
      return false;
    return MakeTime(std::stoi(W[3]), MonthNumber(W[2]), std::stoi(W[1]), H, M, S, Time);
  }
  if (W.size() == 4 && W[0].size() > 4 && W[0].back() == ',' && W[3] == "GMT") {
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT (a two-digit year within 50 years of 2000)
    const std::string &D = W[1];
    if (D.size() != 9 || D[2] != '-' || D[6] != '-' || !AllDigits(D.substr(0, 2)) || !AllDigits(D.substr(7)) ||
        !ParseClock(W[2], H, M, S))
      return false;
    int Year = std::stoi(D.substr(7));
    Year += Year < 50 ? 2000 : 1900;
    return MakeTime(Year, MonthNumber(D.substr(3, 3)), std::stoi(D.substr(0, 2)), H, M, S, Time);
  }
  if (W.size() == 5 && W[0].size() == 3) {
    // asctime: Sun Nov  6 08:49:37 1994
    if (W[2].empty() || W[2].size() > 2 || !AllDigits(W[2]) || W[4].size() != 4 || !AllDigits(W[4]) ||
        !ParseClock(W[3], H, M, S))
      return false;
    return MakeTime(std::stoi(W[4]), MonthNumber(W[1]), std::stoi(W[2]), H, M, S, Time);
  }
  return false;
}

int64_t ParseDeltaSeconds(const std::string &Text) { return Digits(Text, MaxInterval); }

int64_t CacheControlMaxAge(const std::string &CacheControl) {
  // Directives are comma-separated, names case-insensitive; a quoted value is allowed.
  size_t Start = 0;
  while (Start <= CacheControl.size()) {
    size_t End = CacheControl.find(',', Start);
    if (End == std::string::npos)
      End = CacheControl.size();
    std::string Directive = Trim(CacheControl.substr(Start, End - Start));
    const size_t Eq = Directive.find('=');
    std::string Name = Trim(Directive.substr(0, Eq));
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::tolower(C); });
    if (Name == "max-age" && Eq != std::string::npos) {
      std::string Value = Trim(Directive.substr(Eq + 1));
      // The size check keeps a lone quote, which is both front and back, from making the length
      // wrap around.
      if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"')
        Value = Value.substr(1, Value.size() - 2);
      return ParseDeltaSeconds(Value);
    }
    Start = End + 1;
  }
  return -1;
}

int64_t FreshnessSeconds(const std::string &CacheControl, const std::string &Age, const std::string &Expires,
                         const std::string &Date, TUnixTime Now) {
  const int64_t MaxAge = CacheControlMaxAge(CacheControl);
  // A usable max-age wins over Expires, even at 0. An unusable Age counts as 0; max-age=3600 with
  // an Age of 600 leaves 3000.
  if (MaxAge >= 0) {
    const int64_t Aged = ParseDeltaSeconds(Age);
    return std::max<int64_t>(0, MaxAge - std::max<int64_t>(0, Aged));
  }
  TUnixTime ExpiresAt = 0;
  if (Expires.empty() || !ParseHttpDate(Expires, ExpiresAt))
    return -1;
  TUnixTime Base = Now;
  TUnixTime Sent = 0;
  // Both dates then come from the server's clock, so a local clock that is off doesn't distort the
  // result.
  if (!Date.empty() && ParseHttpDate(Date, Sent))
    Base = Sent;
  return std::clamp<int64_t>(ExpiresAt - Base, 0, MaxInterval);
}

int64_t RetryAfterSeconds(const std::string &RetryAfter, TUnixTime Now) {
  const int64_t Delta = ParseDeltaSeconds(RetryAfter);
  if (Delta >= 0)
    return Delta;
  TUnixTime At = 0;
  if (!ParseHttpDate(Trim(RetryAfter), At))
    return -1;
  return std::clamp<int64_t>(At - Now, 0, MaxInterval);
}

int64_t TtlSeconds(const std::string &Ttl) {
  const int64_t Minutes = Digits(Ttl, MaxInterval / 60);
  return Minutes > 0 ? Minutes * 60 : -1;
}

bool PermanentMove(const TFetchResult &Result) {
  if (Result.Hops.empty())
    return false;
  // Carries the scheme from hop to hop: http to https passes, but a later step back to http fails
  // the whole chain.
  bool FromHttps = IsHttps(Result.RequestUrl);
  for (const TRelocationHop &Hop : Result.Hops) {
    if (Hop.Status != 301 && Hop.Status != 308)
      return false;
    const bool ToHttps = IsHttps(Hop.To);
    if (FromHttps && !ToHttps)
      return false;
    FromHttps = ToHttps;
  }
  return true;
}

int64_t FeedInterval(int UserMinutes, const TFetchResult &Result, TUnixTime Now) {
  // A negative choice counts as 0, and an unusable hint of -1 never wins over it. With 30 minutes,
  // a ttl of 60 and max-age=600 the result is 3600.
  int64_t Interval = std::max<int64_t>(0, UserMinutes) * 60;
  Interval = std::max(Interval, TtlSeconds(Result.Ttl));
  Interval = std::max(Interval, FreshnessSeconds(Result.CacheControl, Result.Age, Result.Expires, Result.Date, Now));
  return std::clamp(Interval, MinAutoInterval, MaxInterval);
}

TScheduleDecision ScheduleNextCheck(TFeedSchedule &Schedule, const TFetchResult &Result, int UserMinutes,
                                    TUnixTime Now, const TRandom &Random) {
  TScheduleDecision Decision;
  const int64_t Base = FeedInterval(UserMinutes, Result, Now);
  int64_t Interval = Base;

  if (Result.Good()) {
    Schedule.FailuresInRow = 0;
    Schedule.Discontinued = false;
    Schedule.LastError.clear();
    const std::string Final = Result.Hops.empty() ? Result.RequestUrl : Result.Hops.back().To;
    if (PermanentMove(Result)) {
      // Only successive good fetches that end at the same target count; another target restarts
      // the streak at 1. The third in a row reports the address and clears the streak.
      Schedule.MoveStreak = Schedule.MoveTarget == Final ? Schedule.MoveStreak + 1 : 1;
      Schedule.MoveTarget = Final;
      if (Schedule.MoveStreak >= MoveStreakNeeded) {
        Decision.NewAddress = Final;
        Schedule.MoveStreak = 0;
        Schedule.MoveTarget.clear();
      }
    } else {
      Schedule.MoveStreak = 0;
      Schedule.MoveTarget.clear();
    }
  } else {
    Schedule.MoveStreak = 0;
    Schedule.MoveTarget.clear();
    Schedule.LastError = Result.ErrorText;
    // A busy host isn't counted against the feed: FailuresInRow keeps its value and the interval
    // isn't doubled.
    if (Result.HostBusy()) {
      int64_t Wait = RetryAfterSeconds(Result.RetryAfter, Now);
      if (Wait < 0)
        Wait = DefaultCoolDown;
      Decision.HostCoolDownUntil = Now + std::min(Wait, MaxInterval);
    } else if (Result.ErrCode == 0 && Result.Status == 410) {
      Schedule.Discontinued = true;
    } else {
      ++Schedule.FailuresInRow;
      // The count already includes this failure, so the first one doubles: 1800 becomes 3600, then
      // 7200. Stopping at MaxInterval keeps a long streak from overflowing.
      for (int I = 0; I < Schedule.FailuresInRow && Interval < MaxInterval; ++I)
        Interval *= 2;
      if (Result.ErrCode == 0 && (Result.Status == 403 || Result.Status == 404))
        Interval = std::max(Interval, ForbiddenWait);
      Interval = std::min(Interval, MaxInterval);
    }
  }

  // Plus or minus 10 %, never below the floor nor past the cap.
  const double Spread = (Random ? Random() : 0.5) * 0.2 - 0.1;
  // 3600 lands between 3240 and 3960, while 900 can't drop below 900. Without a Random the spread
  // is 0.
  Interval = std::clamp<int64_t>(Interval + static_cast<int64_t>(static_cast<double>(Interval) * Spread),
                                 MinAutoInterval, MaxInterval);
  // HostCoolDownUntil is 0 unless the host is busy, so it can only delay the feed.
  Schedule.NextDue = std::max(Now + Interval, Decision.HostCoolDownUntil);
  return Decision;
}

// Feeds due later keep their time. With Spread at 300, a random 0.5 gives Now + 150; without a
// Random, due feeds get Now itself. The pointers must not be null.
void SpreadDueFeeds(std::vector<TFeedSchedule *> &Feeds, TUnixTime Now, const TRandom &Random, int64_t Spread) {
  for (TFeedSchedule *Feed : Feeds)
    if (Feed->NextDue <= Now)
      Feed->NextDue = Now + static_cast<int64_t>((Random ? Random() : 0.0) * static_cast<double>(Spread));
}

void THostCoolDowns::CoolDown(const std::string &Host, TUnixTime Until) {
  // A new host starts at 0, and max keeps a shorter wait from cutting a running one short.
  TUnixTime &Known = FUntil[Host];
  Known = std::max(Known, Until);
}

bool THostCoolDowns::Cooling(const std::string &Host, TUnixTime Now) const {
  auto It = FUntil.find(Host);
  // A rest is over at Until itself; NextEnd and Forget draw the same line.
  return It != FUntil.end() && It->second > Now;
}

TUnixTime THostCoolDowns::NextEnd(TUnixTime Now) const {
  TUnixTime Next = 0;
  for (const auto &[Host, Until] : FUntil)
    if (Until > Now && (Next == 0 || Until < Next))
      Next = Until;
  return Next;
}

void THostCoolDowns::Forget(TUnixTime Now) {
  for (auto It = FUntil.begin(); It != FUntil.end();)
    It = It->second <= Now ? FUntil.erase(It) : std::next(It);
}

} // namespace vesk
