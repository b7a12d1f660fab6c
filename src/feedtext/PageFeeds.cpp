/*
 * Lists the feeds that an HTML page names in the link elements of its head. FindPageFeeds cuts the
 * page at its body, parses the rest and passes over the head twice: first for the base address and
 * the title, then for the links, which depend on both. Links typed as feeds come before those
 * typed as plain JSON, so FindPageFeed can simply take the first. Nothing is downloaded here, so
 * an address found is a candidate and not a proven feed.
 */
#include "feedtext/PageFeeds.h"

#include "feedtext/AtomRdfReader.h"
#include "feedtext/RssReader.h"
#include "support/Support.h"

#include <libxml/HTMLparser.h>

#include <cstring>
#include <memory>

namespace vesk {

namespace {

// A page's head comes first; the parse stops at the body, and never reads more than this.
constexpr size_t MaxHeadBytes = 4u << 20;

std::string Str(const xmlChar *S) { return S ? std::string(reinterpret_cast<const char *>(S)) : std::string(); }

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f'; }

// A missing attribute and an empty one both come back as an empty string. The value from
// xmlGetProp is a copy that the caller has to free.
std::string Attribute(const xmlNode *Node, const char *Name) {
  xmlChar *Value = xmlGetProp(Node, reinterpret_cast<const xmlChar *>(Name));
  std::string Result = Str(Value);
  xmlFree(Value);
  return Result;
}

// The exact comparison is enough because libxml2's HTML parser lowers element names. A null node
// is accepted and matches nothing.
bool NameIs(const xmlNode *Node, const char *Name) {
  return Node && Node->type == XML_ELEMENT_NODE && Node->name &&
         std::strcmp(reinterpret_cast<const char *>(Node->name), Name) == 0;
}

// rel holds a list of words divided by blanks, in any letter case. Whole words are compared, so
// "Alternate home" matches and "alternates" doesn't.
bool RelHoldsAlternate(const std::string &Rel) {
  const std::string Lowered = LowerAsciiName(Rel);
  size_t P = 0;
  while (P < Lowered.size()) {
    while (P < Lowered.size() && IsBlank(Lowered[P]))
      ++P;
    size_t End = P;
    while (End < Lowered.size() && !IsBlank(Lowered[End]))
      ++End;
    if (Lowered.compare(P, End - P, "alternate") == 0 && End > P)
      return true;
    P = End;
  }
  return false;
}

// How a link's type counts: 0 not at all, 1 a feed, 2 plain JSON (a JSON feed only when what it
// serves names a JSON Feed version, so it comes after every link typed as a feed).
int TypeRank(const std::string &Type, const TFeedFormats &Formats) {
  // Parameters and letter case are dropped first: "Application/Atom+XML; charset=utf-8" is
  // compared as "application/atom+xml". RSS always counts, the other formats when their flag is
  // set.
  std::string Bare = LowerAsciiName(SingleLine(Type.substr(0, Type.find(';'))));
  if (Bare == "application/rss+xml" || (Formats.Atom && Bare == "application/atom+xml") ||
      (Formats.Rdf && Bare == "application/rdf+xml") || (Formats.Json && Bare == "application/feed+json"))
    return 1;
  return Formats.Json && Bare == "application/json" ? 2 : 0;
}

bool IsHttp(const std::string &Address) {
  const std::string L = LowerAsciiName(Address.substr(0, 8));
  return L.compare(0, 7, "http://") == 0 || L.compare(0, 8, "https://") == 0;
}

struct TDocFree {
  void operator()(xmlDoc *Doc) const { xmlFreeDoc(Doc); }
};

} // namespace

std::vector<TPageFeed> FindPageFeeds(const std::string &Html, const std::string &PageAddress,
                                     const TFeedFormats &Formats) {
  // Json collects the links of rank 2 apart, so that they can be put behind the others at the end.
  std::vector<TPageFeed> Found, Json;
  size_t Size = Html.size() < MaxHeadBytes ? Html.size() : MaxHeadBytes;
  const std::string Lowered = LowerAsciiName(Html.substr(0, Size));
  // The position is found in the lowered copy but applied to Html, so both must have the same
  // length.
  const size_t Body = Lowered.find("<body");
  if (Body != std::string::npos)
    Size = Body;
  if (Size == 0)
    return Found;
  // The size is at most MaxHeadBytes, so it fits an int. The HTML parser copes with the missing
  // end tags of a page cut off before its body.
  std::unique_ptr<xmlDoc, TDocFree> Doc(htmlReadMemory(Html.data(), static_cast<int>(Size), nullptr, nullptr,
                                                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  xmlNode *Root = Doc ? xmlDocGetRootElement(Doc.get()) : nullptr;
  xmlNode *Head = nullptr;
  for (xmlNode *N = Root ? Root->children : nullptr; N && !Head; N = N->next)
    if (NameIs(N, "head"))
      Head = N;
  if (!Head)
    return Found;

  // A pass of its own, since a base or title element may stand behind the links that need it. A
  // base is taken while Base still equals the page's address, so the first one that changes it
  // wins.
  std::string Base = PageAddress, PageTitle;
  for (xmlNode *N = Head->children; N; N = N->next) {
    if (NameIs(N, "base") && !SingleLine(Attribute(N, "href")).empty() && Base == PageAddress)
      Base = ResolveAddress(SingleLine(Attribute(N, "href")), PageAddress);
    else if (NameIs(N, "title") && PageTitle.empty()) {
      xmlChar *Text = xmlNodeGetContent(N);
      PageTitle = SingleLine(Str(Text));
      xmlFree(Text);
    }
  }
  // Looks in both lists, so an address named under two types is offered once, with the rank and
  // title of its first link.
  auto Named = [&](const std::string &Address) {
    for (const auto *List : {&Found, &Json})
      for (const TPageFeed &F : *List)
        if (F.Address == Address)
          return true;
    return false;
  };
  for (xmlNode *N = Head->children; N; N = N->next) {
    const int Rank = NameIs(N, "link") && RelHoldsAlternate(Attribute(N, "rel")) ? TypeRank(Attribute(N, "type"), Formats) : 0;
    if (Rank == 0)
      continue;
    const std::string Href = Attribute(N, "href");
    if (Href.empty())
      continue;
    std::string Address = ResolveAddress(Href, Base);
    while (!Address.empty() && IsBlank(Address.back()))
      Address.pop_back();
    // If nothing but blanks was there, the loop above has emptied the string already, and IsHttp
    // then turns it down.
    Address.erase(0, Address.find_first_not_of(" \t\r\n\f"));
    // Drops other schemes, addresses with a blank inside, a link back to the page itself and
    // repeats.
    if (!IsHttp(Address) || Address.find_first_of(" \t\r\n") != std::string::npos || Address == PageAddress ||
        Named(Address))
      continue;
    TPageFeed Feed;
    Feed.Address = Address;
    Feed.Title = SingleLine(Attribute(N, "title"));
    // The link's own title comes first, then the page's, then the address, so Title isn't left
    // empty.
    if (Feed.Title.empty())
      Feed.Title = PageTitle.empty() ? Address : PageTitle;
    (Rank == 1 ? Found : Json).push_back(std::move(Feed));
  }
  Found.insert(Found.end(), Json.begin(), Json.end());
  return Found;
}

bool FindPageFeed(const std::string &Html, const std::string &PageAddress, const TFeedFormats &Formats,
                  TPageFeed &Feed) {
  std::vector<TPageFeed> Found = FindPageFeeds(Html, PageAddress, Formats);
  // Feed is left as it was when the page names none.
  if (Found.empty())
    return false;
  Feed = std::move(Found.front());
  return true;
}

// Title and address go in as plain text, with no escaping for markup.
std::string PageFeedQuestion(const TPageFeed &Feed) {
  return "This page names a feed: " + Feed.Title + " (" + Feed.Address + "). Use it for this feed?";
}

} // namespace vesk
