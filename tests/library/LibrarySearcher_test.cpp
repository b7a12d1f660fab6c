// The search box's searcher on a store in a temporary folder: answers come on the main loop from a
// worker's own connection, never from inside Find; a newer Find or a Cancel drops the older
// answer; a searcher going away with a search under way answers nothing.
#include "library/LibrarySearcher.h"

#include "common/TestSupport.h"
#include "library/LibraryTestKit.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

class LibrarySearcher : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    const TRssItemList Items = test::TitledItems({"Apple pie", "Apple tart", "Banana bread"});
    ASSERT_TRUE(test::RecordListing(Memory, "http://a/", Items));
  }
  // Runs the main loop until Done or a few seconds have passed.
  static void Spin(const std::function<bool()> &Done, double Seconds = 5) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done() && std::chrono::steady_clock::now() < End)
      g_main_context_iteration(nullptr, FALSE);
  }
  struct TGot {
    std::vector<std::string> Titles;
    size_t Total = 0;
    int Answers = 0;
  };
  TLibrarySearcher::TAnswer Into(TGot &Got) {
    return [&Got](std::optional<std::vector<TLibraryItem>> Found, size_t Total) {
      ++Got.Answers;
      Got.Total = Total;
      Got.Titles.clear();
      for (const TLibraryItem &I : Found.value_or(std::vector<TLibraryItem>{}))
        Got.Titles.push_back(I.Item.Title);
    };
  }

  TTempDir Dir;
  TReaderMemory Memory;
};

TEST_F(LibrarySearcher, AnswersOnTheMainLoop) {
  TLibrarySearcher Searcher(Memory.StorePath());
  TGot Got;
  Searcher.Find("apple", 1, Into(Got));
  EXPECT_EQ(Got.Answers, 0) << "never from inside Find";
  Spin([&] { return Got.Answers > 0; });
  EXPECT_EQ(Got.Answers, 1);
  EXPECT_EQ(Got.Total, 2u);
  EXPECT_EQ(Got.Titles.size(), 1u);
  Searcher.Find("ban", 10, Into(Got));
  Spin([&] { return Got.Answers > 1; });
  EXPECT_EQ(Got.Titles, std::vector<std::string>{"Banana bread"});
}

TEST_F(LibrarySearcher, OnlyTheNewestSearchIsAnswered) {
  TLibrarySearcher Searcher(Memory.StorePath());
  TGot Old, New, Cancelled;
  for (int Round = 0; Round < 20; ++Round)
    Searcher.Find("a", 10, Into(Old));
  Searcher.Find("bread", 10, Into(New));
  Spin([&] { return New.Answers > 0; });
  Spin([] { return false; }, 0.2); // any late answer would come now
  EXPECT_EQ(Old.Answers, 0);
  EXPECT_EQ(New.Answers, 1);
  EXPECT_EQ(New.Titles, std::vector<std::string>{"Banana bread"});
  Searcher.Find("apple", 10, Into(Cancelled));
  Searcher.Cancel();
  Spin([] { return false; }, 0.3);
  EXPECT_EQ(Cancelled.Answers, 0);
}

TEST_F(LibrarySearcher, GoingAwayAnswersNothing) {
  TGot Got;
  {
    TLibrarySearcher Searcher(Memory.StorePath());
    Searcher.Find("apple", 10, Into(Got));
  }
  Spin([] { return false; }, 0.3);
  EXPECT_EQ(Got.Answers, 0);
  // A store that can't be had answers nothing found, as a failed store does.
  TLibrarySearcher Lost(Dir.File("missing.db"));
  TGot None;
  Lost.Find("apple", 10, Into(None));
  Spin([&] { return None.Answers > 0; });
  EXPECT_EQ(None.Answers, 1);
  EXPECT_TRUE(None.Titles.empty());
}

} // namespace
