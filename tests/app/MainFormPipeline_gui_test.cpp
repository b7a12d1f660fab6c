// The loading chain end to end on the real main window: feeds served from 127.0.0.1 by the test
// (good, error statuses, empty, unannounced length, relocations, cut-off and slow bodies, not RSS,
// Atom, refused port, unknown host, a proxy asking for credentials). Each outcome's boxes, the
// button, the label, the progress, the item list, the content window and the temporary folder.
#include "MainFormTestKit.h"

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "net/Download.h"
#include "support/IniFile.h"
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;

// The first title is escaped twice: reading the XML gives "<b>Breaking</b> &amp; news", and the
// list is expected to show "Breaking & news" after the tags are dropped and the entity is
// resolved. Only the first item has a date and only the third a category, so the tests can tell
// empty cells from filled ones. Changing the number of items breaks every check for "3 items
// ready".
const std::string SGoodFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<rss version=\"2.0\"><channel><title>Loopback News</title><link>http://127.0.0.1/</link>"
    "<description>A channel served by the test</description>\n"
    "<item><title>&lt;b&gt;Breaking&lt;/b&gt; &amp;amp; news</title><link>http://127.0.0.1/1</link>"
    "<description>First story body</description><pubDate>Mon, 14 Dec 2026 10:00:00 GMT</pubDate></item>\n"
    "<item><title>Second story</title><description>Second story body</description></item>\n"
    "<item><title>Third story</title><description>Third story body</description><category>Tech</category></item>\n"
    "</channel></rss>\n";

// Well-formed XML with an entry but no rss element, so the chain gets as far as reading and fails
// on the format, not on the download.
const std::string SAtomFeed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Atom</title>"
                              "<entry><title>One</title></entry></feed>\n";

// Pieces of the slow body the window has shown; while not negative, the server sends a piece only
// once the window has shown the one before (so no busy moment can merge two pieces).
std::atomic<int> SlowPiecesShown{-1};

// One server for the whole program; routes are fixed.
TLoopbackServer &Server() {
  // Built on the first call and never deleted, so its routes and request counts last for the whole
  // program. A test that compares counts has to allow for requests made by earlier tests.
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    Srv->Route("/good.xml", TLoopbackServer::Fixed(200, "OK", SGoodFeed));
    Srv->Route("/error500", TLoopbackServer::Fixed(500, "Internal Server Error", "broken"));
    Srv->Route("/empty", TLoopbackServer::Fixed(200, "OK", ""));
    Srv->Route("/nolength", [](int Fd, const test::THttpRequest &) {
      // Same feed as /good.xml; the last argument leaves the length unannounced, so the client
      // learns the size only when the body ends.
      TLoopbackServer::Reply(Fd, 200, "OK", SGoodFeed, "Content-Type: text/xml\r\n", false);
    });
    // /hop1 leads to /good.xml and each later hop to the one before it, so /hopN costs N
    // relocations. /hop3 goes hop3, hop2, hop1, good.xml and loads; /hop6 needs six and ends with
    // the code 302 box.
    for (int i = 1; i <= 6; ++i) {
      const std::string Next = i == 1 ? "/good.xml" : "/hop" + std::to_string(i - 1);
      Srv->Route("/hop" + std::to_string(i), TLoopbackServer::Redirect(Srv->Url(Next)));
    }
    Srv->Route("/cut", [](int Fd, const test::THttpRequest &) {
      // Promises 5000 bytes, sends the first 200 and returns, so the client sees the connection
      // end early.
      TLoopbackServer::Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + SGoodFeed.substr(0, 200));
    });
    Srv->Route("/slow", [](int Fd, const test::THttpRequest &) {
      // The exact length is announced here, which gives the window a total to measure its progress
      // against.
      TLoopbackServer::Send(Fd, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(SGoodFeed.size()) + "\r\n\r\n");
      int Piece = 0;
      for (size_t Off = 0; Off < SGoodFeed.size(); Off += 200, ++Piece) {
        // The pause applies even when the counter is negative, so the body still takes several
        // steps to arrive in a test that does not count pieces.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        // The limit is set anew for each piece. It lets the handler go on if the window never
        // shows a piece, instead of waiting for good.
        const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Piece n goes out once n pieces have been shown: piece 0 at once, piece 1 when the
        // counter reaches 1. At -1 the first condition fails and nothing is waited for.
        while (SlowPiecesShown >= 0 && SlowPiecesShown < Piece && std::chrono::steady_clock::now() < Limit)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // substr cuts the count at the end of the string, so the last piece may be shorter than
        // 200 bytes.
        TLoopbackServer::Send(Fd, SGoodFeed.substr(Off, 200));
      }
    });
    Srv->Route("/late", [](int Fd, const test::THttpRequest &) {
      // The delay leaves a gap between the start of the chain and the arrival of the body, in
      // which a test can put its own file under the chosen name.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      TLoopbackServer::Reply(Fd, 200, "OK", SGoodFeed, "Content-Type: text/xml\r\n");
    });
    // Take the request, then say nothing (more) until the client gives up.
    Srv->Route("/silent", [](int Fd, const test::THttpRequest &) { TLoopbackServer::WaitForClose(Fd); });
    Srv->Route("/stalled", [](int Fd, const test::THttpRequest &) {
      // The same bytes as /cut, but the connection stays open afterwards. The client therefore has
      // to end this one by its timeout, not by noticing a close.
      TLoopbackServer::Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + SGoodFeed.substr(0, 200));
      TLoopbackServer::WaitForClose(Fd);
    });
    Srv->Route("/notrss", TLoopbackServer::Fixed(200, "OK", "Hello, this is a plain page.\n", "text/plain"));
    Srv->Route("/atom", TLoopbackServer::Fixed(200, "OK", SAtomFeed));
    // Announces one byte more than the limit (and sends a little of it).
    Srv->Route("/huge", [](int Fd, const test::THttpRequest &) {
      // Only a small body follows, so the expected "larger than" box can come only from the
      // announced length. Were the header ignored, this would end like /cut.
      TLoopbackServer::Send(Fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(MaxFeedSize + 1) + "\r\n\r\n" +
                                    SGoodFeed);
    });
    // Announces nothing and sends a feed without end until the reader hangs up.
    Srv->Route("/endless", [](int Fd, const test::THttpRequest &) {
      // Takes the declaration and the channel's opening, up to the first item, as the start of the
      // piece.
      std::string Piece = SGoodFeed.substr(0, SGoodFeed.find("<item>"));
      const std::string Item = "<item><title>More</title><description>more</description></item>\n";
      // Filling the piece to 1 MiB keeps the number of send calls low on the way to the size
      // limit.
      while (Piece.size() < 1024 * 1024)
        Piece += Item;
      // With no Content-Length the client cannot refuse in advance and has to count the bytes as
      // they come.
      std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
      // send is called directly because its result is needed here. MSG_NOSIGNAL turns a hang-up by
      // the client into an error result; without it SIGPIPE would end the whole test program.
      if (::send(Fd, Head.data(), Head.size(), MSG_NOSIGNAL) <= 0)
        return;
      // The client's hang-up is the only way out. A partial send does no harm, because the body is
      // never meant to be complete or well-formed.
      while (::send(Fd, Piece.data(), Piece.size(), MSG_NOSIGNAL) > 0) {
      }
    });
    return Srv;
  }();
  return *S;
}

// A proxy on 127.0.0.1 that wants "Basic dXNlcjpzZWNyZXQ=" (user:secret).
TLoopbackServer &ProxyServer() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    Srv->Route("/good.xml", [](int Fd, const test::THttpRequest &R) {
      if (R.Target.rfind("http://", 0) != 0)
        TLoopbackServer::Reply(Fd, 400, "Bad Request", "not a proxy request");
      else if (!R.HasHeader("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ="))
        TLoopbackServer::Reply(Fd, 407, "Proxy Authentication Required", "",
                               "Proxy-Authenticate: Basic realm=\"loopback\"\r\n");
      else
        TLoopbackServer::Reply(Fd, 200, "OK", SGoodFeed, "Content-Type: text/xml\r\n");
    });
    return Srv;
  }();
  return *S;
}

// Address goes into the settings as it stands and need not be a usable URL; the "nourl" row relies
// on that.
struct TFeedRow {
  std::string Name;
  std::string Address;
};

// The order here is the order in the window's list: SetUp stores the rows as they come and RowOf
// counts their positions. The list is built anew on each call, but RowOf looks at the names only,
// so the addresses that count are those SetUp stored.
std::vector<TFeedRow> FeedRows() {
  TLoopbackServer &S = Server();
  return {
      {"good", S.Url("/good.xml")},
      {"missing", S.Url("/missing.xml")},
      {"error500", S.Url("/error500")},
      {"empty", S.Url("/empty")},
      {"nolength", S.Url("/nolength")},
      {"hops3", S.Url("/hop3")},
      {"hops6", S.Url("/hop6")},
      {"cut", S.Url("/cut")},
      {"slow", S.Url("/slow")},
      {"late", S.Url("/late")},
      {"silent", S.Url("/silent")},
      {"stalled", S.Url("/stalled")},
      {"notrss", S.Url("/notrss")},
      {"atom", S.Url("/atom")},
      {"huge", S.Url("/huge")},
      {"endless", S.Url("/endless")},
      {"refused", "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/feed.xml"},
      {"nohost", "http://feeds.nowhere.example/rss.xml"},
      {"nourl", "no address at all"},
      {"proxied", "http://feeds.behind-proxy.example/good.xml"},
  };
}

// The row of SiteList that shows the named feed.
int RowOf(const std::string &Name) {
  // An unknown name gives -1, which Select takes as no selection, so a misspelt name starts no
  // download.
  const auto Rows = FeedRows();
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Name == Name)
      return test::FeedRow(static_cast<int>(i));
  return -1;
}

class MainFormPipeline : public test::TWindowTest {
protected:
  // Each test gets a window of its own over the same server. The settings have to be complete
  // before Start, which is what opens the window with them.
  void SetUp() override {
    // A settings file of this version with the test's feeds and no proxy.
    test::TWindowStart With;
    // Feeds is optional, so it has to be given an empty list before rows can be added.
    With.Feeds.emplace();
    for (const TFeedRow &R : FeedRows())
      With.Feeds->push_back({R.Name, R.Address});
    // Asked once already: the offer to read a format left off is MainFormFormats' test.
    With.Keys = {{"Proxy", "Enabled", "0"}, {"Reader", "FormatsOffered", "atom,rdf"}};
    Start(With);
    // FeedRow(i) is the list row of feed i, counted after the views' rows. For 20 feeds
    // FeedRow(20) is one past the last, which equals the number of rows.
    ASSERT_EQ(Form->Sites().Count(), test::FeedRow(static_cast<int>(FeedRows().size())));
  }

  // Clicks Download on a row and runs the main loop until the chain has ended (a box may end it
  // before it starts).
  void RunChain(const std::string &Name) {
    // The base class wants the feed's index without the views' rows, so their number is taken off
    // again. The qualified name is needed because this method hides the base's.
    TWindowTest::RunChain(RowOf(Name) - test::FeedRow(0), true);
    // Gives events queued at the end of the chain a moment to run before a test checks the window.
    test::PumpFor(50);
  }

  std::vector<test::TShownBox> BoxesSince(size_t From) const {
    // From must not exceed the number of boxes shown so far; when it equals that number the result
    // is empty.
    return {Dialogs.Shown.begin() + static_cast<long>(From), Dialogs.Shown.end()};
  }

  void ExpectNoFileLeft() { EXPECT_TRUE(test::FilesIn(Downloads.Path()).empty()) << "a download file was left"; }

};

TEST_F(MainFormPipeline, GoodFeedIsListedAndShown) {
  RunChain("good");
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
  // Stops here if labels are missing, since the checks below index from both ends of the list.
  ASSERT_GE(Labels.size(), 5u);
  EXPECT_EQ(Labels.front(), "downloading...");
  // rfind with position 0 asks whether the text starts with the prefix. The trailing space tells a
  // label with a size from the bare "downloading...".
  EXPECT_EQ(Labels[1].rfind("downloading... ", 0), 0u) << Labels[1];
  EXPECT_EQ(Labels.back(), "3 items ready");
  EXPECT_EQ(Labels[Labels.size() - 2], "reading...");
  // The label is cleared between the download and the reading, so the last three texts are "",
  // "reading..." and the count.
  EXPECT_EQ(Labels[Labels.size() - 3], "");
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  EXPECT_EQ(Form->ProgressBar.Position(), 0);
  EXPECT_EQ(Form->PageControl.get_current_page(), 1);
  EXPECT_EQ(Form->Items().Columns(), (std::vector<std::string>{"Title", "Date", "Category"}));
  ASSERT_EQ(Form->Items().Count(), 3);
  EXPECT_EQ(Form->Items().Cell(0, 0), "Breaking & news");
  EXPECT_EQ(Form->Items().Cell(0, 1), "Mon, 14 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(Form->Items().Cell(0, 2), "");
  EXPECT_EQ(Form->Items().Cell(2, 2), "Tech");
  // The feed's text is released once the items have been made from it.
  EXPECT_FALSE(Form->Loader().RssTextHeld());
  ExpectNoFileLeft();
  ASSERT_TRUE(Content->get_visible());
  // Before any item is selected the content window shows the channel, so its title must be in the
  // page.
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("Loopback News"), std::string::npos);

  // Selecting a row shows its page; a double-click shows it again.
  Form->Items().Select(1);
  test::PumpFor(100);
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("Second story body"), std::string::npos);
  // Closed first, so that the visibility check below proves the double-click opened it again.
  Content->Close();
  Form->ItemListDblClick();
  test::PumpFor(100);
  EXPECT_TRUE(Content->get_visible());
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("Second story body"), std::string::npos);
}

// A person double-clicks a feed's name with the real pointer: that feed is downloaded, once, and
// its items listed.
TEST_F(MainFormPipeline, RealDoubleClickOnAFeedRowDownloadsIt) {
  // The list's inner window exists only once the widget is realized, and the pointer needs a
  // window that is really on the screen.
  ASSERT_TRUE(test::PumpUntil([&] { return Form->get_mapped() && Form->Sites().List.get_bin_window(); }, 10000));
  const int Row = RowOf("nolength");
  Gdk::Rectangle Cell;
  // GTK lays out tree rows some time after mapping, so the cell's area is asked for until it has a
  // height.
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        Form->Sites().List.get_cell_area(Gtk::TreeModel::Path(std::to_string(Row)), *Form->Sites().List.get_column(0), Cell);
        return Cell.get_height() > 0;
      },
      5000));
  int OriginX = 0, OriginY = 0;
  Form->Sites().List.get_bin_window()->get_origin(OriginX, OriginY);
  // The cell's area is relative to the list's inner window. Adding that window's origin on the
  // screen and half the cell's size gives the middle of the cell in screen coordinates.
  const int X = OriginX + Cell.get_x() + Cell.get_width() / 2, Y = OriginY + Cell.get_y() + Cell.get_height() / 2;
  const int Before = Server().Requests("/nolength");
  // Two clicks 80 ms apart count as one double-click. The call blocks, so the window handles the
  // clicks only when the main loop is pumped below.
  ASSERT_EQ(0, std::system(("xdotool mousemove --sync " + std::to_string(X) + " " + std::to_string(Y) +
                            " click --repeat 2 --delay 80 1")
                               .c_str()));
  // The chain could start and end between two looks at it; the request count catches that case.
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning() || Server().Requests("/nolength") > Before; }, 10000))
      << "the double-click started no download";
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 30000)) << "the chain never ended";
  EXPECT_EQ(Server().Requests("/nolength"), Before + 1);
  EXPECT_EQ(Form->Sites().Selected(), Row);
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
  EXPECT_EQ(Form->Items().Count(), 3);
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  ExpectNoFileLeft();
}

// One failing outcome. Kind is compared only when Text is filled.
struct TFailCase {
  std::string Feed;
  TBoxKind Kind;
  std::string Text; // empty: no box at all
  std::string LabelAtEnd;
  unsigned Timeout = 0; // seconds a server may stay silent; 0: the client's own limit
};

class MainFormPipelineFail : public MainFormPipeline, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(MainFormPipelineFail, EndsWithItsBoxAndLeavesNothing) {
  const TFailCase &C = GetParam();
  // An earlier good load, so the test sees the items go and the content window close.
  RunChain("good");
  // Without items and a visible content window at this point, the checks below that both are gone
  // would prove nothing.
  ASSERT_EQ(Form->Items().Count(), 3);
  ASSERT_TRUE(Content->get_visible());
  const size_t From = Dialogs.Shown.size();

  // Set after the good load and only for servers that stay silent, so those cases end after a
  // second.
  if (C.Timeout)
    Form->Loader().HttpCli().Timeout = C.Timeout;
  RunChain(C.Feed);
  const auto Boxes = BoxesSince(From);
  if (C.Text.empty()) {
    EXPECT_TRUE(Boxes.empty());
  } else {
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, C.Kind);
    EXPECT_EQ(Boxes[0].Caption, C.Kind == TBoxKind::Information ? "Information" : SAppTitle);
    EXPECT_EQ(Boxes[0].Text, C.Text);
  }
  EXPECT_EQ(Form->ItemsLabel.get_text(), C.LabelAtEnd);
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  EXPECT_EQ(Form->ProgressBar.Position(), 0);
  EXPECT_EQ(Form->Items().Count(), 0);
  EXPECT_EQ(Form->Loader().RssItems(), nullptr);
  EXPECT_FALSE(Content->get_visible());
  EXPECT_FALSE(Form->Loader().RssTextHeld());
  ExpectNoFileLeft();
}

// The feed name becomes part of the test's name, so a new row's name may hold only letters, digits
// and underscores. "hops6" reports code 302 because the client stops following and shows the last
// answer's status. "silent" and "stalled" carry a timeout of 1 second.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MainFormPipelineFail,
    ::testing::Values(TFailCase{"missing", TBoxKind::Information, "Error: Page not found.", ""},
                      TFailCase{"error500", TBoxKind::Information, "Error, cannot download (code 500)", ""},
                      TFailCase{"empty", TBoxKind::Information, "Error downloading file.", ""},
                      TFailCase{"hops6", TBoxKind::Information, "Error, cannot download (code 302)", ""},
                      TFailCase{"cut", TBoxKind::Information,
                                "Error, the connection closed before the feed was complete.", ""},
                      TFailCase{"notrss", TBoxKind::Plain, "Error, no RSS format.", "Error, no RSS format."},
                      TFailCase{"atom", TBoxKind::Plain, "Error, no RSS format.",
                                "Error, no RSS format. This feed is Atom."},
                      TFailCase{"refused", TBoxKind::Information, "Service unavailable.", ""},
                      TFailCase{"silent", TBoxKind::Information, "Service unavailable.", "", 1},
                      TFailCase{"stalled", TBoxKind::Information, "Service unavailable.", "", 1},
                      TFailCase{"nohost", TBoxKind::Information, "Connection failed.", ""},
                      TFailCase{"nourl", TBoxKind::Information, "Error downloading file.", ""},
                      TFailCase{"huge", TBoxKind::Information, "Error, the feed is larger than 256 MB.", ""},
                      TFailCase{"endless", TBoxKind::Information, "Error, the feed is larger than 256 MB.", ""}),
    [](const ::testing::TestParamInfo<TFailCase> &I) { return I.param.Feed; });

TEST_F(MainFormPipeline, UnannouncedLengthAndRelocationsWithinTheLimitLoad) {
  for (const char *Feed : {"nolength", "hops3"}) {
    SCOPED_TRACE(Feed);
    RunChain(Feed);
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
    EXPECT_EQ(Form->Items().Count(), 3);
    EXPECT_EQ(Form->ProgressBar.Position(), 0);
    ExpectNoFileLeft();
  }
}

TEST_F(MainFormPipeline, SlowBodyCountsUpAndKeepsTheButtonDisabled) {
  // Drops the labels recorded so far, because the sizes counted at the end must belong to this
  // download alone.
  Labels.clear();
  // Each piece waits for the window to show the one before.
  SlowPiecesShown = 0;
  // This closes the loop with the /slow route: a piece arrives, the label shows the new size, the
  // counter goes up and the server sends the next piece.
  sigc::connection Shown = Form->ItemsLabel.property_label().signal_changed().connect([this] {
    if (Form->ItemsLabel.get_text().rfind("downloading... ", 0) == 0)
      ++SlowPiecesShown;
  });
  Form->Sites().Select(RowOf("slow"));
  Form->DownloadBtClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning(); }, 5000));
  std::vector<int> Positions;
  bool ButtonEverEnabled = false;
  // Each pass takes a sample only while the chain runs, so the enabled button and the progress of
  // 0 after the end do not get into the results.
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        if (!Form->Loader().ChainRunning())
          return true;
        Positions.push_back(Form->ProgressBar.Position());
        ButtonEverEnabled |= Form->DownloadBt.get_sensitive();
        // A second click while the chain runs does nothing.
        Form->DownloadBtClick();
        return false;
      },
      30000));
  // Disconnected before the counter is reset: a later label change would otherwise raise -1 to 0
  // and make the server wait again.
  Shown.disconnect();
  SlowPiecesShown = -1;
  EXPECT_FALSE(ButtonEverEnabled);
  EXPECT_TRUE(test::PumpUntil([&] { return Form->ItemsLabel.get_text() == "3 items ready"; }, 5000))
      << Form->ItemsLabel.get_text();
  EXPECT_EQ(Server().Requests("/slow"), 1);
  int Sizes = 0;
  for (const std::string &L : Labels)
    Sizes += L.rfind("downloading... ", 0) == 0;
  // Rounds up to whole pieces: 800 bytes would give 4 and 801 bytes 5. Each piece must have
  // produced one label.
  EXPECT_EQ(Sizes, static_cast<int>((SGoodFeed.size() + 199) / 200)) << "the size text should count up, piece by piece";
  bool MidWay = false;
  for (int P : Positions)
    MidWay |= P > 0 && P < 100;
  EXPECT_TRUE(MidWay) << "the progress should pass through values between 0 and 100";
  EXPECT_EQ(Form->ProgressBar.Position(), 0);
  ExpectNoFileLeft();
}

TEST_F(MainFormPipeline, NoSelectionOrUnknownRowDoesNothing) {
  RunChain("good");
  Form->Sites().Select(-1);
  Form->DownloadBtClick();
  test::HandleDisplayEvents(); // the posted message, if any, has run
  EXPECT_FALSE(Form->Loader().ChainRunning());
  EXPECT_EQ(Form->Items().Count(), 3);
  // A stage message naming no row, or a view's row (which carries no feed), only hides the
  // content window.
  for (intptr_t Row : {intptr_t{99}, intptr_t{0}}) {
    SCOPED_TRACE(Row);
    // Brings the content window back after the first pass has hidden it, so the second pass has
    // something to hide too.
    Form->ItemListDblClick();
    // Calls the message's handler directly, past the selection checks of a click, to give it rows
    // that a click would not send.
    Form->WMFeedDownload(Row);
    EXPECT_FALSE(Content->get_visible());
    EXPECT_EQ(Form->Items().Count(), 3);
    EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
    EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  }
}

TEST_F(MainFormPipeline, ProxyGetsCredentialsOnlyWithAuthenticate) {
  TLoopbackServer &P = ProxyServer();
  // Changes the settings the running window holds, not the file, so they apply to the next
  // download.
  Form->Proxy().Enabled = true;
  Form->Proxy().Address = "127.0.0.1";
  Form->Proxy().Port = std::to_string(P.Port());
  Form->Proxy().Username = "user";
  Form->Proxy().Password = "secret";

  Form->Proxy().Authenticate = false;
  // Names under .example are reserved and do not resolve, so this feed can load only through the
  // proxy.
  RunChain("proxied");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Error, cannot download (code 407)");
  ExpectNoFileLeft();

  Form->Proxy().Authenticate = true;
  RunChain("proxied");
  // Still the one box from the first run, so the second run showed none.
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
  EXPECT_EQ(Form->Items().Count(), 3);
  ExpectNoFileLeft();
  Form->Proxy() = TProxy();
}

TEST_F(MainFormPipeline, UnwritableTempFolderSaysSoOnce) {
  // The missing folder makes creating the download file fail whatever rights the user running the
  // test has.
  Form->SetTempFolder(Downloads.Path() + "/no-such-folder/");
  RunChain("good");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TBoxKind::Information);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Error saving file.");
  EXPECT_EQ(Form->ItemsLabel.get_text(), "");
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  EXPECT_EQ(Form->Items().Count(), 0);
}

// Someone else takes the chosen name before the body arrives: the download can't store its body,
// and the other party's file is neither read as the feed nor deleted.
TEST_F(MainFormPipeline, ANameTakenMeanwhileIsNeverReadNorDeleted) {
  // A readable feed with one item, so if it were taken for the download the item count would show
  // it.
  const std::string Theirs = "<?xml version=\"1.0\"?><rss><channel><title>Not ours</title>"
                             "<item><title>Planted</title></item></channel></rss>\n";
  Form->Sites().Select(RowOf("late"));
  Form->DownloadBtClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning(); }, 5000));
  // The name is chosen when the chain starts, before the body is stored under it, and that is the
  // gap this test uses.
  const std::string Name = Form->Loader().TempFileName();
  ASSERT_FALSE(Name.empty());
  test::WriteFileBytes(Name, Theirs);
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 30000)) << "the chain never ended";
  test::PumpFor(100);
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Error saving file.");
  EXPECT_EQ(Form->Items().Count(), 0);
  EXPECT_EQ(Form->Loader().RssItems(), nullptr);
  EXPECT_EQ(test::ReadFileBytes(Name), Theirs);
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  Form.reset(); // nor at the window's end
  EXPECT_EQ(test::ReadFileBytes(Name), Theirs);
}

TEST_F(MainFormPipeline, ClosingDuringADownloadLeavesNoFile) {
  Form->Sites().Select(RowOf("slow"));
  Form->DownloadBtClick();
  // Waits for the file itself, so that the window is closed in the middle of the body and there is
  // something to clean up.
  ASSERT_TRUE(test::PumpUntil([&] { return !test::FilesIn(Downloads.Path()).empty(); }, 10000))
      << "the download file should exist while the body arrives";
  Form.reset(); // the window goes with the request still running
  // Lets anything the ended request still had queued run without a window; it must neither show a
  // box nor leave a file.
  test::PumpFor(300);
  EXPECT_TRUE(Dialogs.Shown.empty());
  ExpectNoFileLeft();
}

} // namespace
} // namespace vesk
