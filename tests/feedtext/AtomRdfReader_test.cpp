// Atom 1.0, Atom 0.3 and RSS 1.0/0.90 documents read into the RSS records: the mapping of the
// channel and entry elements, the choice of the alternate link and its xml:base resolution, the
// text constructs and their modes (CDATA in inline markup, application/xhtml+xml as xhtml), the
// root sniff, and the whole read of a file beside RSS.
#include "common/TestSupport.h"
#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedFile.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/PageBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// Builds small feed documents in memory, runs them through the reader and compares the records
// that come out. Most tests wrap a fragment with Atom or Atom03, pass it to Read, which parses it
// and calls ReadOtherFeedDocument, and look at the head and the items; Entry and Entry03 shorten
// this to the one record of a one-entry feed. The sniffing tests look only at the opening bytes,
// and the last reader tests go through ReadFeedFile with files on disk. The tests share nothing
// but this constant list of formats, so they can run in any order.
const TFeedFormats AllFormats = ParseFeedFormats("rss,atom,rdf");

// Starts as a refusal with nothing loaded. A document that does not parse therefore gives
// orNotFeed just like one of a foreign format, and only Loaded tells the two apart. Items is null
// until the reader fills it.
struct TRead {
  TOtherReadResult Result = orNotFeed;
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  bool Loaded = false;
  bool Closed = false;
};

// Parses first and calls the reader only on a document that loaded. Base is the feed's own
// address, against which links are resolved when no xml:base settles them; left empty, such links
// stay as written.
TRead Read(const std::string &Xml, const std::string &Base = {}, const TFeedFormats &Formats = AllFormats) {
  TRead R;
  TParsedFeedDocument Doc(Xml, true);
  R.Loaded = Doc.Load();
  // The reader is not called on a document that failed to load, so Head, Items and Closed keep
  // their initial values.
  if (!R.Loaded)
    return R;
  R.Result = ReadOtherFeedDocument(Doc, Formats, Base, R.Head, R.Items);
  // The reader has to let go of the parsed document itself, exactly once. This is measured while
  // Doc is still in scope, so its destructor cannot be what closed it.
  R.Closed = Doc.Document() == nullptr && Doc.CloseCount() == 1;
  return R;
}

// FeedAttributes is pasted directly behind the namespace's closing quote, so it must begin with a
// blank. Body goes in unescaped: a test writes its markup and entities just as they should stand
// in the XML.
std::string Atom(const std::string &Body, const std::string &FeedAttributes = {}) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"" + FeedAttributes +
         ">" + Body + "</feed>";
}

// The 0.3 form differs in its version attribute and its namespace, and has no XML declaration, so
// it also covers documents that start directly with the root element.
std::string Atom03(const std::string &Body) {
  return "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\">" + Body + "</feed>";
}

using TStrings = std::vector<std::string>;

// The header's texts: version, title, link, description, language, last build date, copyright,
// image url.
TStrings HeadOf(const TRssHead &H) {
  // The order here must match the expected lists in the tests, which are compared position by
  // position. Encoding, TTL and the image's title are not included; tests that care about them
  // check them separately.
  return {H.Version, H.Title, H.Link, H.Description, H.Language, H.LastBuildDate, H.Copyright, H.Image.Url};
}

// The only entry of a feed.
TRssItem OnlyEntry(const std::string &Feed) {
  // Uses non-fatal checks because the fatal ASSERT macros of GoogleTest work only in functions
  // returning void. If there is not exactly one entry, the failure is recorded and an empty record
  // returned, so the caller's comparisons run on without touching a missing item.
  TRead R = Read(Feed);
  EXPECT_EQ(orOk, R.Result);
  if (!R.Items || R.Items->size() != 1) {
    ADD_FAILURE() << "not one entry read";
    return {};
  }
  // Returned as a copy, since the list and its records are destroyed together with R at the end of
  // this function.
  return *(*R.Items)[0];
}

// The entry of an Atom 1.0 (Entry) or 0.3 (Entry03) feed holding only that entry.
TRssItem Entry(const std::string &EntryBody) { return OnlyEntry(Atom("<entry>" + EntryBody + "</entry>")); }
TRssItem Entry03(const std::string &EntryBody) { return OnlyEntry(Atom03("<entry>" + EntryBody + "</entry>")); }

TEST(AtomRdfReader, AtomChannelAndEntriesMapOntoTheRecords) {
  // The self link stands before the plain one and the icon before the logo, so a reader that took
  // the first of either would fail here. The comment between the entries checks that nodes which
  // are not elements are passed over and not counted.
  TRead R = Read(Atom("<title>Planet</title><subtitle>All the news</subtitle><rights>(c) Us</rights>"
                      "<updated>2026-12-14T10:00:00Z</updated><link rel=\"self\" href=\"http://p.example/atom\"/>"
                      "<link href=\"http://p.example/\"/><icon>http://p.example/i.png</icon>"
                      "<logo>http://p.example/logo.png</logo>"
                      "<entry><title>One</title><id>tag:p.example,2026:1</id><link href=\"http://p.example/1\"/><summary>S1</summary>"
                      "<published>2026-12-13T09:00:00Z</published><updated>2026-12-14T09:00:00Z</updated>"
                      "<category term=\"Tech\"/><category term=\"Other\"/></entry>"
                      "<!-- between --><entry><title>Two</title><published>2026-12-12</published></entry>",
                      " xml:lang=\"en-GB\""));
  ASSERT_EQ(orOk, R.Result);
  EXPECT_TRUE(R.Closed);
  EXPECT_EQ("utf-8", R.Head.Encoding);
  EXPECT_EQ((TStrings{"atom1.0", "Planet", "http://p.example/", "All the news", "en-GB", "2026-12-14T10:00:00Z",
                      "(c) Us", "http://p.example/logo.png"}),
            HeadOf(R.Head));
  // An Atom feed gives no time to live, and -1 stands for that rather than 0.
  EXPECT_EQ(-1, R.Head.TTL);
  // Fatal, because the lines below index into the list and would read past its end if an entry
  // were missing.
  ASSERT_EQ(2u, R.Items->size());
  const TRssItem &One = *(*R.Items)[0];
  EXPECT_EQ("One", One.Title);
  EXPECT_EQ("http://p.example/1", One.Link);
  EXPECT_EQ("S1", One.Description);
  EXPECT_EQ("2026-12-14T09:00:00Z", One.PubDate); // updated before published
  EXPECT_EQ("Tech", One.Category);                // the first category
  EXPECT_EQ("tag:p.example,2026:1", One.Guid);    // the entry's id names it in the memory
  // With no updated element the published date is used, and it is passed on as written: a date
  // without a time stays one.
  EXPECT_EQ("2026-12-12", (*R.Items)[1]->PubDate);
  EXPECT_EQ("", (*R.Items)[1]->Link);

  // Without a logo the icon stands in.
  EXPECT_EQ("http://p.example/i.png", Read(Atom("<icon>http://p.example/i.png</icon>")).Head.Image.Url);
}

TEST(AtomRdfReader, Atom03NamesAndDates) {
  TRead R = Read(Atom03("<title>Old</title><tagline>Tag</tagline><copyright>C</copyright>"
                        "<modified>2004-01-01T00:00:00Z</modified><link rel=\"alternate\" type=\"text/html\" "
                        "href=\"http://o.example/\"/>"
                        "<entry><title>E</title><issued>2003-12-31</issued></entry>"
                        "<entry><title>F</title><issued>2003-12-30</issued><modified>2004-01-02</modified></entry>"));
  ASSERT_EQ(orOk, R.Result);
  // The two empty strings are the language and the image address, for which this feed has no
  // source.
  EXPECT_EQ((TStrings{"atom0.3", "Old", "http://o.example/", "Tag", "", "2004-01-01T00:00:00Z", "C", ""}),
            HeadOf(R.Head));
  ASSERT_EQ(2u, R.Items->size());
  EXPECT_EQ("2003-12-31", (*R.Items)[0]->PubDate);
  EXPECT_EQ("2004-01-02", (*R.Items)[1]->PubDate);
}

TEST(AtomRdfReader, TheAlternateLinkAmongSeveral) {
  // The rule in two steps: the first alternate that is text/html or has no type wins; failing
  // that, the first alternate of whatever type. A link without rel counts as an alternate. In the
  // second row the PDF comes first but the html link is taken; in the fifth no html link exists,
  // so the PDF stays.
  struct {
    const char *Name;
    std::string Links;
    std::string Link;
  } Cases[] = {
      {"no rel is an alternate", "<link rel=\"self\" href=\"http://x/self\"/><link href=\"http://x/a\"/>",
       "http://x/a"},
      {"text/html wins over an earlier other type",
       "<link rel=\"alternate\" type=\"application/pdf\" href=\"http://x/pdf\"/>"
       "<link rel=\"alternate\" type=\"text/html\" href=\"http://x/html\"/>",
       "http://x/html"},
      {"no type counts as text/html",
       "<link rel=\"alternate\" type=\"application/pdf\" href=\"http://x/pdf\"/><link href=\"http://x/plain\"/>",
       "http://x/plain"},
      {"the first text/html one",
       "<link type=\"text/html\" href=\"http://x/1\"/><link type=\"text/html\" href=\"http://x/2\"/>", "http://x/1"},
      {"else the first alternate",
       "<link rel=\"alternate\" type=\"application/pdf\" href=\"http://x/pdf\"/>"
       "<link rel=\"alternate\" type=\"audio/mpeg\" href=\"http://x/mp3\"/>",
       "http://x/pdf"},
      {"other relations are no alternates",
       "<link rel=\"enclosure\" href=\"http://x/e\"/><link rel=\"related\" href=\"http://x/r\"/>", ""},
      {"none", "", ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Case.Link, Entry("<title>T</title>" + Case.Links).Link);
    // The same links are read again as children of the feed itself, since the channel's link must
    // follow the same rule as an entry's.
    EXPECT_EQ(Case.Link, Read(Atom(Case.Links)).Head.Link);
  }
}

TEST(AtomRdfReader, LinksResolvedAgainstXmlBaseThenTheFeedAddress) {
  struct {
    const char *Name;
    std::string Xml;
    std::string Base;
    std::string Link;
  } Cases[] = {
      {"xml:base on the link", Atom("<entry><link xml:base=\"http://b.example/dir/\" href=\"p.html\"/></entry>"), "",
       "http://b.example/dir/p.html"},
      {"xml:base on ancestors, combined",
       Atom("<entry xml:base=\"posts/\"><link href=\"1.html\"/></entry>", " xml:base=\"http://b.example/blog/\""), "",
       "http://b.example/blog/posts/1.html"},
      {"an absolute href ignores the base",
       Atom("<entry><link href=\"https://c.example/x\"/></entry>", " xml:base=\"http://b.example/\""), "",
       "https://c.example/x"},
      {"left over: against the feed's address", Atom("<entry><link href=\"../a/2.html\"/></entry>"),
       "http://f.example/feeds/atom.xml", "http://f.example/a/2.html"},
      {"left over without an address: as written", Atom("<entry><link href=\"../a/2.html\"/></entry>"), "",
       "../a/2.html"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TRead R = Read(Case.Xml, Case.Base);
    ASSERT_EQ(orOk, R.Result);
    ASSERT_EQ(1u, R.Items->size());
    EXPECT_EQ(Case.Link, (*R.Items)[0]->Link);
  }
  // Each element uses its own base: the logo has an xml:base and ignores the feed's address, while
  // the link beside it has none and falls back on that address, where a lone slash means the root
  // of the host.
  TRead Logo =
      Read(Atom("<logo xml:base=\"http://b.example/img/\">l.png</logo><link href=\"/\"/>"), "http://f.example/feed");
  EXPECT_EQ("http://b.example/img/l.png", Logo.Head.Image.Url);
  EXPECT_EQ("http://f.example/", Logo.Head.Link);
}

// An entry's title element and what it becomes: the record's HTML and what the item list shows.
struct TTitleCase {
  const char *Name;
  std::string Title;
  std::string Html;
  std::string Listed;
};

// Each title read as the only entry of a feed by ReadEntry (Entry or Entry03).
void ExpectTitles(const std::vector<TTitleCase> &Cases, TRssItem (*ReadEntry)(const std::string &)) {
  // The listed text is derived from the title actually read, not from the expected HTML, so the
  // second check covers the reader and HtmlToText together. A wrong title will usually fail both
  // lines.
  for (const TTitleCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TRssItem Item = ReadEntry(Case.Title);
    EXPECT_EQ(Case.Html, Item.Title);
    EXPECT_EQ(Case.Listed, HtmlToText(Item.Title));
  }
}

TEST(AtomRdfReader, TextConstructsBecomeHtml) {
  // The XML parser has already decoded one level of entities. In a text title the resulting
  // <blink> is therefore plain characters and must be escaped again for the page. In an html title
  // the same step yields markup that is kept, and &amp;amp; becomes &amp;, which stays an HTML
  // entity until HtmlToText turns it into a plain ampersand.
  const std::vector<TTitleCase> Cases = {
      {"text, escaped for the page", "<title>History of the &lt;blink&gt; tag</title>",
       "History of the &lt;blink&gt; tag", "History of the <blink> tag"},
      {"text by type", "<title type=\"text\">A &amp; B</title>", "A &amp; B", "A & B"},
      {"html, decoded once", "<title type=\"html\">&lt;b&gt;Bold&lt;/b&gt; &amp;amp; co</title>",
       "<b>Bold</b> &amp; co", "Bold & co"},
      {"html in CDATA", "<title type=\"html\"><![CDATA[<i>It</i>]]></title>", "<i>It</i>", "It"},
      {"xhtml: inside the div, blanks between elements kept",
       "<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"> <b>Bold</b> <i>it</i> </div></title>",
       "<b>Bold</b> <i>it</i>", "Bold it"},
      {"xhtml with a prefix: plain html",
       "<title type=\"xhtml\" xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:div><x:b>B</x:b> &amp; c</x:div></title>",
       "<b>B</b> &amp; c", "B & c"},
      {"trimmed at both ends", "<title>\n   Spaced out \t\n</title>", "Spaced out", "Spaced out"},
      {"application/xhtml+xml read as xhtml",
       "<title type=\"application/xhtml+xml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><b>Bold</b> x</div></title>",
       "<b>Bold</b> x", "Bold x"},
      {"xhtml holding CDATA: its text",
       "<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">a <![CDATA[<&>]]></div></title>",
       "a &lt;&amp;&gt;", "a <&>"},
  };
  ExpectTitles(Cases, Entry);
}

TEST(AtomRdfReader, Atom03Modes) {
  // In Atom 0.3 mode says how the content is packed and type says what it is once unpacked. The
  // first two rows carry the same escaped characters, and the two base64 rows the same data; only
  // the type decides between markup and escaped text. Bytes that are not valid UTF-8 come out as
  // the replacement character U+FFFD.
  struct {
    const char *Name;
    std::string Title;
    std::string Html;
  } Cases[] = {
      {"escaped html", "<title mode=\"escaped\" type=\"text/html\">&lt;b&gt;B&lt;/b&gt;</title>", "<b>B</b>"},
      {"escaped text", "<title mode=\"escaped\" type=\"text/plain\">&lt;b&gt;B&lt;/b&gt;</title>",
       "&lt;b&gt;B&lt;/b&gt;"},
      {"xml by default: the inline markup", "<title type=\"application/xhtml+xml\">A <em>b</em></title>",
       "A <em>b</em>"},
      {"plain text in xml mode", "<title>Fish &amp; chips</title>", "Fish &amp; chips"},
      {"base64 html", "<title mode=\"base64\" type=\"text/html\">PGI+aGk8L2I+</title>", "<b>hi</b>"},
      {"base64 text", "<title mode=\"base64\" type=\"text/plain\">PGI+aGk8L2I+</title>", "&lt;b&gt;hi&lt;/b&gt;"},
      {"base64 of no UTF-8", "<title mode=\"base64\" type=\"text/plain\">/w==</title>", "\xEF\xBF\xBD"},
      {"application/xhtml+xml: inside its div",
       "<title type=\"application/xhtml+xml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><b>B</b></div></title>",
       "<b>B</b>"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Case.Html, Entry03(Case.Title).Title);
  }
}

// A CDATA section in an Atom 0.3 text construct of the default (xml) mode is text: its characters,
// escaped for the page, and listed as written.
TEST(AtomRdfReader, Atom03CdataIsText) {
  // Treating the section as markup would put a bare ampersand and a false tag named Jerry into the
  // page. The second row mixes both kinds: the CDATA part is escaped, while the em element beside
  // it stays an element.
  const std::vector<TTitleCase> Cases = {
      {"only CDATA", "<title><![CDATA[&]]></title>", "&amp;", "&"},
      {"CDATA among text and markup", "<title>Tom <![CDATA[& <Jerry>]]> <em>x</em></title>",
       "Tom &amp; &lt;Jerry&gt; <em>x</em>", "Tom & <Jerry> x"},
      {"typed text/plain", "<title type=\"text/plain\"><![CDATA[a < b]]></title>", "a &lt; b", "a < b"},
      {"inside markup",
       "<title type=\"application/xhtml+xml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<b><![CDATA[1 & 2]]></b></div></title>",
       "<b>1 &amp; 2</b>", "1 & 2"},
  };
  ExpectTitles(Cases, Entry03);
}

TEST(AtomRdfReader, ContentWhenInlineElseSummary) {
  // The summary is used when the content lies elsewhere (src), is of a media type that is no text,
  // or is empty. For xhtml the enclosing div is dropped and names in the XHTML namespace lose
  // their prefix, attributes too, so h:href becomes href. Elements of other namespaces, such as
  // the MathML row, keep both prefix and declaration, without which they would no longer be well
  // formed.
  struct {
    const char *Name;
    std::string Body;
    std::string Description;
  } Cases[] = {
      {"content over summary", "<summary>S</summary><content type=\"html\">&lt;p&gt;C&lt;/p&gt;</content>", "<p>C</p>"},
      {"content with src", "<summary>S</summary><content src=\"http://x/c.html\" type=\"text/html\"/>", "S"},
      {"a media type that is no text", "<summary>S</summary><content type=\"image/png\">iVBORw0=</content>", "S"},
      {"a text media type is text", "<summary>S</summary><content type=\"text/plain\">a &lt; b</content>", "a &lt; b"},
      {"xhtml content", "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>X</p></div></content>",
       "<p>X</p>"},
      {"application/xhtml+xml content read as xhtml",
       "<summary>S</summary><content type=\"application/xhtml+xml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<p>X</p></div></content>",
       "<p>X</p>"},
      {"xhtml content with a prefix: paragraphs and lists as html",
       "<content type=\"xhtml\" xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:div><h:p>One</h:p>"
       "<h:ul><h:li><h:a h:href=\"http://x/\">Two</h:a></h:li></h:ul></h:div></content>",
       "<p>One</p><ul><li><a href=\"http://x/\">Two</a></li></ul>"},
      {"xhtml content declaring its prefix inside",
       "<content type=\"xhtml\"><h:div xmlns:h=\"http://www.w3.org/1999/xhtml\">"
       "<h:p xmlns:h=\"http://www.w3.org/1999/xhtml\">A<h:br/>B</h:p></h:div></content>",
       "<p>A<br/>B</p>"},
      {"xhtml content: the default namespace declared again dropped, others kept",
       "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p xmlns=\"http://www.w3.org/1999/xhtml\">"
       "P</p><m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi></m:math></div></content>",
       "<p>P</p><m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi></m:math>"},
      {"empty content", "<summary type=\"html\">&lt;b&gt;S&lt;/b&gt;</summary><content></content>", "<b>S</b>"},
      {"neither", "<title>T</title>", ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Case.Description, Entry(Case.Body).Description);
  }
  // The same fallback holds for 0.3, where the content's encoding is given by mode: base64 image
  // data is passed over for the summary, while escaped html is taken as the description.
  EXPECT_EQ("S", Entry03("<summary>S</summary><content type=\"image/png\" mode=\"base64\">AAAA</content>").Description);
  EXPECT_EQ("<p>C</p>",
            Entry03("<summary>S</summary><content type=\"text/html\" mode=\"escaped\">&lt;p&gt;C&lt;/p&gt;</content>")
                .Description);
}

TEST(AtomRdfReader, Rss10AndRss090) {
  // In RSS 1.0 the image and the items are siblings of the channel, not its children. The items
  // element inside the channel is only a table of contents and must not be counted. The second
  // item is absent from that table and has no rdf:about, yet it is still read, which makes two.
  const std::string Rss10 =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<channel rdf:about=\"http://r.example/rss\"><title>R</title><link>http://r.example/</link>"
      "<description>D</description><dc:language>fr</dc:language><dc:date>2026-12-14</dc:date>"
      "<dc:rights>Rights</dc:rights><items><rdf:Seq><rdf:li resource=\"http://r.example/1\"/></rdf:Seq></items>"
      "</channel><image rdf:about=\"http://r.example/i.png\"><title>I</title><url>http://r.example/i.png</url>"
      "<link>http://r.example/</link></image>"
      "<item rdf:about=\"http://r.example/1\"><title>&lt;b&gt;One&lt;/b&gt;</title><link>http://r.example/1</link>"
      "<description>Body</description><dc:date>2026-12-13</dc:date><dc:subject>Sub</dc:subject></item>"
      "<item><title>Two</title></item></rdf:RDF>";
  TRead R = Read(Rss10);
  ASSERT_EQ(orOk, R.Result);
  EXPECT_EQ((TStrings{"rss1.0", "R", "http://r.example/", "D", "fr", "2026-12-14", "Rights", "http://r.example/i.png"}),
            HeadOf(R.Head));
  // The image's title must not end up as the channel's; HeadOf leaves it out, so it is checked
  // here.
  EXPECT_EQ("I", R.Head.Image.Title);
  ASSERT_EQ(2u, R.Items->size());
  const TRssItem &One = *(*R.Items)[0];
  EXPECT_EQ("<b>One</b>", One.Title); // as RSS: the text is HTML
  EXPECT_EQ("http://r.example/1", One.Link);
  EXPECT_EQ("Body", One.Description);
  EXPECT_EQ("2026-12-13", One.PubDate);
  EXPECT_EQ("Sub", One.Category);

  // Version 0.90 has the same layout under another default namespace, and the version string must
  // follow from it, as the root carries no version attribute.
  TRead Old = Read("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                   "xmlns=\"http://my.netscape.com/rdf/simple/0.9/\"><channel><title>N</title>"
                   "<link>http://n.example/</link></channel><item><title>I</title><link>http://n.example/i</link>"
                   "</item></rdf:RDF>");
  ASSERT_EQ(orOk, Old.Result);
  EXPECT_EQ("rss0.90", Old.Head.Version);
  ASSERT_EQ(1u, Old.Items->size());
  EXPECT_EQ("http://n.example/i", (*Old.Items)[0]->Link);
}

TEST(AtomRdfReader, DocumentsOfNoEnabledFormatAreNoFeeds) {
  // The root alone would pass as RDF, but without a channel the reader refuses the document. It
  // must still close it, which is why Closed is checked on this path too.
  const std::string Rdf = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description/></rdf:RDF>";
  TRead NoChannel = Read(Rdf);
  EXPECT_EQ(orNotFeed, NoChannel.Result);
  EXPECT_TRUE(NoChannel.Closed);
  // A good Atom document is refused when its format is off, and the next line shows that the
  // element name feed is not enough: the namespace has to match as well.
  EXPECT_EQ(orNotFeed, Read(Atom("<title>T</title>"), "", ParseFeedFormats("rss,rdf")).Result);
  EXPECT_EQ(orNotFeed, Read("<feed xmlns=\"http://example.com/other\"><title>T</title></feed>").Result);
}

// Right for ASCII only, where each character is its own byte followed by a zero byte. No byte
// order mark is written, so the sniff has to recognise the encoding from the zeros alone.
std::string Utf16Le(const std::string &Ascii) {
  std::string Out;
  for (char C : Ascii) {
    Out += C;
    Out += '\0';
  }
  return Out;
}

TEST(AtomRdfReader, SniffOfTheRoot) {
  const TFeedFormats AtomOnly = ParseFeedFormats("atom");
  // The sniff sees only the start of a document, so most rows end right after the root tag. The
  // long row hides traps before it: a > inside a comment, and ]> inside a quoted entity value,
  // neither of which may end the construct early. An unclosed comment swallows the feed tag behind
  // it, so nothing is found.
  struct {
    const char *Name;
    std::string Start;
    TFeedFormats Formats;
    TOtherFeedKind Kind;
  } Cases[] = {
      {"atom 1.0", "<feed xmlns=\"http://www.w3.org/2005/Atom\">", AtomOnly, okAtom},
      {"atom 0.3 with a prefix", "<a:feed xmlns:a='http://purl.org/atom/ns#' version='0.3'>", AtomOnly, okAtom},
      {"declaration, comment, DOCTYPE with a subset, BOM",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a > b --><!DOCTYPE feed [<!ENTITY e \"]>\">]>\n"
       "<feed xml:lang=\"en\" xmlns=\"http://www.w3.org/2005/Atom\">",
       AtomOnly, okAtom},
      {"UTF-16", Utf16Le("<feed xmlns=\"http://www.w3.org/2005/Atom\">"), AtomOnly, okAtom},
      {"atom off", "<feed xmlns=\"http://www.w3.org/2005/Atom\">", ParseFeedFormats("rss,rdf"), okNone},
      {"no namespace", "<feed>", AtomOnly, okNone},
      {"the prefix's namespace counts, not the default",
       "<a:feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:a=\"urn:x\">", AtomOnly, okNone},
      {"rdf", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">", AllFormats, okRdf},
      {"rdf off", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">", AtomOnly, okNone},
      {"html", "<!DOCTYPE html><html><head>", AllFormats, okNone},
      {"text", "Hello", AllFormats, okNone},
      {"an unclosed comment", "<!-- <feed xmlns=\"http://www.w3.org/2005/Atom\">", AllFormats, okNone},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The length is passed along with the pointer because the UTF-16 row contains zero bytes, at
    // which a C string would end after its first character.
    EXPECT_EQ(Case.Kind, SniffOtherFeed(Case.Start.data(), Case.Start.size(), Case.Formats));
  }
}

// A document in a format the reader reads but the settings leave off is told apart, so the user
// can be told which and offered it; the offer's yes adds the format to the list.
TEST(AtomRdfReader, AFormatLeftOffIsNamed) {
  // This local hides the helper function of the same name, so Atom(...) cannot be called within
  // this test.
  const std::string Atom = "<feed xmlns=\"http://www.w3.org/2005/Atom\">";
  const std::string Rdf = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  const TFeedFormats RssOnly = ParseFeedFormats("rss");
  EXPECT_EQ(okAtom, SniffFormatOff(Atom.data(), Atom.size(), RssOnly));
  EXPECT_EQ(okRdf, SniffFormatOff(Rdf.data(), Rdf.size(), RssOnly));
  // The answer is okNone both for a format already switched on and for a document that is no feed;
  // a format is named only when switching it on would help.
  EXPECT_EQ(okNone, SniffFormatOff(Atom.data(), Atom.size(), ParseFeedFormats("rss,atom")));
  EXPECT_EQ(okRdf, SniffFormatOff(Rdf.data(), Rdf.size(), ParseFeedFormats("rss,atom")));
  const std::string Html = "<!DOCTYPE html><html>";
  EXPECT_EQ(okNone, SniffFormatOff(Html.data(), Html.size(), RssOnly));
  EXPECT_EQ(FormatOffText(okAtom), "This feed is Atom.");
  EXPECT_EQ(FormatOfferText(okAtom), "This feed is Atom. Read Atom feeds too?");
  EXPECT_EQ(FormatOfferText(okRdf), "This feed is RSS 1.0. Read RSS 1.0 feeds too?");
  // The user's list is kept as typed, spelling and inner blanks included, and only its end is
  // tidied: "rss, rdf " loses the trailing blank and "rss,atom," does not get a second comma. An
  // empty list gains rss as well as the new format. A format already listed in any case leaves the
  // list unchanged.
  struct {
    std::string List;
    TOtherFeedKind Kind;
    std::string After;
  } Lists[] = {{"rss", okAtom, "rss,atom"},       {"rss, rdf ", okAtom, "rss, rdf,atom"},
               {"", okRdf, "rss,rdf"},            {"RSS,ATOM", okAtom, "RSS,ATOM"},
               {"rss,atom,", okRdf, "rss,atom,rdf"}};
  for (const auto &L : Lists) {
    SCOPED_TRACE(L.List);
    EXPECT_EQ(L.After, FormatsWith(L.List, L.Kind));
    // Parses the new list again, so what FormatsWith writes is sure to be understood as switching
    // that format on.
    const TFeedFormats Now = ParseFeedFormats(L.After);
    EXPECT_TRUE(L.Kind == okAtom ? Now.Atom : Now.Rdf);
  }
}

TEST(AtomRdfReader, WholeFileReadsAndTheirBoxes) {
  test::TTempDir Dir;
  const TFeedReadOptions Options{AllFormats, {}};
  // A document that does not parse gives the load error, and a well-formed one of no known format
  // the format error. The last row belongs to the first kind: XML itself predefines only five
  // entities, and nbsp is not among them.
  struct {
    const char *Name;
    std::string Bytes;
    TFeedFileOutcome Outcome;
    std::string Message;
  } Cases[] = {
      {"atom", Atom("<title>T</title><entry><title>E</title></entry>"), ffOk, ""},
      {"ill-formed atom", Atom("<title>T</title><entry>"), ffLoadFailed, "Error, cannot load XML data."},
      {"rdf without a channel", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><x/></rdf:RDF>",
       ffNoRssFormat, "Error, no RSS format."},
      {"a web page", "<html><head><title>P</title></head></html>", ffNoRssFormat, "Error, no RSS format."},
      {"an entity its DTD would define", Atom("<title>&nbsp;T</title>"), ffLoadFailed, "Error, cannot load XML data."},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each row overwrites the same file, so both reads below see this row's bytes.
    const std::string File = Dir.File("feed.xml");
    test::WriteFileBytes(File, Case.Bytes);
    TRssHead Head;
    std::unique_ptr<TRssItemList> Items;
    const TFeedFileResult Result = ReadFeedFile(File, Options, Head, Items);
    EXPECT_EQ(Case.Outcome, Result.Outcome);
    EXPECT_EQ(Case.Message, Result.Message);
    // Without the option every one of them is the design's refusal.
    const TFeedFileResult Rss = ReadFeedFile(File, Head, Items);
    // This holds for the ill-formed Atom rows too: what was a load failure with the formats on is
    // a format refusal without them.
    EXPECT_EQ(ffNoRssFormat, Rss.Outcome);
  }
}

TEST(AtomRdfReader, EntitiesAreNeverExpandedNorFetched) {
  test::TTempDir Dir;
  // A real file with known words, so that if the external entity were followed, its text would
  // appear in the title and be noticed.
  const std::string Secret = Dir.File("secret.txt");
  test::WriteFileBytes(Secret, "TOP SECRET");
  const std::string Xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE feed [<!ENTITY s SYSTEM \"file://" + Secret +
                          "\"><!ENTITY i \"inner\">]>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">"
                          "<title>A &i; B &s;</title><entry><title>x</title></entry></feed>";
  const std::string File = Dir.File("feed.xml");
  test::WriteFileBytes(File, Xml);
  TRssHead Head;
  std::unique_ptr<TRssItemList> Items;
  const TFeedFileResult Result = ReadFeedFile(File, TFeedReadOptions{AllFormats, {}}, Head, Items);
  // Two outcomes are accepted: the feed is read with the entities left unexpanded, or the document
  // is refused as not loadable. What matters is that neither the file's text nor the internal
  // entity's value reaches the title.
  if (Result.Outcome == ffOk)
    EXPECT_EQ(std::string::npos, Head.Title.find("SECRET")) << Head.Title;
  else
    EXPECT_EQ(ffLoadFailed, Result.Outcome);
  EXPECT_EQ(std::string::npos, Head.Title.find("inner"));
}

// RSS goes the design's way whatever the formats: the same records and pages, byte for byte.
TEST(AtomRdfReader, RssReadsTheSameWithEveryFormatOn) {
  // Broken and refused files are in the list on purpose: their outcomes and messages must agree
  // just as the good ones' records do.
  const char *Files[] = {"feed_good.xml",           "feed_windows1251.xml", "feed_bad_cdata_ref.xml",
                         "feed_bad_list_title.xml", "feed_bad_xml.xml",     "feed_element_content.xml",
                         "feed_no_channel.xml",     "feed_no_rss.xml",      "rss_multi_line.xml",
                         "rss_no_channel.xml",      "rss_one_line.xml"};
  // Flattens one whole read into a string: outcome, message, channel page, rebuilt lines, and
  // every item's page, date and category. A null Options selects the overload without options,
  // which is the reference for the comparison.
  auto Dump = [](const std::string &File, const TFeedReadOptions *Options) {
    TRssHead Head;
    std::unique_ptr<TRssItemList> Items;
    TLineList Rebuilt;
    const TFeedFileResult R =
        Options ? ReadFeedFile(File, *Options, Head, Items, &Rebuilt) : ReadFeedFile(File, Head, Items, &Rebuilt);
    std::string Out = std::to_string(R.Outcome) + "|" + R.Message + "|" + BuildChannelPage(Head);
    for (const std::string &Line : Rebuilt)
      Out += Line + "\n";
    // Items may be null after a read that failed, and the dump then ends with the rebuilt lines.
    if (Items)
      for (const auto &Item : *Items)
        Out += "|" + BuildItemPage(*Item, Head) + "|" + Item->PubDate + "|" + Item->Category;
    return Out;
  };
  // An address is given as well, so that if it had an influence on RSS records, the pages would
  // differ.
  const TFeedReadOptions Everything{AllFormats, "http://example.com/feed"};
  for (const char *Name : Files) {
    SCOPED_TRACE(Name);
    const std::string File = test::DataFile(Name);
    // Only shows that both ways agree with each other; whether the output is right has to be
    // tested elsewhere.
    EXPECT_TRUE(test::BytesEqual(Dump(File, nullptr), Dump(File, &Everything)));
  }
}

TEST(FeedFormats, CommaListsInAnyCase) {
  // Names match as whole words, so atom1 and rdfx switch nothing on, and unknown names are ignored
  // without an error. Blanks around a name and empty parts between commas are skipped.
  struct {
    const char *List;
    bool Atom, Rdf;
  } Cases[] = {
      {"rss", false, false},      {"", false, false},          {"rss,atom", true, false},
      {"RDF, Atom", true, true},  {" atom ,rss", true, false}, {"rss,atom1,rdfx,json", false, false},
      {"atom,,rdf,", true, true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.List);
    const TFeedFormats F = ParseFeedFormats(Case.List);
    EXPECT_EQ(Case.Atom, F.Atom);
    EXPECT_EQ(Case.Rdf, F.Rdf);
  }
}

} // namespace
} // namespace vesk
