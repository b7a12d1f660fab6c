/*
 * Turns an item's date text into seconds since 1970 in UTC. ParseItemDate trims the text and picks
 * IsoDate or Rfc822Date by its shape; both split it into calendar fields, clock fields and a zone
 * offset and end in MakeTime, which checks the ranges and does the arithmetic. The small readers
 * move a cursor through a NUL-terminated string, so they have to be called in text order. A part
 * that fails to read fails the whole date.
 */
#include "feedtext/ItemDate.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Y, int M, int D) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. For 1970-01-01 this gives Y 1969, Era 4, Yoe 369, Doy 306 and Doe 135080, and 4 *
  // 146097 + 135080 - 719468 is 0.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t Yoe = Y - Era * 400;
  const int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + Doe - 719468;
}

bool LeapYear(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

bool MakeTime(int Year, int Month, int Day, int H, int M, int S, int64_t Offset, int64_t &Time) {
  static const int Lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month has to be checked before it indexes Lengths below. The clock fields need no lower bound,
  // as Digits yields no negative value.
  if (Year < 1000 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || H > 23 || M > 59 || S > 60)
    return false;
  if (Day > Lengths[Month - 1] + (Month == 2 && LeapYear(Year) ? 1 : 0))
    return false;
  // A leap second, 60, counts as 59 and so stays in its minute. The offset is east of UTC and is
  // subtracted: 11:05:30 at +02:00 (7200) becomes 09:05:30 UTC.
  Time = DaysFromCivil(Year, Month, Day) * 86400 + H * 3600 + M * 60 + (S == 60 ? 59 : S) - Offset;
  return true;
}

// Reads exactly Count digits at P (advanced); false when there are fewer.
bool Digits(const char *&P, int Count, int &Value) {
  Value = 0;
  for (int I = 0; I < Count; ++I, ++P) {
    // The terminating NUL is no digit, so a short text stops the loop before P passes its end.
    if (!std::isdigit(static_cast<unsigned char>(*P)))
      return false;
    Value = Value * 10 + (*P - '0');
  }
  return true;
}

// "hh:mm" or "hh:mm:ss" at P (advanced).
bool ClockTime(const char *&P, int &H, int &M, int &S) {
  if (!Digits(P, 2, H) || *P++ != ':' || !Digits(P, 2, M))
    return false;
  // Without seconds S keeps the caller's value, which both callers set to 0.
  if (*P != ':')
    return true;
  ++P;
  return Digits(P, 2, S);
}

// "+hh:mm", "+hhmm", "+hh" (or "-"); the offset in seconds east of UTC.
bool NumericZone(const char *P, int64_t &Offset) {
  const int Sign = *P == '-' ? -1 : 1;
  ++P;
  int H = 0, M = 0;
  if (!Digits(P, 2, H))
    return false;
  if (*P == ':')
    ++P;
  if (*P && !Digits(P, 2, M))
    return false;
  if (*P || H > 23 || M > 59)
    return false;
  Offset = Sign * (H * 3600 + M * 60);
  return true;
}

bool IsoDate(const std::string &Text, int64_t &Time) {
  const char *P = Text.c_str();
  int Year = 0, Month = 0, Day = 0, H = 0, M = 0, S = 0;
  if (!Digits(P, 4, Year) || *P++ != '-' || !Digits(P, 2, Month) || *P++ != '-' || !Digits(P, 2, Day))
    return false;
  // Stays 0 when no zone follows, so such a time is taken as UTC.
  int64_t Offset = 0;
  if (*P == 'T' || *P == 't' || *P == ' ') {
    ++P;
    if (!ClockTime(P, H, M, S))
      return false;
    if (*P == '.' || *P == ',') { // a fraction, dropped
      ++P;
      if (!std::isdigit(static_cast<unsigned char>(*P)))
        return false;
      while (std::isdigit(static_cast<unsigned char>(*P)))
        ++P;
    }
    if (*P == 'Z' || *P == 'z')
      ++P;
    else if (*P == '+' || *P == '-') {
      if (!NumericZone(P, Offset))
        return false;
      // NumericZone moved its own copy of P, but it accepts only a zone that ends the text, so P
      // can skip to the end.
      P += std::strlen(P);
    }
  }
  return *P == 0 && MakeTime(Year, Month, Day, H, M, S, Offset, Time);
}

std::vector<std::string> Words(const std::string &Text) {
  std::vector<std::string> W;
  std::string Word;
  for (char C : Text) {
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
      if (!Word.empty())
        W.push_back(Word);
      Word.clear();
    } else
      Word += C;
  }
  if (!Word.empty())
    W.push_back(Word);
  return W;
}

std::string Lower(std::string S) {
  for (char &C : S)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

// Only the first three letters count, in either case, so "June" and "Sept" match; 0 means no
// month.
int MonthNumber(const std::string &Word) {
  static const char *Names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string L = Lower(Word);
  if (L.size() < 3)
    return 0;
  for (int I = 0; I < 12; ++I)
    if (L.compare(0, 3, Names[I]) == 0)
      return I + 1;
  return 0;
}

bool NamedZone(const std::string &Word, int64_t &Offset) {
  static const struct {
    const char *Name;
    int Hours;
  } Zones[] = {{"gmt", 0},  {"ut", 0},   {"utc", 0},  {"z", 0},    {"est", -5}, {"edt", -4},
               {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};
  const std::string L = Lower(Word);
  for (const auto &Z : Zones)
    if (L == Z.Name) {
      Offset = Z.Hours * 3600;
      return true;
    }
  return false;
}

bool AllDigits(const std::string &S) {
  if (S.empty())
    return false;
  for (char C : S)
    if (!std::isdigit(static_cast<unsigned char>(C)))
      return false;
  return true;
}

bool Rfc822Date(const std::string &Text, int64_t &Time) {
  std::vector<std::string> W = Words(Text);
  // The day name ("Tue," or "Tue") goes first.
  if (!W.empty() && !W[0].empty() && std::isalpha(static_cast<unsigned char>(W[0][0])))
    W.erase(W.begin());
  // What is left is day, month and year, then optionally time and zone. The lower limit also
  // guards the indexing below.
  if (W.size() < 3 || W.size() > 5)
    return false;
  const int Month = MonthNumber(W[1]);
  if (W[0].size() > 2 || !AllDigits(W[0]) || Month == 0 || (W[2].size() != 2 && W[2].size() != 4) || !AllDigits(W[2]))
    return false;
  int Year = std::stoi(W[2]);
  // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950.
  if (W[2].size() == 2)
    Year += Year < 50 ? 2000 : 1900;
  int H = 0, M = 0, S = 0;
  if (W.size() >= 4) {
    const char *P = W[3].c_str();
    if (!ClockTime(P, H, M, S) || *P)
      return false;
  }
  int64_t Offset = 0;
  if (W.size() == 5) {
    const std::string &Zone = W[4];
    const bool Numeric = Zone[0] == '+' || Zone[0] == '-';
    if (Numeric ? !NumericZone(Zone.c_str(), Offset) : !NamedZone(Zone, Offset))
      return false;
  }
  return MakeTime(Year, Month, std::stoi(W[0]), H, M, S, Offset, Time);
}

} // namespace

bool ParseItemDate(const std::string &Text, int64_t &Time) {
  size_t B = 0, E = Text.size();
  while (B < E && std::isspace(static_cast<unsigned char>(Text[B])))
    ++B;
  while (E > B && std::isspace(static_cast<unsigned char>(Text[E - 1])))
    --E;
  const std::string T = Text.substr(B, E - B);
  if (T.empty())
    return false;
  int64_t Parsed = 0;
  // A leading digit and a hyphen in fifth place mean the ISO form; "3 Jun 2008" also has ten
  // characters, but an "n" there. The size is tested before T[4] is read.
  if (!(std::isdigit(static_cast<unsigned char>(T[0])) && T.size() >= 10 && T[4] == '-' ? IsoDate(T, Parsed)
                                                                                        : Rfc822Date(T, Parsed)))
    return false;
  Time = Parsed;
  return true;
}

} // namespace vesk
