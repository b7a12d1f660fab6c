// Answers of the "vesk" scheme: served from memory, never from a file or the network.
#include "content/ContentResources.h"

#include "platform/WebView.h"

#include <cstddef>

extern const unsigned char VeskLogoJpg[];
extern const std::size_t VeskLogoJpgSize;

namespace vesk {

namespace {

const char ProductsPage[] =
    "<html><head><title>Vesk products</title></head>"
    "<body bgcolor=\"#FFF2EC\" text=\"#000000\" link=\"#B8400F\">"
    "<p align=\"center\"><img src=\"vesk://about/logo.jpg\" alt=\"Vesk\"></p>"
    "<p align=\"center\"><font face=\"Arial\" size=\"3\"><b>Vesk RSS News Reader</b></font></p>"
    "<p align=\"center\"><font face=\"Arial\" size=\"2\">A small desktop reader for RSS feeds: keep a list of "
    "feeds, download one, read its items.</font></p>"
    "<p align=\"center\"><font face=\"Arial\" size=\"2\">There are no other products at the moment.</font></p>"
    "</body></html>";

} // namespace

std::string AboutLogoJpeg() { return std::string(reinterpret_cast<const char *>(VeskLogoJpg), VeskLogoJpgSize); }

void InstallContentSchemeAnswers() {
  TWebView::SetSchemeAnswer(
      [](const std::string &Host, const std::string &Path, std::string &MimeType, std::string &Data) {
        if (Host != "about")
          return false;
        if (Path == "logo.jpg") {
          MimeType = "image/jpeg";
          Data = AboutLogoJpeg();
          return true;
        }
        if (Path == "products" || Path == "products/") {
          MimeType = "text/html";
          Data = ProductsPage;
          return true;
        }
        return false;
      });
}

} // namespace vesk
