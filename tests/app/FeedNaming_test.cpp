// Feeds that change after a reading: the name taken from the channel, and the address a page's
// feed replaces.
#include "app/FeedNaming.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Checks, on lists in memory alone, which feed may take a channel's title, how a feed moves to a
// new address, and how a feed is found by address. List builds the owning list these functions
// take; it copies each feed because an initializer list's elements are const and can't be moved
// out.
TFeedList List(std::initializer_list<TFeed> Feeds) {
  TFeedList L;
  for (const TFeed &F : Feeds)
    L.push_back(std::make_unique<TFeed>(F));
  return L;
}

TEST(FeedNaming, OnlyAFeedNamedByItsAddressTakesTheChannelTitle) {
  const std::string A = "http://a.example/feed";
  struct {
    const char *Name;
    TFeedList Feeds;
    std::string Title;
    int Position;
    std::string NewName;
  } Cases[] = {
      {"named by its address", List({{"X", "http://x/"}, {A, A}}), "Example <b>News</b> &amp; more", 1,
       "Example News & more"},
      {"a typed name stays", List({{"Mine", A}}), "Example", -1, ""},
      {"another feed has the name", List({{A, A}, {"Example", "http://x/"}}), "Example", -1, ""},
      {"an empty title", List({{A, A}}), "", -1, ""},
      {"a title of blanks", List({{A, A}}), " \n ", -1, ""},
      {"a title on several lines", List({{A, A}}), "Two\nlines", 0, "Two lines"},
      {"a title the list can't convert", List({{A, A}}), "&#xD800;", -1, ""},
      {"another address", List({{"http://b/", "http://b/"}}), "Example", -1, ""},
  };
  for (auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A refusal returns -1 and must leave Name alone, which this start value shows; NewName isn't
    // compared in those rows.
    std::string Name = "unchanged";
    EXPECT_EQ(Case.Position, ChannelNameFor(Case.Feeds, A, Case.Title, Name));
    EXPECT_EQ(Case.Position >= 0 ? Case.NewName : "unchanged", Name);
  }
}

TEST(FeedNaming, APageFeedTakesTheAddressAndAnAddressName) {
  // Name and address are equal here, so both move; a name that differs from the address stays.
  TFeed Untitled{"http://p/", "http://p/"};
  MoveFeedAddress(Untitled, "http://p/feed");
  EXPECT_EQ("http://p/feed", Untitled.Name);
  EXPECT_EQ("http://p/feed", Untitled.Address);
  TFeed Typed{"Blog", "http://p/"};
  MoveFeedAddress(Typed, "http://p/feed");
  EXPECT_EQ("Blog", Typed.Name);
  EXPECT_EQ("http://p/feed", Typed.Address);
  TFeedList Feeds = List({{"a", "http://a/"}, {"b", "http://p/"}, {"c", "http://p/"}});
  // Two feeds share this address, at 1 and 2, and the first one wins.
  EXPECT_EQ(1, FeedAtAddress(Feeds, "http://p/"));
  EXPECT_EQ(-1, FeedAtAddress(Feeds, "http://q/"));
}

} // namespace
} // namespace vesk
