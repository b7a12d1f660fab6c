// Answers of the "vesk" scheme: served from memory, never from a file or the network.
#include "content/ContentResources.h"

#include "platform/WebView.h"

#include <cstddef>
#include <utility>

extern const unsigned char VeskLogoJpg[];
extern const std::size_t VeskLogoJpgSize;

namespace vesk {

namespace {

// Holds the one query that SetContentPagesDark writes and ColoursNow reads. As a local static it
// is built at first use, so it is ready even for a call made during start-up.
std::function<bool()> &DarkQuery() {
  static std::function<bool()> Query;
  return Query;
}

// The first test guards the second: calling an empty std::function throws, so with no query set
// the answer is simply not dark.
const TPageColours &ColoursNow() { return PageColoursFor(DarkQuery() && DarkQuery()()); }

// The design's colours of these two pages; the dark style replaces the whole body tag.
const char ProductsBodyDesign[] = "<body bgcolor=\"#FFF2EC\" text=\"#000000\" link=\"#B8400F\">";

} // namespace

std::string ProductsPage(const TPageColours &Colours) {
  // An empty style sheet text means the design's own colours; otherwise the body tag comes from
  // PageBodyTag, to go with the style sheet in the head.
  const bool Design = !*Colours.StyleSheet;
  std::string Page = "<html><head><title>Vesk products</title>";
  Page += Colours.StyleSheet;
  Page += "</head>";
  Page += Design ? std::string(ProductsBodyDesign) : PageBodyTag(Colours);
  Page += "<p align=\"center\"><img src=\"vesk://about/logo.jpg\" alt=\"Vesk\"></p>"
          "<p align=\"center\"><font face=\"Arial\" size=\"3\"><b>Vesk RSS News Reader</b></font></p>"
          "<p align=\"center\"><font face=\"Arial\" size=\"2\">A small desktop reader for RSS feeds: keep a list of "
          "feeds, download one, read its items.</font></p>"
          "<p align=\"center\"><font face=\"Arial\" size=\"2\">There are no other products at the moment.</font></p>"
          "</body></html>";
  return Page;
}

std::string NotFoundPage(const TPageColours &Colours) {
  const bool Design = !*Colours.StyleSheet;
  std::string Page = "<html><head><title>Not found</title>";
  Page += Colours.StyleSheet;
  Page += "</head>";
  Page += Design ? std::string("<body>") : PageBodyTag(Colours);
  Page += "<p>The page you asked for is not part of this program.</p></body></html>";
  return Page;
}

// The size is passed along because JPEG data contains zero bytes, at which a string built from the
// pointer alone would end.
std::string AboutLogoJpeg() { return std::string(reinterpret_cast<const char *>(VeskLogoJpg), VeskLogoJpgSize); }

void InstallContentSchemeAnswers() {
  TWebView::SetSchemeAnswer(
      [](const std::string &Host, const std::string &Path, std::string &MimeType, std::string &Data) {
        // Returning false means no answer for this address. Host and path are compared exactly, so
        // "Logo.jpg" is not found.
        if (Host != "about")
          return false;
        if (Path == "logo.jpg") {
          MimeType = "image/jpeg";
          Data = AboutLogoJpeg();
          return true;
        }
        if (Path == "products" || Path == "products/") {
          MimeType = "text/html";
          // The colours are looked up at each request rather than at installation, so a page
          // loaded after a switch to dark gets the new style.
          Data = ProductsPage(ColoursNow());
          return true;
        }
        return false;
      });
  TWebView::SetNotFoundPage([] { return NotFoundPage(ColoursNow()); });
}

void SetContentPagesDark(std::function<bool()> Dark) { DarkQuery() = std::move(Dark); }

} // namespace vesk
