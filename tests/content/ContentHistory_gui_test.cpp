// The way back from followed pages, with the real pointer: a click on a link of a built page, then
// on Back and Forward. Back returns through every followed page to the built page exactly as it
// was handed over (its bytes, its text's encoding, its scripts still off), and the buttons follow
// the browser's history. A window of its own, so the history starts empty.
#include "content/ContentForm.h"
#include "common/RealPointer.h"
#include "ContentTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::ChannelPage;
using test::ContentFormTest;
using test::RunUntil;
using test::ScreenPoint;
using test::Xdotool;

class ContentHistory : public ContentFormTest {
protected:
  // A real click at a point of the widget.
  void Click(Gtk::Widget &Widget, int X, int Y) {
    int ScreenX = 0, ScreenY = 0;
    ScreenPoint(*Form, Widget, X, Y, ScreenX, ScreenY);
    ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(ScreenX) + " " + std::to_string(ScreenY) + " sleep 0.2 click 1"));
  }
  // A real click on a button of the window once it is enabled, and the load it starts.
  ::testing::AssertionResult ClickButtonAndWait(Gtk::Button &Button) {
    if (!RunUntil([&] { return Button.get_sensitive(); }, 5000ms))
      return ::testing::AssertionFailure() << Button.get_name() << " stayed disabled";
    return ClickAndWait(Button, 14, 14, "");
  }
  // A real click, then the wait until the view has finished loading Uri (any, when empty).
  ::testing::AssertionResult ClickAndWait(Gtk::Widget &Widget, int X, int Y, const std::string &Uri) {
    const int Before = Completes;
    Click(Widget, X, Y);
    if (RunUntil([&] {
          return Completes > Before && !Form->DownloadRunning() && (Uri.empty() || Form->WebBrowser().Uri() == Uri);
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "now at " << Form->WebBrowser().Uri();
  }
  // Back and Forward as the browser's history has them, once its reports have arrived.
  static bool ButtonsAre(bool Back, bool Forward) {
    return RunUntil([&] { return Form->BackBt.get_sensitive() == Back && Form->ForBt.get_sensitive() == Forward; },
                    3000ms);
  }
  // A built page whose top is a link (the item's "[+]"), with a script that must never run.
  static std::string ItemPage(const std::string &Title, const std::string &Link) {
    return "<html><head><title>" + Title +
           "</title></head><body style=\"margin:0\"><a href=\"" + Link +
           "\" style=\"display:block;height:150px;background:#fc8\">[+]</a>"
           "<p>Caf\xC3\xA9 cr\xC3\xA8me</p><script>document.title='item-ran';</script></body></html>";
  }
};

TEST_F(ContentHistory, BackReturnsThroughFollowedPagesToTheBuiltPageAsItWas) {
  Server->Page("/first", "<html><head><title>first</title></head><body style=\"margin:0\">"
                         "<a href=\"/second\" style=\"display:block;height:150px;background:#8cf\">second</a>"
                         "<script>document.title='first-ran';</script></body></html>");
  Server->Page("/second", "<html><head><title>second</title></head><body>second</body></html>");
  const std::string Item = ItemPage("Caf\xC3\xA9 item", Server->Url("/first"));
  ShowBeside(100, 50, 250);
  ASSERT_TRUE(ShowAndWait(Item));
  Gtk::Widget &View = Form->WebBrowser().Widget();
  ASSERT_TRUE(RunUntil([&] { return View.get_mapped(); }));
  EXPECT_TRUE(ButtonsAre(false, false)) << "nothing before the first page";

  // The item's link, then a link of the followed page.
  ASSERT_TRUE(ClickAndWait(View, 40, 40, Server->Url("/first")));
  EXPECT_TRUE(ButtonsAre(true, false));
  EXPECT_TRUE(RunUntil([] { return Form->WebBrowser().Title() == "first-ran"; }, 5000ms));
  ASSERT_TRUE(ClickAndWait(View, 40, 40, Server->Url("/second")));
  EXPECT_TRUE(ButtonsAre(true, false));

  ASSERT_TRUE(ClickButtonAndWait(Form->BackBt));
  EXPECT_EQ(Server->Url("/first"), Form->WebBrowser().Uri());
  EXPECT_TRUE(ButtonsAre(true, true));

  // Back to the built page: the same bytes, read as UTF-8, with scripts still off.
  ASSERT_TRUE(ClickButtonAndWait(Form->BackBt));
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_EQ(Item, MainResourceData());
  EXPECT_EQ("Caf\xC3\xA9 item", Form->WebBrowser().Title());
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());
  EXPECT_TRUE(ButtonsAre(false, true));

  // Forward again: the followed page, its script running as when it was followed.
  ASSERT_TRUE(ClickButtonAndWait(Form->ForBt));
  EXPECT_EQ(Server->Url("/first"), Form->WebBrowser().Uri());
  EXPECT_TRUE(RunUntil([] { return Form->WebBrowser().Title() == "first-ran"; }, 5000ms))
      << Form->WebBrowser().Title();
  EXPECT_TRUE(Form->WebBrowser().JavaScriptEnabled());
  EXPECT_TRUE(ButtonsAre(true, true));
  ASSERT_TRUE(ClickButtonAndWait(Form->ForBt));
  EXPECT_EQ(Server->Url("/second"), Form->WebBrowser().Uri());
  EXPECT_TRUE(ButtonsAre(true, false));
  EXPECT_EQ(Begins, Completes);
}

// Each built page keeps its own entry: a second item shown after a followed page does not take the
// place of the first one in the history.
TEST_F(ContentHistory, EachBuiltPageComesBackAsItself) {
  const std::string First = ItemPage("first item", Server->Url("/first"));
  const std::string Second = ChannelPage("second item", "shown from the item list");
  ASSERT_TRUE(ShowAndWait(First));
  Gtk::Widget &View = Form->WebBrowser().Widget();
  ASSERT_TRUE(ClickAndWait(View, 40, 40, Server->Url("/first")));
  ASSERT_TRUE(ShowAndWait(Second));
  EXPECT_TRUE(ButtonsAre(true, false));

  ASSERT_TRUE(ClickButtonAndWait(Form->BackBt));
  EXPECT_EQ(Server->Url("/first"), Form->WebBrowser().Uri());
  ASSERT_TRUE(ClickButtonAndWait(Form->BackBt));
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_EQ(First, MainResourceData());
  EXPECT_EQ("first item", Form->WebBrowser().Title());
  ASSERT_TRUE(ClickButtonAndWait(Form->ForBt));
  ASSERT_TRUE(ClickButtonAndWait(Form->ForBt));
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_EQ(Second, MainResourceData());
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());
}

// A link of a built page to its own address gets the not-found page, never the page again: only
// Back and Forward return to a built page.
TEST_F(ContentHistory, OnlyAReturnIsAnsweredWithTheBuiltPage) {
  const std::string Page = "<html><head><title>framed</title></head><body style=\"margin:0\">"
                           "<a href=\"vesk://page/\" style=\"display:block;height:150px;background:#fc8\">self</a>"
                           "</body></html>";
  ASSERT_TRUE(ShowAndWait(Page));
  ASSERT_TRUE(ClickAndWait(Form->WebBrowser().Widget(), 40, 40, TWebView::BuiltPageBase));
  EXPECT_EQ("Not found", Form->WebBrowser().Title());
}

} // namespace
} // namespace vesk
