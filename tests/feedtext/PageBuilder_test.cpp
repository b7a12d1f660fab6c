// The three pages byte for byte. Each case lists the rows it expects, in order, as the pieces the
// page is built from; a row naming a value holds the value itself, so a missing, extra or
// misplaced row or an unquoted attribute shows in the byte diff.
#include "feedtext/PageBuilder.h"

#include "common/TestSupport.h"
#include "support/BuiltinTexts.h"
#include "support/Languages.h"
#include "support/Scrambler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// Builds the channel, item and about pages from small values made in each test and compares the
// text with what the builders return. Join adds nothing between rows, so a newline or space that a
// builder puts between two pieces fails the comparison. The channel and item tests are tables
// pairing input structs with the rows expected from them, in page order. The other tests look at a
// title turned into a link, at the about page and at the quoting of attribute values. Apart from
// the constant channel row pieces the tests share nothing and can run in any order.
std::string Join(const std::vector<std::string> &Rows) {
  std::string S;
  for (const auto &R : Rows)
    S += R;
  return S;
}

// Channel page rows.
const std::string C1 = "<head>", C2 = "<meta http-equiv=\"Content-Language\" content=\"", C4 = "\">", C5 = "</head>",
                  C6 = "<body bgcolor=\"#FFF2EC\">", C7 = "<p align=\"center\"><a href=\"", C9 = "\">",
                  C10 = "<img src=\"", C12 = "\" border=\"0\" align=\"center\" alt=\"", C14 = "\"></a></p>",
                  C15 = "<p align=\"center\"><font face=\"Arial\" size=\"1\">", C17 = "</font></p>", C18 = "<hr>",
                  C19 = "<br>", C20 = "<p align=\"center\"><font face=\"Arial\"><b><a href=\"", C22 = "\">",
                  C24 = "</a></b></font></p>", C25 = "<p align=\"center\"><font face=\"Arial\" size=\"2\">",
                  C27 = "</font></p>",
                  C28 = "<p align=\"center\"><font face=\"Arial\" size=\"2\">Actual language: ", C30 = "</font></p>",
                  C31 = "<p align=\"center\"><font face=\"Arial\" size=\"2\">Last update: ", C33 = "</font></p>",
                  C34 = "<p align=\"center\"><font face=\"Arial\" size=\"1\">", C36 = "</font></p>",
                  C37 = "<p align=\"center\"><font face=\"Arial\" size=\"1\">Vesk RSS News Reader</font></p>",
                  C38 = "</body>";

// The gaps in the constants' numbers, such as C3 and C8, are the places where a value goes in the
// fullest page. C18 and C19 are alternatives: the rule follows when there is an image url, the
// line break when there is none.
TEST(PageBuilder, ChannelPage) {
  TRssHead Full;
  Full.Encoding = "windows-1251"; // never shown
  // Version and TTL have no row in any case either, so a builder that starts printing them fails
  // the first case.
  Full.Version = "2.0";
  Full.TTL = 60;
  // The title and descriptions are page text, so their tags and quotes must come through
  // unchanged. Link, image url and image title stand inside attributes, where each double quote
  // becomes &quot; while the bare & before b=1 stays as it is.
  Full.Title = "News <i>&</i>";
  Full.Link = "http://e.com/?q=\"a\"&b=1";
  Full.Description = "<b>Desc</b> \"quoted\"";
  Full.Language = "en-us";
  Full.LastBuildDate = "Mon, 14 Dec 2026 10:00:00 GMT";
  Full.Copyright = "(c) \"Us\"";
  // Filled by position: the rows below expect the first value in src, the second in alt, the third
  // in the anchor's href and the fourth as the small text under the image.
  Full.Image = {"http://e.com/i.png?\"x\"", "Logo \"L\"", "http://e.com/", "Image <desc>"};

  TRssHead None;

  // A missing link does not drop its anchor: the rows expect an empty href around both the image
  // and the title. The code "xx" still goes into the meta element as given, but the readable
  // language line says "undefined".
  TRssHead UrlOnly; // image url without link, title without link, unknown language
  UrlOnly.Image.Url = "u";
  UrlOnly.Title = "T";
  UrlOnly.Language = "xx";

  TRssHead DescNoUrl; // an image description without an image url is not shown
  DescNoUrl.Image.Description = "D";
  DescNoUrl.Image.Title = "IT";
  // The three spaces get a paragraph of their own, so trimming the description before testing
  // whether it is empty would break this case.
  DescNoUrl.Description = "   "; // blanks count as present

  // An empty string among the rows adds no bytes; it marks where an empty value stands. C7, "", C9
  // for example gives an anchor with href="".
  struct {
    const char *Name;
    TRssHead Head;
    std::vector<std::string> Rows;
  } Cases[] = {
      {"every value",
       Full,
       {C1,
        C2,
        "en-us",
        C4,
        C5,
        C6,
        C7,
        "http://e.com/",
        C9,
        C10,
        "http://e.com/i.png?&quot;x&quot;",
        C12,
        "Logo &quot;L&quot;",
        C14,
        C15,
        "Image <desc>",
        C17,
        C18,
        C20,
        "http://e.com/?q=&quot;a&quot;&b=1",
        C22,
        "News <i>&</i>",
        C24,
        C25,
        "<b>Desc</b> \"quoted\"",
        C27,
        C28,
        "English (United States)",
        C30,
        C31,
        "Mon, 14 Dec 2026 10:00:00 GMT",
        C33,
        C34,
        "(c) \"Us\"",
        C36,
        C37,
        C38}},
      {"nothing set", None, {C1, C5, C6, C19, C37, C38}},
      {"image url only, title without link, unknown language",
       UrlOnly,
       {C1,  C2,  "xx", C4, C5,  C6,  C7,  "",  C9,          C10, "u", C12, "",
        C14, C18, C20,  "", C22, "T", C24, C28, "undefined", C30, C37, C38}},
      {"image description without url", DescNoUrl, {C1, C5, C6, C19, C25, "   ", C27, C37, C38}},
  };
  for (const auto &Case : Cases) {
    // All cases run through one loop, so the name is what tells which of them failed. The check
    // does not stop the test, and later cases still run.
    SCOPED_TRACE(Case.Name);
    EXPECT_BYTES_EQ(Join(Case.Rows), BuildChannelPage(Case.Head));
  }
}

// Only the title paragraph is unconditional. Description, link and date each bring their paragraph
// when they hold a value, and the language element comes from the channel's head, not from the
// item.
TEST(PageBuilder, ItemPage) {
  const std::string I1 = "<head>", I2 = "<meta http-equiv=\"Content-Language\" content=\"", I4 = "\">", I5 = "</head>",
                    I6 = "<body bgcolor=\"#FFF2EC\">",
                    I7 = "<p align=\"center\"><b><font face=\"Verdana\" size=\"2\" color=\"#000080\">",
                    I9 = "</font></b></p>", I10 = "<p><font face=\"Verdana\" size=\"2\">", I12 = "</font></p>",
                    I13 = "<p><font face=\"Verdana\" size=\"2\"><a href=\"", I15 = "\">[+]</a></font></p>",
                    I16 = "<p><font face=\"Verdana\" size=\"1\">Published date: ", I18 = "</font></p>", I19 = "</body>";
  TRssHead English;
  English.Language = "en";
  English.Title = "Channel"; // the channel's own values never show on an item page
  TRssHead NoLanguage;

  // Filled by position: title, description, link, date, category. The category has no row, so one
  // that reaches the page shows up as extra bytes.
  TRssItem Full{"Title <b>x</b>", "<p>Body</p>", "http://e.com/a?\"q\"", "Tue, 15 Dec 2026", "Hidden category", "", {}};
  TRssItem TitleOnly{"Only", "", "", "", "C", "", {}};
  TRssItem Empty;

  struct {
    const char *Name;
    TRssItem Item;
    TRssHead Head;
    std::vector<std::string> Rows;
  } Cases[] = {
      {"every value, channel language",
       Full,
       English,
       {I1, I2, "en", I4, I5, I6, I7, "Title <b>x</b>", I9, I10, "<p>Body</p>", I12, I13,
        "http://e.com/a?&quot;q&quot;", I15, I16, "Tue, 15 Dec 2026", I18, I19}},
      {"title only, no language", TitleOnly, NoLanguage, {I1, I5, I6, I7, "Only", I9, I19}},
      {"empty title still has its paragraph", Empty, English, {I1, I2, "en", I4, I5, I6, I7, "", I9, I19}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_BYTES_EQ(Join(Case.Rows), BuildItemPage(Case.Item, Case.Head));
  }
}

// With TitleLinks the title links to the item's address in its own colour; without a link it stays text.
TEST(PageBuilder, ItemTitleLinkedOnRequest) {
  TRssItem Linked{"Title <b>x</b>", "", "http://e.com/a?\"q\"", "", "", "", {}};
  const std::string Page = BuildItemPage(Linked, TRssHead(), DesignPageColours(), true);
  // The fragment runs from the font's colour to the end of the paragraph, which pins the anchor
  // inside the font element. There "color: inherit" gives the link the title's colour instead of
  // the browser's link colour. The title's markup stays raw while the quotes in the address are
  // escaped.
  EXPECT_NE(std::string::npos, Page.find("color=\"#000080\"><a href=\"http://e.com/a?&quot;q&quot;\" style=\"color: "
                                         "inherit\">Title <b>x</b></a></font></b></p>"))
      << Page;
  TRssItem Unlinked{"Only", "", "", "", "", "", {}};
  EXPECT_EQ(BuildItemPage(Unlinked, TRssHead()), BuildItemPage(Unlinked, TRssHead(), DesignPageColours(), true));
}

TEST(PageBuilder, AboutPage) {
  TPopups Links;
  // SiteLink is used twice, as the logo's href and, with /logo.jpg appended, as the image's
  // address. The quotes in ProductsLink check that this address is escaped too.
  Links.SiteLink = "vesk://about";
  Links.MailLink = "mailto:a@b";
  Links.ProductsLink = "vesk://about/\"products\"";
  // Texts stored scrambled are unscrambled here rather than written out, so these rows follow the
  // stored wording and fix only its place and the markup around it.
  const std::vector<std::string> Rows = {
      "<body bgcolor=\"#FFF2EC\">",
      "<div align=\"center\"><table border=\"1\" style=\"border-collapse: collapse\" width=\"140\" height=\"140\">",
      "<tr><td bgcolor=\"#FFFFFF\" align=\"center\"><a href=\"",
      "vesk://about",
      "\">",
      "<img src=\"",
      "vesk://about",
      "/logo.jpg",
      "\" border=\"0\" align=\"center\" alt=\"",
      QuoteAttribute(UnscrambleText(SAboutLogoAlt)),
      "\"></a></td>",
      "</tr></table></div>",
      "<p align=\"center\"><font face=\"Verdana\"><font color=\"#006699\"><b>",
      UnscrambleText(SCaption),
      "<br></b>",
      "</font><font size=\"1\">for RSS version 2.1</font></font></p>",
      "<p align=\"center\"><font face=\"Arial\" size=\"1\">",
      UnscrambleText(SAboutSmallPrint1),
      "<br>",
      UnscrambleText(SAboutSmallPrint2),
      "</font></p>",
      "<p align=\"center\"><font face=\"Arial\" size=\"2\">",
      UnscrambleText(SAboutMailWords),
      "<a href=\"",
      "mailto:a@b",
      "\">e-mail</a></font><br>",
      "<font face=\"Arial\" size=\"2\">download more free products... click ",
      "<a href=\"",
      "vesk://about/&quot;products&quot;",
      "\">HERE</a></font></p>",
      "</body>",
  };
  const std::string Page = BuildAboutPage(Links);
  EXPECT_BYTES_EQ(Join(Rows), Page);
  EXPECT_EQ(std::string::npos, Page.find("Content-Language"));
  EXPECT_EQ(std::string::npos, Page.find("http")); // whole offline with the program's own links
  // The expected rows get the caption from the same call, so an empty result could match on both
  // sides and pass the byte comparison. This check rules that out.
  EXPECT_FALSE(UnscrambleText(SCaption).empty());
}

// Existing entities are left alone, so &amp; does not turn into &amp;amp;. Since < > and the
// single quote also pass through, the result suits only attributes enclosed in double quotes.
TEST(PageBuilder, QuoteAttributeChangesOnlyDoubleQuotes) {
  EXPECT_EQ("a&quot;b&quot;&amp;<'>", QuoteAttribute("a\"b\"&amp;<'>"));
  EXPECT_EQ("", QuoteAttribute(""));
}

} // namespace
} // namespace vesk
