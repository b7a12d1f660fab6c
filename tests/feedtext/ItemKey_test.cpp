// Item identity: a table of feeds read as a whole (pre-check, load, reading) and the keys of their
// items compared, so the guid is seen to come through the rebuild; then the rules on records: the
// order never matters, the same link with two dates is two items, a reused guid is one item.
#include "feedtext/FeedFile.h"
#include "feedtext/ItemKey.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;

namespace {

std::vector<std::string> KeysOf(const std::string &Feed) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("feed.xml"), Feed);
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  const TFeedFileResult R = ReadFeedFile(Dir.File("feed.xml"), Head, Items);
  EXPECT_EQ(R.Outcome, ffOk) << R.Message;
  std::vector<std::string> Keys;
  if (Items)
    for (const auto &Item : *Items)
      Keys.push_back(TItemKey(*Item).Text());
  return Keys;
}

std::string Rss(const std::string &Items) {
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n" + Items + "</channel></rss>\n";
}

TEST(ItemKey, FeedsReadWhole) {
  struct {
    const char *What;
    std::string Before, After;
    int Same; // keys of After found among those of Before
  } Cases[] = {
      {"reordered items keep their keys",
       Rss("<item><title>A</title><guid>a-1</guid></item>\n<item><title>B</title><link>http://x/b</link></item>\n"
           "<item><title>C</title><description>c text</description></item>\n"),
       Rss("<item><title>C</title><description>c text</description></item>\n"
           "<item><title>B</title><link>http://x/b</link></item>\n<item><title>A</title><guid>a-1</guid></item>\n"),
       3},
      {"a guid names the item whatever else changes",
       Rss("<item><title>Old title</title><guid isPermaLink=\"false\">tag:x,2026:1</guid></item>\n"),
       Rss("<item><title>New title</title><link>http://x/1</link><guid isPermaLink=\"false\">tag:x,2026:1</guid>"
           "</item>\n"),
       1},
      {"a guid with markup characters survives the repair",
       Rss("<item><title>A</title><guid>http://x/?a=1&b=2</guid></item>\n"),
       Rss("<item><title>A2</title><guid>http://x/?a=1&b=2</guid></item>\n"), 1},
      {"no guid: the link with its date; another date is another item",
       Rss("<item><title>A</title><link>http://x/a</link><pubDate>Mon, 14 Dec 2026 10:00:00 GMT</pubDate></item>\n"),
       Rss("<item><title>A</title><link>http://x/a</link><pubDate>Tue, 15 Dec 2026 10:00:00 GMT</pubDate></item>\n"),
       0},
      {"no guid, no link: title and description", Rss("<item><title>A</title><description>same</description></item>\n"),
       Rss("<item><title>A</title><description>changed</description></item>\n"
           "<item><title>A</title><description>same</description></item>\n"),
       1},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    const std::vector<std::string> Before = KeysOf(C.Before), After = KeysOf(C.After);
    const std::set<std::string> Known(Before.begin(), Before.end());
    int Same = 0;
    for (const std::string &K : After)
      Same += static_cast<int>(Known.count(K));
    EXPECT_EQ(Same, C.Same);
  }
}

TEST(ItemKey, RulesOnRecords) {
  auto Key = [](const std::string &Title, const std::string &Description, const std::string &Link,
                const std::string &Date, const std::string &Guid) {
    TRssItem I;
    I.Title = Title;
    I.Description = Description;
    I.Link = Link;
    I.PubDate = Date;
    I.Guid = Guid;
    return TItemKey(I).Text();
  };
  // A reused guid is one item, whatever its link or title.
  EXPECT_EQ(Key("A", "", "http://x/1", "", "g1"), Key("B", "other", "http://x/2", "d", "g1"));
  // The same link: one item without dates, two items with two dates.
  EXPECT_EQ(Key("A", "", "http://x/1", "", ""), Key("B", "", "http://x/1", "", ""));
  EXPECT_NE(Key("A", "", "http://x/1", "d1", ""), Key("A", "", "http://x/1", "d2", ""));
  // The kinds never meet: a guid that spells a link is not that link's key.
  EXPECT_NE(Key("", "", "", "", "http://x/1"), Key("", "", "http://x/1", "", ""));
  // The parts never run into each other.
  EXPECT_NE(Key("ab", "c", "", "", ""), Key("a", "bc", "", "", ""));
  EXPECT_NE(Key("", "", "http://x/1", "2", ""), Key("", "", "http://x/12", "", ""));
  EXPECT_FALSE(Key("", "", "", "", "").empty());
}

} // namespace
