// The library's plain rules as the main window uses them, without a display: which row is a view,
// a feed row's hint, the views' counts, the search's status text, the kept items' columns, and the row Next unread
// goes to (a table over the list's read states, the selected row and what is unread elsewhere), and
// which of a feed's items its Items list leaves out.
#include "chain/ViewRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vesk {
namespace {

// Dates in the local time zone's one form (Berlin's here), whatever form the feed wrote them in;
// the raw text where asked, or where it reads as no date.
TEST(ViewRules, DatesInOneLocalForm) {
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may not survive a change to the environment. Afterwards Zone serves only to tell whether TZ
  // was set at all.
  const char *Zone = std::getenv("TZ");
  const std::string Was = Zone ? Zone : "";
  setenv("TZ", "Europe/Berlin", 1);
  // The C library picks up the changed TZ here; the expected local texts hold for Berlin only.
  tzset();
  struct {
    const char *PubDate;
    const char *Local;
    // Seconds since 1970 in UTC, so the zone doesn't alter it; 0 stands for text that reads as no
    // date. In the third case 22:30 at -0400 is 02:30 UTC on 5 July, and Berlin's summer time adds
    // two hours: 04:30 on the next day.
    int64_t Time;
  } const Cases[] = {
      {"Fri, 18 Dec 2026 08:05:00 GMT", "2026-12-18 09:05", 1797581100},
      {"2026-12-18T08:05:00Z", "2026-12-18 09:05", 1797581100},
      {"Sat, 04 Jul 2026 22:30:00 -0400", "2026-07-05 04:30", 1783218600},
      {"yesterday-ish", "yesterday-ish", 0},
      {"", "", 0},
  };
  // The checks are EXPECTs, which carry on after a failure, so the zone is put back below even
  // when a case fails. An ASSERT here would leave Berlin set for later tests in this process.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.PubDate);
    EXPECT_EQ(C.Local, ListedDateText(C.PubDate, true));
    EXPECT_EQ(C.PubDate, ListedDateText(C.PubDate, false));
    EXPECT_EQ(C.Time, ListedTime(C.PubDate));
  }
  // An unset TZ and an empty one are different settings, so a variable that was missing is
  // removed, not set to "".
  if (Zone)
    setenv("TZ", Was.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(ViewRules, TheViewRowsComeFirstAndFeedRowsAreNoViews) {
  EXPECT_EQ(ViewOfRow(0), TLibraryView::AllUnread);
  EXPECT_EQ(ViewOfRow(1), TLibraryView::Starred);
  EXPECT_EQ(ViewOfRow(2), TLibraryView::Today);
  // Row 3 is the first one after the three views, and -1 covers a row number below the list.
  for (int Row : {-1, 3, 4, 100})
    EXPECT_FALSE(ViewOfRow(Row).has_value()) << Row;
  EXPECT_STREQ(ViewName(TLibraryView::AllUnread), "All unread");
  EXPECT_STREQ(ViewName(TLibraryView::Starred), "Starred");
  EXPECT_STREQ(ViewName(TLibraryView::Today), "Today");
}

TEST(ViewRules, AFeedRowsHintSaysPausedBeforeAnyFailure) {
  struct {
    bool Paused, Discontinued;
    const char *LastError, *Hint;
  } const Cases[] = {
      {false, false, "", ""},
      {true, false, "", "paused"},
      {true, true, "Error 410", "paused"},
      {true, false, "Error 500", "paused"},
      {false, false, "Error 500", "The last refresh failed: Error 500"},
      {false, true, "Error 410", "Discontinued: the server says this feed is gone. Error 410"},
      {false, false, "needs a password", "needs a password"},
      {true, false, "needs a password", "paused"},
  };
  // The stored error gets a prefix chosen by the Discontinued flag, except "needs a password",
  // which is shown as it stands.
  for (const auto &C : Cases)
    EXPECT_EQ(FeedRowHint(C.Paused, C.Discontinued, C.LastError), C.Hint) << C.Paused << C.Discontinued << C.LastError;
}

TEST(ViewRules, EachViewShowsItsOwnCountAndNothingAtZero) {
  // The counts are given in the order all unread, starred, today.
  const TViewCounts Counts{12, 0, 3};
  EXPECT_EQ(ViewCountText(Counts, TLibraryView::AllUnread), "12");
  EXPECT_EQ(ViewCountText(Counts, TLibraryView::Starred), "");
  EXPECT_EQ(ViewCountText(Counts, TLibraryView::Today), "3");
  EXPECT_EQ(ViewCountText(TViewCounts{0, 7, 0}, TLibraryView::Starred), "7");
}

TEST(ViewRules, SearchStatusSaysHowManyMatchAndHowManyAreListed) {
  EXPECT_EQ(SearchFoundText(0, 0), "0 items found");
  EXPECT_EQ(SearchFoundText(1, 1), "1 items found");
  EXPECT_EQ(SearchFoundText(500, 500), "500 items found");
  // The second number is named only when fewer items are listed than were found.
  EXPECT_EQ(SearchFoundText(1234, 500), "1234 items found, the newest 500 listed");
}

TEST(ViewRules, KeptItemsAlwaysNameTheirFeed) {
  auto Titles = [](const std::vector<TLibraryItem> &Items) {
    std::string S;
    for (const TColumnSpec &C : ItemColumnSpecs(ItemColumnsOf(Items)))
      S += C.Title + ":" + std::to_string(C.Width) + " ";
    return S;
  };
  auto Kept = [](const std::string &Date, const std::string &Category) {
    TLibraryItem K;
    K.Item.PubDate = Date;
    K.Item.Category = Category;
    return K;
  };
  // The Feed column is there even with no items, while Date and Category each need at least one
  // item that has a value.
  EXPECT_EQ(Titles({}), "Title:210 Feed:120 ");
  EXPECT_EQ(Titles({Kept("", ""), Kept("", "Tech")}), "Title:210 Feed:120 Category:200 ");
  EXPECT_EQ(Titles({Kept("Mon", ""), Kept("", "")}), "Title:210 Feed:120 Date:200 ");
  EXPECT_EQ(Titles({Kept("Mon", "Tech")}), "Title:210 Feed:120 Date:200 Category:200 ");
}

TEST(ViewRules, NextUnread) {
  using K = TNextUnread;
  struct {
    const char *Case;
    std::vector<bool> Unread;
    // Selected is -1 when no row is selected. Anywhere counts the unread items overall, and it
    // decides between the two outcomes when no later row is unread.
    int Selected, Anywhere;
    TNextUnread::TKind Kind;
    // A row number only with ShowRow; the other kinds carry -1.
    int Row;
  } const Cases[] = {
      {"nothing selected: the first unread row", {false, true, true}, -1, 2, K::ShowRow, 1},
      {"the next unread row after the selected one", {true, false, false, true}, 0, 2, K::ShowRow, 3},
      {"a selected unread row is not shown again", {false, true, true}, 1, 2, K::ShowRow, 2},
      {"unread rows before the selected one are passed", {true, false, false}, 1, 5, K::ListAllUnread, -1},
      {"the last row selected", {true, true}, 1, 1, K::ListAllUnread, -1},
      {"an empty list lists All unread", {}, -1, 3, K::ListAllUnread, -1},
      {"nothing unread anywhere", {false, false}, 0, 0, K::NothingUnread, -1},
      {"an empty list and nothing unread", {}, -1, 0, K::NothingUnread, -1},
      {"a selection past the rows", {true}, 5, 1, K::ListAllUnread, -1},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Case);
    // The search starts at the row after Selected and doesn't wrap round. With {true, false,
    // false} and row 1 selected, only row 2 is looked at; it is read, and as 5 are unread
    // elsewhere the answer is ListAllUnread.
    const TNextUnread Next = NextUnread(C.Unread, C.Selected, C.Anywhere);
    EXPECT_EQ(Next.Kind, C.Kind);
    EXPECT_EQ(Next.Row, C.Row);
  }
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

TEST(ViewRules, AFeedsRowsLeaveOutWhatTheStoreLeavesOutAndShowHiddenOnesOnRequest) {
  using R = std::vector<TFeedRow>;
  const std::vector<std::string> Keys{"k0", "k1", "k2", "k3"};
  // The key "gone" matches none of the feed's items and must not add a row.
  const std::map<std::string, TItemOmission> Omitted{
      {"k1", TItemOmission::Muted}, {"k2", TItemOmission::Deleted}, {"gone", TItemOmission::Muted}};
  const struct {
    const char *Case;
    std::map<std::string, TItemOmission> Omitted;
    bool ShowHidden;
    // Each row holds the item's index in Keys and whether it is marked hidden. The index isn't
    // renumbered when items are left out: with k1 and k2 gone, k3 is still 3.
    R Rows;
  } Cases[] = {
      {"nothing left out", {}, false, {{0, false}, {1, false}, {2, false}, {3, false}}},
      {"hidden and deleted left out", Omitted, false, {{0, false}, {3, false}}},
      {"hidden ones listed, marked; deleted ones never", Omitted, true, {{0, false}, {1, true}, {3, false}}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Case);
    EXPECT_EQ(FeedRows(Keys, C.Omitted, C.ShowHidden), C.Rows);
  }
  // Omissions alone make no rows, even with hidden ones asked for.
  EXPECT_EQ(FeedRows({}, Omitted, true), R{});
}

} // namespace
} // namespace vesk
