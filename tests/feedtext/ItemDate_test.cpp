// Item dates as feeds write them, read to seconds since 1970: one table of RSS (RFC 822) and Atom
// (RFC 3339) forms with their zones, and of texts that are no date or no real moment.
#include "feedtext/ItemDate.h"

#include <gtest/gtest.h>

using namespace vesk;

// An offset is taken off the written clock to reach UTC: 13:05:30 +0200 and 07:05:30 EDT, which is
// four hours behind, both come to 11:05:30.
TEST(ItemDate, ReadsTheFormsFeedsWrite) {
  // Many rows spell this one moment, so they share its value. A row without seconds expects 30
  // less, and a row with only a date expects midnight, which is 39930 seconds less.
  constexpr int64_t Noon = 1212491130; // 2008-06-03 11:05:30 UTC
  const struct {
    const char *Text;
    bool Ok;
    // Compared only where Ok is true; the zeros in the refused rows are never looked at.
    int64_t Time;
  } Cases[] = {
      {"Tue, 03 Jun 2008 11:05:30 GMT", true, Noon},
      {"Tue, 3 Jun 2008 11:05:30 GMT", true, Noon},
      {"03 Jun 2008 11:05:30 GMT", true, Noon},
      {"Tue 03 Jun 2008 11:05:30 UT", true, Noon},
      {"Tuesday, 03 June 2008 11:05:30 Z", true, Noon},
      {"  Tue, 03 jun 2008 11:05:30 gmt\n", true, Noon},
      {"Tue, 03 Jun 2008 13:05:30 +0200", true, Noon},
      {"Tue, 03 Jun 2008 07:05:30 EDT", true, Noon},
      {"Tue, 03 Jun 2008 04:05:30 PDT", true, Noon},
      {"Tue, 03 Jun 2008 06:05:30 -05:00", true, Noon},
      {"Tue, 03 Jun 08 11:05:30 GMT", true, Noon},
      {"Tue, 03 Jun 2008 11:05 GMT", true, Noon - 30},
      {"Tue, 03 Jun 2008 11:05:30", true, Noon},
      {"Tue, 03 Jun 2008", true, Noon - 11 * 3600 - 5 * 60 - 30},
      {"Sat, 31 Dec 2016 23:59:60 GMT", true, 1483228799}, // a leap second
      {"2008-06-03T11:05:30Z", true, Noon},
      {"2008-06-03T11:05:30.123Z", true, Noon},
      {"2008-06-03T13:05:30+02:00", true, Noon},
      {"2008-06-03t06:05:30-0500", true, Noon},
      {"2008-06-03 11:05:30Z", true, Noon},
      {"2008-06-03T11:05:30", true, Noon},
      {"2008-06-03", true, Noon - 11 * 3600 - 5 * 60 - 30},
      {"1969-12-31T23:59:59Z", true, -1},
      {"2000-02-29T00:00:00Z", true, 951782400},
      // No date, or no real moment.
      {"", false, 0},
      {"   ", false, 0},
      {"yesterday", false, 0},
      {"Tue, 03 Foo 2008 11:05:30 GMT", false, 0},
      {"Tue, 31 Jun 2008 11:05:30 GMT", false, 0},
      {"Tue, 03 Jun 2008 24:05:30 GMT", false, 0},
      {"Tue, 03 Jun 2008 11:05:30 XYZ", false, 0},
      {"Tue, 03 Jun 2008 11:05:30 +02", true, Noon - 2 * 3600},
      {"Tue, 03 Jun 2008 11:05:30 +2", false, 0},
      {"Tue, 03 Jun 208 11:05:30 GMT", false, 0},
      {"Tue, 03 Jun 2008 11:5:30 GMT", false, 0},
      {"2008-06-03T11:05:30+25:00", false, 0},
      {"2008-13-03T11:05:30Z", false, 0},
      {"2001-02-29", false, 0},
      {"2008-06-03T11", false, 0},
      {"2008-06-03T11:05:30Zjunk", false, 0},
      {"2008-06-03T11:05:30.Z", false, 0},
      {"99999-06-03", false, 0},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Text);
    // No row expects 42, so finding it afterwards shows that the call did not write to Time.
    int64_t Time = 42;
    EXPECT_EQ(ParseItemDate(C.Text, Time), C.Ok);
    // An accepted text must store its moment, and a refused one must leave the caller's value as
    // it was. Checking only the return value would miss a parser that writes a half-read date
    // before giving up.
    EXPECT_EQ(Time, C.Ok ? C.Time : 42);
  }
}
