// The refresh round's notification text: counts, up to five names and "and N more", nothing for
// first fetches or rounds without news, names without markup and cut to 64 characters.
#include "feedtext/RefreshNotice.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

TEST(RefreshNotice, TitleCountsAndBodyNamesUpToFiveFeeds) {
  struct {
    const char *Name;
    std::vector<TRoundFeed> Feeds;
    bool Show;
    const char *Title;
    const char *Body;
  } Cases[] = {
      {"Nothing", {}, false, "", ""},
      {"NoNews", {{"A", 0, false}}, false, "", ""},
      {"FirstFetchOnly", {{"A", 20, true}}, false, "", ""},
      {"One", {{"A", 1, false}}, true, "1 new item", "A"},
      {"Two", {{"A", 2, false}, {"B", 0, false}, {"C", 3, true}, {"D", 1, false}}, true, "3 new items", "A and D"},
      {"Five",
       {{"A", 1, false}, {"B", 1, false}, {"C", 1, false}, {"D", 1, false}, {"E", 1, false}},
       true,
       "5 new items",
       "A, B, C, D and E"},
      {"Seven",
       {{"A", 1, false},
        {"B", 1, false},
        {"C", 1, false},
        {"D", 1, false},
        {"E", 1, false},
        {"F", 1, false},
        {"G", 4, false}},
       true,
       "10 new items",
       "A, B, C, D, E and 2 more"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRefreshNotice N = RefreshNoticeText(C.Feeds);
    EXPECT_EQ(N.Show, C.Show);
    EXPECT_EQ(N.Title, C.Title);
    EXPECT_EQ(N.Body, C.Body);
  }
}

TEST(RefreshNotice, NamesArePlainAndShort) {
  EXPECT_EQ(NoticeName("<b>Bold</b> &amp; <i>brave</i>"), "Bold & brave");
  EXPECT_EQ(NoticeName("<a href=\"x\">Link</a>\n\tnews"), "Link news");
  EXPECT_EQ(NoticeName("a < b"), "a b");
  const std::string Long(100, 'x');
  EXPECT_EQ(NoticeName(Long), std::string(63, 'x') + "\u2026");
  // Characters are counted, not bytes, and never cut in half.
  std::string Accents;
  for (int I = 0; I < 70; ++I)
    Accents += "\xC3\xA9";
  const std::string Cut = NoticeName(Accents);
  EXPECT_EQ(Cut.size(), 63u * 2 + 3);
  EXPECT_EQ(NoticeName(std::string(64, 'y')), std::string(64, 'y'));
}

} // namespace
