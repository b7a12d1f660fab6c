// The main window's plain rules without a display: status and question texts, the feed name
// rule, the row selected after a delete, the download denominator and the item list's columns.
#include "chain/PipelineRules.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(PipelineTexts, StatusAndQuestionTexts) {
  EXPECT_EQ(DownloadingText(999), "downloading... 999Bytes");
  EXPECT_EQ(DownloadingText(1536), "downloading... 1.50KB");
  EXPECT_EQ(DownloadingText(int64_t(3) << 31), "downloading... 6.00GB"); // past 32 bits
  EXPECT_EQ(ItemsReadyText(0), "0 items ready");
  EXPECT_EQ(ItemsReadyText(1), "1 items ready");
  EXPECT_EQ(ItemsReadyText(12), "12 items ready");
  EXPECT_EQ(NameTakenText("BBC \"World\""), "Feed \"BBC \"World\"\" already exists, cannot continue.");
  EXPECT_EQ(DeleteQuestionText("CNN"), "Feed \"CNN\" will be deleted, continue?");
}

TEST(PipelineRules, NameTakenIsExactAndFindsTheFirstRow) {
  const std::vector<std::string> Names{"News", "news", "X", "X", "Tech "};
  EXPECT_EQ(FindFeedName(Names, "News"), 0);
  EXPECT_EQ(FindFeedName(Names, "news"), 1);
  EXPECT_EQ(FindFeedName(Names, "NEWS"), -1);  // letter case counts
  EXPECT_EQ(FindFeedName(Names, "News "), -1); // a trailing blank counts
  EXPECT_EQ(FindFeedName(Names, "Tech"), -1);
  EXPECT_EQ(FindFeedName(Names, "X"), 2); // first of two equal names
  EXPECT_EQ(FindFeedName(Names, ""), -1);
  EXPECT_EQ(FindFeedName({}, "X"), -1);
}

TEST(PipelineRules, RowAfterDelete) {
  struct {
    int Selected, Count, Expected;
  } const Cases[] = {
      {0, 5, 0},   {2, 5, 2},  {4, 5, 3}, // the last row selects the one before it
      {0, 1, -1},                         // the only row: nothing left
      {-1, 3, -1}, {3, 3, -1},            // no such row
  };
  for (const auto &C : Cases)
    EXPECT_EQ(RowAfterDelete(C.Selected, C.Count), C.Expected) << C.Selected << " of " << C.Count;
}

TEST(PipelineRules, DownloadTag) {
  EXPECT_EQ(DownloadTag(-1), 1);
  EXPECT_EQ(DownloadTag(0), 0);
  EXPECT_EQ(DownloadTag(12345), 12345);
  EXPECT_EQ(DownloadTag(int64_t(5) << 32), int64_t(5) << 32);
}

TEST(PipelineRules, ItemColumns) {
  auto Make = [](std::vector<std::pair<std::string, std::string>> DateCat) {
    TRssItemList L;
    for (auto &P : DateCat) {
      auto I = std::make_unique<TRssItem>();
      I->Title = "t";
      I->PubDate = P.first;
      I->Category = P.second;
      L.push_back(std::move(I));
    }
    return L;
  };
  auto Titles = [](const TRssItemList &L) {
    std::string S;
    for (const TColumnSpec &C : ItemColumnSpecs(ItemColumnsOf(L)))
      S += C.Title + ":" + std::to_string(C.Width) + " ";
    return S;
  };
  EXPECT_EQ(Titles(Make({})), "Title:210 ");
  EXPECT_EQ(Titles(Make({{"", ""}, {"", ""}})), "Title:210 ");
  EXPECT_EQ(Titles(Make({{"", ""}, {"", ""}, {"", "Tech"}})), "Title:210 Category:200 ");
  EXPECT_EQ(Titles(Make({{"Mon", ""}})), "Title:210 Date:200 ");
  EXPECT_EQ(Titles(Make({{"Mon", ""}, {"", "Tech"}})), "Title:210 Date:200 Category:200 ");
  // Items of one feed never get the Feed column (kept items of several feeds do).
  TItemColumns Several = ItemColumnsOf(Make({{"Mon", ""}}));
  EXPECT_FALSE(Several.HasFeeds);
  Several.HasFeeds = true;
  std::string S;
  for (const TColumnSpec &C : ItemColumnSpecs(Several))
    S += C.Title + ":" + std::to_string(C.Width) + " ";
  EXPECT_EQ(S, "Title:210 Feed:120 Date:200 ");
}

} // namespace
} // namespace vesk
