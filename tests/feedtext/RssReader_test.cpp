// The RSS document reader over parsed documents: a table of documents with the records or the
// refusal each must give, then the progress reports, the failure path (document closed, partial
// records kept) and the depth-first decoding of CDATA sections.
#include "feedtext/RssReader.h"

#include "support/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// Everything one call of the reader leaves behind, copied out so that it outlives the document.
// Result keeps its initial rrOk when the call throws, because the assignment is never reached; a
// failed reading is therefore told by Error, and the table below has rows with "result=0" next to
// an error.
struct TReading {
  TRssReadResult Result = rrOk;
  std::string Error; // what() of a thrown failure
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  // One close is expected from every reading, whether it succeeds, is refused or throws.
  int Closes = 0;
  bool TextEmpty = false;
};

// Runs the reader even when loading failed, because the refusal of a document that could not be
// parsed is the reader's own answer. ExpectLoad only says which outcome of the loading is the
// right one for this text.
TReading Read(const std::string &Xml, bool ExpectLoad = true) {
  TParsedFeedDocument Doc(Xml);
  bool Loaded = Doc.Load();
  EXPECT_EQ(ExpectLoad, Loaded) << Doc.ErrorText();
  TReading R;
  R.Head.Title = "stale"; // a reading starts from a cleared header
  R.Head.TTL = 5;
  // Both failures are stored with their type name in front, so an expected text also fixes which
  // of the two was thrown.
  try {
    R.Result = ReadRssDocument(Doc, R.Head, R.Items);
  } catch (const ERssReadError &E) {
    R.Error = std::string("ERssReadError: ") + E.what();
  } catch (const EConvertError &E) {
    R.Error = std::string("EConvertError: ") + E.what();
  }
  // Taken after the catch blocks, so that the closing is also checked when the reading threw.
  R.Closes = Doc.CloseCount();
  R.TextEmpty = Doc.Text().empty();
  return R;
}

// Wraps channel content in a declaration, a root and a channel. The line breaks around the content
// do not count as channel children: the progress test below gets a highest index of 2 for three
// nodes.
std::string Rss(const std::string &ChannelBody, const std::string &RootAttrs = " version=\"2.0\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss" + RootAttrs + ">\r\n<channel>\r\n" + ChannelBody +
         "\r\n</channel>\r\n</rss>";
}

// Head and items flattened to one comparable text.
std::string Describe(const TReading &R) {
  // The result is printed as a number, so the expected texts depend on the values of the enum: 0
  // for a reading that was not refused, 2 for a root that is not rss, 3 for a missing channel.
  std::string S = "result=" + std::to_string(R.Result);
  if (!R.Error.empty())
    S += " error=" + R.Error;
  const TRssHead &H = R.Head;
  S += " enc=" + H.Encoding + " ver=" + H.Version + " title=" + H.Title + " link=" + H.Link + " desc=" + H.Description +
       " lang=" + H.Language + " date=" + H.LastBuildDate + " copy=" + H.Copyright + " ttl=" + std::to_string(H.TTL) +
       " image=" + H.Image.Url + "|" + H.Image.Title + "|" + H.Image.Link + "|" + H.Image.Description;
  // No list and an empty list are different answers. A refused document leaves the pointer unset,
  // while a reading that got as far as the channel has a list even if it found no item or failed
  // on the way.
  if (!R.Items)
    return S + " items=absent";
  S += " items=" + std::to_string(R.Items->size());
  for (const auto &I : *R.Items)
    S += " [" + I->Title + "|" + I->Description + "|" + I->Link + "|" + I->PubDate + "|" + I->Category + "]";
  return S;
}

// What the wrapper made by Rss contributes by itself, whatever the channel holds.
const std::string Base = " enc=UTF-8 ver=2.0";
// The header after clearing, where -1 means that no usable ttl was given. The old title and the
// ttl of 5 that Read plants would show up here if the reader did not clear them.
const std::string NoHead = " title= link= desc= lang= date= copy= ttl=-1 image=|||";

struct TCase {
  const char *Name;
  std::string Xml;
  std::string Expected;
};

// Fields are filled in document order and kept when a later element fails: in the element content
// row the title T stays, while the link after the bad description is never reached. The root's
// name is matched in any letter case, the channel's only in small letters.
TEST(RssReader, ReadsByTheRules) {
  // A ttl must fit a signed 32-bit integer: 2147483648 is one past the largest, so it gives -1. A
  // later ttl replaces an earlier one even when it is bad, so 5 followed by x also ends at -1.
  // Categories differ, since an empty one leaves the previous value standing: A, B and an empty
  // element give B.
  const TCase Cases[] = {
      {"full channel",
       Rss("<title>T</title><link>L</link><description>D</description><language>en-us</language>"
           "<lastBuildDate>Mon, 14 Dec 2026</lastBuildDate><copyright>C</copyright><ttl>60</ttl>"
           "<image><url>U</url><title>IT</title><link>IL</link><description>ID</description></image>"
           "<item><title>A</title><description>B</description><link>K</link><pubDate>P</pubDate>"
           "<category>G</category></item>"),
       "result=0" + Base +
           " title=T link=L desc=D lang=en-us date=Mon, 14 Dec 2026 copy=C ttl=60 image=U|IT|IL|ID items=1 "
           "[A|B|K|P|G]"},
      {"names in any letter case, prefixed names ignored",
       Rss("<TITLE>T</TITLE><LastBuildDate>X</LastBuildDate><TTL>7</TTL><dc:title>no</dc:title>"
           "<item><Title>A</Title><PUBDATE>P</PUBDATE><dc:date>no</dc:date><Category>G</Category></item>"),
       "result=0" + Base + " title=T link= desc= lang= date=X copy= ttl=7 image=||| items=1 [A|||P|G]"},
      {"last non-empty category wins, later values replace earlier",
       Rss("<title>1</title><title>2</title><item><category>A</category><category>B</category>"
           "<category></category><title>x</title><title>y</title></item>"),
       "result=0" + Base + " title=2 link= desc= lang= date= copy= ttl=-1 image=||| items=1 [y||||B]"},
      {"empty title still listed, empty item still a record",
       Rss("<item><title></title><link>K</link></item><item/><item>  </item>"),
       "result=0" + Base + NoHead + " items=3 [||K||] [||||] [||||]"},
      {"ttl that is no integer, or empty", Rss("<ttl>sixty</ttl>"), "result=0" + Base + NoHead + " items=0"},
      {"ttl: later bad value resets to -1", Rss("<ttl>5</ttl><ttl>x</ttl>"), "result=0" + Base + NoHead + " items=0"},
      {"ttl beyond 32 bits", Rss("<ttl>2147483648</ttl>"), "result=0" + Base + NoHead + " items=0"},
      {"ttl negative and hexadecimal", Rss("<ttl>-2</ttl><link>$10</link>"),
       "result=0" + Base + " title= link=$10 desc= lang= date= copy= ttl=-2 image=||| items=0"},
      {"several images write into the same fields",
       Rss("<image><url>U1</url><title>T1</title></image><image><title>T2</title></image>"),
       "result=0" + Base + " title= link= desc= lang= date= copy= ttl=-1 image=U1|T2|| items=0"},
      {"CDATA with a character reference; empty CDATA link",
       Rss("<description><![CDATA[caf&#233; &#x42;]]></description><link><![CDATA[]]></link>"),
       "result=0" + Base + " title= link= desc=caf\xC3\xA9 B lang= date= copy= ttl=-1 image=||| items=0"},
      {"entities resolved in text, markup kept in CDATA",
       Rss("<title>Tom &amp; Jerry &#233;</title><description><![CDATA[<b>x</b>]]></description>"),
       "result=0" + Base +
           " title=Tom & Jerry \xC3\xA9 link= desc=<b>x</b> lang= date= copy= ttl=-1 image=||| items=0"},
      {"comments, processing instructions and stray text are skipped",
       Rss("<!--note--><?pi data?>text<title>T</title><item><!--c--><title>A</title></item>"),
       "result=0" + Base + " title=T link= desc= lang= date= copy= ttl=-1 image=||| items=1 [A||||]"},
      {"channel with only a title", Rss("<title>T</title>"),
       "result=0" + Base + " title=T link= desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"blank-only element reads as empty", Rss("<title>   </title><link> L </link>"),
       "result=0" + Base + " title= link= L  desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"root in capitals, no version, no declaration", "<RSS><channel><title>T</title></channel></RSS>",
       "result=0 enc= ver= title=T link= desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"channel under a namespaced root must share its namespace",
       "<rss xmlns=\"urn:a\" xmlns:b=\"urn:b\"><b:channel><title>no</title></b:channel><channel><title>T</title>"
       "</channel></rss>",
       "result=0 enc= ver= title=T link= desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"channel found by its local name", "<rss xmlns:x=\"urn:x\"><x:channel><title>T</title></x:channel></rss>",
       "result=0 enc= ver= title=T link= desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"first channel only", "<rss><channel><title>1</title></channel><channel><title>2</title></channel></rss>",
       "result=0 enc= ver= title=1 link= desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"root not rss", "<?xml version=\"1.0\"?><rdf><channel/></rdf>", "result=2 enc= ver=" + NoHead + " items=absent"},
      {"channel in capitals is no channel", "<rss version=\"0.91\"><Channel><title>T</title></Channel></rss>",
       "result=3 enc= ver=0.91" + NoHead + " items=absent"},
      {"undeclared prefix channel is no channel", "<rss><x:channel/></rss>",
       "result=3 enc= ver=" + NoHead + " items=absent"},
      {"element content fails the reading", Rss("<title>T</title><description><b>x</b></description><link>L</link>"),
       "result=0 error=ERssReadError: Element does not contain a single text node." + Base +
           " title=T link= desc= lang= date= copy= ttl=-1 image=||| items=0"},
      {"mixed content inside an item fails, earlier items kept",
       Rss("<item><title>A</title></item><item><title>B<i>i</i></title></item><item><title>C</title></item>"),
       "result=0 error=ERssReadError: Element does not contain a single text node." + Base + NoHead +
           " items=1 [A||||]"},
      {"a comment beside the text fails", Rss("<title>T<!--c--></title>"),
       "result=0 error=ERssReadError: Element does not contain a single text node." + Base + NoHead + " items=0"},
      {"even an unknown element's text is asked", Rss("<generator><v>1</v></generator>"),
       "result=0 error=ERssReadError: Element does not contain a single text node." + Base + NoHead + " items=0"},
      {"an internal entity stays a reference and fails",
       "<!DOCTYPE rss [<!ENTITY f \"bar\">]><rss><channel><title>&f;</title></channel></rss>",
       "result=0 error=ERssReadError: Element does not contain a single text node. enc= ver=" + NoHead + " items=0"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TReading R = Read(Case.Xml);
    EXPECT_EQ(Case.Expected, Describe(R));
    // Holds for the refused and the failing rows too, so an early way out of the reader must also
    // close the document, once, and let go of its text.
    EXPECT_EQ(1, R.Closes);
    EXPECT_TRUE(R.TextEmpty);
  }
}

// The value D800 is a surrogate and no character, so decoding refuses it. The bad reference sits
// in the second item, yet the first is not kept either, unlike in the mixed content row of the
// table.
TEST(RssReader, RefusedCharacterReferenceInCdataStopsTheReading) {
  TReading R = Read(Rss("<title>T</title><item><title>A</title></item>"
                        "<item><description><![CDATA[&#xD800;]]></description></item>"));
  // The CDATA sections are decoded before the walk: nothing was read yet but the header clearing.
  EXPECT_EQ(0u, R.Error.find("EConvertError: ")) << R.Error;
  // The message has to quote the reference that was refused.
  EXPECT_NE(std::string::npos, R.Error.find("&#xD800;")) << R.Error;
  // The list already exists when the decoding fails, and the version has been taken from the root
  // by then.
  ASSERT_TRUE(R.Items);
  EXPECT_EQ(0u, R.Items->size());
  EXPECT_EQ("", R.Head.Title);
  EXPECT_EQ("2.0", R.Head.Version);
  EXPECT_EQ(1, R.Closes);
}

// The text breaks off inside the channel, so there is no root to read. The reader must still clear
// the header before it refuses, or the caller would keep the fields of an earlier feed.
TEST(RssReader, NoDocumentGivesTheInvalidXmlRefusal) {
  TReading R = Read("<rss><channel>", false);
  EXPECT_EQ(rrNoRoot, R.Result);
  EXPECT_EQ("", R.Head.Title); // cleared
  EXPECT_EQ(-1, R.Head.TTL);
  EXPECT_FALSE(R.Items);
  EXPECT_EQ(1, R.Closes);
}

TEST(RssReader, RefusalTexts) {
  EXPECT_EQ("Selected file has invalid XML code.", RssRefusalText(rrNoRoot));
  EXPECT_EQ("Selected file is not a valid RSS file.", RssRefusalText(rrNotRss));
  EXPECT_EQ("Selected RSS file has not channel information.", RssRefusalText(rrNoChannel));
  EXPECT_EQ("", RssRefusalText(rrOk));
  // The stop is added only where the text does not already end in one.
  EXPECT_EQ("a.", WithFullStop("a"));
  EXPECT_EQ("a.", WithFullStop("a."));
}

// Keeps the calls of all three callbacks in one list, so their order relative to each other is
// compared too. The callbacks capture this object's address, so it has to stay in place until the
// reading is over.
struct TProgressLog {
  std::vector<std::string> Calls;
  TRssReadProgress Callbacks() {
    return {[this](int Tag) { Calls.push_back("tag " + std::to_string(Tag)); },
            [this](int Value) { Calls.push_back("show " + std::to_string(Value)); },
            [this] { Calls.push_back("reset"); }};
  }
};

// The tag is the index of the last channel child, comments counted, which makes it -1 for an empty
// channel. Each index is shown only after its child has been handled: in the last row the second
// child fails, so only 0 is shown. The reset comes in every row, also without a channel and after
// a failure.
TEST(RssReader, ReportsProgressPerChannelChild) {
  struct {
    std::string Xml;
    std::vector<std::string> Calls;
  } Cases[] = {
      {Rss("<title>T</title><!--c--><item/>"), {"tag 2", "show 0", "show 1", "show 2", "reset"}},
      {Rss("<title>T</title>"), {"tag 0", "show 0", "reset"}},
      {"<rss><channel/></rss>", {"tag -1", "reset"}},
      {"<rss/>", {"reset"}},
      {Rss("<item/><title><b/></title><item/>"), {"tag 2", "show 0", "reset"}},
  };
  for (auto &Case : Cases) {
    SCOPED_TRACE(Case.Xml);
    TParsedFeedDocument Doc(Case.Xml);
    ASSERT_TRUE(Doc.Load());
    TProgressLog Log;
    TRssHead Head;
    std::unique_ptr<TRssItemList> Items;
    // The last row throws on purpose. Only the calls made up to then matter, so the error is
    // dropped here.
    try {
      ReadRssDocument(Doc, Head, Items, Log.Callbacks());
    } catch (const ERssReadError &) {
    }
    EXPECT_EQ(Case.Calls, Log.Calls);
  }
}

// Each round adds an item and a comment, so 100000 rounds give 200000 children with 199999 as the
// last index. The comments count for the progress but give no records.
TEST(RssReader, ChannelWithTwoHundredThousandChildren) {
  std::string Body;
  for (int I = 0; I < 100000; ++I)
    Body += "<item><title>t</title></item><!--c-->\r\n";
  TParsedFeedDocument Doc(Rss(Body));
  ASSERT_TRUE(Doc.Load());
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  int Tag = 0, Shown = 0, Last = -1;
  // The reset callback is left unset, so the reader must skip a missing callback instead of
  // calling it.
  TRssReadProgress Progress{[&](int T) { Tag = T; },
                            [&](int V) {
                              ++Shown;
                              Last = V;
                            },
                            nullptr};
  ASSERT_EQ(rrOk, ReadRssDocument(Doc, Head, Items, Progress));
  ASSERT_EQ(100000u, Items->size());
  EXPECT_EQ("t", Items->back()->Title);
  EXPECT_EQ(199999, Tag);
  EXPECT_EQ(200000, Shown);
  EXPECT_EQ(199999, Last);
}

TEST(RssReader, DecodeCdataSectionsDepthFirst) {
  // Sections are placed at three depths and after ordinary text, so that both the nested decoding
  // and the limits of what gets decoded can be seen in one tree.
  TXmlDocPtr Doc = ParseFeedXml("<r><a><![CDATA[&#38;#65;]]><b><![CDATA[&#x42;]]><c><![CDATA[]]></c></b></a>"
                                "<d>&amp;#67;</d><![CDATA[no refs]]></r>");
  ASSERT_TRUE(Doc);
  xmlNode *Root = RootElement(Doc.get());
  DecodeCdataSections(Root);
  // A null node must be accepted, with nothing to decode.
  DecodeCdataSections(nullptr);
  // The checks reach the nodes by position: the first child of a is its section, the next is b,
  // and c follows the section inside b. This relies on decoding leaving every section as a node in
  // its place.
  xmlNode *A = Root->children;
  // The first pass turns "&#38;#65;" into "&#65;", and that again into "A".
  EXPECT_EQ("A", NodeText(A->children));                      // decoded again after "&#38;"
  EXPECT_EQ("B", NodeText(A->children->next->children));      // nested
  EXPECT_EQ("", NodeText(A->children->next->children->next)); // empty section left alone
  EXPECT_EQ("&#67;", NodeText(A->next));                      // ordinary text is the parser's
  EXPECT_EQ("no refs", NodeText(Root->last));
  // Text within a section stays a CDATA node and does not become an ordinary text node.
  EXPECT_EQ("#cdata-section", NodeName(Root->last));
}

// An element without children has empty text, one with a single text or CDATA child has that
// child's text, and one with more fails. Comments and processing instructions give their own
// content.
TEST(RssReader, NodeTextRule) {
  TXmlDocPtr Doc = ParseFeedXml("<r><e/><t>x</t><c><![CDATA[y]]></c><two>a<![CDATA[b]]></two><!--note--><?p d?></r>");
  ASSERT_TRUE(Doc);
  xmlNode *N = RootElement(Doc.get())->children;
  EXPECT_EQ("", NodeText(N));
  EXPECT_EQ("x", NodeText(N = N->next));
  EXPECT_EQ("y", NodeText(N = N->next));
  // N is moved on before NodeText runs, so it stands on the failing element even after the throw,
  // and the next line goes on to the comment. Reordering these lines would check the wrong nodes.
  EXPECT_THROW(NodeText(N = N->next), ERssReadError);
  EXPECT_EQ("note", NodeText(N = N->next));
  EXPECT_EQ("d", NodeText(N = N->next));
  // The hyphen and the colon pass through unchanged, so a prefix stays part of the name.
  EXPECT_EQ("abc-xyz:q", LowerAsciiName("AbC-xyz:Q"));
  EXPECT_EQ("\xC3\x89", LowerAsciiName("\xC3\x89")); // letters A to Z only
}

} // namespace
} // namespace vesk
