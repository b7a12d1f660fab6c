// The built pages' style: the desktop's look asked for each page while PageStyle=system, and the
// dark preference lent to web pages through GTK.
#include "app/MainForm.h"

namespace vesk {

bool TMainForm::PagesDarkNow() {
  bool Dark = false;
  if (FReader.PageStyle == TPageStyle::System) {
    // Started with the first page that asks: a reader keeping the design's pages never talks to
    // the portal.
    if (!FDesktopLook) {
      FDesktopLook = std::make_unique<TDesktopLookWatch>();
      FDesktopLook->Start();
    }
    Dark = PagesDark(FReader.PageStyle, FDesktopLook->Read());
  }
  // Web pages reached from ours see the same preference (and lose it with the choice).
  if (FDesktopLook)
    FDesktopLook->LendDarkToWebPages(Dark);
  return Dark;
}

const TPageColours &TMainForm::PageColours() { return PageColoursFor(PagesDarkNow()); }

} // namespace vesk
