// The content window under Xvfb: pages handed over and what the browser loaded, script rules for
// built and followed pages (served by a SoupServer on 127.0.0.1), the button states, placement
// and progress rules. The frame (strip, grip, hints) and the program's own addresses (the vesk
// scheme, the about page's links) have test programs of their own.
// One window serves every case: WebKit is slow to start, so the cases share it in order.
#include "content/ContentForm.h"
#include "content/ContentResources.h"
#include "feedtext/PageBuilder.h"
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"
#include "common/RealPointer.h"
#include "common/TestSupport.h"
#include "ContentTestKit.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::ChannelPage;
using test::ContentFormTest;
using test::RunFor;
using test::RunUntil;
using test::ScreenPoint;
using test::TLocalServer;
using test::Xdotool;

// Initial is a record from before SetUp asked for the browser, so its checks hold even though the
// browser is already on its way; the captions and hints are read from the live window.
TEST_F(ContentFormTest, CreatedHiddenWithItsCaptionAndControls) {
  EXPECT_FALSE(Initial.Visible);
  EXPECT_FALSE(Form->get_decorated());
  EXPECT_EQ("Contents", Form->CaptionLabel.get_text());
  EXPECT_EQ("Close", Form->CloseBt.get_tooltip_text());
  EXPECT_EQ("Backward", Form->BackBt.get_tooltip_text());
  EXPECT_EQ("Forward", Form->ForBt.get_tooltip_text());
  EXPECT_EQ("Stop", Form->StopBt.get_tooltip_text());
  EXPECT_EQ("Home", Form->HomeBt.get_tooltip_text());
  EXPECT_EQ("Print", Form->PrintBt.get_tooltip_text());
  EXPECT_EQ("Resize window", Form->ResizeImage.get_tooltip_text());
  EXPECT_TRUE(Initial.BackEnabled); // enabled until the browser says otherwise
  EXPECT_TRUE(Initial.ForEnabled);
  // -1 lies outside the pictures later cases see: 0 to 2 while a download runs, 3 when idle.
  EXPECT_EQ(-1, Initial.WrkFrame);
  // No browser and none of WebKit's processes before the first page.
  EXPECT_FALSE(Initial.BrowserBuilt);
  EXPECT_EQ(0, Initial.WebKitProcesses);
  // This case's SetUp asked for the browser: now they come.
  EXPECT_TRUE(RunUntil([] { return test::WebKitChildren() >= 1; }, 10000ms));
}

// Hands the page over while the window is hidden and shows the window afterwards, so it covers
// both the placing of a hidden window and a page that arrived before it.
TEST_F(ContentFormTest, PageHandedOverAppearsAndWindowIsPlacedBesideTheMainWindow) {
  const std::string Page = ChannelPage("First channel", "Caf\xC3\xA9 news <b>bold</b> &amp; more");
  // A visible window keeps its place, so it has to be hidden for the ShowBeside below to place it.
  Form->Close();
  ASSERT_TRUE(ShowAndWait(Page));
  ShowBeside(100, 50, 250);
  // The left edge is 100 + 250 and 20 more, which makes 370; the top stays at the 50 passed in.
  EXPECT_TRUE(BoundsAre(370, 50, 350, 400)) << Describe(Bounds());
  // Compares bytes, so the two-byte UTF-8 letter in the page would show any change of encoding on
  // the way.
  EXPECT_EQ(Page, MainResourceData());
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_EQ(Begins, Completes); // every load bracketed, the generated one too
  // Without this, the equality above would also pass as 0 == 0, with no load reported at all.
  EXPECT_GE(Begins, 1);
  EXPECT_EQ("First channel", Form->WebBrowser().Title());
  EXPECT_EQ("Contents", Form->CaptionLabel.get_text()); // the page's title does not reach the strip
  EXPECT_EQ(3, Form->WrkFrameIndex());                  // idle picture after the download
  EXPECT_FALSE(Form->ProgressBar.get_visible());
  EXPECT_TRUE(Form->PrintBt.get_sensitive());
  EXPECT_FALSE(Form->StopBt.get_sensitive());
  // Drawn without GL here: with a page up, this process has loaded no EGL driver (libEGL_<vendor>);
  // only the page process has.
  std::ifstream Maps("/proc/self/maps");
  std::string Line, Drivers;
  // Keeps the whole line of each match, so a failure prints which driver was mapped and where.
  while (std::getline(Maps, Line))
    if (Line.find("/libEGL_") != std::string::npos)
      Drivers += Line + "\n";
  EXPECT_EQ("", Drivers);
}

TEST_F(ContentFormTest, SecondPageReplacesTheFirstWithoutMovingTheWindow) {
  ShowBeside(100, 50, 250);
  // Moves and resizes the window away from its usual 370, 50, 350 by 400, so a fresh placement
  // would show up in the second bounds check.
  Form->move(200, 120);
  Form->resize(420, 460);
  ASSERT_TRUE(BoundsAre(200, 120, 420, 460)) << Describe(Bounds());
  const std::string Page = ChannelPage("Second channel", "Other news");
  ASSERT_TRUE(ShowAndWait(Page));
  Form->ShowContentWindow(0, 0, 100); // visible: keeps its place and size
  // Gives a wrong move or resize time to take effect before the bounds are read again.
  RunFor(200ms);
  EXPECT_TRUE(BoundsAre(200, 120, 420, 460)) << Describe(Bounds());
  EXPECT_EQ(Page, MainResourceData());
}

TEST_F(ContentFormTest, LaterRequestWinsOverOneStillBeingHandedOver) {
  const std::string First = ChannelPage("Earlier", "earlier request");
  const std::string Later = ChannelPage("Later", "later request");
  // Nothing waits after this call, so the second request is made while the first page is still on
  // its way.
  Form->ShowHtml(First);
  ASSERT_TRUE(ShowAndWait(Later));
  // Leaves time for the earlier page to turn up late and replace the newer one, which the checks
  // below would catch.
  RunFor(300ms);
  EXPECT_EQ(Later, MainResourceData());
  EXPECT_EQ("Later", Form->WebBrowser().Title());
  EXPECT_FALSE(Form->DownloadRunning());
  // The overtaken request must not leave a begin without its complete.
  EXPECT_EQ(Begins, Completes);
}

// Checks both sides of the script rule in one view, and the way back: off for a built page, on
// once a link is followed, off again for the next built page. Page scripts betray themselves by
// changing the title, the frame's script by a request to the server.
TEST_F(ContentFormTest, FeedScriptsDoNotRunWhileAFollowedPageScriptDoes) {
  // A script inside a frame can't be seen in the main page's title, so it asks for an image and
  // the server's hit count tells whether it ran.
  Server->Page("/frame", "<html><body><script>new Image().src='/beacon-frame';</script></body></html>");
  Server->Page("/followed", "<html><head><title>followed</title></head><body>"
                            "<script>document.title='followed-ran';</script></body></html>");
  // The body is no image, so decoding fails; the img tag sets the same title from onload and
  // onerror, and either handler running is noticed.
  Server->Page("/picture", "<p>not really a picture</p>");
  const std::string Link = Server->Url("/followed");
  // A feed's description, verbatim: scripts, handlers, a frame with its own script; the link asks
  // for a new window and covers the top of the page so a click there follows it.
  const std::string Page = "<html><head><title>feed</title></head><body style=\"margin:0\">"
                           "<a href=\"" +
                           Link +
                           "\" target=\"_blank\" style=\"display:block;height:150px;background:#fc8\">follow</a>"
                           "<script>document.title='feed-ran';</script>"
                           "<img src=\"/missing.png\" onerror=\"document.title='feed-onerror'\">"
                           "<img src=\"" +
                           Server->Url("/picture") +
                           "\" onload=\"document.title='feed-onload'\" onerror=\"document.title='feed-onload'\">"
                           "<iframe src=\"" +
                           Server->Url("/frame") +
                           "\"></iframe>"
                           "<a href=\"javascript:document.title='feed-jsurl'\">js</a></body></html>";
  ShowBeside(100, 50, 250);
  ASSERT_TRUE(ShowAndWait(Page));
  // The frame and the picture must have been fetched first; otherwise the checks below could pass
  // only because there was nothing yet that could run.
  ASSERT_TRUE(RunUntil([] { return Server->Hits("/frame") > 0 && Server->Hits("/picture") > 0; }));
  // Half a second more for handlers and the frame's script to act after their files were served.
  RunFor(500ms);
  EXPECT_EQ("feed", Form->WebBrowser().Title());
  EXPECT_EQ(0, Server->Hits("/beacon-frame"));
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());

  // Follow the link with a real click at the top of the page; it opens in this same view.
  Gtk::Widget &View = Form->WebBrowser().Widget();
  // The view has to be on screen before its coordinates can be turned into a screen point to
  // click.
  ASSERT_TRUE(RunUntil([&] { return View.get_mapped(); }));
  int ClickX = 0, ClickY = 0;
  // The point 40, 40 lies inside the link, which fills the top 150 pixels of the page.
  ScreenPoint(*Form, View, 40, 40, ClickX, ClickY);
  // Taken before the click, so the wait below needs a load that completes after it and can't be
  // met by an earlier one.
  int Before = Completes;
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(ClickX) + " " + std::to_string(ClickY) + " sleep 0.2 click 1"));
  // The address alone isn't enough, since it can change while the page is still loading; the wait
  // also asks for a new completion and no running download.
  ASSERT_TRUE(RunUntil([&] {
    return Form->WebBrowser().Uri() == Link && Completes > Before && !Form->DownloadRunning();
  })) << "now at "
      << Form->WebBrowser().Uri();
  // The title set by the page's script can reach this process after the load has completed, so it
  // is waited for and not read once.
  EXPECT_TRUE(RunUntil([] { return Form->WebBrowser().Title() == "followed-ran"; }, 5000ms))
      << Form->WebBrowser().Title();
  EXPECT_TRUE(Form->WebBrowser().JavaScriptEnabled());

  // A built page again: scripts off before it arrives.
  ASSERT_TRUE(ShowAndWait(Page));
  // Time for a script to change the title or call the beacon, if scripts were still on from the
  // followed page.
  RunFor(300ms);
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());
  EXPECT_EQ("feed", Form->WebBrowser().Title());
  EXPECT_EQ(0, Server->Hits("/beacon-frame"));
}

// Builds a history of a built page, /one and /two, walks it back and forth with the buttons'
// handlers, then starts a download that doesn't end by itself to check the busy state and Stop.
TEST_F(ContentFormTest, BackForwardAndStopFollowTheBrowserStates) {
  Server->Page("/one", "<html><body><a href=\"/two\">two</a></body></html>");
  Server->Page("/two", "<html><body>two</body></html>");
  ASSERT_TRUE(ShowAndWait(ChannelPage("Start", "start")));
  ASSERT_TRUE(LoadAndWait(Server->Url("/one")));
  ASSERT_TRUE(LoadAndWait(Server->Url("/two")));
  EXPECT_TRUE(Form->BackBt.get_sensitive());
  // The newest page is showing, so there is nothing to go forward to.
  EXPECT_FALSE(Form->ForBt.get_sensitive());

  int Before = Completes;
  Form->BackBtClick();
  ASSERT_TRUE(RunUntil([&] { return Completes > Before && !Form->DownloadRunning(); }));
  EXPECT_EQ(Server->Url("/one"), Form->WebBrowser().Uri());
  // The button may change a moment after the load completes, so the check polls for up to three
  // seconds.
  EXPECT_TRUE(RunUntil([] { return Form->ForBt.get_sensitive(); }, 3000ms));
  // Compared with the browser's own answer, so the case doesn't depend on whether the built page
  // counts as a step to go back to.
  EXPECT_EQ(Form->WebBrowser().CanGoBack(), Form->BackBt.get_sensitive());

  Before = Completes;
  Form->ForBtClick();
  ASSERT_TRUE(RunUntil([&] { return Completes > Before && !Form->DownloadRunning(); }));
  EXPECT_EQ(Server->Url("/two"), Form->WebBrowser().Uri());
  EXPECT_TRUE(RunUntil([] { return !Form->ForBt.get_sensitive(); }, 3000ms));

  // While a download runs: Stop on, Print off, progress bar shown, animation turning.
  Form->WebBrowser().LoadUri(Server->Url("/slow"));
  // Waits for both ends: the window reports a download and the server holds the request, so the
  // load can't finish during the checks below.
  ASSERT_TRUE(RunUntil([] { return Form->DownloadRunning() && Server->Holding(); }));
  EXPECT_TRUE(Form->StopBt.get_sensitive());
  EXPECT_FALSE(Form->PrintBt.get_sensitive());
  EXPECT_TRUE(Form->ProgressBar.get_visible());
  // Accepts any of the three turning pictures, since which one is up depends on timing; -1 and the
  // idle 3 don't count.
  EXPECT_TRUE(RunUntil([] { return Form->WrkFrameIndex() >= 0 && Form->WrkFrameIndex() <= 2; }, 2000ms));

  Before = Completes;
  Form->StopBtClick();
  // Waits for the completion alone, so the checks after it prove that the download state and the
  // buttons are already settled when the completion has been reported.
  ASSERT_TRUE(RunUntil([&] { return Completes > Before; }));
  EXPECT_FALSE(Form->DownloadRunning());
  EXPECT_FALSE(Form->StopBt.get_sensitive());
  EXPECT_TRUE(Form->PrintBt.get_sensitive());
  EXPECT_FALSE(Form->ProgressBar.get_visible());
  EXPECT_EQ(3, Form->WrkFrameIndex());
}

// The held request is never released here, so the new page has to end that download itself; the
// equal counts at the end show that the stopped load was closed too.
TEST_F(ContentFormTest, NewPageWhileALinkedPageStillLoadsStopsThatDownloadFirst) {
  Form->WebBrowser().LoadUri(Server->Url("/slow"));
  ASSERT_TRUE(RunUntil([] { return Form->DownloadRunning() && Server->Holding(); }));
  const std::string Page = ChannelPage("Over the slow one", "new page");
  ASSERT_TRUE(ShowAndWait(Page));
  // Leaves time for anything left of the stopped load to disturb the new page.
  RunFor(200ms);
  EXPECT_EQ(Page, MainResourceData());
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_FALSE(Form->DownloadRunning());
  EXPECT_EQ(Begins, Completes);
}

TEST_F(ContentFormTest, APageProcessDyingMidLoadEndsTheDownloadAndTheNextPageStillShows) {
  Form->WebBrowser().LoadUri(Server->Url("/slow"));
  ASSERT_TRUE(RunUntil([] { return Form->DownloadRunning() && Server->Holding(); }));
  // Ends the page's process while the server still holds the request, so no answer from the server
  // can finish this load.
  webkit_web_view_terminate_web_process(Form->WebBrowser().Native());
  // The window must notice the loss by itself: Stop goes off and Print comes back without a click
  // or a new page.
  EXPECT_TRUE(RunUntil([] { return !Form->DownloadRunning(); }, 5000ms));
  EXPECT_FALSE(Form->StopBt.get_sensitive());
  EXPECT_TRUE(Form->PrintBt.get_sensitive());
  const std::string Page = ChannelPage("After the crash", "still here");
  ASSERT_TRUE(ShowAndWait(Page));
  EXPECT_EQ(Page, MainResourceData());
  // The load cut off by the dead process must have been reported as complete as well.
  EXPECT_EQ(Begins, Completes);
}

TEST_F(ContentFormTest, ProgressRules) {
  // Progress counts only while a document is loading, so a held download keeps the window in that
  // state for the whole table.
  Form->WebBrowser().LoadUri(Server->Url("/slow"));
  ASSERT_TRUE(RunUntil([] { return Form->DownloadRunning() && Server->Holding(); }));
  struct TCase {
    long Progress, ProgressMax;
    int Expected;
  };
  // The order of the rows matters, as some expect the value the row before left: 50 * 100 / 200
  // gives 25 and the row with maximum 0 keeps it; 199 * 100 / 200 is 99.5, cut to 99, and the row
  // with -1 keeps that.
  const TCase Cases[] = {
      {50, 200, 25},   // integer share of 100
      {5, 0, 25},      // ProgressMax 0 leaves the bar as it was
      {300, 200, 100}, // above ProgressMax shows 100
      {199, 200, 99},  // truncated, not rounded
      {1, -1, 99},     // no denominator: unchanged
  };
  for (const TCase &C : Cases) {
    // Called directly and read back without running the main loop, so no progress report from the
    // browser can come in between.
    Form->WebBrowserProgressChange(C.Progress, C.ProgressMax);
    EXPECT_EQ(C.Expected, Form->ProgressPosition()) << C.Progress << "/" << C.ProgressMax;
  }
  int Before = Completes;
  // Lets the held answer go, so the load ends normally and the bar must return to 0.
  Server->Release();
  ASSERT_TRUE(RunUntil([&] { return Completes > Before && !Form->DownloadRunning(); }));
  EXPECT_EQ(0, Form->ProgressPosition());
  // Once the document is complete, progress reports change nothing.
  Form->WebBrowserProgressChange(50, 100);
  // While loading, 50 of 100 would have put the bar at 50.
  EXPECT_EQ(0, Form->ProgressPosition());
}

// Guards against a key being handled twice, by the window and by the page: the page counts each
// key and shows the counts in its title, where a doubled key would read as 2.
TEST_F(ContentFormTest, KeysReachThePageOnce) {
  Server->Page("/keys", "<html><head><title>keys</title></head><body style=\"height:600px\"><p>keys</p><script>"
                        "var seen = {};"
                        "document.addEventListener('keydown', function (e) {"
                        "  seen[e.key] = (seen[e.key] || 0) + 1;"
                        "  var t = []; for (var k in seen) t.push(k + '=' + seen[k]);"
                        "  document.title = t.sort().join(' ');"
                        "});</script></body></html>");
  ShowBeside(100, 50, 250);
  // Loaded as an address and not handed over as a built page, because the counting script has to
  // run.
  ASSERT_TRUE(LoadAndWait(Server->Url("/keys")));
  int X = 0, Y = 0;
  ScreenPoint(*Form, Form->WebBrowser().Widget(), 100, 100, X, Y);
  // The click gives the page the keyboard focus, and the pauses let the pointer and the focus
  // settle before the keys are sent.
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) +
                       " sleep 0.2 click 1 sleep 0.3 "
                       "key --delay 80 BackSpace Left Right Up Down c"));
  // The page sorts its entries by character code, so the text doesn't depend on the order of
  // arrival, and the small c follows the capitals.
  const std::string Expected = "ArrowDown=1 ArrowLeft=1 ArrowRight=1 ArrowUp=1 Backspace=1 c=1";
  EXPECT_TRUE(RunUntil([&] { return Form->WebBrowser().Title() == Expected; }, 5000ms)) << Form->WebBrowser().Title();
  // A second delivery could come just after the first match, so the title is read again after a
  // pause.
  RunFor(300ms);
  EXPECT_EQ(Expected, Form->WebBrowser().Title());
  EXPECT_EQ(Server->Url("/keys"), Form->WebBrowser().Uri()); // Backspace did not navigate
}

// Loads a page from a local server with a self-signed certificate and checks from both ends: the
// server never gets the request, and the page's text never reaches the view.
TEST_F(ContentFormTest, CertificateErrorsShowTheErrorPageAndNeverTheSite) {
  GError *Error = nullptr;
  GTlsCertificate *Certificate =
      g_tls_certificate_new_from_file(test::DataFile("content_selfsigned_127.pem").c_str(), &Error);
  // Stops here when the fixture can't be read, since a server made without its certificate
  // wouldn't test the refusal.
  ASSERT_NE(nullptr, Certificate) << (Error ? Error->message : "");
  TLocalServer Secure(Certificate);
  g_object_unref(Certificate);
  Secure.Page("/secret", "<html><body>secret content</body></html>");
  struct TFailures {
    int Tls = 0;
    std::string Other;
  } Failures;
  // The plus sign turns the lambda into a plain function pointer, which the G_CALLBACK cast needs;
  // that rules out captures, so the counters travel as the user data.
  gulong TlsHandler = g_signal_connect(
      Form->WebBrowser().Native(), "load-failed-with-tls-errors",
      G_CALLBACK(+[](WebKitWebView *, char *, GTlsCertificate *, GTlsCertificateFlags, gpointer F) -> gboolean {
        ++static_cast<TFailures *>(F)->Tls;
        // FALSE lets the signal go on to the other handlers, so watching it doesn't change how the
        // failure is dealt with.
        return FALSE;
      }),
      &Failures);
  gulong FailHandler =
      g_signal_connect(Form->WebBrowser().Native(), "load-failed",
                       G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent, char *, GError *Error, gpointer F) -> gboolean {
                         static_cast<TFailures *>(F)->Other = Error ? Error->message : "?";
                         return FALSE;
                       }),
                       &Failures);
  // A failed load still has to end like any other, or this wait would run out.
  ASSERT_TRUE(LoadAndWait(Secure.Url("/secret")));
  RunFor(300ms);
  // Both handlers point at the local Failures while the window lives on for later cases, so they
  // must go before this case ends.
  g_signal_handler_disconnect(Form->WebBrowser().Native(), TlsHandler);
  g_signal_handler_disconnect(Form->WebBrowser().Native(), FailHandler);
  // The load fails (normally as a certificate error; a handshake cut short fails plainly).
  EXPECT_TRUE(Failures.Tls == 1 || !Failures.Other.empty()) << Failures.Other;
  // No hit means the connection was given up before the page was asked for.
  EXPECT_EQ(0, Secure.Hits("/secret"));
  EXPECT_EQ(std::string::npos, MainResourceData().find("secret content"));
}

// How many pixels of the view's visible part have this colour; -1 when no picture could be had.
int PixelsOfColour(WebKitWebView *View, guint8 R, guint8 G, guint8 B) {
  struct TShot {
    bool Done = false;
    cairo_surface_t *Surface = nullptr;
  };
  // Left to the callback when it comes too late, so it never writes into a gone frame.
  auto *Shot = new TShot;
  webkit_web_view_get_snapshot(
      View, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject *Source, GAsyncResult *Result, gpointer P) {
        auto *S = static_cast<TShot *>(P);
        // A failed snapshot gives null, which leaves the count at -1, so it can't be taken for a
        // picture without the colour.
        S->Surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(Source), Result, nullptr);
        S->Done = true;
      },
      Shot);
  if (!RunUntil([&] { return Shot->Done; }, 10000ms))
    return -1;
  int Count = -1;
  // The loop below reads four bytes to a pixel, so a picture in another format also gives -1.
  if (Shot->Surface && cairo_image_surface_get_format(Shot->Surface) == CAIRO_FORMAT_ARGB32) {
    // Cairo asks for this before the pixels are read directly, so pending drawing has reached
    // memory.
    cairo_surface_flush(Shot->Surface);
    const unsigned char *Data = cairo_image_surface_get_data(Shot->Surface);
    const int Stride = cairo_image_surface_get_stride(Shot->Surface);
    Count = 0;
    for (int Y = 0; Y < cairo_image_surface_get_height(Shot->Surface); ++Y)
      for (int X = 0; X < cairo_image_surface_get_width(Shot->Surface); ++X) {
        // Rows are found by the stride, which may be more than width * 4. Reading the pixel as one
        // 32-bit number makes the shifts hold for either byte order: opaque blue is 0xFF0000FF,
        // giving 0, 0 and 255.
        const uint32_t Pixel = *reinterpret_cast<const uint32_t *>(Data + Y * Stride + X * 4);
        // The comparison adds 1 or 0 and wants an exact match, so blended pixels at the edges of
        // text aren't counted.
        Count += ((Pixel >> 16) & 0xFF) == R && ((Pixel >> 8) & 0xFF) == G && (Pixel & 0xFF) == B;
      }
  }
  // The finish call handed the surface over to this function, so it has to be released here.
  if (Shot->Surface)
    cairo_surface_destroy(Shot->Surface);
  delete Shot;
  return Count;
}

// Tells by colour what was applied: green for the local page, red for the local stylesheet, blue
// for a stylesheet from the web that proves stylesheets and painting work at all.
TEST_F(ContentFormTest, BuiltPagesCannotReachLocalFiles) {
  test::TTempDir Dir;
  // Each local file would paint part of the page in a colour of its own if it were read.
  test::WriteFileBytes(Dir.File("secret.html"),
                       "<html><body style=\"background: rgb(0, 255, 0)\">local secret</body></html>");
  test::WriteFileBytes(Dir.File("secret.css"), "body { background: rgb(255, 0, 0) }");
  Server->Page("/control.css", "p { background: rgb(0, 0, 255); height: 40px }");
  struct TLoads {
    std::map<std::string, bool> Finished; // address -> finished without failure
  } Loads;
  gulong Handler = g_signal_connect(
      Form->WebBrowser().Native(), "resource-load-started",
      G_CALLBACK(+[](WebKitWebView *, WebKitWebResource *Resource, WebKitURIRequest *, gpointer L) {
        auto *Loads = static_cast<TLoads *>(L);
        // Entered as unfinished at the start, so an address that was asked for and never ended
        // counts as not loaded.
        Loads->Finished[webkit_web_resource_get_uri(Resource)] = false;
        g_signal_connect(Resource, "finished", G_CALLBACK(+[](WebKitWebResource *R, gpointer L2) {
                           static_cast<TLoads *>(L2)->Finished[webkit_web_resource_get_uri(R)] = true;
                         }),
                         L);
        g_signal_connect(Resource, "failed", G_CALLBACK(+[](WebKitWebResource *R, GError *, gpointer L2) {
                           static_cast<TLoads *>(L2)->Finished[webkit_web_resource_get_uri(R)] = false;
                         }),
                         L);
      }),
      &Loads);
  ShowBeside(100, 50, 250);
  const std::string FileBase = "file://" + Dir.Path();
  ASSERT_TRUE(ShowAndWait("<html><head><link rel=\"stylesheet\" href=\"" + FileBase +
                          "/secret.css\">"
                          "<link rel=\"stylesheet\" href=\"" +
                          Server->Url("/control.css") +
                          "\"></head><body>"
                          "<p>control</p><iframe style=\"width: 200px; height: 100px; border: 0\" src=\"" +
                          FileBase + "/secret.html\"></iframe></body></html>"));
  // The result isn't looked at because the check after the disconnect asks the same; looking up an
  // address not seen yet adds it as false.
  RunUntil([&] { return Loads.Finished[Server->Url("/control.css")]; }, 5000ms);
  g_signal_handler_disconnect(Form->WebBrowser().Native(), Handler);
  EXPECT_TRUE(Loads.Finished[Server->Url("/control.css")]); // the watch itself works
  for (const auto &[Uri, Finished] : Loads.Finished) {
    // True only when the address starts with "file:". If no local load was even started, this loop
    // has nothing to check, and the colours below still decide.
    if (Uri.rfind("file:", 0) == 0) {
      EXPECT_FALSE(Finished) << Uri;
    }
  }
  // The stylesheet from the web paints the page (so the picture shows what was applied); neither
  // local file does.
  WebKitWebView *View = Form->WebBrowser().Native();
  // Has to come before the two zero counts: an unpainted page has no red or green either. Where no
  // picture can be had, those counts are -1 and fail as well.
  EXPECT_TRUE(RunUntil([&] { return PixelsOfColour(View, 0, 0, 255) > 0; }, 10000ms)) << "the page was never painted";
  EXPECT_EQ(0, PixelsOfColour(View, 255, 0, 0)) << "a local stylesheet was applied";
  EXPECT_EQ(0, PixelsOfColour(View, 0, 255, 0)) << "a local page was shown in the frame";
}

// Moves the real pointer onto a link and off it again without clicking, so the linked address is
// shown but never loaded.
TEST_F(ContentFormTest, StatusTextShowsTheLinkUnderThePointer) {
  const std::string Link = "https://example.org/story?id=7";
  ShowBeside(100, 50, 250);
  ASSERT_TRUE(ShowAndWait("<html><body style=\"margin:0\"><a href=\"" + Link +
                          "\" style=\"display:block;height:80px\">story</a><p style=\"height:300px\">text</p>"
                          "</body></html>"));
  RunFor(200ms);
  // With no margin the link covers the page's top 80 pixels, so 30, 30 is on it, and 150 further
  // down, at 180, the pointer is over the paragraph.
  int X = 0, Y = 0;
  ScreenPoint(*Form, Form->WebBrowser().Widget(), 30, 30, X, Y);
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y)));
  // The text follows the pointer through the browser's own events, so both checks poll for it.
  EXPECT_TRUE(RunUntil([&] { return Form->StatusText() == Link; }, 5000ms)) << Form->StatusText();
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y + 150)));
  EXPECT_TRUE(RunUntil([&] { return Form->StatusText().empty(); }, 5000ms)) << Form->StatusText();
}

TEST_F(ContentFormTest, PrintButtonOpensThePrintDialog) {
  ShowBeside(100, 50, 250);
  ASSERT_TRUE(ShowAndWait(ChannelPage("To print", "printable")));
  // The dialog runs modally inside the click; a timer finds it and cancels it.
  struct TSeen {
    bool Dialog = false;
    bool Modal = false;
  } Seen;
  // Set up before the click, because the click doesn't return while the dialog is open; the
  // dialog's own loop runs this timer.
  guint Watch = g_timeout_add(
      100,
      [](gpointer P) -> gboolean {
        auto *Seen = static_cast<TSeen *>(P);
        GList *Windows = gtk_window_list_toplevels();
        for (GList *W = Windows; W; W = W->next) {
          if (GTK_IS_PRINT_UNIX_DIALOG(W->data) && gtk_widget_get_visible(GTK_WIDGET(W->data))) {
            Seen->Dialog = true;
            // Modal counts here only when the dialog also belongs to the content window, not to
            // some other window or to none.
            Seen->Modal = gtk_window_get_modal(GTK_WINDOW(W->data)) &&
                          gtk_window_get_transient_for(GTK_WINDOW(W->data)) == GTK_WINDOW(Form->gobj());
            // Answers as the Cancel button would, which ends the dialog's loop and lets the click
            // below return.
            gtk_dialog_response(GTK_DIALOG(W->data), GTK_RESPONSE_CANCEL);
          }
        }
        // Frees only the list; the windows in it belong to GTK.
        g_list_free(Windows);
        return Seen->Dialog ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      &Seen);
  Form->PrintBtClick();
  // The timer has removed itself if it saw the dialog, and removing it twice would draw a GLib
  // warning. If it didn't, it must go now, as it points at the local Seen.
  if (!Seen.Dialog)
    g_source_remove(Watch);
  EXPECT_TRUE(Seen.Dialog);
  EXPECT_TRUE(Seen.Modal);
}

// Tries Home with a real click and with the button's signal, then hides the window in both ways:
// its own Close button and the window manager's request.
TEST_F(ContentFormTest, HomeAsksTheMainWindowAndCloseHides) {
  int Requests = 0;
  sigc::connection Home = Form->signal_home_request().connect([&] { ++Requests; });
  ShowBeside(100, 50, 250);
  // A real click on the button, as a person makes it.
  ASSERT_TRUE(RunUntil([] { return Form->HomeBt.get_mapped() && Form->HomeBt.get_allocated_width() > 1; }));
  int X = 0, Y = 0;
  // Aims at the middle of the button, using the size it was given on screen.
  ScreenPoint(*Form, Form->HomeBt, Form->HomeBt.get_allocated_width() / 2, Form->HomeBt.get_allocated_height() / 2, X,
              Y);
  ASSERT_EQ(0, Xdotool("mousemove --sync " + std::to_string(X) + " " + std::to_string(Y) + " click 1"));
  EXPECT_TRUE(RunUntil([&] { return Requests > 0; }, 5000ms)) << "the click on Home asked nothing";
  // The wait above ends at the first request; this one fails if the same click asked twice.
  EXPECT_EQ(1, Requests);
  Form->HomeBt.clicked();
  // The handler counts in a local variable, and the window outlives this case.
  Home.disconnect();
  EXPECT_EQ(2, Requests);
  Form->CloseBt.clicked();
  EXPECT_FALSE(Form->get_visible());
  // The window manager's close request hides too; the window lives on.
  ShowBeside(100, 50, 250);
  GdkEvent *Delete = gdk_event_new(GDK_DELETE);
  // Freeing the event drops a reference on its window, so the event gets one of its own; otherwise
  // the live window would lose one it still needs.
  Delete->any.window = static_cast<GdkWindow *>(g_object_ref(Form->get_window()->gobj()));
  // Sends the event through GTK's usual handling, where an unhandled request would destroy the
  // window instead of hiding it.
  gtk_main_do_event(Delete);
  gdk_event_free(Delete);
  EXPECT_FALSE(Form->get_visible());
}

// Saves a picture of the window under the build folder for a reviewer to look at, and checks
// that the strip was really painted (its base colour near the right end).
void SaveWindowPicture(const Gdk::Rectangle &B, const std::string &Name) {
  auto Root = Gdk::Window::get_default_root_window();
  // Copies from the root window, so the picture holds what is on the screen at that place, with
  // anything lying over the window.
  GdkPixbuf *Shot = gdk_pixbuf_get_from_window(Root->gobj(), B.get_x(), B.get_y(), B.get_width(), B.get_height());
  ASSERT_NE(nullptr, Shot);
  std::filesystem::create_directories(std::string(VESK_BINARY_DIR) + "/screenshots");
  std::string Path = std::string(VESK_BINARY_DIR) + "/screenshots/" + Name;
  GError *Error = nullptr;
  EXPECT_TRUE(gdk_pixbuf_save(Shot, Path.c_str(), "png", &Error, nullptr)) << (Error ? Error->message : "");
  // Clears the message of a failed save; the check above doesn't stop the function, so the pixel
  // is still compared.
  g_clear_error(&Error);
  // Row 10, 60 pixels in from the right edge: column 290 for a width of 350. Stepping by the
  // channel count makes it work with or without alpha.
  const guchar *Pixel = gdk_pixbuf_get_pixels(Shot) + 10 * gdk_pixbuf_get_rowstride(Shot) +
                        (B.get_width() - 60) * gdk_pixbuf_get_n_channels(Shot);
  EXPECT_EQ(0xFF, Pixel[0]);
  EXPECT_EQ(0x77, Pixel[1]);
  EXPECT_EQ(0x35, Pixel[2]);
  g_object_unref(Shot);
  std::printf("screenshot: %s\n", Path.c_str());
}

// Shows the built about page with its real links in a freshly placed window and saves what the
// screen shows.
TEST_F(ContentFormTest, ScreenshotOfTheAboutPage) {
  TPopups Links;
  // The link texts are stored scrambled, so they are turned back before the page is built from
  // them.
  Links.SiteLink = UnscrambleText(SSiteLink);
  Links.MailLink = UnscrambleText(SMailLink);
  Links.ProductsLink = UnscrambleText(SProductsLink);
  // Earlier cases may have left the window open, moved or resized; hiding it makes ShowBeside
  // place it anew.
  Form->Close();
  ShowBeside(100, 50, 250);
  // Stops before the picture if the placement is wrong, since the picture and its sample pixel are
  // taken from these bounds.
  ASSERT_TRUE(BoundsAre(370, 50, 350, 400)) << Describe(Bounds());
  ASSERT_TRUE(ShowAndWait(BuildAboutPage(Links)));
  RunFor(1500ms); // let the logo arrive and the view paint
  SaveWindowPicture(Bounds(), "content-about.png");
}

// Fills the channel's head with fixed values and markup in the description, so the picture shows
// how the page builder lays out each part.
TEST_F(ContentFormTest, ScreenshotOfAChannelPage) {
  TRssHead Head;
  Head.Title = "Vesk project news";
  Head.Link = "https://example.org/news";
  Head.Description = "What is new in the <b>Vesk RSS News Reader</b>: releases, fixes and plans.";
  Head.Language = "en-us";
  Head.LastBuildDate = "Tue, 15 Dec 2026 03:00:00 GMT";
  Head.Copyright = "Copyright 2026 the Vesk authors";
  // The logo comes from the program's own vesk scheme, so the picture needs no network.
  Head.Image.Url = "vesk://about/logo.jpg";
  Head.Image.Link = "https://example.org/";
  Head.Image.Title = "Vesk";
  Form->Close();
  ShowBeside(100, 50, 250);
  ASSERT_TRUE(BoundsAre(370, 50, 350, 400)) << Describe(Bounds());
  ASSERT_TRUE(ShowAndWait(BuildChannelPage(Head)));
  // The same pause as for the about page: the image loads and the view paints after the page
  // itself is reported complete.
  RunFor(1500ms);
  SaveWindowPicture(Bounds(), "content-channel.png");
}

} // namespace
} // namespace vesk
