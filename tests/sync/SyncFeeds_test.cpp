// The Sites list beside the sync server: the addresses the background refresh still fetches (by
// feed key), the server's feeds joining with unique one-line names, and
// the feeds leaving it.
#include "sync/SyncFeeds.h"

#include "library/ReaderMemory.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(SyncFeeds, TheServersFeedsAreLeftToSync) {
  const std::vector<std::string> All = {"http://a.example/feed", "http://b.example/rss", "http://c.example/"};
  EXPECT_EQ(All, AddressesLeftToFetch(All, {}));
  // The second key matches no address in the list, so it must change nothing: only b.example drops
  // out, and the two addresses left keep their order.
  const std::set<std::string> Server = {TReaderMemory::FeedKey("http://b.example/rss"),
                                        TReaderMemory::FeedKey("http://elsewhere/")};
  EXPECT_EQ((std::vector<std::string>{"http://a.example/feed", "http://c.example/"}), AddressesLeftToFetch(All, Server));
}

TEST(SyncFeeds, JoiningFeedsTakeUniqueOneLineNames) {
  const std::vector<TLocalFeed> Current = {{"http://a/", "News"}, {"http://b/", "Blog"}};
  struct {
    TLocalFeed Server;
    const char *Name; // "" when it does not join
  } const Cases[] = {
      {{"http://c/", "Tech"}, "Tech"},
      {{"http://d/", "News"}, "News (2)"},
      {{"http://e/", "News"}, "News (3)"},
      {{"http://f/", "  Two\nlines\t here "}, "Two lines here"},
      {{"http://g/", ""}, "http://g/"},
      {{"http://a/", "Already here"}, ""}, // in the list already
      {{"http://c/", "Twice"}, ""},
      {{"", "No address"}, ""},
      {{"http://h/\nx", "Broken address"}, ""},
  };
  // All rows go to FeedsJoiningList in one call, so a result depends on the rows above it. Current
  // already holds "News", the row for d takes "News (2)", and the row for e therefore gets "News
  // (3)". The second row for c is refused because the first has joined by then.
  std::vector<TLocalFeed> ToAdd;
  std::vector<std::string> Expected;
  for (const auto &C : Cases) {
    ToAdd.push_back(C.Server);
    if (*C.Name)
      Expected.push_back(C.Name);
  }
  std::vector<std::string> Names;
  for (const TLocalFeed &F : FeedsJoiningList(Current, ToAdd))
    Names.push_back(F.Name);
  EXPECT_EQ(Expected, Names);
  // 300 one-byte letters and one two-byte letter make 302 bytes, and the name must come back with
  // 255: size() counts bytes, not characters.
  const std::string Long(300, 'x');
  const auto Joined = FeedsJoiningList({}, {{"http://l/", Long + "\xc3\xa9"}});
  ASSERT_EQ(1u, Joined.size());
  EXPECT_EQ(255u, Joined[0].Name.size());
}

TEST(SyncFeeds, LeavingFeedsMatchByTheirKey) {
  const std::vector<TLocalFeed> Current = {{"http://a/", "A"}, {"http://b/", "B"}, {"http://c/", "C"}};
  // The address z is not in the list, so it must yield no entry of its own.
  EXPECT_EQ((std::vector<std::string>{"http://b/"}), FeedsLeavingList(Current, {"http://b/", "http://z/"}));
  EXPECT_TRUE(FeedsLeavingList(Current, {}).empty());
}
