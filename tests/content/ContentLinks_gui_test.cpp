// The content window's own addresses under Xvfb: the vesk scheme answered from the program, and
// the about page's links, clicked for real (served by a SoupServer on 127.0.0.1): the logo asks for
// the about page and e-mail goes to the desktop, never without a click.
#include "content/ContentForm.h"
#include "content/ContentResources.h"
#include "feedtext/PageBuilder.h"
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"
#include "ContentTestKit.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>
#include <vector>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::ContentFormTest;
using test::RunUntil;
using test::ScreenPoint;
using test::Xdotool;

TEST_F(ContentFormTest, VeskAddressesAnswerFromTheProgram) {
  struct TCase {
    const char *Uri;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"vesk://about/logo.jpg", AboutLogoJpeg()},
      {"vesk://about/nothing-here", ""},
  };
  for (const TCase &C : Cases) {
    ASSERT_TRUE(LoadAndWait(C.Uri)) << C.Uri;
    std::string Data = MainResourceData();
    if (C.Expected.empty())
      EXPECT_NE(std::string::npos, Data.find("not part of this program")) << C.Uri;
    else
      EXPECT_EQ(C.Expected, Data) << C.Uri;
  }
  EXPECT_EQ(std::string("\xFF\xD8\xFF", 3), AboutLogoJpeg().substr(0, 3)); // a JPEG indeed
  ASSERT_TRUE(LoadAndWait("vesk://about/products"));
  EXPECT_NE(std::string::npos, MainResourceData().find("Vesk RSS News Reader"));
  EXPECT_FALSE(Form->WebBrowser().JavaScriptEnabled());
}

// A page whose top 150 pixels are one link, for real clicks; Extra goes at the end of the body.
std::string LinkAtTop(const std::string &Href, const std::string &Extra = "") {
  return "<html><head><title>links</title></head><body style=\"margin:0\"><a href=\"" + Href +
         "\" style=\"display:block;height:150px;background:#fc8\">link</a>" + Extra + "</body></html>";
}

// The about page's links: the logo asks for the about page, e-mail goes to the desktop's mail
// program; neither shows an error page, and without a click neither does anything.
TEST_F(ContentFormTest, AboutPageLinksShowTheAboutPageAndHandMailToTheDesktop) {
  TPopups Links;
  Links.SiteLink = UnscrambleText(SSiteLink);
  Links.MailLink = UnscrambleText(SMailLink);
  const std::string About = BuildAboutPage(Links);
  EXPECT_NE(std::string::npos, About.find(std::string("<a href=\"") + TWebView::AboutHome + "\">"));
  ASSERT_EQ(0u, Links.MailLink.rfind("mailto:", 0));

  std::vector<std::string> Opened;
  TWebView::SetOutsideOpener([&](const std::string &Uri) { Opened.push_back(Uri); });
  int AboutRequests = 0;
  sigc::connection Watch = Form->signal_about_request().connect([&] { ++AboutRequests; });
  std::string Failed;
  gulong FailHandler =
      g_signal_connect(Form->WebBrowser().Native(), "load-failed",
                       G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent, char *Uri, GError *, gpointer F) -> gboolean {
                         *static_cast<std::string *>(F) = Uri;
                         return FALSE;
                       }),
                       &Failed);
  ShowBeside(100, 50, 250);
  // Without a click: a frame asks for both, and gets neither.
  Server->Page("/after-frames", "<p>after</p>");
  int Hits = Server->Hits("/after-frames");
  ASSERT_TRUE(ShowAndWait(LinkAtTop(TWebView::AboutHome, "<iframe src=\"" + Links.MailLink +
                                                             "\"></iframe>"
                                                             "<iframe src=\"" +
                                                             std::string(TWebView::AboutHome) +
                                                             "\"></iframe>"
                                                             "<iframe src=\"" +
                                                             Server->Url("/after-frames") + "\"></iframe>")));
  EXPECT_TRUE(RunUntil([&] { return Server->Hits("/after-frames") > Hits; }));
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(0, AboutRequests);

  // The logo's link, clicked.
  Gtk::Widget &View = Form->WebBrowser().Widget();
  int X = 0, Y = 0;
  ScreenPoint(*Form, View, 40, 40, X, Y);
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) + " sleep 0.2 click 1"));
  EXPECT_TRUE(RunUntil([&] { return AboutRequests == 1; })) << "now at " << Form->WebBrowser().Uri();
  // The e-mail link, clicked.
  ASSERT_TRUE(ShowAndWait(LinkAtTop(Links.MailLink)));
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) + " sleep 0.2 click 1"));
  EXPECT_TRUE(RunUntil([&] { return Opened.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{Links.MailLink}, Opened);
  // Both stayed on the page they were clicked on.
  RunUntil([] { return !Form->WebBrowser().Busy(); }, 5000ms);
  EXPECT_EQ(TWebView::BuiltPageBase, Form->WebBrowser().Uri());
  EXPECT_EQ("", Failed);
  EXPECT_EQ(1, AboutRequests);
  g_signal_handler_disconnect(Form->WebBrowser().Native(), FailHandler);
  Watch.disconnect();
  TWebView::SetOutsideOpener(nullptr);
}

} // namespace
} // namespace vesk
