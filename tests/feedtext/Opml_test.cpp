// OPML import and export without a window: a table of OPML texts merged into a starting list
// (nesting, names, duplicates by name and by address, unusable outlines, encodings, entities),
// the inputs that must be refused, and export texts read back by a strict XML parser.
#include "feedtext/Opml.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk {
namespace {

using TFeeds = std::vector<TOpmlFeed>;

// Puts Body inside a complete, well-formed document. Body is inserted as it stands, so a case can
// break the XML on purpose, as the raw ampersand does.
std::string Opml(const std::string &Body, const std::string &Version = "2.0") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"" + Version +
         "\">\n<head><title>t</title></head>\n<body>\n" + Body + "\n</body>\n</opml>\n";
}

// Attributes is raw XML: a case that wants "&" in a value has to write "&amp;" itself.
std::string Outline(const std::string &Attributes) { return "<outline " + Attributes + "/>"; }

std::string Describe(const TFeeds &Feeds) {
  std::string Out;
  for (const TOpmlFeed &F : Feeds)
    Out += "[" + F.Name + " | " + F.Address + "] ";
  return Out;
}

struct TImportCase {
  const char *Name;
  std::string Text;
  TFeeds List; // the feed list before the import
  // The feeds the merge should add, in document order and under the names they end up with after
  // any renumbering.
  TFeeds Added;
  size_t AlreadyListed;
  // Counts outlines that offer no usable absolute address, including a link outline that has no
  // xmlUrl at all. A plain folder is not counted, though the feeds inside it are still found.
  size_t WithoutAddress;
};

// Renaming takes the first free number. With "A" and "A (3)" listed, the first new "A" becomes "A
// (2)" and the second skips the taken 2 and 3 to become "A (4)". An outline itself named "A (2)"
// then becomes "A (2) (2)", as the suffix goes on the whole name. Case matters, so "a" is free.
TEST(Opml, ImportTable) {
  const TImportCase Cases[] = {
      {"folders at any depth, in document order",
       Opml("<outline text=\"News\"><outline text=\"A\" xmlUrl=\"http://a/rss\"/>"
            "<outline text=\"Deep\"><outline text=\"Deeper\"><outline text=\"B\" xmlUrl=\"http://b/rss\"/>"
            "</outline></outline><outline text=\"C\" xmlUrl=\"http://c/rss\"/></outline>"
            "<outline text=\"D\" xmlUrl=\"http://d/rss\"/>"),
       {},
       {{"A", "http://a/rss"}, {"B", "http://b/rss"}, {"C", "http://c/rss"}, {"D", "http://d/rss"}},
       0,
       0},
      {"a feed outline that also holds outlines",
       Opml("<outline text=\"P\" xmlUrl=\"http://p/rss\"><outline text=\"Q\" xmlUrl=\"http://q/rss\"/></outline>"),
       {},
       {{"P", "http://p/rss"}, {"Q", "http://q/rss"}},
       0,
       0},
      {"title, else text, else no name",
       Opml(Outline("title=\"T\" text=\"X\" xmlUrl=\"http://1/\"") +
            Outline("text=\"Only text\" xmlUrl=\"http://2/\"") +
            Outline("title=\"\" text=\"Empty title\" xmlUrl=\"http://3/\"") + Outline("xmlUrl=\"http://4/\"") +
            Outline("title=\"   \" text=\"\" xmlUrl=\"http://5/\"")),
       {},
       {{"T", "http://1/"},
        {"Only text", "http://2/"},
        {"Empty title", "http://3/"},
        {"no name", "http://4/"},
        {"no name (2)", "http://5/"}},
       0,
       0},
      {"names already in the list get (2), (3)",
       Opml(Outline("text=\"A\" xmlUrl=\"http://n1/\"") + Outline("text=\"A\" xmlUrl=\"http://n2/\"") +
            Outline("text=\"B\" xmlUrl=\"http://n3/\"") + Outline("text=\"a\" xmlUrl=\"http://n4/\"") +
            Outline("text=\"A (2)\" xmlUrl=\"http://n5/\"")),
       {{"A", "http://old1/"}, {"A (3)", "http://old2/"}},
       {{"A (2)", "http://n1/"},
        {"A (4)", "http://n2/"},
        {"B", "http://n3/"},
        {"a", "http://n4/"},
        {"A (2) (2)", "http://n5/"}},
       0,
       0},
      {"addresses compared after the download clean-up",
       Opml(Outline("text=\"Port 80\" xmlUrl=\"http://host:80/news.xml\"") +
            Outline("text=\"Fragment\" xmlUrl=\"http://host/news.xml#top\"") +
            Outline("text=\"User\" xmlUrl=\"http://me:pw@host/news.xml\"") +
            Outline("text=\"Blanks\" xmlUrl=\"  http://host/news.xml \"") +
            Outline("text=\"Other port\" xmlUrl=\"http://host:8080/news.xml\"") +
            Outline("text=\"Twice\" xmlUrl=\"http://twice/\"") +
            Outline("text=\"Twice again\" xmlUrl=\"http://twice/\"") +
            Outline("text=\"Case\" xmlUrl=\"http://HOST/news.xml\"")),
       {{"Existing", "http://host/news.xml"}},
       {{"Other port", "http://host:8080/news.xml"}, {"Twice", "http://twice/"}, {"Case", "http://HOST/news.xml"}},
       5,
       0},
      {"relative, empty and missing addresses are counted, folders are not",
       Opml(Outline("text=\"Relative\" xmlUrl=\"/feeds/rss.xml\"") + Outline("text=\"Bare\" xmlUrl=\"rss.xml\"") +
            Outline("text=\"Empty\" xmlUrl=\"\"") + Outline("text=\"Blank\" xmlUrl=\"   \"") +
            Outline("text=\"No host\" xmlUrl=\"http:///x\"") +
            Outline("text=\"Link\" type=\"link\" url=\"http://l/\"") + "<outline text=\"Folder\">" +
            Outline("text=\"In\" xmlUrl=\"http://in/\"") + "</outline>" +
            Outline("text=\"Broken\" xmlUrl=\"http://a/&#10;b\"")),
       {},
       {{"In", "http://in/"}},
       0,
       7},
      {"any type, or none",
       Opml(Outline("type=\"atom\" text=\"Atom\" xmlUrl=\"http://atom/\"") +
            Outline("type=\"RSS\" text=\"Upper\" xmlUrl=\"http://upper/\"") +
            Outline("text=\"None\" xmlUrl=\"http://none/\"")),
       {},
       {{"Atom", "http://atom/"}, {"Upper", "http://upper/"}, {"None", "http://none/"}},
       0,
       0},
      {"entities and character references",
       "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY site \"Example\">]><opml version=\"1.0\"><body>" +
           Outline("text=\"Q &amp; A &lt;b&gt; &quot;x&quot; &apos;y&apos;\" xmlUrl=\"http://e/rss?a=1&amp;b=2\"") +
           Outline("text=\"caf&#233; &#x4E2D;\" xmlUrl=\"http://e/2\"") +
           Outline("text=\"&site; news\" xmlUrl=\"http://e/3\"") +
           Outline("text=\"line&#10;break&#9;tab\" xmlUrl=\"http://e/4\"") + "</body></opml>",
       {},
       {{"Q & A <b> \"x\" 'y'", "http://e/rss?a=1&b=2"},
        {"caf\xC3\xA9 \xE4\xB8\xAD", "http://e/2"},
        {"Example news", "http://e/3"},
        {"line break tab", "http://e/4"}},
       0,
       0},
      {"UTF-8 names, a byte-order mark and CRLF line ends",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<opml version=\"2.0\">\r\n<body>\r\n"
       "<outline text=\"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8\"\r\n"
       "  xmlUrl=\"http://ru/rss\"/>\r\n<outline text=\"\xE6\x96\xB0\xE8\x81\x9E \xF0\x9F\x93\xB0\" "
       "xmlUrl=\"http://jp/rss\"/>\r\n</body>\r\n</opml>\r\n",
       {},
       {{"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", "http://ru/rss"},
        {"\xE6\x96\xB0\xE8\x81\x9E \xF0\x9F\x93\xB0", "http://jp/rss"}},
       0,
       0},
      {"a declared single-byte encoding",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><opml version=\"1.0\"><body>"
       "<outline title=\"Caf\xE9\" xmlUrl=\"http://latin/\"/></body></opml>",
       {},
       {{"Caf\xC3\xA9", "http://latin/"}},
       0,
       0},
      {"attribute names in another letter case, OPML 1.0",
       Opml(Outline("TEXT=\"Lower\" xmlurl=\"http://lower/\"") +
                Outline("text=\"Exact\" XMLURL=\"http://x/\" xmlUrl=\"http://exact/\""),
            "1.0"),
       {},
       {{"Lower", "http://lower/"}, {"Exact", "http://exact/"}},
       0,
       0},
      {"everything already listed",
       Opml(Outline("text=\"A\" xmlUrl=\"http://a/rss\"")),
       {{"A", "http://a/rss"}},
       {},
       1,
       0},
  };
  for (const TImportCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TOpmlOutlines Outlines;
    // Stops the test if parsing throws, because Outlines would then be empty and the merge checks
    // below would only repeat the same failure.
    ASSERT_NO_THROW(Outlines = ParseOpml(Case.Text));
    TOpmlMerge Merge = MergeOpmlFeeds(Case.List, Outlines);
    // Compared as text, so a feed with the right address in the wrong place or under the wrong
    // name is caught.
    EXPECT_EQ(Describe(Case.Added), Describe(Merge.Added));
    EXPECT_EQ(Case.AlreadyListed, Merge.AlreadyListed);
    EXPECT_EQ(Case.WithoutAddress, Merge.WithoutAddress);
  }
}

// Three kinds of refusal are told apart: text that does not parse as XML, XML whose root is not
// opml, and OPML without one usable feed address. The root's name is matched by case, unlike the
// attribute names in the import table.
TEST(Opml, BadInputIsRefusedWithItsOwnText) {
  const struct {
    const char *Name;
    // The row that is cut short keeps 90 characters: 39 of XML declaration, 21 of opening tag and
    // 30 of head, line ends included. It stops right before the body, with the root still open.
    std::string Text;
    const char *Error;
  } Cases[] = {
      {"empty", "", SOpmlNotXml},
      {"cut short", Opml(Outline("text=\"A\" xmlUrl=\"http://a/\"")).substr(0, 90), SOpmlNotXml},
      {"raw ampersand", Opml(Outline("text=\"A & B\" xmlUrl=\"http://a/\"")), SOpmlNotXml},
      {"plain text", "http://example.com/rss.xml\n", SOpmlNotXml},
      {"an RSS feed", "<rss version=\"2.0\"><channel><title>x</title></channel></rss>", SOpmlNotOpml},
      {"root in capitals", "<OPML><body><outline xmlUrl=\"http://a/\"/></body></OPML>", SOpmlNotOpml},
      {"no body", "<opml version=\"2.0\"><head/></opml>", SOpmlNoFeeds},
      {"empty body", Opml(""), SOpmlNoFeeds},
      {"folders only", Opml("<outline text=\"F\"><outline text=\"G\"/></outline>"), SOpmlNoFeeds},
      {"relative addresses only", Opml(Outline("xmlUrl=\"rss.xml\"")), SOpmlNoFeeds},
      {"outlines outside body", "<opml><head><outline xmlUrl=\"http://a/\"/></head><body/></opml>", SOpmlNoFeeds},
      {"external entity never read",
       "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
       "<opml><body><outline text=\"&x;\" xmlUrl=\"http://a/\"/></body></opml>",
       SOpmlNotXml},
      {"external DTD never loaded",
       "<?xml version=\"1.0\"?><!DOCTYPE opml SYSTEM \"http://127.0.0.1:9/opml.dtd\">"
       "<opml><body><outline text=\"&undefined;\" xmlUrl=\"http://a/\"/></body></opml>",
       SOpmlNotXml},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Written out as a try block because the message has to be checked as well as the type of the
    // exception.
    try {
      ParseOpml(Case.Text);
      // Reached only when ParseOpml returns normally, which means a bad text was let through.
      ADD_FAILURE() << "accepted";
    } catch (const EOpmlError &E) {
      EXPECT_STREQ(Case.Error, E.what());
    }
  }
}

// Every entity from a1 to a11 names the one before it ten times, so expanding a11 would need 10 to
// the power of 11 copies of a0, from a text small enough to pass any size limit. The parser has to
// give up during expansion.
TEST(Opml, EntityExpansionBombIsRefused) {
  std::string Dtd = "<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
  // Starts at 1 because a0 holds plain characters. Each round defines one entity as ten references
  // to the previous one.
  for (int I = 1; I < 12; ++I)
    Dtd += "<!ENTITY a" + std::to_string(I) + " \"" + [&] {
      std::string R;
      for (int J = 0; J < 10; ++J)
        R += "&a" + std::to_string(I - 1) + ";";
      return R;
    }() + "\">";
  // The reference in the text attribute is what sets off the expansion; the definitions alone
  // would not.
  std::string Text = "<?xml version=\"1.0\"?><!DOCTYPE opml [" + Dtd + "]><opml><body>" +
                     Outline("text=\"&a11;\" xmlUrl=\"http://a/\"") + "</body></opml>";
  try {
    ParseOpml(Text);
    ADD_FAILURE() << "accepted";
  } catch (const EOpmlError &E) {
    // Running into the expansion limit is reported as text that is not XML, like other parse
    // errors.
    EXPECT_STREQ(SOpmlNotXml, E.what());
  }
}

TEST(Opml, FileReadingIsCappedAt16MiB) {
  test::TTempDir Dir;
  const std::string Body = Opml(Outline("text=\"A\" xmlUrl=\"http://a/\""));
  // Padded with blank lines after the document to exactly the cap, then one byte over it.
  std::string AtCap = Body + std::string(OpmlMaxFileSize - Body.size(), '\n');
  // Makes sure the padding came out right, since the checks below mean nothing unless the file
  // sits exactly on the limit.
  ASSERT_EQ(OpmlMaxFileSize, AtCap.size());
  test::WriteFileBytes(Dir.File("at.opml"), AtCap);
  // One byte more than the cap, so this pair of files shows that the limit itself is still
  // allowed.
  test::WriteFileBytes(Dir.File("over.opml"), AtCap + "\n");
  // The file comes back byte for byte, padding included.
  EXPECT_EQ(AtCap, ReadOpmlFile(Dir.File("at.opml")));
  // XML allows white space after the root element, so the padded text still parses and gives its
  // one feed.
  EXPECT_EQ(1u, ParseOpml(AtCap).Feeds.size());
  try {
    ReadOpmlFile(Dir.File("over.opml"));
    ADD_FAILURE() << "read a file over the cap";
  } catch (const EOpmlError &E) {
    EXPECT_STREQ(SOpmlTooLarge, E.what());
  }
  try {
    // A file that cannot be opened has its own message, different from the one for a file that is
    // too large.
    ReadOpmlFile(Dir.File("missing.opml"));
    ADD_FAILURE() << "read a missing file";
  } catch (const EOpmlError &E) {
    EXPECT_STREQ(SOpmlCannotRead, E.what());
  }
}

TEST(Opml, SummaryText) {
  TOpmlMerge Merge;
  // Three blank feeds are enough, as the summary uses only their number.
  Merge.Added.resize(3);
  Merge.AlreadyListed = 2;
  EXPECT_EQ("3 feeds added, 2 already in the list.", OpmlSummaryText(Merge));
  // The part about missing addresses appears once its count is above zero; the text before this
  // had only two parts.
  Merge.WithoutAddress = 4;
  EXPECT_EQ("3 feeds added, 2 already in the list, 4 outlines without a feed address.", OpmlSummaryText(Merge));
}

// The export read back with libxml2 in its strict mode (no recovery): outline attributes in order.
std::vector<std::pair<std::string, std::string>> StrictRead(const std::string &Text, std::string &Title,
                                                            std::string &Date) {
  // No recovery option is passed, so malformed text gives a null document, and XML_PARSE_NONET
  // keeps the parser off the network. The document must be released with xmlFreeDoc, which the
  // pointer does on every way out.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> Doc(
      xmlReadMemory(Text.data(), static_cast<int>(Text.size()), nullptr, nullptr, XML_PARSE_NONET), &xmlFreeDoc);
  std::vector<std::pair<std::string, std::string>> Out;
  // An export that is not well formed returns an empty list, and the callers' check on the number
  // of feeds then fails.
  if (!Doc)
    return Out;
  // xmlGetProp returns a copy that the caller must release with xmlFree. A missing attribute is
  // given as "<absent>" to keep it apart from an empty one, which matters for the feed whose name
  // is empty.
  auto Prop = [](xmlNode *N, const char *Name) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> V(xmlGetProp(N, reinterpret_cast<const xmlChar *>(Name)), xmlFree);
    return V ? std::string(reinterpret_cast<const char *>(V.get())) : std::string("<absent>");
  };
  auto Content = [](xmlNode *N) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> V(xmlNodeGetContent(N), xmlFree);
    return std::string(reinterpret_cast<const char *>(V.get()));
  };
  xmlNode *Root = xmlDocGetRootElement(Doc.get());
  EXPECT_EQ("2.0", Prop(Root, "version"));
  // Walks exactly two levels, the parts of the root and their children. That is enough because the
  // export is expected to be flat; an outline nested in another would not be seen and the count
  // would fall short.
  for (xmlNode *Part = Root->children; Part; Part = Part->next) {
    // Line breaks between elements show up as text nodes and are passed over.
    if (Part->type != XML_ELEMENT_NODE)
      continue;
    for (xmlNode *N = Part->children; N; N = N->next) {
      if (N->type != XML_ELEMENT_NODE)
        continue;
      std::string Name = reinterpret_cast<const char *>(N->name);
      if (Name == "title")
        Title = Content(N);
      else if (Name == "dateCreated")
        Date = Content(N);
      else if (Name == "outline") {
        EXPECT_EQ("rss", Prop(N, "type"));
        // The name is written to both attributes, because readers of OPML differ in which one they
        // show.
        EXPECT_EQ(Prop(N, "text"), Prop(N, "title"));
        Out.emplace_back(Prop(N, "title"), Prop(N, "xmlUrl"));
      }
    }
  }
  return Out;
}

// Unlike import, export leaves names alone: blanks at the ends and in the middle stay, and an
// empty name is written as an empty attribute, not as "no name".
TEST(Opml, ExportOfAwkwardNamesReadsBackStrictly) {
  const TFeeds Feeds = {
      {"Plain", "http://plain/rss"},
      {"Say \"hi\" & 'bye' <b>", "http://q/rss?a=1&b=<2>"},
      {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x93\xB0", "http://u/\xC3\xA9"},
      {" blanks  kept ", "http://b/"},
      {"", "http://empty-name/"},
  };
  std::string Title, Date;
  // The second argument is the creation time in seconds since 1970: 20802 whole days and 26074
  // seconds, which is 07:14:34 on 15 December 2026.
  auto Read = StrictRead(BuildOpml(Feeds, 1797318874), Title, Date);
  EXPECT_EQ("Vesk RSS News Reader feeds", Title);
  EXPECT_EQ("Tue, 15 Dec 2026 07:14:34 GMT", Date);
  // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(Feeds.size(), Read.size());
  for (size_t I = 0; I < Feeds.size(); ++I) {
    EXPECT_EQ(Feeds[I].Name, Read[I].first);
    EXPECT_EQ(Feeds[I].Address, Read[I].second);
  }
}

// The byte FF never occurs in UTF-8, and XML 1.0 has no way to write character 1, not even as a
// reference. Written unchanged, either one would make the whole file unreadable to a strict
// parser.
TEST(Opml, ExportReplacesWhatXmlCannotHold) {
  const TFeeds Feeds = {{"bad \xFF byte", "http://x/"}, {"ctl \x01 char", "http://y/"}, {"tab\tin", "http://z/"}};
  std::string Title, Date;
  auto Read = StrictRead(BuildOpml(Feeds, 0), Title, Date);
  EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 GMT", Date);
  ASSERT_EQ(3u, Read.size());
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. One bad byte becomes one such
  // character and the text around it stays.
  EXPECT_EQ("bad \xEF\xBF\xBD byte", Read[0].first);
  EXPECT_EQ("ctl \xEF\xBF\xBD char", Read[1].first);
  // A parser turns a bare tab in an attribute into a blank, so the tab survives only if the export
  // writes it as a character reference.
  EXPECT_EQ("tab\tin", Read[2].first);
}

// These names have no stray blanks, tabs or repeats, which import would tidy or renumber, so the
// two lists can be compared exactly.
TEST(Opml, ExportThenImportGivesTheSameList) {
  const TFeeds Feeds = {
      {"BBC Edition", "https://feeds.bbci.co.uk/news/rss.xml?edition=int"},
      {"Q & A <news>", "http://q/rss?a=1&b=2"},
      {"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", "http://ru/"},
      {"\"Quoted\"", "http://quoted/"},
  };
  // Starting from an empty list, every exported feed should come back as an addition with its name
  // and address unchanged.
  TOpmlMerge Merge = MergeOpmlFeeds({}, ParseOpml(BuildOpml(Feeds, 951868749)));
  EXPECT_EQ(Describe(Feeds), Describe(Merge.Added));
  EXPECT_EQ(0u, Merge.AlreadyListed);
  EXPECT_EQ(0u, Merge.WithoutAddress);
  // Into the same list again: nothing new.
  Merge = MergeOpmlFeeds(Feeds, ParseOpml(BuildOpml(Feeds, 951868749)));
  EXPECT_TRUE(Merge.Added.empty());
  // Matching goes by address, so all the feeds count as already listed and none is added again
  // under a name with (2).
  EXPECT_EQ(Feeds.size(), Merge.AlreadyListed);
}

TEST(Opml, Rfc822Dates) {
  // The last minute of a leap day, in a century year that has one, tests the calendar sums. The
  // seconds and the day of the month below are padded to two digits.
  EXPECT_EQ("Tue, 29 Feb 2000 23:59:09 GMT", Rfc822Date(951868749));
  EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 GMT", Rfc822Date(0));
}

TEST(Opml, LooksLikeOpml) {
  EXPECT_TRUE(LooksLikeOpml("<opml version=\"2.0\">"));
  // The first element decides. A byte-order mark, the XML declaration, comments and the document
  // type are skipped, so the rss tag inside the comment does not count.
  EXPECT_TRUE(LooksLikeOpml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- <rss> -->\n<!DOCTYPE opml>\n<opml>"));
  EXPECT_FALSE(LooksLikeOpml("<?xml version=\"1.0\"?><rss version=\"2.0\">"));
  // The element name has to match as a whole; starting with opml is not enough.
  EXPECT_FALSE(LooksLikeOpml("<opmlx>"));
  EXPECT_FALSE(LooksLikeOpml("plain text opml"));
  // A comment that never closes takes in the rest of the text, so the opml tag inside it is not
  // seen.
  EXPECT_FALSE(LooksLikeOpml("<!-- never closed <opml>"));
}

} // namespace
} // namespace vesk
