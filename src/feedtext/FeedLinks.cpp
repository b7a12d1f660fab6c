/*
 * Decides what a handed-over link stands for by trying the cheapest reading first: a plain
 * address, then an absolute path, then a file URI. Both file forms end in ResolveLocalFile, which
 * picks the link-file readers by extension and otherwise probes the content as RSS, Atom and JSON
 * in turn. Whatever address a file yields goes back through FeedAddressToUrl, so an accepted
 * result holds an http or https URL with a host. Nothing is kept between calls; failures travel as
 * refusal messages in the returned TFeedLink.
 */
#include "feedtext/FeedLinks.h"

#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedXml.h"
#include "feedtext/HtmlConvert.h"
#include "feedtext/JsonFeedReader.h"
#include "support/LinkFiles.h"
#include "support/Support.h"

#include <glib.h>

#include <fstream>
#include <memory>

namespace vesk {

namespace {

// A browser's feed file is small; anything past this is not what a browser hands over.
constexpr std::streamoff MaxFeedFileSize = 64 * 1024 * 1024;

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Only Text is folded to lower case, so Prefix must be given in lower case or it can't match. The
// size test comes first, so a Text shorter than Prefix gives false.
bool StartsNoCase(const std::string &Text, const char *Prefix) {
  size_t I = 0;
  for (; Prefix[I]; ++I)
    if (I >= Text.size() || LowerAscii(Text[I]) != Prefix[I])
      return false;
  return true;
}

// Tail must be lower case, as only Text is folded.
bool EndsNoCase(const std::string &Text, const std::string &Tail) {
  if (Text.size() < Tail.size())
    return false;
  for (size_t I = 0; I < Tail.size(); ++I)
    if (LowerAscii(Text[Text.size() - Tail.size() + I]) != Tail[I])
      return false;
  return true;
}

std::string Quoted(const std::string &Text) { return "\"" + Text + "\""; }

TFeedLink Refused(const std::string &Message) {
  TFeedLink Result;
  Result.Refusal = Message;
  return Result;
}

TFeedLink Accepted(const std::string &Url, const std::string &Title) {
  TFeedLink Result;
  Result.Accepted = true;
  Result.Url = Url;
  Result.Title = Title;
  return Result;
}

// False when the file can't be opened or read, or is larger than a feed file can be.
bool ReadSmallFile(const std::string &Path, std::string &Text) {
  // Opening at the end makes tellg give the file's size, which is checked before any memory is
  // taken for the content. An empty file reads successfully as empty text.
  std::ifstream In(Path, std::ios::binary | std::ios::ate);
  if (!In)
    return false;
  const std::streamoff Size = In.tellg();
  if (Size < 0 || Size > MaxFeedFileSize)
    return false;
  Text.resize(static_cast<size_t>(Size));
  In.seekg(0);
  return static_cast<bool>(In.read(&Text[0], Size));
}

std::string BaseName(const std::string &Path) {
  size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The text of an element on one line (a title is stored on one line of the settings file).
std::string OneLineText(xmlNode *Node) {
  // libxml2 returns an allocated copy, which the pointer releases through xmlFree.
  std::unique_ptr<xmlChar, decltype(xmlFree)> Content(xmlNodeGetContent(Node), xmlFree);
  return Content ? SingleLine(reinterpret_cast<const char *>(Content.get())) : std::string();
}

// Looks at direct children only, so a title inside an item is not taken for the channel's own. A
// null Parent gives null.
xmlNode *FirstChildElement(xmlNode *Parent, const char *Local, const char *Namespace) {
  for (xmlNode *N = Parent ? Parent->children : nullptr; N; N = N->next)
    if (N->type == XML_ELEMENT_NODE && LocalName(N) == Local && NamespaceUri(N) == Namespace)
      return N;
  return nullptr;
}

// Sees only attributes without a namespace prefix. A missing attribute and an empty one both come
// back as an empty string.
std::string Attribute(xmlNode *Node, const char *Name) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> Value(xmlGetNoNsProp(Node, reinterpret_cast<const xmlChar *>(Name)),
                                                    xmlFree);
  return Value ? std::string(reinterpret_cast<const char *>(Value.get())) : std::string();
}

// The first link element in namespace Ns under Parent with rel="self" and an address.
xmlNode *SelfLink(xmlNode *Parent, const std::string &Ns) {
  for (xmlNode *N = Parent->children; N; N = N->next)
    if (N->type == XML_ELEMENT_NODE && LocalName(N) == "link" && NamespaceUri(N) == Ns &&
        Attribute(N, "rel") == "self" && !Attribute(N, "href").empty())
      return N;
  return nullptr;
}

// "an RSS feed", "an RSS or Atom feed", "an RSS, Atom or JSON feed": the kinds of feed file taken.
std::string FeedKinds(const TFeedFormats &Formats) {
  if (Formats.Atom && Formats.Json)
    return "an RSS, Atom or JSON feed";
  if (Formats.Atom || Formats.Json)
    return Formats.Atom ? "an RSS or Atom feed" : "an RSS or JSON feed";
  return "an RSS feed";
}

TFeedLink ResolveLocalFile(const std::string &Path, const TFeedFormats &Formats) {
  std::string Text;
  if (!ReadSmallFile(Path, Text))
    return Refused("The file " + Quoted(Path) + " cannot be read.");
  const std::string Base = BaseName(Path);
  std::string Link, Name, Url;
  bool LinkFile = false;
  if (EndsNoCase(Base, ".url")) {
    LinkFile = FindUrlInShortcutText(Text, Link);
    // The 4 is the length of ".url", so "News.url" is titled "News"; the 8 below is that of
    // ".desktop".
    Name = Base.substr(0, Base.size() - 4);
  } else if (EndsNoCase(Base, ".desktop")) {
    LinkFile = FindLinkInDesktopText(Text, Link, Name);
    if (Name.empty())
      Name = Base.substr(0, Base.size() - 8);
  } else {
    std::string Title;
    // At most one of the three flags becomes true, and the finders after a match are not run. This
    // matters because they share Link and Title and clear them on entry: a later call would wipe
    // what the matching one found.
    const bool Rss = FindRssSelfLink(Text, Link, Title);
    const bool Atom = !Rss && Formats.Atom && FindAtomSelfLink(Text, Link, Title);
    const bool Json = !Rss && !Atom && Formats.Json && FindJsonFeedSelfLink(Text, Link, Title);
    if (!Rss && !Atom && !Json)
      return Refused("The file " + Quoted(Path) + " is neither a link file nor " + FeedKinds(Formats) + ".");
    // The document's kind is known here, so the refusal can say which element is needed. An
    // address that FeedAddressToUrl turns down, such as a relative one, gets the same message as a
    // missing one.
    if (Link.empty() || !FeedAddressToUrl(Link, Url))
      return Refused(Rss    ? "The RSS file " + Quoted(Path) +
                                  " does not name its feed address (no atom:link with rel=\"self\" in its channel)."
                     : Atom ? "The Atom file " + Quoted(Path) +
                                  " does not name its feed address (no link with rel=\"self\")."
                            : "The JSON feed " + Quoted(Path) + " does not name its feed address (no feed_url).");
    return Accepted(Url, Title.empty() ? Url : Title);
  }
  // The link goes through the address forms only, so a link file that points to another local file
  // is refused rather than followed.
  if (!LinkFile || !FeedAddressToUrl(Link, Url))
    return Refused("The link file " + Quoted(Path) + " holds no feed address.");
  return Accepted(Url, Name);
}

} // namespace

bool FeedAddressToUrl(const std::string &Address, std::string &Url) {
  std::string Candidate;
  // Dropping the 5 characters of "feed:" leaves "//host/path" in the second form, which needs
  // "http:" put before it, and a complete address in the third.
  if (StartsNoCase(Address, "http://") || StartsNoCase(Address, "https://"))
    Candidate = Address;
  else if (StartsNoCase(Address, "feed://"))
    Candidate = "http:" + Address.substr(5);
  else if (StartsNoCase(Address, "feed:http://") || StartsNoCase(Address, "feed:https://"))
    Candidate = Address.substr(5);
  else
    return false;
  const size_t Host = Candidate.find("://") + 3;
  if (Host >= Candidate.size() || Candidate[Host] == '/' || Candidate[Host] == '?' || Candidate[Host] == '#')
    return false;
  // The cast keeps UTF-8 bytes from 0x80 up acceptable; as signed chars they would be negative and
  // count as blanks.
  for (char C : Candidate)
    if (static_cast<unsigned char>(C) <= 0x20 || C == 0x7F)
      return false;
  // Url is written only on success, so a refused address leaves the caller's value alone.
  Url = Candidate;
  return true;
}

bool FindRssSelfLink(const std::string &Text, std::string &Url, std::string &Title) {
  Url.clear();
  Title.clear();
  TXmlDocPtr Doc = ParseFeedXml(Text);
  xmlNode *Root = RootElement(Doc.get());
  // The root must be an rss element in no namespace. From the channel on the result is true even
  // without a self link, which lets the caller tell an RSS file lacking its address from some
  // other file.
  if (!Root || LocalName(Root) != "rss" || !NamespaceUri(Root).empty())
    return false;
  xmlNode *Channel = FirstChildElement(Root, "channel", "");
  if (!Channel)
    return false;
  if (xmlNode *TitleNode = FirstChildElement(Channel, "title", ""))
    Title = OneLineText(TitleNode);
  if (xmlNode *Self = SelfLink(Channel, "http://www.w3.org/2005/Atom"))
    Url = Attribute(Self, "href");
  return true;
}

bool FindAtomSelfLink(const std::string &Text, std::string &Url, std::string &Title) {
  Url.clear();
  Title.clear();
  TXmlDocPtr Doc = ParseFeedXml(Text);
  xmlNode *Root = RootElement(Doc.get());
  if (!Root || LocalName(Root) != "feed")
    return false;
  // The title and the link are looked up in the root's own namespace, so elements of the other
  // Atom version don't count.
  const std::string Ns = NamespaceUri(Root);
  if (Ns != "http://www.w3.org/2005/Atom" && Ns != "http://purl.org/atom/ns#")
    return false;
  if (xmlNode *TitleNode = FirstChildElement(Root, "title", Ns.c_str())) {
    // The title as the item list would show it: a text construct may hold markup.
    try {
      // HtmlToText throws on a character reference it can't accept, such as "&#0;". The title then
      // falls back to the element's raw text, so a bad title does not cost the feed its address.
      Title = SingleLine(HtmlToText(detail::AtomText(TitleNode, Ns != "http://www.w3.org/2005/Atom")));
    } catch (const std::exception &) {
      Title = OneLineText(TitleNode);
    }
  }
  if (xmlNode *Self = SelfLink(Root, Ns)) {
    Url = Attribute(Self, "href");
    // The base takes in xml:base on the link and its ancestors. The text is parsed from memory and
    // has no address of its own, so without any xml:base the href stays as written. The returned
    // string is ours to free.
    if (xmlChar *Base = xmlNodeGetBase(Self->doc, Self)) {
      Url = ResolveAddress(Url, reinterpret_cast<const char *>(Base));
      xmlFree(Base);
    }
  }
  return true;
}

TFeedLink ResolveFeedLink(const std::string &Link, const TFeedFormats &Formats) {
  std::string Url;
  if (FeedAddressToUrl(Link, Url))
    return Accepted(Url, Url);
  if (!Link.empty() && Link[0] == '/')
    return ResolveLocalFile(Link, Formats);
  if (StartsNoCase(Link, "file:")) {
    GError *Error = nullptr;
    gchar *RawHost = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> Path(g_filename_from_uri(Link.c_str(), &RawHost, &Error), &g_free);
    std::unique_ptr<gchar, decltype(&g_free)> Host(RawHost, &g_free);
    if (Error) // not a file URI: refused below with the link as given
      g_error_free(Error);
    // A file on another host is not ours to read.
    if (Path && (!Host || g_ascii_strcasecmp(Host.get(), "localhost") == 0))
      return ResolveLocalFile(Path.get(), Formats);
  }
  return Refused(Quoted(Link) + " is neither a feed address nor a link or RSS file.");
}

} // namespace vesk
