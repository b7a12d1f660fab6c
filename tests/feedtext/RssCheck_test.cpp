// The RSS pre-check and rebuild: fixture feeds through CheckRssFile, tables for each step and for
// DecodeCharRefs, file errors, hostile input, and a differential run of random feeds against a
// version that follows the rules line by line (deleting, inserting and restarting as they read).
#include "feedtext/RssCheck.h"

#include "common/TestSupport.h"
#include "feedtext/RssCheckLiteral.h"
#include "feedtext/HtmlConvert.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace vesk {
namespace {

using test::DataFile;
using test::TTempDir;
using test::WriteFileBytes;

// Checks the pre-check at three levels: whole files through CheckRssFile, the single steps through
// the detail functions, and random input given both to those and to their counterparts in
// namespace literal. Functions that take a line list change it in place, so the tests hand over
// copies where the input is needed again for a failure message. The random tests start from fixed
// seeds, so a failing round comes back on the next run. Joined makes one text of a line list, with
// a line feed after each line, for comparing whole feeds.
std::string Joined(const TLineList &Lines) {
  std::string S;
  for (const std::string &L : Lines)
    S += L + "\n";
  return S;
}

// The lines expected from both sample fixtures. They show the fixed order of a rebuilt feed: head,
// the channel's own children, the image, the items, the closing tags. Links and urls sit in CDATA,
// while plain texts are escaped. The last item has none of the known children and still keeps its
// pair of tags.
const TLineList RebuiltSample = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<rss version=\"2.0\">",
    "<channel>",
    "<title>Tom &amp; Jerry</title>",
    "<link><![CDATA[http://example.com/a?b=1&c=2]]></link>",
    "<description>Hello World</description>",
    "<copyright>(c) A &amp; B</copyright>",
    "<TTL>30</TTL>",
    "<image>",
    "<url><![CDATA[http://example.com/logo.png]]></url>",
    "<title>Logo</title>",
    "<link><![CDATA[http://example.com/]]></link>",
    "</image>",
    "<item>",
    "<title>caf&#233;</title>",
    "<description><![CDATA[A & B & C]]></description>",
    "<link><![CDATA[http://example.com/1?a=1&b=2]]></link>",
    "<category>News</category>",
    "</item>",
    "<item>",
    "<pubDate>Tue, 15 Dec 2026 02:00:00 GMT</pubDate>",
    "</item>",
    "<item>",
    "</item>",
    "</channel>",
    "</rss>",
};

// ---- CheckRssFile on files ----

TEST(CheckRssFile, RebuildsAFeedWhateverItsLineLayout) {
  // Both fixtures are held against the same list, so a feed on one line must give exactly what the
  // same feed gives spread over many.
  for (const char *Name : {"rss_multi_line.xml", "rss_one_line.xml"}) {
    TLineList Dest;
    ASSERT_EQ(rcOk, CheckRssFile(DataFile(Name), Dest)) << Name;
    EXPECT_BYTES_EQ(Joined(RebuiltSample), Joined(Dest)) << Name;
  }
}

// Publishers wrap long texts over lines; the words on either side of each break stay apart,
// whichever line break the file uses, in the channel's and an item's texts and inside CDATA.
TEST(CheckRssFile, WordsWrappedOverLinesStayApart) {
  // The breaks fall in the places that need a decision: between two words, right after an opening
  // tag, next to blanks that are already there, and inside a CDATA section. The blanks around the
  // channel's description have to vanish, since the finished text is trimmed.
  const TLineList Lines = {"<rss version=\"2.0\">",
                           "<channel>",
                           "<title>A computational",
                           "model</title>",
                           "<description>",
                           "  A sequence",
                           "with",
                           "words  ",
                           "</description>",
                           "<item><title>Item",
                           "title</title>",
                           "<description>first",
                           "second <![CDATA[one",
                           "two]]></description>",
                           "</item>",
                           "</channel></rss>"};
  // Each style of break must give the same lines. With \r\n, a splitter that took the two
  // characters for two breaks would see an extra empty line after each one.
  for (const std::string Break : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(Break));
    std::string Text;
    for (const std::string &Line : Lines)
      Text += Line + Break;
    TTempDir Dir;
    WriteFileBytes(Dir.File("wrapped.xml"), Text);
    TLineList Dest;
    ASSERT_EQ(rcOk, CheckRssFile(Dir.File("wrapped.xml"), Dest));
    // The item's description starts out as first, second <![CDATA[one and two]]> on three lines.
    // Joining gives first second <![CDATA[one two]]>, and as there is a CDATA section in it, the
    // whole text is then put into a single one.
    EXPECT_EQ(
        (TLineList{"<rss version=\"2.0\">", "<channel>", "<title>A computational model</title>",
                   "<description>A sequence with words</description>", "<item>", "<title>Item title</title>",
                   "<description><![CDATA[first second one two]]></description>", "</item>", "</channel>", "</rss>"}),
        Dest);
  }
}

// The rebuilt lines go behind those already in the list, so a caller who reuses a list has to
// clear it first.
TEST(CheckRssFile, AppendsToWhatDestHolds) {
  TLineList Dest = {"kept"};
  ASSERT_EQ(rcOk, CheckRssFile(DataFile("rss_one_line.xml"), Dest));
  ASSERT_EQ(RebuiltSample.size() + 1, Dest.size());
  EXPECT_EQ("kept", Dest[0]);
}

// A missing file, a missing folder and a path that is itself a folder all give the same code. Dest
// starts with a line in it, because an empty list could not show whether the call had cleared it.
TEST(CheckRssFile, MissingFileOrFolderGivesOneAndLeavesDestAlone) {
  TTempDir Dir;
  for (const std::string &Name : {Dir.File("missing.xml"), Dir.File("no/such/folder.xml"), Dir.Path()}) {
    TLineList Dest = {"untouched"};
    EXPECT_EQ(rcFileNotFound, CheckRssFile(Name, Dest)) << Name;
    EXPECT_EQ(TLineList{"untouched"}, Dest);
  }
}

// The outline is <rss, then <channel after it, then a > that closes the channel tag; each text
// breaks this at some point. In the case with channel before rss, the channel tag counts as text
// ahead of the rss tag, and no second one follows.
TEST(CheckRssFile, TextWithoutTheOutlineGivesTwoAndLeavesDestAlone) {
  TTempDir Dir;
  std::string Utf16;
  // A zero byte after each ASCII character gives little-endian UTF-16. The pre-check reads bytes
  // and stops at the first zero, so it sees just the two marker bytes and one <.
  for (char C : std::string("<rss version=\"2.0\"><channel><title>x</title></channel></rss>"))
    Utf16 += std::string(1, C) + '\0';
  // Text is a std::string so that it can hold zero bytes. The last case passes its length, 5 + 1 +
  // 9 = 15, because a plain literal would end at the zero.
  struct {
    const char *Name;
    std::string Text;
  } const Cases[] = {
      {"empty", ""},
      {"rss without channel", "<rss version=\"2.0\">\n<title>x</title>\n</rss>\n"},
      {"channel without closing bracket", "<rss>\n<channel\n"},
      {"channel before rss", "<channel>\n<rss>\n"},
      {"other root", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>x</title></feed>"},
      {"utf-16", "\xFF\xFE" + Utf16},
      {"nul before the channel", std::string("<rss>\0<channel>", 15)},
  };
  for (const auto &C : Cases) {
    const std::string File = Dir.File("feed.xml");
    WriteFileBytes(File, C.Text);
    TLineList Dest = {"untouched"};
    EXPECT_EQ(rcNoRssFormat, CheckRssFile(File, Dest)) << C.Name;
    EXPECT_EQ(TLineList{"untouched"}, Dest) << C.Name;
  }
  TLineList Dest;
  EXPECT_EQ(rcNoRssFormat, CheckRssFile(DataFile("rss_no_channel.xml"), Dest));
}

TEST(CheckRssFile, UnreadableFileRaisesFileError) {
  // /proc/self/mem exists and opens, but reading it from offset 0 fails, even for root.
  if (!std::filesystem::exists("/proc/self/mem"))
    GTEST_SKIP() << "no /proc/self/mem here to provoke a read error";
  TLineList Dest;
  // The exception is caught by hand so that its message can be checked for the file's name. FAIL
  // leaves the test at once if nothing was thrown.
  try {
    CheckRssFile("/proc/self/mem", Dest);
    FAIL() << "no error";
  } catch (const EFileError &E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find("/proc/self/mem")) << E.what();
  }
  // A read that fails must not leave lines behind in Dest.
  EXPECT_TRUE(Dest.empty());
}

TEST(CheckRssFile, NulEndsTheText) {
  TTempDir Dir;
  // The explicit length carries the bytes behind the embedded zero into the file. The link there
  // must not show up in the result, while the closing tags missing from the text are supplied by
  // the rebuild.
  WriteFileBytes(Dir.File("f.xml"), std::string("<rss><channel><title>a</title>\0<link>b</link>", 46));
  TLineList Dest;
  ASSERT_EQ(rcOk, CheckRssFile(Dir.File("f.xml"), Dest));
  EXPECT_EQ((TLineList{"<rss>", "<channel>", "<title>a</title>", "</channel>", "</rss>"}), Dest);
}

// ---- the steps ----

TEST(AppendWithSpace, AddsOneSpaceOnlyWhenNeeded) {
  // Only the end of Acc decides. A blank at the start of S is not looked at, so a and a piece with
  // a leading blank end up two blanks apart, and an empty S still adds a space.
  struct {
    std::string Acc, S, Expected;
  } const Cases[] = {{"", "a", "a"}, {"a", "b", "a b"}, {"a ", "b", "a b"}, {"a", " b", "a  b"}, {"a", "", "a "}};
  // C is a copy, not a reference, because the call changes C.Acc and the table is const.
  for (auto C : Cases) {
    detail::AppendWithSpace(C.Acc, C.S);
    EXPECT_EQ(C.Expected, C.Acc);
  }
}

// Head must hold one line for each part: text before the rss tag, the rss tag with anything up to
// the channel tag, and the channel tag. Empty lines before the end of the head disappear, and what
// follows the channel's > on its line becomes the first line of the rest.
TEST(SplitHead, SplitsTheHeadOffTheBody) {
  struct {
    const char *Name;
    TLineList Lines, Head, Rest;
  } const Cases[] = {
      {"same line",
       {"<?xml version=\"1.0\"?>", "", "<rss version=\"2.0\"><channel>", "<title>t</title>"},
       {"<?xml version=\"1.0\"?>", "<rss version=\"2.0\">", "<channel>"},
       {"<title>t</title>"}},
      {"rest after channel tag",
       {"x<rss><channel a=\"1\"><title>t</title>"},
       {"x", "<rss>", "<channel a=\"1\">"},
       {"<title>t</title>"}},
      // Each line keeps its own leading blanks; the joins add a single space where none is.
      {"tags over lines",
       {"<rss", "   version=\"2.0\">", " <!-- c -->  ", "<channel", "  a=\"1\"", ">"},
       {"<rss    version=\"2.0\">  <!-- c -->  ", "<channel   a=\"1\" >"},
       {}},
      {"text before channel", {"<rss>text<channel>"}, {"<rss>text", "<channel>"}, {}},
  };
  for (const auto &C : Cases) {
    TLineList Lines = C.Lines, Head;
    EXPECT_TRUE(detail::SplitHead(Lines, Head)) << C.Name;
    EXPECT_EQ(C.Head, Head) << C.Name;
    EXPECT_EQ(C.Rest, Lines) << C.Name;
  }
  // The channel tag is opened but its > never comes. Just the return value is checked, since the
  // lists have no fixed content after a failure.
  TLineList Lines = {"<rss>", "<channel"}, Head;
  EXPECT_FALSE(detail::SplitHead(Lines, Head));
}

// In the first case the line falls apart into a, c and e, each trimmed, while both items go to Out
// without their attributes. The unclosed case gives <item> and the joined text a b but no closing
// line, and the lines it came from stay behind without the opening tag.
TEST(ExtractElements, MovesElementsOutWithTheirContentOnOneLine) {
  struct {
    const char *Name;
    TLineList Lines, Rest, Out;
  } const Cases[] = {
      {"several on one line",
       {"a <item x=\"1\"> b </item> c <item>d</item>e"},
       {"a", "c", "e"},
       {"<item>", "b", "</item>", "<item>", "d", "</item>"}},
      {"spread over lines",
       {"<item", ">", " Hello ", "", "World ", "</item", ">", "after"},
       {"after"},
       {"<item>", "Hello World", "</item>"}},
      {"empty", {"<item></item>"}, {}, {"<item>", "", "</item>"}},
      {"unclosed stays, cut", {"x", "<item>a", "b</item"}, {"x", "a", "</item"}, {"<item>", "a b"}},
      {"prefix match", {"<items>1</items>"}, {}, {"<item>", "1", "</item>"}},
  };
  for (const auto &C : Cases) {
    TLineList Lines = C.Lines, Out;
    // The return value is not looked at here; the random comparison further down checks it.
    detail::ExtractElements("item", Lines, Out);
    EXPECT_EQ(C.Rest, Lines) << C.Name;
    EXPECT_EQ(C.Out, Out) << C.Name;
  }
}

// The first case has category before title in the input, yet title comes out first because
// ItemTags lists it first. The second category is dropped as a repeat and foo because it is not in
// the table. In the case with an entity left, the &amp; already there keeps the second, bare
// ampersand from being escaped.
TEST(NormalizeChildren, KeepsTheFirstOfEachTagInTableOrderAndRepairsText) {
  const std::vector<std::string> ItemTags = {"title", "description", "link", "pubDate", "category"};
  struct {
    const char *Name;
    TLineList Lines, Expected;
  } const Cases[] = {
      {"order and first only",
       {"<category domain=\"d\">News</category><category>Other</category><title> T </title><foo>x</foo>"},
       {"<title>T</title>", "<category>News</category>"}},
      {"over lines", {"<description>", "Hello", "World", "</description>"}, {"<description>Hello World</description>"}},
      {"over lines with blanks at the join",
       {"<description>Hello ", "World", "\tagain</description>"},
       {"<description>Hello World\tagain</description>"}},
      {"unclosed gives nothing", {"<title>x"}, {}},
      {"link wrapped", {"<link>a?b=1&c=2</link>"}, {"<link><![CDATA[a?b=1&c=2]]></link>"}},
      {"link already cdata", {"<link><![CDATA[a&b]]></link>"}, {"<link><![CDATA[a&b]]></link>"}},
      {"escaped", {"<title>Tom & Jerry</title>"}, {"<title>Tom &amp; Jerry</title>"}},
      {"entity left", {"<title>Tom &amp; Jerry & co</title>"}, {"<title>Tom &amp; Jerry & co</title>"}},
      {"reference left", {"<title>caf&#233;</title>"}, {"<title>caf&#233;</title>"}},
      {"double escaped reference", {"<title>caf&amp;#233;</title>"}, {"<title>caf&#233;</title>"}},
      {"link inside title",
       {"<title>see <link>x</link></title>"},
       {"<title><![CDATA[see <link>x</link>]]></title>", "<link><![CDATA[x]]></link>"}},
  };
  for (const auto &C : Cases) {
    TLineList Lines = C.Lines;
    // The function returns true exactly when it kept at least one child, so an empty Expected
    // stands for false.
    EXPECT_EQ(!C.Expected.empty(), detail::NormalizeChildren(ItemTags, Lines)) << C.Name;
    EXPECT_EQ(C.Expected, Lines) << C.Name;
  }
}

// Three things are dropped or kept here: the stray line before the first pair goes, the pair with
// nothing in it stays, and the last item goes because its closing line is missing.
TEST(RebuildElementList, RebuildsEachPairAndDropsTheRest) {
  TLineList List = {"stray", "<item>", "<title>a</title><link>b</link>", "</item>", "<item>", "</item>", "<item>", "x"};
  detail::RebuildElementList("item", {"title", "description", "link", "pubDate", "category"}, List);
  EXPECT_EQ((TLineList{"<item>", "<title>a</title>", "<link><![CDATA[b]]></link>", "</item>", "<item>", "</item>"}),
            List);
}

// The rows fall into two groups. Without CDATA, one known entity anywhere leaves the text as it
// is, apart from &amp;# turning into &#. With CDATA, the pieces inside and outside the sections
// are unescaped and joined into one section. A marker without an end loses its <! and stays as
// text, so two such markers leave [CDATA[ in the result twice.
TEST(EscapeElementText, EscapesOrUnwrapsCdata) {
  struct {
    std::string In, Expected;
  } const Cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<b>'q'\"", "&lt;b&gt;&apos;q&apos;&quot;"},
      {"Tom &amp; Jerry & co", "Tom &amp; Jerry & co"},
      {"a &quot; < b", "a &quot; < b"},
      {"caf&#233;", "caf&#233;"},
      {"caf&amp;#233;", "caf&#233;"},
      {"A &amp; <![CDATA[B & C]]>", "<![CDATA[A & B & C]]>"},
      {"<![CDATA[x &amp;lt; y]]>", "<![CDATA[x < y]]>"},
      {"<![CDATA[a]]><![CDATA[b]]>tail&gt;", "<![CDATA[abtail>]]>"},
      {"<![CDATA[no end &amp;", "<![CDATA[[CDATA[no end &]]>"},
      {"<![CDATA[a<![CDATA[b&lt;", "<![CDATA[[CDATA[a[CDATA[b<]]>"},
      {"&amp;amp;", "&amp;amp;"},
      {"<![CDATA[&amp;amp;&amp;#65;]]>", "<![CDATA[&amp;&#65;]]>"},
      {"", ""},
  };
  for (const auto &C : Cases)
    EXPECT_BYTES_EQ(C.Expected, detail::EscapeElementText(C.In)) << C.In;
}

// \r\n is one break but \n\r is two, which gives the empty second line. A break at the very end
// adds no line after it, and the text behind a zero byte is ignored.
TEST(SplitTextLines, BreaksAtCrLfCrOrLfAndStopsAtNul) {
  EXPECT_EQ((TLineList{"a", "b", "c", "", "d"}), detail::SplitTextLines("a\r\nb\rc\n\nd\n"));
  EXPECT_EQ((TLineList{"a", ""}), detail::SplitTextLines("a\n\r"));
  EXPECT_EQ((TLineList{"a"}), detail::SplitTextLines(std::string("a\0\nb", 4)));
  EXPECT_EQ(TLineList{}, detail::SplitTextLines(""));
}

// ---- DecodeCharRefs ----

TEST(DecodeCharRefs, DecodesEveryReferenceAgainFromTheStart) {
  // The third and fourth rows need two passes: &#38;#65; first becomes &#65;, and &&#35;65; gets
  // its # the same way, before either turns into A. A &# with no semicolon after it stays as it
  // is, and bytes that are not valid UTF-8 pass through. The literal before A\xFE is split because
  // A is a hex digit and would be read as part of \xFF.
  struct {
    std::string In, Expected;
  } const Cases[] = {
      {"&#65;&#x42;", "AB"},
      {"100 &# 5", "100 &# 5"},
      {"&#38;#65;", "A"},
      {"&&#35;65;", "A"},
      {"caf&#233; &#x20AC; &#x1F600;", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"&#000000000000000065;", "A"},
      {"no refs &amp; here", "no refs &amp; here"},
      {"tail &#", "tail &#"},
      {"", ""},
      {"\xFF&#65;\xFE", "\xFF"
                        "A\xFE"},
  };
  for (const auto &C : Cases)
    EXPECT_BYTES_EQ(C.Expected, DecodeCharRefs(C.In)) << C.In;
}

// Whatever stands between &# and the next semicolon is taken as the reference, so the message for
// the fifth row quotes the words in between as well. An upper-case X is refused. A number too
// large for an integer gets a message of its own.
TEST(DecodeCharRefs, RefusedReferencesRaiseConversionError) {
  struct {
    std::string In, Message;
  } const Cases[] = {
      {"&#xD800;", "&#xD800; is not a valid XmlCharRef value."},
      {"a &#X41; b", "&#X41; is not a valid XmlCharRef value."},
      {"&#0;", "&#0; is not a valid XmlCharRef value."},
      {"x &# see; y", "&# see; is not a valid XmlCharRef value."},
      {"&#65 and then;", "&#65 and then; is not a valid XmlCharRef value."},
      {"&#99999999999999999999;", "The number in &#99999999999999999999; is not a valid integer value."},
  };
  for (const auto &C : Cases) {
    try {
      DecodeCharRefs(C.In);
      // ADD_FAILURE does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << C.In;
    } catch (const EConvertError &E) {
      EXPECT_EQ(C.Message, E.what());
    }
  }
}

// ---- the rebuild against the rules followed line by line (RssCheckLiteral.h) ----

TEST(RebuildRssText, SameAsTheRulesLineByLine) {
  // Whole tags are mixed with tags cut before their >, names that merely start like a known one,
  // entities, CDATA markers and the different line breaks. The line feed is listed three times to
  // make it come up more often.
  const std::vector<std::string> Pieces = {"<rss version=\"2.0\">",
                                           "<rss",
                                           "<channel>",
                                           "<channel",
                                           ">",
                                           "<item>",
                                           "</item>",
                                           "<item",
                                           "</item",
                                           "<image>",
                                           "</image>",
                                           "<title>",
                                           "</title>",
                                           "<title",
                                           "<link>",
                                           "</link>",
                                           "<description>",
                                           "</description>",
                                           "<category domain=\"d\">",
                                           "</category>",
                                           "<pubDate>",
                                           "</pubDate>",
                                           "<url>",
                                           "</url>",
                                           "<TTL>",
                                           "</TTL>",
                                           "<copyright>",
                                           "</copyright>",
                                           "<language>",
                                           "</language>",
                                           "<![CDATA[",
                                           "]]>",
                                           "&",
                                           "&amp;",
                                           "&lt;",
                                           "&#233;",
                                           "&amp;#233;",
                                           "'",
                                           "\"",
                                           "<",
                                           " ",
                                           "  ",
                                           "\t",
                                           "\n",
                                           "\n",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           "text",
                                           "x",
                                           "<b>",
                                           "</channel>",
                                           "</rss>",
                                           "<?xml version=\"1.0\"?>",
                                           "<items>",
                                           "<imageX>",
                                           "\xC3\xA9"};
  // The standard fixes the number sequence of mt19937 for a given seed, and the plain % used below
  // avoids the library's distributions, whose results may differ between platforms. The rounds are
  // therefore the same everywhere.
  std::mt19937 Random(1512);
  int Rebuilt = 0;
  for (int Round = 0; Round < 6000; ++Round) {
    std::string Text;
    // About three rounds in four start with a complete head, since random pieces seldom form one
    // and most rounds would end in rcNoRssFormat. The others test the search for the head itself.
    if (Random() % 4 != 0)
      Text = Random() % 2 ? "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n<channel>\n" : "<rss><channel>";
    const int Count = static_cast<int>(Random() % 60);
    for (int I = 0; I < Count; ++I)
      Text += Pieces[Random() % Pieces.size()];
    TLineList Want, Got;
    const int WantResult = literal::Rebuild(Text, Want);
    const int GotResult = detail::RebuildRssText(Text, Got);
    ASSERT_EQ(WantResult, GotResult) << ::testing::PrintToString(Text);
    ASSERT_EQ(Want, Got) << ::testing::PrintToString(Text);
    // Counts the rounds that rebuilt something worth comparing. The longer start with a single
    // title gives 3 head lines, 1 child and 2 closing tags, which is 6 and not yet enough.
    Rebuilt += WantResult == rcOk && Want.size() > 6;
  }
  // Guards against a change to the pieces or the seed that would leave both sides agreeing on
  // little more than failures.
  EXPECT_GT(Rebuilt, 500);
}

// Small inputs of at most 7 lines with up to 4 pieces each, in many rounds, so that tags split
// over lines and several elements on one line come up often. A line may also be empty, either from
// no pieces or from the empty one.
TEST(ExtractElements, SameAsTheRulesLineByLine) {
  const std::vector<std::string> Pieces = {"<item>", "</item>", "<item", "</item", ">", "a", " ", "", "<items>", "x y"};
  std::mt19937 Random(77);
  for (int Round = 0; Round < 20000; ++Round) {
    TLineList Lines;
    const int Count = static_cast<int>(Random() % 8);
    for (int I = 0; I < Count; ++I) {
      std::string Line;
      const int Parts = static_cast<int>(Random() % 5);
      for (int J = 0; J < Parts; ++J)
        Line += Pieces[Random() % Pieces.size()];
      Lines.push_back(Line);
    }
    // Both versions edit their lines, so each gets its own copy and Lines keeps the input for the
    // message.
    TLineList WantLines = Lines, GotLines = Lines, WantOut, GotOut;
    const bool Want = literal::ExtractElements("item", WantLines, WantOut);
    const bool Got = detail::ExtractElements("item", GotLines, GotOut);
    ASSERT_EQ(Want, Got) << ::testing::PrintToString(Lines);
    ASSERT_EQ(WantLines, GotLines) << ::testing::PrintToString(Lines);
    ASSERT_EQ(WantOut, GotOut) << ::testing::PrintToString(Lines);
  }
}

TEST(SplitHead, SameAsTheRulesLineByLine) {
  const std::vector<std::string> Pieces = {"<rss", "<channel", ">", " ", "a", "", "<?xml?>"};
  std::mt19937 Random(5);
  for (int Round = 0; Round < 20000; ++Round) {
    TLineList Lines;
    const int Count = static_cast<int>(Random() % 6);
    for (int I = 0; I < Count; ++I) {
      std::string Line;
      const int Parts = static_cast<int>(Random() % 4);
      for (int J = 0; J < Parts; ++J)
        Line += Pieces[Random() % Pieces.size()];
      Lines.push_back(Line);
    }
    TLineList WantLines = Lines, GotLines = Lines, WantHead, GotHead;
    const bool Want = literal::SplitHead(WantLines, WantHead);
    ASSERT_EQ(Want, detail::SplitHead(GotLines, GotHead)) << ::testing::PrintToString(Lines);
    // After a failure only the return values have to agree. The rebuild gives up at that point and
    // does not use either list, so the two versions may leave different remains in them.
    if (Want) {
      ASSERT_EQ(WantHead, GotHead) << ::testing::PrintToString(Lines);
      ASSERT_EQ(WantLines, GotLines) << ::testing::PrintToString(Lines);
    }
  }
}

// The pieces include references to &, # and ; themselves, so that decoding one often completes
// another, as when &#38; followed by #, 6, 5 and ; ends in A.
TEST(DecodeCharRefs, SameAsTheRulesStepByStep) {
  const std::vector<std::string> Pieces = {"&", "#", ";", "x",     "3",     "5",     "8",  "6",      "4",
                                           "9", "a", " ", "&#38;", "&#35;", "&#59;", "&#", "&#x41;", "\xC3\xA9"};
  std::mt19937 Random(9);
  // Turns a result or a refusal into one string, so a round also compares the error messages. The
  // prefixes keep a decoded text from passing for an error with the same wording. An exception of
  // another type is not caught and fails the test.
  auto Outcome = [](auto Fn, const std::string &In) {
    try {
      return "ok:" + Fn(In);
    } catch (const EConvertError &E) {
      return std::string("error:") + E.what();
    }
  };
  for (int Round = 0; Round < 30000; ++Round) {
    std::string In;
    const int Count = static_cast<int>(Random() % 16);
    for (int I = 0; I < Count; ++I)
      In += Pieces[Random() % Pieces.size()];
    ASSERT_EQ(Outcome(literal::DecodeCharRefs, In), Outcome(DecodeCharRefs, In)) << ::testing::PrintToString(In);
  }
}

// ---- hostile input ----

TEST(RebuildRssText, HostileInputsFinish) {
  // These inputs go to the rebuild alone; the literal version erases and inserts in the middle of
  // lists and would take far too long on them. Dest is cleared between the calls because the
  // rebuild appends.
  TLineList Dest;
  // One long line full of unfinished markup, references and stray brackets.
  std::string Line = "<rss><channel><title>";
  // Repeats the pieces up to 4 MiB on one line. The head is complete, so the result is rcOk
  // although the title and the items are never closed.
  while (Line.size() < 4 * 1024 * 1024)
    Line += "<item <![CDATA[ &#x; &#12345678901234567890; < \xFF\xFE <image";
  EXPECT_EQ(rcOk, detail::RebuildRssText(Line, Dest));
  Dest.clear();
  // Many items each on its own lines, and many empty lines before the head.
  std::string Lines(200000, '\n');
  Lines += "<rss>\n<channel>\n<title>c</title>\n";
  for (int I = 0; I < 30000; ++I)
    Lines += "<item>\n<title>t</title>\n\n</item>\n";
  ASSERT_EQ(rcOk, detail::RebuildRssText(Lines, Dest));
  // Two head lines, the channel's title, three lines for each of the 30000 items and two closing
  // tags make 90005. The empty lines before the head and inside the items leave no trace.
  EXPECT_EQ(2u + 1u + 3u * 30000 + 2u, Dest.size());
  Dest.clear();
  // Each of the three million characters could start a tag, but none is followed by rss.
  EXPECT_EQ(rcNoRssFormat, detail::RebuildRssText(std::string(3000000, '<'), Dest));
  // An empty element text (an empty view) where the fuzzer once found a null pointer passed on.
  Dest.clear();
  ASSERT_EQ(rcOk, detail::RebuildRssText("<rss<channel><description></description", Dest));
  // The rss tag has no > of its own, so it ends where <channel begins. The closing description tag
  // is recognised by </description, without its >.
  EXPECT_EQ((TLineList{"<rss", "<channel>", "<description></description>", "</channel>", "</rss>"}), Dest);
  // The text starts with a zero byte, so the complete head behind it is not seen.
  EXPECT_EQ(rcNoRssFormat, detail::RebuildRssText(std::string("\0<rss><channel>", 15), Dest));
}

} // namespace
} // namespace vesk
