// The colours of the pages the reader builds: the design's own (light) and a dark style of the
// same layout for a desktop that prefers dark. Every text colour of the dark style keeps a
// contrast of at least 4.5:1 against the page, links and the logo's cell included.
#pragma once

#include <string>

namespace vesk {

struct TPageColours {
  const char *Page;       // the body's background
  const char *ItemTitle;  // an item page's title
  const char *AboutTitle; // the about page's title line
  const char *LogoCell;   // the cell around the about page's logo
  // The body's text and link colours; empty: the browser's own, as the design leaves them.
  const char *Text;
  const char *Link;
  const char *VisitedLink;
  const char *ActiveLink;
  // Written into the page's head; empty for the design. The dark one holds the feed's own markup
  // to the page's colours too, so no colour a feed brings can sink its text into the background.
  const char *StyleSheet;
  // Written into the item title's and the about title's font tags, so the style sheet spares their
  // colours; empty for the design.
  const char *ItemTitleClass;
  const char *AboutTitleClass;
};

const TPageColours &DesignPageColours();
const TPageColours &DarkPageColours();
inline const TPageColours &PageColoursFor(bool Dark) { return Dark ? DarkPageColours() : DesignPageColours(); }

// The body's start tag with the colours' background (and text and link colours where set).
std::string PageBodyTag(const TPageColours &Colours);

} // namespace vesk
