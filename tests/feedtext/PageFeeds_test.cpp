// The feed a web page names in its head: which links count, how their addresses resolve, and the
// question's text.
#include "feedtext/PageFeeds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// Runs the search for feeds over small HTML documents and compares the addresses and titles it
// gives back. WithHead wraps the link elements in a complete document, this address is the one
// relative links resolve against, and the formats passed in decide which link types count. The
// table checks the single choice of FindPageFeed, the next test the order and duplicates of
// FindPageFeeds, and the last the wording shown to the user.
const std::string Page = "https://blog.example/home/index.html";

// The title is broken over two lines and padded with blanks, so each case that expects "My Blog"
// also checks that white space is trimmed and collapsed.
std::string WithHead(const std::string &Head, const std::string &Body = "<p>hello</p>") {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title> My\n Blog </title>" + Head + "</head><body>" +
         Body + "</body></html>";
}

TEST(PageFeeds, WhichLinksCountAndWhereTheyLead) {
  // Default formats accept RSS but not Atom, as the second case shows.
  const TFeedFormats RssOnly;
  const TFeedFormats WithAtom = ParseFeedFormats("rss,atom");
  struct {
    const char *Name;
    std::string Html;
    TFeedFormats Formats;
    std::string Address; // empty: none found
    std::string Title;
  } Cases[] = {
      {"rss, relative",
       WithHead("<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Posts\" href=\"../feed.xml\">"), RssOnly,
       "https://blog.example/feed.xml", "Posts"},
      {"atom while only rss is read", WithHead("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom\">"),
       RssOnly, "", ""},
      {"atom when enabled; no title: the page's",
       WithHead("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom\">"), WithAtom,
       "https://blog.example/atom", "My Blog"},
      {"the first readable one",
       WithHead("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom\">"
                "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/rss\" title=\"R\">"),
       RssOnly, "https://blog.example/rss", "R"},
      {"rel tokens and type in any case, with parameters",
       WithHead("<LINK REL=\"Feed Alternate\" TYPE=\"Application/RSS+XML; charset=utf-8\" HREF=\"//cdn.example/f\">"),
       RssOnly, "https://cdn.example/f", "My Blog"},
      {"a base element",
       WithHead("<base href=\"http://other.example/x/\"><link rel=\"alternate\" "
                "type=\"application/rss+xml\" href=\"rss\">"),
       RssOnly, "http://other.example/x/rss", "My Blog"},
      {"no alternate", WithHead("<link rel=\"stylesheet\" type=\"application/rss+xml\" href=\"/s\">"), RssOnly, "", ""},
      {"in the body only", WithHead("", "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/b\">"), RssOnly,
       "", ""},
      {"the page itself", WithHead("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"index.html\">"),
       RssOnly, "", ""},
      {"not http", WithHead("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"javascript:alert(1)\">"),
       RssOnly, "", ""},
      {"no html at all", "just text", RssOnly, "", ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Made anew for each case, so a result left from an earlier one can't satisfy the checks.
    TPageFeed Feed;
    const bool Found = FindPageFeed(Case.Html, Page, Case.Formats, Feed);
    EXPECT_EQ(!Case.Address.empty(), Found);
    if (Found) {
      EXPECT_EQ(Case.Address, Feed.Address);
      EXPECT_EQ(Case.Title, Feed.Title);
    }
  }
}

// The plain JSON link stands first in the page yet must come last in the list. The address /rss
// appears twice, and the first title, "R", is the one kept.
TEST(PageFeeds, JsonFeedsAreNamedWhenJsonIsRead) {
  const std::string Html =
      WithHead("<link rel=\"alternate\" type=\"application/json\" href=\"/api.json\" title=\"Plain\">"
               "<link rel=\"alternate\" type=\"application/feed+json\" href=\"/feed.json\" title=\"J\">"
               "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/rss\" title=\"R\">"
               "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/rss\" title=\"Again\">");
  auto Addresses = [&](const char *Formats) {
    std::vector<std::string> Found;
    for (const TPageFeed &F : FindPageFeeds(Html, Page, ParseFeedFormats(Formats)))
      Found.push_back(F.Title + " " + F.Address);
    return Found;
  };
  // In the page's order, each address once; plain JSON after the feeds' own types.
  EXPECT_EQ((std::vector<std::string>{"J https://blog.example/feed.json", "R https://blog.example/rss",
                                      "Plain https://blog.example/api.json"}),
            Addresses("rss,json"));
  // Without json among the formats both JSON types drop out, the feed's own type included.
  EXPECT_EQ((std::vector<std::string>{"R https://blog.example/rss"}), Addresses("rss,atom,rdf"));
  TPageFeed First;
  // The single search follows the same order as the list, so it passes over /api.json although
  // that link comes first.
  ASSERT_TRUE(FindPageFeed(Html, Page, ParseFeedFormats("json"), First));
  EXPECT_EQ("https://blog.example/feed.json", First.Address);
  // Plain JSON still counts when nothing better is named. First holds the earlier address here, so
  // the check below also shows that it was overwritten.
  ASSERT_TRUE(FindPageFeed(WithHead("<link rel=\"alternate\" type=\"application/json\" href=\"/api.json\">"), Page,
                           ParseFeedFormats("json"), First));
  EXPECT_EQ("https://blog.example/api.json", First.Address);
}

TEST(PageFeeds, TheQuestion) {
  // The braces give the title first and then the address, which the question puts in parentheses.
  EXPECT_EQ("This page names a feed: Posts (https://blog.example/feed.xml). Use it for this feed?",
            PageFeedQuestion({"Posts", "https://blog.example/feed.xml"}));
}

} // namespace
} // namespace vesk
