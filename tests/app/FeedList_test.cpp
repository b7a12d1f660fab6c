// The feed list's sections in the settings file: loading up to the first absent section, the
// gap rules, erase-then-write saving, the default list, and a failed save that changes nothing.
#include "app/FeedList.h"

#include "DefaultFeedList.h"
#include "common/TestSupport.h"
#include "support/IniFile.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using vesk::test::ReadFileBytes;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;

namespace {

// Saves and loads the feed list through a real settings file in a temporary folder, then compares
// the names in memory, the names after a reload, or the file's bytes. Feeds are stored as sections
// numbered from Feed1, and both loading and erasing depend on that numbering having no gap. Most
// tests fill the list with Add or write the file by hand, then call the code under test. Each test
// gets a fresh folder and an empty list, so none sees another's file.
class FeedListTest : public ::testing::Test {
protected:
  TTempDir Dir;
  // Members are initialised in the order they are declared, so Dir has to stay above Path.
  std::string Path = Dir.File("vesk-rss.ini");
  TFeedList Feeds;

  void Add(const std::string &Name, const std::string &Address) {
    Feeds.push_back(std::make_unique<TFeed>(TFeed{Name, Address}));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> Out;
    for (const auto &F : Feeds)
      Out.push_back(F->Name);
    return Out;
  }
  // Emptying the list first means the names can come only from the file. The old records are
  // destroyed, so pointers to them don't survive this call.
  std::vector<std::string> Reload() {
    FreeFeedList(Feeds);
    LoadFeedList(Feeds, Path);
    return Names();
  }
};

using TNames = std::vector<std::string>;

} // namespace

TEST_F(FeedListTest, LoadsUpToTheFirstAbsentSection) {
  // Number 3 is missing, so loading ends after two feeds although Feed4 is complete.
  WriteFileBytes(Path, "[Feed1]\nName=a\nAddress=http://a/\n"
                       "[feed2]\nNAME=b\n" // any case; no Address
                       "[Feed4]\nName=d\nAddress=http://d/\n");
  LoadFeedList(Feeds, Path);
  ASSERT_EQ(TNames({"a", "b"}), Names());
  EXPECT_EQ("http://a/", Feeds[0]->Address);
  // A missing key loads as an empty string; the feed isn't skipped.
  EXPECT_EQ("", Feeds[1]->Address);

  // Saving two feeds leaves Feed4 where it is.
  SaveFeedList(Feeds, Path);
  EXPECT_EQ("d", TIniFile(Path).ReadString("Feed4", "Name", ""));
  EXPECT_EQ(TNames({"a", "b"}), Reload());

  // Growing to three writes Feed3 and closes the gap: a start now loads Feed4 as a fourth feed...
  Add("c", "http://c/");
  SaveFeedList(Feeds, Path);
  EXPECT_EQ(TNames({"a", "b", "c", "d"}), Reload());
  // ...and the next save of three feeds erases it.
  Feeds.pop_back();
  // Feed1 to Feed4 now follow each other without a gap, so erasing reaches Feed4 before three
  // feeds are written back. In the earlier saves the gap at Feed3 kept it out of reach.
  SaveFeedList(Feeds, Path);
  EXPECT_FALSE(TIniFile(Path).SectionExists("Feed4"));
  EXPECT_EQ(TNames({"a", "b", "c"}), Reload());
}

TEST_F(FeedListTest, EmptySectionEndsTheList) {
  // A heading without keys counts as absent, so Feed3 is never reached.
  WriteFileBytes(Path, "[Feed1]\nName=a\n[Feed2]\n\n[Feed3]\nName=c\n");
  LoadFeedList(Feeds, Path);
  EXPECT_EQ(TNames({"a"}), Names());
}

TEST_F(FeedListTest, NoFileOrNoFeed1LoadsNothing) {
  LoadFeedList(Feeds, Path);
  EXPECT_TRUE(Feeds.empty());
  WriteFileBytes(Path, "[Feed2]\nName=b\n");
  LoadFeedList(Feeds, Path);
  EXPECT_TRUE(Feeds.empty());
}

TEST_F(FeedListTest, RepeatedAndEmptyValuesLoadAsTheyAre) {
  // Here Feed3 does count: one key is enough, even with an empty value, and the missing name loads
  // as "".
  WriteFileBytes(Path, "[Feed1]\nName=Same\nAddress=x\n[Feed2]\nName=Same\nAddress=y\n[Feed3]\nAddress=\n");
  LoadFeedList(Feeds, Path);
  ASSERT_EQ(TNames({"Same", "Same", ""}), Names());
  EXPECT_EQ("y", Feeds[1]->Address);
}

TEST_F(FeedListTest, ShrinkingLeavesNoStaleSection) {
  for (int I = 1; I <= 5; ++I)
    Add("f" + std::to_string(I), "http://f" + std::to_string(I) + "/");
  SaveFeedList(Feeds, Path);
  // Removing f3 moves f4 to Feed3 and f5 to Feed4, so the old Feed5 must go or f5 would load
  // twice.
  Feeds.erase(Feeds.begin() + 2);
  SaveFeedList(Feeds, Path);
  EXPECT_EQ(TNames({"f1", "f2", "f4", "f5"}), Reload());
  EXPECT_EQ(TNames({"Feed1", "Feed2", "Feed3", "Feed4"}), TIniFile(Path).Sections());
}

TEST_F(FeedListTest, SavesAfterTheOtherSections) {
  WriteFileBytes(Path, "[Feed1]\nName=old\nAddress=o\n[Positions]\nMainX=1\n");
  Add("new", "http://n/");
  Add(" blank ", "\"q\"");
  SaveFeedList(Feeds, Path);
  // The old Feed1 is erased and the feeds are written after Positions. A value with outer blanks
  // or quotes gets one more pair of quotes, which reading takes off again: "q" with its own quotes
  // is stored as ""q"".
  EXPECT_BYTES_EQ("[Positions]\nMainX=1\n[Feed1]\nName=new\nAddress=http://n/\n"
                  "[Feed2]\nName=\" blank \"\nAddress=\"\"q\"\"\n",
                  ReadFileBytes(Path));
  EXPECT_EQ(TNames({"new", " blank "}), Reload());
  EXPECT_EQ("\"q\"", Feeds[1]->Address);
}

TEST_F(FeedListTest, FailedSaveChangesNothing) {
  Add("a", "http://a/");
  Add("b", "http://b/");
  SaveFeedList(Feeds, Path);
  const std::string Before = ReadFileBytes(Path);
  // A line break can't be kept in a one-line value, so this feed makes the whole save throw.
  Add("two\nlines", "http://c/");
  try {
    SaveFeedList(Feeds, Path);
    ADD_FAILURE() << "save was accepted";
  } catch (const EFileError &E) {
    EXPECT_EQ("Unable to write to " + Path, E.what());
  }
  EXPECT_BYTES_EQ(Before, ReadFileBytes(Path)); // not even the erased sections are lost
  // SaveFeedList doesn't touch the list in memory: the refused feed is still there, and taking it
  // back is left to the caller or to SaveFeedChange.
  EXPECT_EQ(3u, Feeds.size());
}

TEST_F(FeedListTest, RefusedChangeIsTakenBackWhole) {
  Add("a", "http://a/");
  Add("b", "http://b/");
  SaveFeedList(Feeds, Path);
  const std::string Before = ReadFileBytes(Path);
  const TFeed *First = Feeds[0].get();
  // An added feed, an edited one, and an erase followed by a bad edit. The last removes the very
  // record First points at, so an equal copy put back in its place would fail the pointer check.
  const std::function<void(TFeedList &)> Refused[] = {
      [](TFeedList &L) {
        L.push_back(std::make_unique<TFeed>(TFeed{"c", "http://c/\n"}));
      },
      [](TFeedList &L) { L[0]->Address = "http://a2/\r\n"; },
      [](TFeedList &L) {
        L.erase(L.begin());
        L[0]->Name = "two\nlines";
      },
  };
  for (const auto &Change : Refused) {
    EXPECT_THROW(SaveFeedChange(Feeds, Path, Change), EFileError);
    ASSERT_EQ(2u, Feeds.size());
    EXPECT_EQ(First, Feeds[0].get()); // the same records: rows pointing at them stay valid
    EXPECT_EQ("http://a/", Feeds[0]->Address);
    EXPECT_EQ(TNames({"a", "b"}), Names());
    EXPECT_BYTES_EQ(Before, ReadFileBytes(Path));
  }
  TFeedList Replaced = SaveFeedChange(Feeds, Path, [](TFeedList &L) { L.erase(L.begin()); });
  ASSERT_EQ(2u, Replaced.size());
  // Two records come back although one was erased: success hands over the old list as a whole.
  // First stays valid only as long as Replaced lives.
  EXPECT_EQ(First, Replaced[0].get()); // given back, still alive for the caller
  EXPECT_EQ(TNames({"b"}), Names());
  EXPECT_EQ(TNames({"b"}), Reload());
}

TEST_F(FeedListTest, DefaultFeeds) {
  Add("mine", "http://mine/");
  AddDefaultFeeds(Feeds, Path);
  const TNames Expected = {"mine",        "BBC Edition",      "CNN World",         "CNN Americas",
                           "Yahoo World", "Yahoo Technology", "Microsoft spanish", "Infobae Mundo",
                           "Debian News"};
  EXPECT_EQ(Expected, Names());
  ASSERT_EQ(9u, Feeds.size());
  const std::vector<TFeed> &Written = test::WrittenDefaultFeeds();
  for (size_t I = 0; I < Written.size(); ++I) {
    // The defaults go after the feeds already there, so Written[0] is compared with Feeds[1], and
    // 1 + 8 makes the nine expected.
    EXPECT_EQ(Written[I].Name, Feeds[I + 1]->Name);
    EXPECT_EQ(Written[I].Address, Feeds[I + 1]->Address);
  }
  // Saved at once, in order, addresses included.
  EXPECT_EQ(Expected, Reload());
  TFeedList Stored;
  LoadFeedList(Stored, Path);
  ASSERT_EQ(9u, Stored.size());
  for (size_t I = 0; I < Written.size(); ++I)
    EXPECT_EQ(Written[I].Address, Stored[I + 1]->Address);
  EXPECT_EQ(9u, TIniFile(Path).Sections().size());
}

TEST_F(FeedListTest, FreeFeedListEmptiesIt) {
  Add("a", "b");
  FreeFeedList(Feeds);
  EXPECT_TRUE(Feeds.empty());
  // The number is written without padding and counts from 1, so the feed at index 11 is stored in
  // Feed12.
  EXPECT_EQ("Feed12", FeedSectionName(12));
}
