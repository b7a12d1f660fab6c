// The [Reader] reading settings in the real main window, with feeds served from 127.0.0.1: an Atom
// feed listed and its item page shown when Atom is read and the design's box when it is not; a web
// page's own feed taken (Yes) or not (No) with discovery on; a feed named by its address renamed
// after its channel, and a typed name kept; Refresh all (F5) counting an Atom and an RSS 1.0 feed
// with the formats on, and marking them failed with RSS alone.
#include "MainFormTestKit.h"

#include "common/TestSupport.h"
#include "content/ContentForm.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;

const std::string SAtom = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<!-- served by the test -->\n"
                          "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\"><title>Loopback Atom</title>"
                          "<link href=\"/\"/>"
                          "<entry><title>History of the &lt;blink&gt; tag</title><link href=\"posts/1.html\"/>"
                          "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>Atom <b>body</b>"
                          "</p></div></content><updated>2026-12-14T09:00:00Z</updated></entry>"
                          "<entry><title type=\"html\">&lt;i&gt;Second&lt;/i&gt;</title></entry></feed>\n";

const std::string SRss = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Page Feed News</title>"
                         "<item><title>From the page's feed</title></item></channel></rss>\n";

const std::string SRdf = "<?xml version=\"1.0\"?>\n"
                         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                         "xmlns=\"http://purl.org/rss/1.0/\"><channel rdf:about=\"http://example.com/\">"
                         "<title>Loopback RDF</title><link>http://example.com/</link><description>d</description>"
                         "</channel><item rdf:about=\"http://example.com/1\"><title>One</title>"
                         "<link>http://example.com/1</link></item><item rdf:about=\"http://example.com/2\">"
                         "<title>Two</title><link>http://example.com/2</link></item><item "
                         "rdf:about=\"http://example.com/3\"><title>Three</title><link>http://example.com/3</link>"
                         "</item></rdf:RDF>\n";

const std::string SJson = R"({"version": "https://jsonfeed.org/version/1.1", "title": "Loopback JSON",
  "home_page_url": "/", "items": [
  {"id": "1", "url": "posts/1.html", "title": "Brace <yourself>", "content_html": "<p>JSON <b>body</b></p>",
   "date_published": "2026-12-14T09:00:00Z", "tags": ["news"]},
  {"id": 2, "title": "Second", "content_text": "plain"}]})";

const std::string SPage =
    "<!DOCTYPE html><html><head><title>A Blog</title>"
    "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Posts\" href=\"/feeds/rss.xml\">"
    "</head><body><p>Welcome</p></body></html>\n";

TLoopbackServer &Server() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    Srv->Route("/blog/atom.xml", TLoopbackServer::Fixed(200, "OK", SAtom));
    Srv->Route("/feeds/rss.xml", TLoopbackServer::Fixed(200, "OK", SRss));
    Srv->Route("/feeds/rdf.xml", TLoopbackServer::Fixed(200, "OK", SRdf));
    Srv->Route("/blog/", TLoopbackServer::Fixed(200, "OK", SPage, "text/html"));
    Srv->Route("/feeds/feed.json", TLoopbackServer::Fixed(200, "OK", SJson, "application/feed+json"));
    Srv->Route("/feeds/bad.json", TLoopbackServer::Fixed(200, "OK", "{\"version\": 2}", "application/json"));
    Srv->Route("/good.xml", TLoopbackServer::Fixed(200, "OK", test::ReadFileBytes(test::DataFile("feed_good.xml"))));
    return Srv;
  }();
  return *S;
}

class MainFormFormats : public test::TWindowTest {
protected:
  // A window over these feeds and [Reader] keys, shown.
  void Start(const std::vector<TFeed> &Feeds, const std::string &Formats, bool Discover) {
    test::TWindowStart With;
    With.Feeds = Feeds;
    With.Keys = {{"Reader", "Formats", Formats}, {"Reader", "Discover", Discover ? "1" : "0"}};
    TWindowTest::Start(With);
  }

  // Downloads the feed at Position of the list.
  void RunChain(int Position) {
    TWindowTest::RunChain(Position);
    EXPECT_TRUE(Form->DownloadBt.get_sensitive());
    EXPECT_TRUE(test::FilesIn(Downloads.Path()).empty());
  }

  std::string ShownPage() { return test::PageHtml(Content->WebBrowser().Native()); }

};

TEST_F(MainFormFormats, AtomFeedListedAndShownWhenAtomIsRead) {
  const std::string Address = Server().Url("/blog/atom.xml");
  Start({{"Atom", Address}}, "rss, ATOM", false);
  RunChain(0);
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Shown[0].Text;
  EXPECT_EQ("2 items ready", Form->ItemsLabel.get_text());
  ASSERT_EQ(2, Form->Items().Count());
  EXPECT_EQ("History of the <blink> tag", Form->Items().Cell(0, 0));
  EXPECT_EQ("Second", Form->Items().Cell(1, 0));
  EXPECT_EQ((std::vector<std::string>{"Title", "Date"}), Form->Items().Columns());
  EXPECT_EQ("2026-12-14T09:00:00Z", Form->Items().Cell(0, 1));
  EXPECT_EQ("atom1.0", Form->Loader().RssHead().Version);
  EXPECT_NE(std::string::npos, ShownPage().find("Loopback Atom"));

  Form->Items().Select(0);
  const std::string Page = ShownPage();
  EXPECT_NE(std::string::npos, Page.find("History of the &lt;blink&gt; tag")) << Page;
  EXPECT_NE(std::string::npos, Page.find("<p>Atom <b>body</b></p>")) << Page;
  // The relative link, resolved against the feed's address.
  EXPECT_NE(std::string::npos, Page.find("href=\"" + Server().Url("/blog/posts/1.html") + "\"")) << Page;
  // A typed name is never changed.
  EXPECT_EQ((std::vector<std::string>{"Atom=" + Address}), test::StoredFeeds());
}

// A JSON feed double-clicked in the Sites list lists its items and shows their pages; a JSON text
// that is no JSON feed gets its sentence, and with JSON off the design's box.
TEST_F(MainFormFormats, JsonFeedDoubleClickedListsItsItems) {
  Start({{"Json", Server().Url("/feeds/feed.json")}, {"Bad", Server().Url("/feeds/bad.json")}}, "rss,json", false);
  Form->PageControl.set_current_page(0);
  test::PumpUntil([&] { return Form->Sites().List.get_bin_window() && Form->Sites().List.get_bin_window()->get_height() > 0; },
                  5000);
  Form->Sites().Select(test::FeedRow(0));
  test::DoubleClickRow(Form->Sites().List, test::FeedRow(0));
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning(); }, 5000));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 30000));
  test::PumpFor(50);
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Shown[0].Text;
  EXPECT_TRUE(test::FilesIn(Downloads.Path()).empty());
  EXPECT_EQ("2 items ready", Form->ItemsLabel.get_text());
  ASSERT_EQ(2, Form->Items().Count());
  EXPECT_EQ("Brace <yourself>", Form->Items().Cell(0, 0));
  EXPECT_EQ("Second", Form->Items().Cell(1, 0));
  EXPECT_EQ("json1.1", Form->Loader().RssHead().Version);
  EXPECT_NE(std::string::npos, ShownPage().find("Loopback JSON"));
  Form->Items().Select(0);
  const std::string Page = ShownPage();
  EXPECT_NE(std::string::npos, Page.find("<p>JSON <b>body</b></p>")) << Page;
  EXPECT_NE(std::string::npos, Page.find("href=\"" + Server().Url("/feeds/posts/1.html") + "\"")) << Page;

  RunChain(1);
  EXPECT_EQ((std::vector<std::string>{
                "Error, the feed's JSON names no JSON Feed version (https://jsonfeed.org/version/1 or 1.1)."}),
            Dialogs.Texts(TBoxKind::Plain));
  TearDown();
  Dialogs.Shown.clear();
  Start({{"Json", Server().Url("/feeds/feed.json")}}, "rss,atom,rdf", false);
  RunChain(0);
  EXPECT_EQ(std::vector<std::string>{"Error, no RSS format."}, Dialogs.Texts(TBoxKind::Plain));
}

// An RSS feed lists and shows the same bytes with every format on as with RSS alone.
TEST_F(MainFormFormats, RssFeedUnchangedByTheFormats) {
  std::vector<std::string> Shown[2];
  const char *Formats[] = {"rss", "rss,atom,rdf"};
  for (int I = 0; I < 2; ++I) {
    SCOPED_TRACE(Formats[I]);
    Start({{"Good", Server().Url("/good.xml")}}, Formats[I], true);
    RunChain(0);
    EXPECT_TRUE(Dialogs.Shown.empty());
    ASSERT_EQ(2, Form->Items().Count());
    Shown[I].push_back(Form->ItemsLabel.get_text());
    for (int Row = 0; Row < Form->Items().Count(); ++Row)
      for (size_t Column = 0; Column < Form->Items().Columns().size(); ++Column)
        Shown[I].push_back(Form->Items().Cell(Row, static_cast<int>(Column)));
    Shown[I].push_back(ShownPage());
    Form->Items().Select(0);
    Shown[I].push_back(ShownPage());
    TearDown();
  }
  EXPECT_EQ(Shown[0], Shown[1]);
  EXPECT_NE(std::string::npos, Shown[1].back().find("First <b>story</b>"));
}

// With RSS alone an Atom feed gets the design's box; the status line then says which format it is,
// and the user is offered once to read Atom too (No here: asked never again).
TEST_F(MainFormFormats, AtomFeedGetsTheDesignsBoxWhenOnlyRssIsRead) {
  Start({{"Atom", Server().Url("/blog/atom.xml")}}, "rss", false);
  RunChain(0);
  ASSERT_EQ(2u, Dialogs.Shown.size());
  EXPECT_EQ(TBoxKind::Plain, Dialogs.Shown[0].Kind);
  EXPECT_EQ("Error, no RSS format.", Dialogs.Shown[0].Text);
  EXPECT_EQ(TBoxKind::Confirm, Dialogs.Shown[1].Kind);
  EXPECT_EQ("This feed is Atom. Read Atom feeds too?", Dialogs.Shown[1].Text);
  EXPECT_EQ("Error, no RSS format. This feed is Atom.", Form->ItemsLabel.get_text());
  EXPECT_EQ(0, Form->Items().Count());
  EXPECT_EQ("rss", TIniFile(GetSettingsPath()).ReadString("Reader", "Formats", ""));
  RunChain(0);
  EXPECT_EQ(3u, Dialogs.Shown.size()) << "the design's box only";
}

// Yes turns the format on, saves it and reads the feed again; the next format is offered by itself,
// and a feed the background marked failed for it is fetched again.
TEST_F(MainFormFormats, YesToTheOfferReadsTheFormatFromThenOn) {
  test::StartGtkWithPrivateFolders();
  for (const char *Suffix : {"", "-wal", "-shm"})
    ::unlink((GetStorePath() + Suffix).c_str());
  Start({{"Atom", Server().Url("/blog/atom.xml")}, {"RDF", Server().Url("/feeds/rdf.xml")}}, "rss", false);
  Form->Refresher().RefreshAll();
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000));
  test::PumpFor(50);
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(0)), "The last refresh failed: Error, no RSS format. This feed is Atom.");
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(1)),
            "The last refresh failed: Error, no RSS format. This feed is RSS 1.0.");
  Dialogs.Confirmations = {true};
  RunChain(0);
  ASSERT_EQ(2u, Dialogs.Shown.size());
  EXPECT_EQ("This feed is Atom. Read Atom feeds too?", Dialogs.Shown[1].Text);
  EXPECT_EQ("2 items ready", Form->ItemsLabel.get_text());
  EXPECT_EQ(2, Form->Items().Count());
  EXPECT_EQ("rss,atom", TIniFile(GetSettingsPath()).ReadString("Reader", "Formats", ""));
  EXPECT_EQ("atom", TIniFile(GetSettingsPath()).ReadString("Reader", "FormatsOffered", ""));

  Dialogs.Confirmations = {true};
  RunChain(1);
  ASSERT_EQ(4u, Dialogs.Shown.size());
  EXPECT_EQ("This feed is RSS 1.0. Read RSS 1.0 feeds too?", Dialogs.Shown[3].Text);
  EXPECT_EQ(3, Form->Items().Count());
  EXPECT_EQ("rss,atom,rdf", TIniFile(GetSettingsPath()).ReadString("Reader", "Formats", ""));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000));
  test::PumpFor(50);
  EXPECT_EQ(Form->Sites().Hint(test::FeedRow(0)), "") << "fetched again";
  EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(0)), 2);
}

TEST_F(MainFormFormats, PageFeedTakenOnYes) {
  const std::string Page = Server().Url("/blog/"), Feed = Server().Url("/feeds/rss.xml");
  Start({{"Other", "http://other.example/"}, {"Blog", Page}}, "rss", true);
  Dialogs.Confirmations = {true};
  RunChain(1);
  ASSERT_EQ(1u, Dialogs.Shown.size());
  EXPECT_EQ(TBoxKind::Confirm, Dialogs.Shown[0].Kind);
  EXPECT_EQ("This page names a feed: Posts (" + Feed + "). Use it for this feed?", Dialogs.Shown[0].Text);
  EXPECT_EQ((std::vector<std::string>{"Other=http://other.example/", "Blog=" + Feed}), test::StoredFeeds());
  EXPECT_EQ(Feed, Form->Sites().Cell(test::FeedRow(1), 1));
  EXPECT_EQ(test::FeedRow(1), Form->Sites().Selected());
  ASSERT_EQ(1, Form->Items().Count());
  EXPECT_EQ("From the page's feed", Form->Items().Cell(0, 0));
}

TEST_F(MainFormFormats, PageFeedRefusedOnNo) {
  const std::string Page = Server().Url("/blog/");
  Start({{"Blog", Page}}, "rss", true);
  Dialogs.Confirmations = {false};
  RunChain(0);
  ASSERT_EQ(2u, Dialogs.Shown.size());
  EXPECT_EQ(TBoxKind::Confirm, Dialogs.Shown[0].Kind);
  EXPECT_EQ(TBoxKind::Plain, Dialogs.Shown[1].Kind);
  EXPECT_EQ("Error, no RSS format.", Dialogs.Shown[1].Text);
  EXPECT_EQ((std::vector<std::string>{"Blog=" + Page}), test::StoredFeeds());
  EXPECT_EQ(0, Form->Items().Count());
}

TEST_F(MainFormFormats, NoQuestionWithoutDiscovery) {
  Start({{"Blog", Server().Url("/blog/")}}, "rss,atom,rdf", false);
  RunChain(0);
  EXPECT_EQ(std::vector<std::string>{"Error, no RSS format."}, Dialogs.Texts(TBoxKind::Plain));
  EXPECT_TRUE(Dialogs.Texts(TBoxKind::Confirm).empty());
}

TEST_F(MainFormFormats, FeedNamedByItsAddressTakesTheChannelTitle) {
  const std::string Feed = Server().Url("/feeds/rss.xml");
  Start({{Feed, Feed}}, "rss", false);
  RunChain(0);
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ((std::vector<std::string>{"Page Feed News=" + Feed}), test::StoredFeeds());
  EXPECT_EQ("Page Feed News", Form->Sites().Cell(test::FeedRow(0), 0));
  EXPECT_EQ(1, Form->Items().Count());
  // Named now: a second reading changes nothing.
  RunChain(0);
  EXPECT_EQ((std::vector<std::string>{"Page Feed News=" + Feed}), test::StoredFeeds());
}

// Refresh all reads as a double-click does: with the formats on, the Atom feed's two entries and
// the RSS 1.0 feed's three items are counted; with RSS alone both are marked failed.
TEST_F(MainFormFormats, RefreshAllReadsTheFormatsADoubleClickReads) {
  for (const bool On : {true, false}) {
    SCOPED_TRACE(On ? "formats on" : "RSS alone");
    test::StartGtkWithPrivateFolders();
    for (const char *Suffix : {"", "-wal", "-shm"}) // counts of an earlier run would stay
      ::unlink((GetStorePath() + Suffix).c_str());
    Start({{"Atom", Server().Url("/blog/atom.xml")}, {"RDF", Server().Url("/feeds/rdf.xml")}},
          On ? "rss,atom,rdf" : "rss", false);
    GdkEvent *Key = gdk_event_new(GDK_KEY_PRESS);
    Key->key.window = GDK_WINDOW(g_object_ref(Form->get_window()->gobj()));
    Key->key.keyval = GDK_KEY_F5;
    gtk_widget_event(GTK_WIDGET(Form->gobj()), Key);
    gdk_event_free(Key);
    ASSERT_TRUE(Form->Refresher().RoundRunning()) << "F5 started no round";
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000));
    test::PumpFor(50);
    EXPECT_TRUE(Dialogs.Shown.empty());
    if (On) {
      EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(0)), 2);
      EXPECT_EQ(Form->Sites().NewCount(test::FeedRow(1)), 3);
      EXPECT_EQ(Form->Sites().Hint(test::FeedRow(0)), "");
      EXPECT_EQ(Form->Sites().Hint(test::FeedRow(1)), "");
      EXPECT_EQ(Form->ItemsLabel.get_text(), "refresh done: 2 feeds");
    } else {
      for (int Row : {test::FeedRow(0), test::FeedRow(1)}) {
        EXPECT_EQ(Form->Sites().NewCount(Row), 0) << Row;
        EXPECT_EQ(Form->Sites().Hint(Row).rfind("The last refresh failed: Error, no RSS format. This feed is ", 0), 0u)
            << Row;
      }
      EXPECT_EQ(Form->ItemsLabel.get_text(), "refresh done: 2 feeds, 2 failed");
    }
    TearDown();
  }
}

} // namespace
} // namespace vesk
