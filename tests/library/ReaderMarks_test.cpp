// The one door for the user's marks, over a store in a temporary folder: each mark is written and
// announced once, naming the items and the one feed it changed; a refused or impossible mark is
// announced as nothing changed, or not at all; without a library nothing is written.
#include "library/ReaderMarks.h"

#include "common/TestSupport.h"
#include "feedtext/ItemKey.h"
#include "library/LibraryTestKit.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

using K = TMarkChange::TKind;

class ReaderMarks : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Memory.Open(Dir.File("reader.db"), ""), TStoreOpen::Opened);
    Lib = std::make_unique<TLibrary>(*Memory.Store());
    Marks.SetLibrary(Lib.get());
    Marks.signal_changed().connect([this](const TMarkChange &C) { Heard.push_back(C); });
    ASSERT_TRUE(test::RecordListing(Memory, A, test::TitledItems({"a1", "a2"})));
    ASSERT_TRUE(test::RecordListing(Memory, B, test::TitledItems({"b1"})));
  }
  static TItemRef Ref(const std::string &Feed, const char *Title) {
    TRssItem I;
    I.Guid = Title;
    return {Feed, TItemKey(I).Text()};
  }

  test::TTempDir Dir;
  TReaderMemory Memory;
  std::unique_ptr<TLibrary> Lib;
  TReaderMarks Marks{Memory};
  std::vector<TMarkChange> Heard;
  const std::string A = TReaderMemory::FeedKey("http://a.example/"), B = TReaderMemory::FeedKey("http://b.example/");
};

TEST_F(ReaderMarks, EachMarkIsWrittenThenAnnouncedOnceWithWhatItChanged) {
  Marks.MarkRead(Ref(A, "a1"));
  EXPECT_EQ(Memory.UnreadCount(A), 1);
  Marks.MarkUnread(Ref(A, "a1"));
  EXPECT_EQ(Memory.UnreadCount(A), 2);
  EXPECT_TRUE(Marks.SetStarred(Ref(B, "b1"), true));
  EXPECT_EQ(Lib->Counts()->Starred, 1);
  Marks.MarkFeedRead(A);
  EXPECT_EQ(Memory.UnreadCount(A), 0);
  EXPECT_EQ(Memory.UnreadCount(B), 1);
  Marks.MarkEverythingRead();
  EXPECT_EQ(Memory.UnreadCount(B), 0);

  const struct {
    K Kind;
    std::vector<TItemRef> Items;
    std::string Feed;
  } Expected[] = {{K::Read, {Ref(A, "a1")}, A},
                  {K::Unread, {Ref(A, "a1")}, A},
                  {K::Starred, {Ref(B, "b1")}, B},
                  {K::FeedRead, {}, A},
                  {K::EverythingRead, {}, ""}};
  ASSERT_EQ(Heard.size(), std::size(Expected));
  for (size_t I = 0; I < Heard.size(); ++I) {
    EXPECT_EQ(Heard[I].Kind, Expected[I].Kind) << I;
    EXPECT_EQ(Heard[I].Items, Expected[I].Items) << I;
    EXPECT_EQ(Heard[I].Feed, Expected[I].Feed) << I;
  }
  EXPECT_FALSE(Heard[2].ChangesUnread());
  EXPECT_TRUE(Heard[3].Names(Ref(A, "a2")));
  EXPECT_FALSE(Heard[3].Names(Ref(B, "b1")));
  EXPECT_TRUE(Heard[4].Names(Ref(B, "b1")));
}

TEST_F(ReaderMarks, ManyItemsReadGoInOneAnnouncementNamingOnlyTheUnreadOnes) {
  Marks.MarkRead(Ref(A, "a2"));
  Heard.clear();
  const std::optional<std::vector<TLibraryItem>> All = Lib->List(TLibraryView::Today);
  ASSERT_TRUE(All);
  ASSERT_EQ(All->size(), 3u);
  Marks.MarkRead(*All);
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].Kind, K::Read);
  EXPECT_EQ(Heard[0].Feed, ""); // several feeds: every count is asked again
  EXPECT_EQ(Heard[0].Items.size(), 2u);
  EXPECT_FALSE(Heard[0].Names(Ref(A, "a2")));
  EXPECT_EQ(Memory.UnreadCount(A) + Memory.UnreadCount(B), 0);
}

TEST_F(ReaderMarks, ADeletionAndItsUndoAreAnnouncedAndAFinishedOneIsNot) {
  const std::optional<TDeletedItem> Deleted = Marks.Delete(Ref(A, "a1"));
  ASSERT_TRUE(Deleted);
  EXPECT_EQ(Memory.UnreadCount(A), 1);
  Marks.Restore(*Deleted);
  EXPECT_EQ(Memory.UnreadCount(A), 2);
  ASSERT_TRUE(Marks.Delete(Ref(A, "a1")));
  Marks.FinishDeletion(Ref(A, "a1"));
  ASSERT_EQ(Heard.size(), 3u);
  EXPECT_EQ(Heard[0].Kind, K::Deleted);
  EXPECT_EQ(Heard[1].Kind, K::Restored);
  EXPECT_EQ(Heard[2].Kind, K::Deleted);
  EXPECT_EQ(Heard[1].Items, std::vector<TItemRef>{Ref(A, "a1")});
  EXPECT_FALSE(Memory.TakeWriteFailure());
}

TEST(ReaderMarksWithoutLibrary, WritesNothingAndAnnouncesOnlyAShownRead) {
  TReaderMemory Memory; // never opened: no store
  TReaderMarks Marks(Memory);
  std::vector<TMarkChange> Heard;
  Marks.signal_changed().connect([&](const TMarkChange &C) { Heard.push_back(C); });
  EXPECT_FALSE(Marks.On());
  const TItemRef Ref{"http://a.example/", "k"};
  Marks.MarkRead(Ref); // the row still shows it read
  Marks.MarkUnread(Ref);
  EXPECT_FALSE(Marks.SetStarred(Ref, true));
  EXPECT_FALSE(Marks.Delete(Ref));
  Marks.MarkRead(std::vector<TLibraryItem>{});
  Marks.MarkEverythingRead();
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].Kind, K::Read);
}

} // namespace
