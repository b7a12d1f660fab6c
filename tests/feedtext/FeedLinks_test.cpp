// Links handed over from outside, as one table: every address form, link files (".url",
// ".desktop") and local RSS files with and without their self address, and the refused ones,
// whose messages must name what was refused.
#include "feedtext/FeedLinks.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Three links compete here and only the one with rel="self" is the feed address: the hub link
// stands first, and the plain link names the site. The title carries outer blanks, a line break
// and an entity, so the expected "Example News & more" shows that blanks are trimmed and joined.
const char *const SelfRss =
    "<?xml version=\"1.0\"?>\n"
    "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel>\n"
    "<title>  Example\n  News &amp; more </title>\n"
    "<atom:link href=\"http://other.example/hub\" rel=\"hub\"/>\n"
    "<atom:link href=\"https://news.example/rss.xml\" rel=\"self\" type=\"application/rss+xml\"/>\n"
    "<link>https://news.example/</link></channel></rss>\n";

// One row serves both outcomes. For a refused link the Url field is not compared, because the loop
// demands an empty address for every refusal.
struct TLinkCase {
  const char *Name;
  std::string Link;
  bool Accepted;
  std::string Url;   // when accepted
  std::string Title; // when accepted; otherwise a text the refusal must contain
};

// The files are written first, since the table needs their full paths both as links and inside the
// expected refusals. Dir has to live until the loop ends, because ResolveFeedLink reads the files
// there.
TEST(FeedLinks, EveryFormAndTheRefusedOnes) {
  test::TTempDir Dir;
  // Returns the full path of the written file, so a row can hand it over as the link and quote it
  // in the expected message.
  auto Write = [&](const std::string &Name, const std::string &Text) {
    test::WriteFileBytes(Dir.File(Name), Text);
    return Dir.File(Name);
  };
  // The extension is in capitals, the name holds a blank and the lines end in CR LF. The expected
  // title "Daily News" is the file name without its extension, and the file URI row reaches the
  // same file through "%20".
  const std::string Shortcut = Write("Daily News.URL", "[InternetShortcut]\r\nURL=feed://daily.example/rss\r\n");
  // Name differs from the file name in its capital letter, so the expected "Weekly" can only come
  // from the Name key.
  const std::string Desktop =
      Write("weekly.desktop", "[Desktop Entry]\nType=Link\nName=Weekly\nURL=https://weekly.example/feed\n");
  // Without a Name key the title falls back to the file name without extension, "unnamed".
  const std::string Unnamed = Write("unnamed.desktop", "[Desktop Entry]\nType=Link\nURL=http://u.example/\n");
  // The address itself is an acceptable http one, so it is the Type that gets this entry refused.
  const std::string App = Write("app.desktop", "[Desktop Entry]\nType=Application\nURL=http://a.example/\n");
  const std::string OtherLink = Write("ftp.url", "[InternetShortcut]\nURL=ftp://files.example/\n");
  const std::string Rss = Write("feed.xml", SelfRss);
  const std::string Untitled = Write("untitled", "<rss xmlns:a=\"http://www.w3.org/2005/Atom\"><channel>"
                                                 "<a:link rel=\"self\" href=\"feed:https://u.example/x\"/>"
                                                 "</channel></rss>");
  // This link has rel="self" but no Atom namespace, so it must not count as the self address.
  const std::string NoSelf = Write("noself.rss", "<rss><channel><title>T</title>"
                                                 "<link rel=\"self\" href=\"http://not-atom.example/\"/>"
                                                 "</channel></rss>");
  // A well-formed Atom file with a self link is still refused here, because the loop calls
  // ResolveFeedLink without naming any formats.
  const std::string Atom = Write("atom.xml", "<feed xmlns=\"http://www.w3.org/2005/Atom\">"
                                             "<link rel=\"self\" href=\"http://atom.example/\"/></feed>");
  // The content reads like an address, but a handed-over file is judged as a file and its text is
  // not followed as a link.
  const std::string Text = Write("notes.txt", "http://looks.example/like-a-link\n");
  const std::string Missing = Dir.File("missing.xml");

  const TLinkCase Cases[] = {
      {"http", "http://a.example/rss?x=1", true, "http://a.example/rss?x=1", "http://a.example/rss?x=1"},
      {"https in capitals", "HTTPS://b.example/", true, "HTTPS://b.example/", "HTTPS://b.example/"},
      {"feed://", "feed://c.example/path/rss", true, "http://c.example/path/rss", "http://c.example/path/rss"},
      {"feed:https://", "feed:https://d.example/a", true, "https://d.example/a", "https://d.example/a"},
      {"feed:http://", "Feed:http://e.example:8080/a", true, "http://e.example:8080/a", "http://e.example:8080/a"},
      {".url file", Shortcut, true, "http://daily.example/rss", "Daily News"},
      {".url file as a file URI", "file://" + Dir.Path() + "/Daily%20News.URL", true, "http://daily.example/rss",
       "Daily News"},
      {"file URI naming localhost", "file://localhost" + Dir.Path() + "/weekly.desktop", true,
       "https://weekly.example/feed", "Weekly"},
      {".desktop link", Desktop, true, "https://weekly.example/feed", "Weekly"},
      {".desktop link without a name", Unnamed, true, "http://u.example/", "unnamed"},
      {"RSS file", Rss, true, "https://news.example/rss.xml", "Example News & more"},
      {"RSS file without a title", Untitled, true, "https://u.example/x", "https://u.example/x"},

      {"RSS file without self link", NoSelf, false, "", "\"" + NoSelf + "\" does not name its feed address"},
      {"Atom file", Atom, false, "", "\"" + Atom + "\" is neither a link file nor an RSS feed"},
      {"text file", Text, false, "", "\"" + Text + "\" is neither"},
      {"missing file", Missing, false, "", "\"" + Missing + "\" cannot be read"},
      {"folder", Dir.Path(), false, "", "\"" + Dir.Path() + "\" cannot be read"},
      {"application entry", App, false, "", "\"" + App + "\" holds no feed address"},
      {"link file to another scheme", OtherLink, false, "", "\"" + OtherLink + "\" holds no feed address"},
      {"other scheme", "ftp://f.example/rss", false, "", "\"ftp://f.example/rss\" is neither"},
      {"feed: with another scheme", "feed:ftp://f.example/", false, "", "\"feed:ftp://f.example/\""},
      {"no host", "http:///path", false, "", "\"http:///path\""},
      {"empty feed address", "feed://", false, "", "\"feed://\""},
      {"blank inside", "http://a.example/x y", false, "", "\"http://a.example/x y\""},
      {"line break inside", "http://a.example/\nx", false, "", "is neither"},
      {"remote file URI", "file://host.example/x.url", false, "", "\"file://host.example/x.url\""},
      {"relative path", "feed.xml", false, "", "\"feed.xml\""},
      {"empty", "", false, "", "\"\" is neither"},
  };
  for (const TLinkCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TFeedLink Got = ResolveFeedLink(C.Link);
    // A non-fatal check, so one wrong row does not hide the results of the rows after it.
    EXPECT_EQ(C.Accepted, Got.Accepted) << Got.Refusal;
    if (C.Accepted) {
      EXPECT_EQ(C.Url, Got.Url);
      EXPECT_EQ(C.Title, Got.Title);
      EXPECT_TRUE(Got.Refusal.empty());
    } else {
      // Only a part of the message is compared, usually the quoted link. The row with a line break
      // checks just the words "is neither", without the link.
      EXPECT_NE(Got.Refusal.find(C.Title), std::string::npos) << Got.Refusal;
      EXPECT_TRUE(Got.Url.empty());
    }
  }
}

TEST(FeedLinks, BrokenOrHostileRssFilesAreNoFeeds) {
  // Both start non-empty, so the check after the failed call proves that FindRssSelfLink clears
  // the address even when it finds none.
  std::string Url = "x", Title = "x";
  EXPECT_FALSE(FindRssSelfLink("<rss><channel><title>cut", Url, Title));
  EXPECT_TRUE(Url.empty());
  // An entity that would read a file is not expanded into the title.
  const std::string External = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                               "<rss xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel><title>&e;</title>"
                               "<atom:link rel=\"self\" href=\"http://h.example/\"/></channel></rss>";
  // The unexpanded entity does not spoil the file: the self link is still found, and only the
  // title stays empty.
  ASSERT_TRUE(FindRssSelfLink(External, Url, Title));
  EXPECT_EQ("http://h.example/", Url);
  EXPECT_EQ("", Title);
  // A root in a namespace is not RSS 2.0.
  EXPECT_FALSE(FindRssSelfLink("<rss xmlns=\"http://example/ns\"><channel/></rss>", Url, Title));
}

} // namespace

namespace {

// An Atom file handed over is a feed only when Atom is read: its link rel="self" and its title.
TEST(FeedLinks, AtomFilesWhenAtomIsRead) {
  test::TTempDir Dir;
  const std::string Atom = Dir.File("feed.atom");
  test::WriteFileBytes(Atom, "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"https://atom.example/\">"
                             "<title type=\"html\">Atom &amp;amp;\n News</title>"
                             "<link rel=\"alternate\" href=\"https://atom.example/\"/>"
                             "<link rel=\"self\" href=\"feeds/all.atom\"/></feed>");
  const std::string NoSelf = Dir.File("noself.atom");
  test::WriteFileBytes(NoSelf, "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>T</title></feed>");

  // The same file goes through both calls, so the list of formats is the only thing that can turn
  // the refusal into an accepted link.
  const TFeedLink Off = ResolveFeedLink(Atom);
  EXPECT_FALSE(Off.Accepted);
  EXPECT_NE(std::string::npos, Off.Refusal.find("is neither a link file nor an RSS feed.")) << Off.Refusal;

  const TFeedFormats WithAtom = ParseFeedFormats("rss,atom");
  const TFeedLink On = ResolveFeedLink("file://" + Atom, WithAtom);
  ASSERT_TRUE(On.Accepted) << On.Refusal;
  EXPECT_EQ("https://atom.example/feeds/all.atom", On.Url);
  EXPECT_EQ("Atom & News", On.Title);

  // With Atom on, the file is recognised as a feed, so the refusal changes from "is neither" to
  // the missing feed address.
  const TFeedLink Missing = ResolveFeedLink(NoSelf, WithAtom);
  EXPECT_FALSE(Missing.Accepted);
  EXPECT_NE(std::string::npos, Missing.Refusal.find("does not name its feed address")) << Missing.Refusal;

  // RSS files are read as before with Atom on.
  const std::string Rss = Dir.File("feed.rss");
  test::WriteFileBytes(Rss, SelfRss);
  const TFeedLink RssOn = ResolveFeedLink(Rss, WithAtom);
  ASSERT_TRUE(RssOn.Accepted);
  EXPECT_EQ("https://news.example/rss.xml", RssOn.Url);
}

} // namespace
