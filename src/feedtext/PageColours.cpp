/*
 * Holds the two palettes as constants and writes the body tag from whichever one it is given. The
 * accessors return references to objects that last as long as the program, so callers may keep
 * them. The dark colours are macros so that the same literals can serve as fields and be joined
 * into the style sheet at compile time.
 */
#include "feedtext/PageColours.h"

namespace vesk {

namespace {

// Warm greys that keep the design's peach in mind; the accents are lightened for a dark page.
#define VESK_DARK_PAGE "#221D1A"
#define VESK_DARK_TEXT "#EDE4DE"
#define VESK_DARK_LINK "#8CC4FF"
#define VESK_DARK_VISITED "#D4A8FF"
#define VESK_DARK_ACTIVE "#FFB38A"
#define VESK_DARK_TITLE "#A8C4FF"
#define VESK_DARK_ABOUT "#7FD3F5"
#define VESK_DARK_RULE "#6B625C"

// Filled in by position, so the order must follow the fields of TPageColours. Unset fields are
// empty strings rather than null, because readers look at the first character.
const TPageColours Design = {"#FFF2EC", "#000080", "#006699", "#FFFFFF", "", "", "", "", "", "", ""};

// The class in the title rules and the pseudo-class in the link rules make them outrank "body *",
// though all are !important. The link rules rank equally among themselves, so the later one wins:
// hover and active have to stay behind visited.
const TPageColours Dark = {
    VESK_DARK_PAGE,
    VESK_DARK_TITLE,
    VESK_DARK_ABOUT,
    "#33302D",
    VESK_DARK_TEXT,
    VESK_DARK_LINK,
    VESK_DARK_VISITED,
    VESK_DARK_ACTIVE,
    "<style>"
    ":root{color-scheme:dark}"
    "html,body{background-color:" VESK_DARK_PAGE "!important;color:" VESK_DARK_TEXT "!important}"
    "body *{color:inherit!important;background-color:transparent!important;border-color:" VESK_DARK_RULE
    "!important}"
    "body font.vesk-title{color:" VESK_DARK_TITLE "!important}"
    "body font.vesk-about{color:" VESK_DARK_ABOUT "!important}"
    "body a:link,body a:link *{color:" VESK_DARK_LINK "!important}"
    "body a:visited,body a:visited *{color:" VESK_DARK_VISITED "!important}"
    "body a:hover,body a:hover *,body a:active,body a:active *{color:" VESK_DARK_ACTIVE "!important}"
    "</style>",
    " class=\"vesk-title\"",
    " class=\"vesk-about\"",
};

} // namespace

const TPageColours &DesignPageColours() { return Design; }
const TPageColours &DarkPageColours() { return Dark; }

std::string PageBodyTag(const TPageColours &Colours) {
  std::string Tag = "<body bgcolor=\"";
  Tag += Colours.Page;
  Tag += '"';
  // Text decides for all four attributes, so a palette that sets it must set the three link
  // colours too. The design's tag is just <body bgcolor="#FFF2EC">.
  if (*Colours.Text) {
    Tag += " text=\"";
    Tag += Colours.Text;
    Tag += "\" link=\"";
    Tag += Colours.Link;
    Tag += "\" vlink=\"";
    Tag += Colours.VisitedLink;
    Tag += "\" alink=\"";
    Tag += Colours.ActiveLink;
    Tag += '"';
  }
  Tag += '>';
  return Tag;
}

} // namespace vesk
