// JSON Feed 1.0 and 1.1 read into the RSS records: each mapping rule of the channel and the items,
// items left out for want of an id, extension keys passed over, every fault with its sentence
// (invalid JSON, a wrong version, wrong types, too large, too deep), the whole read of a file
// beside RSS, and a JSON feed's own address for a file handed over.
#include "common/TestSupport.h"
#include "feedtext/FeedFile.h"
#include "feedtext/FeedLinks.h"
#include "feedtext/JsonFeedReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using TStrings = std::vector<std::string>;

// Holds the outcome and both outputs of one ReadJsonFeed call, so a test can check them side by
// side. The list is owned here and goes away with the struct.
struct TRead {
  TJsonFeedResult Result;
  TRssHead Head;
  // Null after a failed read, but a real, empty list when a valid feed has no items.
  std::unique_ptr<TRssItemList> Items;
};

// Base is the address of the feed itself, against which relative addresses are resolved. Tests
// that do not look at resolved addresses leave it empty.
TRead Read(const std::string &Text, const std::string &Base = {}) {
  TRead R;
  R.Result = ReadJsonFeed(Text, Base, R.Head, R.Items);
  return R;
}

// Members is raw JSON text without the outer braces. The comma is written only when there is
// something to follow it, since "{"version": "...", }" would not be valid JSON.
std::string Feed11(const std::string &Members) {
  return "{\"version\": \"https://jsonfeed.org/version/1.1\"" + (Members.empty() ? "" : ", " + Members) + "}";
}

// The only item of a 1.1 feed holding Item.
TRssItem OnlyItem(const std::string &Item, const std::string &FeedMembers = {}) {
  // FeedMembers goes in front of the items with its own comma, so one call can set values on the
  // feed and on the item, as the author checks need.
  TRead R = Read(Feed11((FeedMembers.empty() ? "" : FeedMembers + ", ") + "\"items\": [" + Item + "]"));
  EXPECT_TRUE(R.Result.Ok) << R.Result.Message;
  // The ASSERT macros return without a value and so cannot be used in a function that returns a
  // record. The failure is recorded by hand, and the null test comes first so that size() is not
  // called on a missing list.
  if (!R.Items || R.Items->size() != 1) {
    ADD_FAILURE() << "not one item read";
    // A blank record lets the caller's comparison fail normally instead of crashing on a missing
    // item.
    return {};
  }
  // Returned as a copy, because R owns the list and is destroyed when this function ends.
  return *(*R.Items)[0];
}

TEST(JsonFeedReader, Version11FeedMapsOntoTheRecords) {
  // The base ends in a file name, which resolving replaces: "posts/1.html" against
  // /feeds/feed.json becomes /feeds/posts/1.html.
  TRead R = Read(test::ReadFileBytes(test::DataFile("jsonfeed_11.json")), "https://news.example/feeds/feed.json");
  ASSERT_TRUE(R.Result.Ok) << R.Result.Message;
  const TRssHead &H = R.Head;
  // Comparing whole lists of strings shows every field at once when one differs. The title and
  // description are expected with their markup characters escaped, while the addresses are plain.
  EXPECT_EQ((TStrings{"json1.1", "UTF-8", "Loopback &lt;JSON&gt; News", "https://news.example/",
                      "All the news &amp; more", "en-GB", "https://news.example/icon.png"}),
            (TStrings{H.Version, H.Encoding, H.Title, H.Link, H.Description, H.Language, H.Image.Url}));
  // Asserted rather than expected, because the lines below dereference the list and index into it.
  ASSERT_TRUE(R.Items);
  ASSERT_EQ(3u, R.Items->size()); // the blank id and the missing id are left out
  const TRssItem &First = *(*R.Items)[0];
  // The HTML body comes through with its tags intact, while the plain-text title has its angle
  // brackets escaped. Several authors or tags are joined into one string with a comma and a blank.
  EXPECT_EQ((TStrings{"1", "https://news.example/feeds/posts/1.html", "History of the &lt;blink&gt; tag",
                      "<p>Body <b>one</b></p>", "2026-12-14T09:00:00Z", "Ann, Bo", "tech, web"}),
            (TStrings{First.Guid, First.Link, First.Title, First.Description, First.PubDate, First.Author,
                      First.Category}));
  ASSERT_EQ(2u, First.Enclosures.size()); // the attachment without a url is passed over
  EXPECT_EQ((TStrings{"https://cdn.example/ep1.mp3", "audio/mpeg", "https://news.example/feeds/ep1.ogg", "audio/ogg"}),
            (TStrings{First.Enclosures[0].Url, First.Enclosures[0].Type, First.Enclosures[1].Url,
                      First.Enclosures[1].Type}));
  EXPECT_EQ(1234, First.Enclosures[0].Length);
  EXPECT_EQ(-1, First.Enclosures[1].Length); // a negative size is no size
  const TRssItem &Second = *(*R.Items)[1];
  EXPECT_EQ((TStrings{"42", "Plain &amp; &lt;simple&gt;", "2026-12-15T10:00:00Z", "Feed Writer", ""}),
            (TStrings{Second.Guid, Second.Description, Second.PubDate, Second.Author, Second.Link}));
  const TRssItem &Third = *(*R.Items)[2];
  EXPECT_EQ((TStrings{"7.5", "Only a &lt;summary&gt;"}), (TStrings{Third.Guid, Third.Description}));
}

// The version string ends in 1.0 here, and the second item shows the feed's author filling in
// where the first item's own author is used.
TEST(JsonFeedReader, Version10FeedTakesTheOlderAuthor) {
  TRead R = Read(test::ReadFileBytes(test::DataFile("jsonfeed_10.json")));
  ASSERT_TRUE(R.Result.Ok) << R.Result.Message;
  EXPECT_EQ((TStrings{"json1.0", "Old Style", "http://old.example/"}), (TStrings{R.Head.Version, R.Head.Title, R.Head.Link}));
  ASSERT_EQ(2u, R.Items->size());
  EXPECT_EQ("Item Writer", (*R.Items)[0]->Author);
  EXPECT_EQ("Old Writer", (*R.Items)[1]->Author);
}

// The rows fix which source wins: content_html, then content_text, then summary for the
// description; date_published before date_modified; a filled authors list before the older author.
// An empty value counts as absent, so an empty content_html with the text "a<b" gives "a&lt;b".
TEST(JsonFeedReader, EachItemRuleInTurn) {
  struct {
    // Raw JSON of one item, used as the trace label too. Ids may be numbers and are kept as text:
    // -3 becomes "-3", and " 12 " loses its blanks.
    const char *Item;
    TStrings Expected; // guid, title, description, pubDate, author, category, link
  } Cases[] = {
      {R"({"id":"x","content_html":"<i>h</i>","content_text":"t"})", {"x", "", "<i>h</i>", "", "", "", ""}},
      {R"({"id":"x","content_html":"","content_text":"a<b"})", {"x", "", "a&lt;b", "", "", "", ""}},
      {R"({"id":"x","summary":"s & t"})", {"x", "", "s &amp; t", "", "", "", ""}},
      {R"({"id":"x","date_modified":"2026-01-02"})", {"x", "", "", "2026-01-02", "", "", ""}},
      {R"({"id":"x","date_published":"2026-01-01","date_modified":"2026-01-02"})",
       {"x", "", "", "2026-01-01", "", "", ""}},
      {R"({"id":"x","authors":[],"author":{"name":"Old"}})", {"x", "", "", "", "Old", "", ""}},
      {R"({"id":"x","authors":[{"name":"New"}],"author":{"name":"Old"}})", {"x", "", "", "", "New", "", ""}},
      {R"({"id":" 12 ","title":null,"tags":["a","b"]})", {"12", "", "", "", "", "a, b", ""}},
      {R"({"id":-3,"url":"https://a.example/x?y=1&z=2"})", {"-3", "", "", "", "", "", "https://a.example/x?y=1&z=2"}},
      {R"({"id":"x","_ext":{"title":5},"title":"T"})", {"x", "T", "", "", "", "", ""}},
      {R"({"id":"x","external_url":"https://e.example/","image":7})", {"x", "", "", "", "", "", ""}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Item);
    const TRssItem I = OnlyItem(C.Item);
    // All seven fields are compared in every row, so a value that lands in the wrong field fails
    // as well as one that is lost.
    EXPECT_EQ(C.Expected, (TStrings{I.Guid, I.Title, I.Description, I.PubDate, I.Author, I.Category, I.Link}));
  }
  // The feed's authors stand in for an item's own only when it has none.
  EXPECT_EQ("Feed", OnlyItem(R"({"id":"x"})", R"("authors":[{"name":"Feed"}])").Author);
  // The feed's author counts in the older single form too, even in a 1.1 feed.
  EXPECT_EQ("Feed", OnlyItem(R"({"id":"x"})", R"("author":{"name":"Feed"})").Author);
  EXPECT_EQ("Own", OnlyItem(R"({"id":"x","authors":[{"name":"Own"}]})", R"("authors":[{"name":"Feed"}])").Author);
}

TEST(JsonFeedReader, AFeedWithoutItemsReadsAsAnEmptyFeed) {
  TRead R = Read(Feed11(R"("title":"Quiet")"));
  ASSERT_TRUE(R.Result.Ok);
  // Callers can tell a quiet feed from a failed one by this: the list exists and is empty, where a
  // fault leaves it null.
  ASSERT_TRUE(R.Items);
  EXPECT_TRUE(R.Items->empty());
  EXPECT_EQ("Quiet", R.Head.Title);
}

TEST(JsonFeedReader, EachFaultIsOneSentence) {
  // The brackets are balanced, so depth is the only thing wrong with this text. They sit under an
  // extension key, which shows that the limit of 64 holds even inside members that are otherwise
  // passed over.
  const std::string Deep = "{\"version\":\"https://jsonfeed.org/version/1.1\",\"_x\":" + std::string(10000, '[') +
                           std::string(10000, ']') + "}";
  std::string Large = Feed11("\"items\":[");
  while (Large.size() < size_t{30} * 1024 * 1024)
    Large += R"({"id":"an item of the thirty megabytes","content_text":")" + std::string(1000, 'x') + "\"},";
  Large += R"({"id":"last"}]})";
  struct {
    std::string Text;
    // The whole sentence is compared, including the name of the member at fault, so rewording a
    // message means changing its row here.
    const char *Message;
  } Cases[] = {
      {"{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": [}", "Error, the feed's JSON is not valid JSON."},
      {"", "Error, the feed's JSON is not valid JSON."},
      {"[1, 2]", "Error, the feed's JSON is not an object."},
      {R"({"items":[]})", "Error, the feed's JSON names no JSON Feed version (https://jsonfeed.org/version/1 or 1.1)."},
      {R"({"version":"https://jsonfeed.org/version/2","items":[]})",
       "Error, the feed's JSON names no JSON Feed version (https://jsonfeed.org/version/1 or 1.1)."},
      {R"({"version":1.1,"items":[]})",
       "Error, the feed's JSON names no JSON Feed version (https://jsonfeed.org/version/1 or 1.1)."},
      {Feed11(R"("items":{"id":"1"})"), "Error, the feed's JSON holds the wrong type of value for \"items\"."},
      {Feed11(R"("items":["1"])"), "Error, the feed's JSON holds the wrong type of value for \"items\"."},
      {Feed11(R"("title":["T"])"), "Error, the feed's JSON holds the wrong type of value for \"title\"."},
      {Feed11(R"("items":[{"id":true}])"), "Error, the feed's JSON holds the wrong type of value for \"id\"."},
      {Feed11(R"("items":[{"id":"1","tags":"a"}])"), "Error, the feed's JSON holds the wrong type of value for \"tags\"."},
      {Feed11(R"("items":[{"id":"1","tags":[1]}])"), "Error, the feed's JSON holds the wrong type of value for \"tags\"."},
      {Feed11(R"("items":[{"id":"1","authors":{"name":"A"}}])"),
       "Error, the feed's JSON holds the wrong type of value for \"authors\"."},
      {Feed11(R"("author":"A")"), "Error, the feed's JSON holds the wrong type of value for \"author\"."},
      {Feed11(R"("items":[{"id":"1","attachments":[{"url":5}]}])"),
       "Error, the feed's JSON holds the wrong type of value for \"url\"."},
      {Feed11(R"("items":[{"id":"1","attachments":[{"url":"u","size_in_bytes":"9"}]}])"),
       "Error, the feed's JSON holds the wrong type of value for \"size_in_bytes\"."},
      {Feed11(R"("items":[{"id":"1","date_published":20261214}])"),
       "Error, the feed's JSON holds the wrong type of value for \"date_published\"."},
      {Deep, "Error, the feed's JSON is nested more than 64 levels deep."},
      {Large, "Error, the feed's JSON is larger than 16 MB."},
  };
  for (const auto &C : Cases) {
    // Cut to 80 characters because the deep and large texts would otherwise flood the log of a
    // failing run.
    SCOPED_TRACE(C.Text.substr(0, 80));
    TRead R = Read(C.Text);
    EXPECT_FALSE(R.Result.Ok);
    EXPECT_EQ(C.Message, R.Result.Message);
    // A failed read hands over no list, and the title in the head stays empty, so a caller has no
    // half-read feed to show.
    EXPECT_FALSE(R.Items);
    EXPECT_EQ("", R.Head.Title);
  }
}

TEST(JsonFeedReader, AFileReadsAsJsonOnlyWithJsonAmongTheFormats) {
  test::TTempDir Dir;
  const std::string Name = Dir.Path() + "/feed.json";
  // The byte-order mark and the blanks come before the opening brace, so both the check for JSON
  // and the reader behind it have to get past them.
  test::WriteFileBytes(Name, "\xEF\xBB\xBF  " + test::ReadFileBytes(test::DataFile("jsonfeed_10.json")));
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  const TFeedFileResult Json = ReadFeedFile(Name, TFeedReadOptions{ParseFeedFormats("rss,json"), ""}, Head, Items);
  EXPECT_EQ(ffOk, Json.Outcome) << Json.Message;
  ASSERT_TRUE(Items);
  EXPECT_EQ(2u, Items->size());
  EXPECT_EQ("json1.0", Head.Version);
  // Without json in the list, the same file gets the general refusal and no message about JSON,
  // even though its contents are a good feed.
  for (const char *Formats : {"rss", "rss,atom,rdf"}) {
    const TFeedFileResult Refused = ReadFeedFile(Name, TFeedReadOptions{ParseFeedFormats(Formats), ""}, Head, Items);
    EXPECT_EQ(ffNoRssFormat, Refused.Outcome) << Formats;
    EXPECT_EQ("Error, no RSS format.", Refused.Message);
  }
  // Cut off after a comma. The opening brace is enough to send it to the JSON reader, so it comes
  // back as a failed read with that reader's sentence and not as an unknown format.
  test::WriteFileBytes(Name, "{\"version\":\"https://jsonfeed.org/version/1.1\",");
  const TFeedFileResult Broken = ReadFeedFile(Name, TFeedReadOptions{ParseFeedFormats("json"), ""}, Head, Items);
  EXPECT_EQ(ffReadFailed, Broken.Outcome);
  EXPECT_EQ("Error, the feed's JSON is not valid JSON.", Broken.Message);
  // RSS reads as it always did with JSON on.
  const TFeedFileResult Rss =
      ReadFeedFile(test::DataFile("feed_good.xml"), TFeedReadOptions{ParseFeedFormats("json"), ""}, Head, Items);
  // Only json is named in the options, yet the RSS file is read. Head and Items are the ones used
  // above, so the version also shows that the earlier "json1.0" was replaced.
  EXPECT_EQ(ffOk, Rss.Outcome);
  EXPECT_EQ("2.0", Head.Version);
}

// The address to subscribe to comes from the feed_url inside the file, not from the path the file
// was opened by.
TEST(JsonFeedReader, AJsonFeedFileHandedOverGivesItsOwnAddress) {
  test::TTempDir Dir;
  const std::string Name = Dir.Path() + "/news.json";
  test::WriteFileBytes(Name, test::ReadFileBytes(test::DataFile("jsonfeed_11.json")));
  const TFeedLink Link = ResolveFeedLink(Name, ParseFeedFormats("rss,json"));
  EXPECT_TRUE(Link.Accepted) << Link.Refusal;
  EXPECT_EQ("https://news.example/feed.json", Link.Url);
  // The title is plain text here, "<JSON>", whereas the head record of the same feed holds it
  // escaped as "&lt;JSON&gt;".
  EXPECT_EQ("Loopback <JSON> News", Link.Title);
  const TFeedLink Off = ResolveFeedLink(Name, ParseFeedFormats("rss,atom"));
  // The refusal lists the formats that were switched on, so JSON is not mentioned here but is in
  // the last check below.
  EXPECT_EQ("The file \"" + Name + "\" is neither a link file nor an RSS or Atom feed.", Off.Refusal);
  // A good version with no feed_url is still recognised as a JSON feed, and so gets a refusal that
  // says what it lacks.
  test::WriteFileBytes(Name, R"({"version":"https://jsonfeed.org/version/1","title":"T","items":[]})");
  EXPECT_EQ("The JSON feed \"" + Name + "\" does not name its feed address (no feed_url).",
            ResolveFeedLink(Name, ParseFeedFormats("json")).Refusal);
  // Without a version the object is not taken for a JSON feed at all, and the general refusal
  // applies.
  test::WriteFileBytes(Name, R"({"title":"T"})");
  EXPECT_EQ("The file \"" + Name + "\" is neither a link file nor an RSS, Atom or JSON feed.",
            ResolveFeedLink(Name, ParseFeedFormats("rss,atom,json")).Refusal);
}

// Blanks and a byte-order mark may come before the brace, but nothing else may. An array is turned
// down although it is valid JSON, since a JSON Feed is an object.
TEST(JsonFeedReader, OnlyTextStartingWithABraceLooksLikeJson) {
  struct {
    std::string Text;
    bool Json;
  } Cases[] = {{"{}", true},         {" \r\n\t{", true}, {"\xEF\xBB\xBF{", true}, {"[{}]", false},
               {"<rss>{", false},    {"", false},        {"   ", false},           {"x{", false}};
  for (const auto &C : Cases)
    EXPECT_EQ(C.Json, LooksLikeJson(C.Text.data(), C.Text.size())) << C.Text;
}

} // namespace
} // namespace vesk
