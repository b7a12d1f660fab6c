// An item's enclosures: the rebuilt line for each enclosure tag (a table of tags, hostile ones
// among them), the whole road from a file through the rebuild and the reader for RSS and Atom,
// and what the item's page writes for them.
#include "feedtext/RssEnclosures.h"

#include "common/TestSupport.h"
#include "feedtext/FeedFile.h"
#include "feedtext/PageBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// Whatever attribute order, quotes or closing the source tag has, the expected line gives url,
// type and length in that order, in double quotes and self-closed, with a missing type or length
// written as an empty value. In the plain case length stands before type in the source and after
// it in the line.
TEST(RssEnclosures, EachTagBecomesOneLineThatLoads) {
  struct {
    const char *Name;
    std::string Content;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"plain", "<title>T</title><enclosure url=\"http://e.com/a.mp3\" length=\"123\" type=\"audio/mpeg\" />",
       {"<enclosure url=\"http://e.com/a.mp3\" type=\"audio/mpeg\" length=\"123\"/>"}},
      {"two, single quotes, no length",
       "<enclosure url='http://e.com/1.ogg' type='audio/ogg'></enclosure> text <enclosure url=\"http://e.com/2.ogg\">",
       {"<enclosure url=\"http://e.com/1.ogg\" type=\"audio/ogg\" length=\"\"/>",
        "<enclosure url=\"http://e.com/2.ogg\" type=\"\" length=\"\"/>"}},
      {"references decoded, then written escaped",
       "<enclosure url=\"http://e.com/a?x=1&amp;y=&#50;\" type=\"a&quot;b&lt;c\" length=\"7\"/>",
       {"<enclosure url=\"http://e.com/a?x=1&amp;y=2\" type=\"a&quot;b&lt;c\" length=\"7\"/>"}},
      {"a raw ampersand and a quote of the other kind", "<enclosure url='http://e.com/a?x=1&y=\"2\"' type='t'/>",
       {"<enclosure url=\"http://e.com/a?x=1&amp;y=&quot;2&quot;\" type=\"t\" length=\"\"/>"}},
      {"a \">\" inside a value", "<enclosure url=\"http://e.com/a>b.mp3\"/>",
       {"<enclosure url=\"http://e.com/a>b.mp3\" type=\"\" length=\"\"/>"}},
      {"control bytes dropped", std::string("<enclosure url=\"http://e.com/a\x01\x1f.mp3\"/>"),
       {"<enclosure url=\"http://e.com/a.mp3\" type=\"\" length=\"\"/>"}},
      {"no url: none", "<enclosure type=\"audio/mpeg\" length=\"5\"/>", {}},
      {"an empty url: none", "<enclosure url=\"\"/>", {}},
      {"a longer name that begins alike", "<enclosures url=\"http://e.com/x\"/>", {}},
      {"inside a CDATA section it is text",
       "<description><![CDATA[<enclosure url=\"http://e.com/in\"/>]]></description>"
       "<enclosure url=\"http://e.com/out\"/>",
       {"<enclosure url=\"http://e.com/out\" type=\"\" length=\"\"/>"}},
      {"an escaped tag in a description", "<description>&lt;enclosure url=\"http://e.com/x\"/&gt;</description>", {}},
      {"a tag never closed", "<enclosure url=\"http://e.com/x", {}},
      {"an unclosed CDATA section hides the rest", "<![CDATA[ <enclosure url=\"http://e.com/x\"/>", {}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The list starts with a line of its own to check that the call only appends. If it cleared
    // the list first, the erase below would take away a real enclosure line and the comparison
    // would fail.
    TLineList Out{"<item>"};
    AppendEnclosureLines(Case.Content, Out);
    // What remains after the seed line is compared in order, so the cases that give no line, such
    // as the empty url, expect an empty list.
    Out.erase(Out.begin());
    EXPECT_EQ(Case.Lines, Out);
  }
}

// The addresses all differ, numbered from 0 to MaxEnclosures + 4, so a shorter list cannot come
// from dropping repeated ones.
TEST(RssEnclosures, AnItemKeepsAtMostTheCap) {
  std::string Content;
  for (size_t I = 0; I < MaxEnclosures + 5; ++I)
    Content += "<enclosure url=\"http://e.com/" + std::to_string(I) + "\"/>";
  TLineList Out;
  AppendEnclosureLines(Content, Out);
  EXPECT_EQ(MaxEnclosures, Out.size());
}

TEST(RssEnclosures, LengthsAndFileNames) {
  // Blanks around the digits are accepted, and 0 is a real length, distinct from the -1 that
  // stands for a length that is missing or unusable.
  EXPECT_EQ(123, EnclosureLength(" 123 "));
  EXPECT_EQ(0, EnclosureLength("0"));
  // The digits must be the whole value: a sign, a trailing letter or a fraction spoils it. The row
  // of nines is beyond the largest 64-bit integer and must give -1, not a wrapped number.
  for (const char *Bad : {"", "-5", "12a", "1.5", "99999999999999999999"})
    EXPECT_EQ(-1, EnclosureLength(Bad)) << Bad;
  // The name is the last path segment, cut before the query and the fragment and with its percent
  // escapes decoded.
  EXPECT_EQ("a b.mp3", EnclosureFileName("http://e.com/pod/a%20b.mp3?track=1#t"));
  // A slash at the end is passed over to reach the segment before it. An address with nothing but
  // a host has no such segment and comes back whole.
  EXPECT_EQ("ep", EnclosureFileName("http://e.com/ep/"));
  EXPECT_EQ("http://e.com", EnclosureFileName("http://e.com"));
  EXPECT_EQ("http://e.com/", EnclosureFileName("http://e.com/"));
  EXPECT_EQ("%ff.mp3", EnclosureFileName("http://e.com/%ff.mp3")); // not UTF-8 once decoded: as written
}

// What one run of the file reader gives. It owns the items, so references into them hold only
// while this object lives.
struct TRead {
  TFeedFileResult Result;
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
};

// Goes through a real file so that the rebuild of the enclosure lines takes part, not just the
// document reader.
TRead ReadText(const std::string &Text, bool Atom) {
  test::TTempDir Dir;
  const std::string File = Dir.File("feed.xml");
  test::WriteFileBytes(File, Text);
  TRead R;
  TFeedReadOptions Options;
  Options.Formats.Atom = Atom;
  R.Result = ReadFeedFile(File, Options, R.Head, R.Items);
  return R;
}

// The enclosure of the first item stands between its title and its link, so both fields show that
// the rebuilt line did not disturb its neighbours.
TEST(RssEnclosures, RssItemsReadTheirFilesAndNothingElseChanges) {
  const std::string Feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>C</title>\n"
                           "<item><title>Episode 1</title>\n"
                           "<enclosure url=\"http://e.com/1.mp3?a=1&amp;b=2\" length=\"2048\" type=\"audio/mpeg\"/>\n"
                           "<link>http://e.com/1</link></item>\n"
                           "<item><title>No file</title></item>\n"
                           "<item><enclosure url=\"http://e.com/only.mp3\"/></item>\n"
                           "</channel></rss>";
  const TRead R = ReadText(Feed, false);
  // Outcome and count are asserted before the items are used, so a failed reading ends the test
  // here instead of following a null pointer or a bad index.
  ASSERT_EQ(ffOk, R.Result.Outcome) << R.Result.Message;
  ASSERT_EQ(3u, R.Items->size());
  const TRssItem &First = *(*R.Items)[0];
  EXPECT_EQ("Episode 1", First.Title);
  EXPECT_EQ("http://e.com/1", First.Link);
  ASSERT_EQ(1u, First.Enclosures.size());
  // The ampersand is escaped in the file, decoded and escaped again for the rebuilt line, and
  // decoded once more by the reader. One escape too many on the way would leave "&amp;" in this
  // address.
  EXPECT_EQ("http://e.com/1.mp3?a=1&b=2", First.Enclosures[0].Url);
  EXPECT_EQ("audio/mpeg", First.Enclosures[0].Type);
  EXPECT_EQ(2048, First.Enclosures[0].Length);
  EXPECT_TRUE((*R.Items)[1]->Enclosures.empty());
  // An item with nothing but a file is still listed, as an item without texts always was.
  ASSERT_EQ(1u, (*R.Items)[2]->Enclosures.size());
  EXPECT_EQ(-1, (*R.Items)[2]->Enclosures[0].Length);
}

TEST(RssEnclosures, AtomEnclosureLinks) {
  // The second enclosure link has no href and must yield nothing, which is why one enclosure is
  // expected from two links.
  const std::string Feed = "<?xml version=\"1.0\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>A</title>"
                           "<entry><title>E</title><link href=\"http://e.com/e\"/>"
                           "<link rel=\"enclosure\" href=\"files/e.ogg\" type=\"audio/ogg\" length=\"99\"/>"
                           "<link rel=\"enclosure\"/></entry></feed>";
  test::TTempDir Dir;
  const std::string File = Dir.File("feed.xml");
  test::WriteFileBytes(File, Feed);
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  TFeedReadOptions Options;
  Options.Formats.Atom = true;
  Options.BaseAddress = "http://e.com/feed/atom.xml";
  ASSERT_EQ(ffOk, ReadFeedFile(File, Options, Head, Items).Outcome);
  ASSERT_EQ(1u, Items->size());
  const TRssItem &Entry = *(*Items)[0];
  EXPECT_EQ("http://e.com/e", Entry.Link); // the enclosure is no alternate link
  ASSERT_EQ(1u, Entry.Enclosures.size());
  EXPECT_EQ("http://e.com/feed/files/e.ogg", Entry.Enclosures[0].Url);
  EXPECT_EQ("audio/ogg", Entry.Enclosures[0].Type);
  EXPECT_EQ(99, Entry.Enclosures[0].Length);
}

TEST(RssEnclosures, TheItemPageNamesEachFileAsText) {
  TRssItem Item;
  Item.Title = "T";
  const std::string Without = BuildItemPage(Item, TRssHead());
  Item.Enclosures = {{"http://e.com/pod/a%20b.mp3?x=\"1\"&y=<2>", "audio/mpeg", 2048},
                     {"http://e.com/<i>x.ogg", "", -1}};
  const std::string Page = BuildItemPage(Item, TRssHead());
  // Everything before the files is the page as it was.
  ASSERT_EQ(Without.substr(0, Without.size() - 7), Page.substr(0, Without.size() - 7));
  // The whole address is percent-encoded into one part of the link, its own percent signs
  // included: "%20" becomes "%2520", so decoding once gives back the address as the feed had it.
  // The label is the decoded file name without the query.
  EXPECT_NE(std::string::npos,
            Page.find("Enclosure: <a href=\"vesk://enclosure/http%3A%2F%2Fe.com%2Fpod%2Fa%2520b.mp3%3Fx%3D%221%22%26y%3D%3C2%3E?type=audio%2Fmpeg\">"
                      "a b.mp3</a> (audio/mpeg, 2.00KB)</font></p>"))
      << Page;
  // This file name contains a tag, which must reach the page as text. With neither type nor length
  // there is nothing to put in parentheses, so the label is followed directly by the closing tags.
  EXPECT_NE(std::string::npos, Page.find(">&lt;i&gt;x.ogg</a></font></p></body>")) << Page;
  EXPECT_EQ(std::string::npos, Page.find("<i>"));
}

// A type no program opens is named in the sentence; the save's status lines.
TEST(RssEnclosures, TheSentencesOfASave) {
  EXPECT_EQ("No program on this computer opens application/x-tex files. Save the file instead?",
            NoProgramText("application/x-tex"));
  // The size has the same two-decimal form as on the item page.
  EXPECT_EQ("saving... 2.00KB", SavingText(2048));
  EXPECT_EQ("saved: /tmp/a.mp3", SavedText("/tmp/a.mp3"));
}

} // namespace
} // namespace vesk
