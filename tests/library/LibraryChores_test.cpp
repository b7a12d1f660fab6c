// The library's daily chores on a store in a temporary folder: retention runs at most once a day
// (the last run kept in the store, so a restart does not run it again), on a worker whose answer
// comes on the main loop; an owner going away stops it without an answer.
#include "library/LibraryChores.h"

#include "common/TestSupport.h"
#include "library/LibraryTestKit.h"
#include "library/Library.h"
#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

constexpr int64_t Day = 24 * 60 * 60;
constexpr int64_t T0 = 1796000000;

class LibraryChores : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    Memory.Clock = [] { return T0 - 100 * Day; };
    const TRssItemList Items = test::TitledItems({"item read", "item unread"});
    ASSERT_TRUE(test::RecordListing(Memory, "http://a/", Items));
    Memory.MarkRead("http://a/", *Items[0]);
  }
  // How many items the library keeps.
  size_t Listed() {
    TLibrary Lib(*Memory.Store());
    size_t Total = 0;
    Lib.Search("item", 10, Total);
    return Total;
  }

  TTempDir Dir;
  TReaderMemory Memory;
};

TEST_F(LibraryChores, RunAtMostOnceADay) {
  const struct {
    int64_t Now;
    int KeepDays;
    bool Runs;
    size_t Found;
  } Steps[] = {
      {T0, 180, true, 2},                                       // nothing old enough yet
      {T0 + Day - 1, 30, false, 2},                             // the same day: not again
      {T0 + Day, 30, true, 1},                                  // a day later: the read item goes
      {T0 + Day + 10, 1, false, 1}, {T0 - 5 * Day, 1, true, 1}, // a clock set back runs them
  };
  for (const auto &S : Steps) {
    SCOPED_TRACE(S.Now - T0);
    EXPECT_EQ(RunDailyChores(*Memory.Store(), S.KeepDays, S.Now), S.Runs);
    EXPECT_EQ(Listed(), S.Found);
  }
}

TEST_F(LibraryChores, RunOnAWorkerAndAnswerOnTheMainLoop) {
  auto Spin = [](const std::function<bool()> &Done) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done() && std::chrono::steady_clock::now() < End)
      g_main_context_iteration(nullptr, FALSE);
  };
  std::vector<bool> Answers;
  {
    TLibraryChores Chores(Memory.StorePath(), 30);
    Chores.Clock = [] { return T0; };
    Chores.RunWhenDue([&](bool Ran) { Answers.push_back(Ran); });
    Spin([&] { return Answers.size() == 1; });
    Chores.RunWhenDue([&](bool Ran) { Answers.push_back(Ran); });
    Spin([&] { return Answers.size() == 2; });
  }
  EXPECT_EQ(Answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(Listed(), 1u);
  {
    // Gone before its answer: none comes, and the next start runs the chores as due.
    TLibraryChores Chores(Memory.StorePath(), 30);
    Chores.Clock = [] { return T0 + 3 * Day; };
    Chores.RunWhenDue([&](bool Ran) { Answers.push_back(Ran); });
  }
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < End)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(Answers.size(), 2u);
}

} // namespace
