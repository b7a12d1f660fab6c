// The dark style on the built pages: every text colour a dark page declares (its style sheet and
// its attributes, links included) against every background it declares, by the WCAG contrast
// ratio; the same layout as the design's page; and the design's palette giving today's bytes.
#include "feedtext/PageColours.h"

#include "common/Contrast.h"
#include "feedtext/PageBuilder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace vesk {
namespace {

TRssHead FullChannel() {
  TRssHead Head;
  Head.Title = "Channel <i>title</i>";
  Head.Link = "http://example.test/";
  Head.Description = "About the <b>channel</b>";
  Head.Language = "en-us";
  Head.LastBuildDate = "Mon, 01 Jan 2024 10:00:00 GMT";
  Head.Copyright = "(c) Someone";
  Head.Image.Url = "http://example.test/logo.png";
  Head.Image.Link = "http://example.test/";
  Head.Image.Title = "Logo";
  Head.Image.Description = "The logo";
  return Head;
}

TRssItem FullItem() {
  TRssItem Item;
  Item.Title = "An item";
  Item.Description = "Text with <a href=\"http://example.test/x\">a link</a> and <code>code</code>.";
  Item.Link = "http://example.test/item";
  Item.PubDate = "Tue, 02 Jan 2024 08:00:00 GMT";
  Item.Enclosures.push_back({"http://example.test/a.mp3", "audio/mpeg", 1234});
  return Item;
}

TPopups Links() {
  TPopups P;
  P.SiteLink = "vesk://about";
  P.MailLink = "mailto:someone@example.test";
  P.ProductsLink = "vesk://about/products";
  return P;
}

struct TPage {
  const char *Name;
  std::string Dark, Design;
};

std::vector<TPage> Pages() {
  const TRssHead Head = FullChannel();
  TRssHead Bare; // no value at all: the smallest channel page
  return {
      {"channel", BuildChannelPage(Head, DarkPageColours()), BuildChannelPage(Head)},
      {"bare channel", BuildChannelPage(Bare, DarkPageColours()), BuildChannelPage(Bare)},
      {"item", BuildItemPage(FullItem(), Head, DarkPageColours()), BuildItemPage(FullItem(), Head)},
      {"about", BuildAboutPage(Links(), DarkPageColours()), BuildAboutPage(Links())},
  };
}

TEST(PageColours, EveryDarkTextMeetsTheContrastOnEveryBackground) {
  for (const TPage &P : Pages()) {
    SCOPED_TRACE(P.Name);
    const test::TPageDeclaredColours Found = test::DeclaredColours(P.Dark);
    EXPECT_TRUE(Found.Unread.empty()) << Found.Unread.front();
    // The body's text, the four link states and the page background at least.
    ASSERT_GE(Found.Texts.size(), 5u);
    ASSERT_GE(Found.Backgrounds.size(), 2u);
    for (const test::TRgb &Text : Found.Texts)
      for (const test::TRgb &Back : Found.Backgrounds)
        EXPECT_GE(test::ContrastRatio(Text, Back), 4.5) << test::ColourText(Text) << " on " << test::ColourText(Back);
  }
}

TEST(PageColours, DarkPagesAreDarkAndStateTheirLinkColours) {
  for (const TPage &P : Pages()) {
    SCOPED_TRACE(P.Name);
    std::smatch M;
    ASSERT_TRUE(std::regex_search(P.Dark, M, std::regex("<body bgcolor=\"([^\"]+)\" text=\"([^\"]+)\" link=\"([^\"]+)\"")));
    const test::TRgb Back = *test::ParseColour(M[1].str()), Text = *test::ParseColour(M[2].str());
    EXPECT_LT(test::RelativeLuminance(Back), 0.05);      // a dark page,
    EXPECT_GT(test::RelativeLuminance(Text), 0.5);       // light text
    EXPECT_NE(P.Dark.find(":root{color-scheme:dark}"), std::string::npos);
    // Links of the feed's own markup and of ours alike, in every state.
    for (const char *Rule : {"body a:link,", "body a:visited,", "body a:hover,"})
      EXPECT_NE(P.Dark.find(Rule), std::string::npos) << Rule;
  }
}

// Taking out the style sheet and the colour words leaves the design's page: the same rows in
// the same order, so the layout is the design's.
TEST(PageColours, DarkPagesKeepTheDesignsLayout) {
  const TPageColours &D = DarkPageColours(), &L = DesignPageColours();
  for (const TPage &P : Pages()) {
    SCOPED_TRACE(P.Name);
    std::string Page = P.Dark;
    auto Replace = [&Page](const std::string &From, const std::string &To) {
      for (size_t At = Page.find(From); At != std::string::npos; At = Page.find(From, At + To.size()))
        Page.replace(At, From.size(), To);
    };
    Replace(D.StyleSheet, "");
    Replace(PageBodyTag(D), PageBodyTag(L));
    Replace(std::string("color=\"") + D.ItemTitle + "\"" + D.ItemTitleClass, std::string("color=\"") + L.ItemTitle + "\"");
    Replace(std::string("color=\"") + D.AboutTitle + "\"" + D.AboutTitleClass,
            std::string("color=\"") + L.AboutTitle + "\"");
    Replace(std::string("bgcolor=\"") + D.LogoCell + "\"", std::string("bgcolor=\"") + L.LogoCell + "\"");
    if (std::string(P.Name) == "about")
      Replace("<head></head><body", "<body"); // its head holds the style sheet only
    EXPECT_EQ(P.Design, Page);
  }
}

TEST(PageColours, TheDesignsPaletteIsTheDefaultAndAddsNothing) {
  const TRssHead Head = FullChannel();
  EXPECT_EQ(BuildChannelPage(Head), BuildChannelPage(Head, DesignPageColours()));
  EXPECT_EQ(BuildItemPage(FullItem(), Head), BuildItemPage(FullItem(), Head, DesignPageColours()));
  EXPECT_EQ(BuildAboutPage(Links()), BuildAboutPage(Links(), DesignPageColours()));
  EXPECT_EQ(PageBodyTag(DesignPageColours()), "<body bgcolor=\"#FFF2EC\">");
  for (const TPage &P : Pages()) {
    SCOPED_TRACE(P.Name);
    EXPECT_EQ(P.Design.find("<style"), std::string::npos);
    EXPECT_EQ(P.Design.find("class="), std::string::npos);
  }
  EXPECT_EQ(&PageColoursFor(false), &DesignPageColours());
  EXPECT_EQ(&PageColoursFor(true), &DarkPageColours());
}

// The checker itself: known ratios, and colours it can't read are reported, not skipped.
TEST(PageColours, ContrastRatiosAsWcagGivesThem) {
  EXPECT_NEAR(test::ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 0.01);
  EXPECT_NEAR(test::ContrastRatio(*test::ParseColour("#777"), *test::ParseColour("#FFFFFF")), 4.48, 0.01);
  EXPECT_NEAR(test::ContrastRatio(*test::ParseColour("rgb(0, 0, 128)"), *test::ParseColour("#FFF2EC")), 14.61, 0.01);
  EXPECT_FALSE(test::ParseColour("rgba(0, 0, 0, 0)"));
  const test::TPageDeclaredColours Found =
      test::DeclaredColours("<style>p{color:#111;background-color:#222}</style><font color=\"navy\">");
  EXPECT_EQ(Found.Texts.size(), 1u);
  EXPECT_EQ(Found.Backgrounds.size(), 1u);
  EXPECT_EQ(Found.Unread, std::vector<std::string>{"navy"});
}

} // namespace
} // namespace vesk
