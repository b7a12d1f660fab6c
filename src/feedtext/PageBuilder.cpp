/*
 * Assembles the HTML of the channel, item and about pages by appending fragments to one string in
 * display order. The channel and item pages begin with AppendPageHead, while the about page writes
 * its own start; all three take the body tag from PageBodyTag and close it themselves. Values
 * bound for an attribute go through QuoteAttribute, and enclosure details through percent-encoding
 * or EscapeMarkup. No state is kept between calls, so a page depends on the records and the
 * palette passed in.
 */
#include "feedtext/PageBuilder.h"

#include "feedtext/RssEnclosures.h"
#include "support/BuiltinTexts.h"
#include "support/Languages.h"
#include "support/Scrambler.h"
#include "support/Support.h"

#include <glib.h>

namespace vesk {

namespace {

// The fixed footer closing every channel page.
const char *const SChannelFooter =
    "<p align=\"center\"><font face=\"Arial\" size=\"1\">Vesk RSS News Reader</font></p>";

// Appends Open, Value and Close when Value is present; an absent value writes nothing.
void AppendPresent(std::string &Page, const char *Open, const std::string &Value, const char *Close) {
  if (Value.empty())
    return;
  Page += Open;
  Page += Value;
  Page += Close;
}

void AppendEnclosure(std::string &Page, const TRssEnclosure &File) {
  char *Encoded = g_uri_escape_string(File.Url.c_str(), nullptr, FALSE);
  Page += "<p><font face=\"Verdana\" size=\"1\">Enclosure: <a href=\"";
  Page += EnclosureLinkBase;
  Page += Encoded;
  g_free(Encoded);
  // Its type goes with the link, so a click can open it with the desktop's program for that type.
  if (!File.Type.empty()) {
    // Encoded in the same way, as a type such as "audio/mpeg" holds a slash. GLib allocates the
    // string, so it is freed here once it has been copied into the page.
    gchar *Type = g_uri_escape_string(File.Type.c_str(), nullptr, FALSE);
    Page += "?type=";
    Page += Type;
    g_free(Type);
  }
  Page += "\">";
  Page += EscapeMarkup(EnclosureFileName(File.Url), true);
  Page += "</a>";
  std::string Facts = File.Type;
  // A negative length means that no size is known and is left out, while 0 is shown. The comma is
  // added if a type stands before the size; with neither of them the brackets are dropped as well.
  if (File.Length >= 0)
    Facts += (Facts.empty() ? "" : ", ") + SizeText(File.Length);
  if (!Facts.empty())
    Page += " (" + EscapeMarkup(Facts, true) + ")";
  Page += "</font></p>";
}

} // namespace

// The result fits between double quotes and nowhere else, since a single quote passes unchanged.
// "&" is kept too, so an entity already in the value is still resolved by the browser, and quoting
// a value twice changes nothing more.
std::string QuoteAttribute(const std::string &Value) {
  std::string Result;
  Result.reserve(Value.size());
  for (char C : Value) {
    if (C == '"')
      Result += "&quot;";
    else
      Result += C;
  }
  return Result;
}

// The head with the channel's language (and the colours' style sheet), and the body's start,
// shared by channel and item pages.
static void AppendPageHead(std::string &Page, const std::string &Language, const TPageColours &Colours) {
  // Leaves the body open: the builder that calls this has to append the closing tag.
  Page += "<head>";
  if (!Language.empty())
    AppendPresent(Page, "<meta http-equiv=\"Content-Language\" content=\"", QuoteAttribute(Language), "\">");
  // The palette's strings are appended as they are, so one that isn't set must be an empty string
  // and not null.
  Page += Colours.StyleSheet;
  Page += "</head>";
  Page += PageBodyTag(Colours);
}

std::string BuildChannelPage(const TRssHead &Head, const TPageColours &Colours) {
  const TRssImage &Image = Head.Image;
  std::string Page;
  // A starting size to save reallocations, not a limit; the string grows past it when needed.
  Page.reserve(1024 + Head.Description.size() + Image.Description.size());
  AppendPageHead(Page, Head.Language, Colours);
  // With an image the page opens with the linked picture, its description and a rule; without one
  // a line break takes their place.
  if (!Image.Url.empty()) {
    Page += "<p align=\"center\"><a href=\"";
    Page += QuoteAttribute(Image.Link);
    Page += "\">";
    Page += "<img src=\"";
    Page += QuoteAttribute(Image.Url);
    Page += "\" border=\"0\" align=\"center\" alt=\"";
    Page += QuoteAttribute(Image.Title);
    Page += "\"></a></p>";
    AppendPresent(Page, "<p align=\"center\"><font face=\"Arial\" size=\"1\">", Image.Description, "</font></p>");
    Page += "<hr>";
  } else {
    Page += "<br>";
  }
  // The channel's own link is carried by the title alone, so a channel without a title shows no
  // link to its site.
  if (!Head.Title.empty()) {
    Page += "<p align=\"center\"><font face=\"Arial\"><b><a href=\"";
    Page += QuoteAttribute(Head.Link);
    Page += "\">";
    Page += Head.Title;
    Page += "</a></b></font></p>";
  }
  AppendPresent(Page, "<p align=\"center\"><font face=\"Arial\" size=\"2\">", Head.Description, "</font></p>");
  if (!Head.Language.empty()) {
    // Written whenever a tag is given, even where its display name comes out empty.
    Page += "<p align=\"center\"><font face=\"Arial\" size=\"2\">Actual language: ";
    Page += LanguageName(Head.Language);
    Page += "</font></p>";
  }
  // The date is shown in the feed's own wording, neither parsed nor converted to local time.
  AppendPresent(Page, "<p align=\"center\"><font face=\"Arial\" size=\"2\">Last update: ", Head.LastBuildDate,
                "</font></p>");
  AppendPresent(Page, "<p align=\"center\"><font face=\"Arial\" size=\"1\">", Head.Copyright, "</font></p>");
  Page += SChannelFooter;
  Page += "</body>";
  return Page;
}

std::string BuildItemPage(const TRssItem &Item, const TRssHead &Head, const TPageColours &Colours, bool LinkTitle) {
  std::string Page;
  Page.reserve(512 + Item.Title.size() + Item.Description.size() + Item.Link.size());
  AppendPageHead(Page, Head.Language, Colours);
  Page += "<p align=\"center\"><b><font face=\"Verdana\" size=\"2\" color=\"";
  Page += Colours.ItemTitle;
  // Closes the color attribute before the class is added. ItemTitleClass brings its own leading
  // blank, so the dark palette gives color="#A8C4FF" class="vesk-title"> and the design's empty
  // string gives color="#000080">.
  Page += '"';
  Page += Colours.ItemTitleClass;
  Page += ">";
  // The title leads to the item's address, as the page's "[+]" does, in the title's own colour.
  if (LinkTitle && !Item.Link.empty()) {
    Page += "<a href=\"";
    Page += QuoteAttribute(Item.Link);
    Page += "\" style=\"color: inherit\">";
    Page += Item.Title;
    Page += "</a>";
  } else {
    Page += Item.Title;
  }
  Page += "</font></b></p>";
  AppendPresent(Page, "<p><font face=\"Verdana\" size=\"2\">", Item.Description, "</font></p>");
  if (!Item.Link.empty())
    AppendPresent(Page, "<p><font face=\"Verdana\" size=\"2\"><a href=\"", QuoteAttribute(Item.Link),
                  "\">[+]</a></font></p>");
  AppendPresent(Page, "<p><font face=\"Verdana\" size=\"1\">Published date: ", Item.PubDate, "</font></p>");
  // The enclosures follow the date in the order of the record, and an item without enclosures adds
  // nothing.
  for (const TRssEnclosure &File : Item.Enclosures)
    AppendEnclosure(Page, File);
  Page += "</body>";
  return Page;
}

std::string BuildAboutPage(const TPopups &Popups, const TPageColours &Colours) {
  const std::string SiteLink = QuoteAttribute(Popups.SiteLink);
  std::string Page;
  // The design's about page has no head; a style sheet brings one.
  if (*Colours.StyleSheet) {
    Page += "<head>";
    Page += Colours.StyleSheet;
    Page += "</head>";
  }
  Page += PageBodyTag(Colours);
  Page += "<div align=\"center\"><table border=\"1\" style=\"border-collapse: collapse\" width=\"140\" height=\"140\">";
  Page += "<tr><td bgcolor=\"";
  Page += Colours.LogoCell;
  Page += "\" align=\"center\"><a href=\"";
  Page += SiteLink;
  Page += "\">";
  Page += "<img src=\"";
  Page += SiteLink;
  Page += "/logo.jpg";
  Page += "\" border=\"0\" align=\"center\" alt=\"";
  // Quoted because it lands inside alt; the other built-in texts below go in as content, where any
  // markup in them takes effect.
  Page += QuoteAttribute(UnscrambleText(SAboutLogoAlt));
  Page += "\"></a></td>";
  Page += "</tr></table></div>";
  Page += "<p align=\"center\"><font face=\"Verdana\"><font color=\"";
  Page += Colours.AboutTitle;
  Page += '"';
  Page += Colours.AboutTitleClass;
  Page += "><b>";
  Page += UnscrambleText(SCaption);
  Page += "<br></b>";
  // Closes the coloured font alone. The outer Verdana font stays open, so the version line keeps
  // the typeface but not the title's colour.
  Page += "</font><font size=\"1\">for RSS version 2.1</font></font></p>";
  Page += "<p align=\"center\"><font face=\"Arial\" size=\"1\">";
  Page += UnscrambleText(SAboutSmallPrint1);
  Page += "<br>";
  Page += UnscrambleText(SAboutSmallPrint2);
  Page += "</font></p>";
  Page += "<p align=\"center\"><font face=\"Arial\" size=\"2\">";
  Page += UnscrambleText(SAboutMailWords);
  Page += "<a href=\"";
  Page += QuoteAttribute(Popups.MailLink);
  // Ends the font but not the paragraph, which runs on to the products line below.
  Page += "\">e-mail</a></font><br>";
  Page += "<font face=\"Arial\" size=\"2\">download more free products... click ";
  Page += "<a href=\"";
  Page += QuoteAttribute(Popups.ProductsLink);
  Page += "\">HERE</a></font></p>";
  Page += "</body>";
  return Page;
}

} // namespace vesk
