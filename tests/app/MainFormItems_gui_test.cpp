// The item list and the reading stages on the real main window: column rules, a feed without
// items, a title whose character reference is refused (the error box, the rows so far), and the
// load and reading refusals with their plain boxes. Feeds come from a loopback server.
#include "MainFormTestKit.h"

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "support/IniFile.h"
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;

// Items goes in unescaped, so callers pass ready-made item elements, and an empty string gives a
// valid channel without items. The fixed channel title is what the test of the empty feed looks
// for in the content page.
std::string Rss(const std::string &Items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Items Channel</title>"
         "<link>http://127.0.0.1/</link><description>Channel text</description>\n" +
         Items + "</channel></rss>\n";
}

// Title is pasted as raw XML into both the title and the description, so an escaped reference in
// it reaches both. The "About ..." description gives each item a page text of its own, by which
// the tests tell which page is shown. Extra lands inside the item, after the description.
std::string Item(const std::string &Title, const std::string &Extra = "") {
  return "<item><title>" + Title + "</title><description>About " + Title + "</description>" + Extra + "</item>\n";
}

struct TServed {
  std::string Name;
  std::string Body;
};

// A feed's position here is also its row among the feeds: SetUp writes the settings in this order
// and RunChain turns the index back into a row. The number 1114112 in the refused references is
// 0x110000, one past the last code point.
const std::vector<TServed> &Served() {
  static const std::vector<TServed> Feeds{
      {"noitems", Rss("")},
      {"plain", Rss(Item("One") + Item("Two"))},
      {"thirdcategory", Rss(Item("One") + Item("Two") + Item("Three", "<category>Tech</category>"))},
      {"onlyone", Rss(Item("Lonely", "<pubDate>Tue, 15 Dec 2026</pubDate>"))},
      // The rebuild keeps "&amp;amp;" and the parser gives "&amp;#...;", which the title conversion refuses.
      {"badref", Rss(Item("Good first") + Item("Bad &amp;amp;#1114112; ref") + Item("Never listed"))},
      // The rebuild turns "&amp;#" into "&#", and the parser refuses a reference past U+10FFFF.
      {"badxml", Rss(Item("Bad &amp;#1114112; ref"))},
      {"markupcells",
       Rss(Item("&lt;b&gt;Breaking&lt;/b&gt; &amp;amp; news", "<pubDate>&lt;i&gt;today&lt;/i&gt;</pubDate>"))},
      {"notrssroot", "<?xml version=\"1.0\"?>\n<rdf><rss version=\"2.0\"><channel><title>x</title>"
                     "<item><title>a</title></item></channel></rss></rdf>\n"},
  };
  return Feeds;
}

TLoopbackServer &Server() {
  // Built on the first call and never deleted, so one server with one set of routes serves every
  // test of the fixture.
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    for (const TServed &F : Served())
      Srv->Route("/" + F.Name, TLoopbackServer::Fixed(200, "OK", F.Body));
    return Srv;
  }();
  return *S;
}

class MainFormItems : public ::testing::Test {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    Form = std::make_unique<TMainForm>(Dialogs);
    std::vector<TFeed> Feeds;
    for (const TServed &F : Served())
      Feeds.push_back({F.Name, Server().Url("/" + F.Name)});
    test::WriteCurrentSettings(Feeds);
    Form->SetTempFolder(Downloads.Path() + "/");
    Content = std::make_unique<TContentForm>();
    // The form gets a plain pointer while the fixture keeps ownership, so Content has to outlive
    // Form.
    Form->SetContentForm(Content.get());
    Form->show();
    test::PumpFor(50);
  }
  void TearDown() override {
    // Form goes first because it was given a pointer to Content. Left to the members' own
    // destruction, the order would be the reverse, as Content is declared after Form.
    Form.reset();
    Content.reset();
    test::PumpFor(20);
  }

  // Downloads and reads one feed by its name in Served, then checks what must hold after success
  // and refusal alike: button enabled, progress at 0, no file left in the temporary folder. A
  // failed ASSERT here leaves only this helper; the calling test goes on.
  void RunChain(const std::string &Name) {
    int Row = -1;
    for (size_t i = 0; i < Served().size(); ++i)
      if (Served()[i].Name == Name)
        Row = static_cast<int>(i);
    ASSERT_GE(Row, 0);
    // An earlier run may have left the Items tab in front, so each run starts from the Sites tab.
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(test::FeedRow(Row));
    Form->DownloadBtClick();
    // The start is awaited before the end; otherwise the second wait could be satisfied before the
    // chain had begun.
    ASSERT_TRUE(test::PumpUntil([&] { return Form->ChainRunning(); }, 5000));
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->ChainRunning(); }, 30000));
    test::PumpFor(50);
    EXPECT_TRUE(Form->DownloadBt.get_sensitive());
    EXPECT_EQ(Form->ProgressBar.Position(), 0);
    EXPECT_TRUE(test::FilesIn(Downloads.Path()).empty());
  }

  // C counts the columns shown now, so column 1 is Category after one feed and Date after another.
  std::vector<std::string> Column(int C) const {
    std::vector<std::string> Cells;
    for (int R = 0; R < Form->Items().Count(); ++R)
      Cells.push_back(Form->Items().Cell(R, C));
    return Cells;
  }

  test::TTempDir Downloads;
  test::TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TContentForm> Content;
};

using TStrings = std::vector<std::string>;

TEST_F(MainFormItems, ColumnsFollowTheData) {
  RunChain("plain");
  EXPECT_EQ(Form->Items().Columns(), TStrings{"Title"});
  EXPECT_EQ(Column(0), (TStrings{"One", "Two"}));
  EXPECT_EQ(Form->ItemsLabel.get_text(), "2 items ready");

  RunChain("thirdcategory");
  EXPECT_EQ(Form->Items().Columns(), (TStrings{"Title", "Category"}));
  // One item with a category is enough for the column to appear; the items without one get empty
  // cells.
  EXPECT_EQ(Column(1), (TStrings{"", "", "Tech"}));

  RunChain("onlyone");
  // The Category column of the run before is gone: columns are chosen anew for each feed.
  EXPECT_EQ(Form->Items().Columns(), (TStrings{"Title", "Date"}));
  EXPECT_EQ(Form->ItemsLabel.get_text(), "1 items ready");
  EXPECT_EQ(Column(1), TStrings{"Tue, 15 Dec 2026"});

  // Titles become plain text; the other cells keep their markup.
  RunChain("markupcells");
  EXPECT_EQ(Column(0), TStrings{"Breaking & news"});
  EXPECT_EQ(Column(1), TStrings{"<i>today</i>"});
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormItems, FeedWithoutItemsStillShowsTheChannel) {
  RunChain("noitems");
  EXPECT_EQ(Form->ItemsLabel.get_text(), "0 items ready");
  EXPECT_EQ(Form->Items().Columns(), TStrings{"Title"});
  EXPECT_EQ(Form->Items().Count(), 0);
  EXPECT_EQ(Form->PageControl.get_current_page(), 1);
  ASSERT_TRUE(Content->get_visible());
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("Items Channel"), std::string::npos);
}

TEST_F(MainFormItems, RefusedReferenceInATitleStopsTheListAtThatItem) {
  RunChain("badref");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TBoxKind::Error);
  EXPECT_EQ(Dialogs.Shown[0].Caption, SAppTitle);
  EXPECT_NE(Dialogs.Shown[0].Text.find("is not a valid XmlCharRef value."), std::string::npos) << Dialogs.Shown[0].Text;
  EXPECT_EQ(Column(0), TStrings{"Good first"});
  EXPECT_EQ(Form->PageControl.get_current_page(), 0); // the Items tab is not activated
  EXPECT_FALSE(Content->get_visible());               // nor the channel page shown
  // The label counts all three items of the feed, although only the first became a row.
  EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
}

TEST_F(MainFormItems, SelectingShowsPagesAndDeselectingShowsNothingNew) {
  RunChain("plain");
  Form->Items().Select(0);
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("About One"), std::string::npos);
  Form->Items().Select(1);
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("About Two"), std::string::npos);
  Form->Items().Select(-1);
  test::PumpFor(50);
  EXPECT_NE(test::PageHtml(Content->WebBrowser().Native()).find("About Two"), std::string::npos);
  // Double-click without a selection does nothing.
  Content->Close();
  Form->ItemListDblClick();
  EXPECT_FALSE(Content->get_visible());
}

TEST_F(MainFormItems, DoubleClickBelowTheRowsDoesNothing) {
  RunChain("plain");
  // With a row selected, a handler that looked only at the selection would reopen the window, so
  // this case differs from a double-click without a selection.
  Form->Items().Select(0);
  Content->Close();
  ASSERT_TRUE(test::DoubleClickBelowTheRows(Form->Items().List, 2));
  test::PumpFor(100);
  EXPECT_FALSE(Content->get_visible());
  // The counter-check: a double-click on a real row does open the window.
  test::DoubleClickRow(Form->Items().List, 1);
  EXPECT_TRUE(test::PumpUntil([&] { return Content->get_visible(); }, 5000));
}

TEST_F(MainFormItems, LoadFailuresKeepReadingInTheLabelAndReleaseEverything) {
  struct {
    const char *Feed;
    const char *Text;
  } const Cases[] = {
      {"badxml", "Error, cannot load XML data."},
      {"notrssroot", "Error, cannot load XML data."}, // the rebuilt text keeps a second root
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Feed);
    // The boxes pile up over the loop, so they are cleared for the count of one to mean this
    // feed's box alone.
    Dialogs.Shown.clear();
    RunChain(C.Feed);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Kind, TBoxKind::Plain);
    EXPECT_EQ(Dialogs.Shown[0].Text, C.Text);
    EXPECT_EQ(Form->ItemsLabel.get_text(), "reading...");
    EXPECT_FALSE(Form->RssTextHeld());
    EXPECT_EQ(Form->Items().Count(), 0);
  }
}

} // namespace
} // namespace vesk
