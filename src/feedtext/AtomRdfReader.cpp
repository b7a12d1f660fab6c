/*
 * Reads Atom 1.0, Atom 0.3 and RDF-based RSS (1.0 and 0.90) from a parsed XML tree into the head
 * and item list of the RSS reading. ReadOtherFeedDocument is the entry; ReadDocument picks the
 * format by the root element's name and namespace, fills the head, then walks the root's children
 * and turns entries or items into TRssItem objects. The head must be read first, because the walk
 * frees each child once it is done. Text goes through the Atom helpers, which bring every content
 * type to HTML markup, and links go through ResolveAddress. The document is closed on every way
 * out.
 */
#include "feedtext/AtomRdfReader.h"
#include "feedtext/AtomRdfText.h"
#include "feedtext/RssEnclosures.h"
#include "support/Support.h"

#include <glib.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace vesk {

using namespace atomrdf;

namespace {


// ---- The document. ----

std::string Str(const xmlChar *S) { return S ? std::string(reinterpret_cast<const char *>(S)) : std::string(); }

// Compares the namespace address, not the prefix, so a feed may bind any prefix it likes. An
// element without a namespace never matches, and a null Node gives false.
bool IsElement(const xmlNode *Node, const char *Ns, const char *Local) {
  return Node && Node->type == XML_ELEMENT_NODE && Node->ns && Node->ns->href &&
         std::strcmp(reinterpret_cast<const char *>(Node->ns->href), Ns) == 0 &&
         std::strcmp(reinterpret_cast<const char *>(Node->name), Local) == 0;
}

// Looks at direct children only and accepts a null Parent, so a title nested deeper is not taken
// for the parent's own.
xmlNode *FirstChild(xmlNode *Parent, const char *Ns, const char *Local) {
  for (xmlNode *N = Parent ? Parent->children : nullptr; N; N = N->next)
    if (IsElement(N, Ns, Local))
      return N;
  return nullptr;
}

// An attribute without a namespace, blanks at both ends trimmed: a view into the tree when its
// value is one text node (the usual case), else a copy kept in Store.
std::string_view Attribute(const xmlNode *Node, const char *Name, std::string &Store) {
  // A view returned from here lives only as long as the tree node or Store does. Callers reading
  // several attributes at once therefore pass a separate Store for each, since a second call with
  // the same one may overwrite the first value.
  for (const xmlAttr *A = Node->properties; A; A = A->next) {
    if (A->ns || std::strcmp(reinterpret_cast<const char *>(A->name), Name) != 0)
      continue;
    const xmlNode *Value = A->children;
    if (!Value)
      return {};
    if (Value->type == XML_TEXT_NODE && !Value->next && Value->content)
      return TrimView(reinterpret_cast<const char *>(Value->content));
    // The value is split over several nodes, for instance by an entity reference, so libxml2 joins
    // it into a copy that must be freed with xmlFree.
    xmlChar *Copy = xmlGetNoNsProp(Node, reinterpret_cast<const xmlChar *>(Name));
    Store = Str(Copy);
    xmlFree(Copy);
    return TrimView(Store);
  }
  return {};
}

// The text and CDATA below Node, in document order. Entity references stay out: their text is no
// part of what was downloaded, and expanding them is what the parser settings refuse.
void GatherText(const xmlNode *Node, std::string &Out) {
  for (const xmlNode *C = Node->children; C; C = C->next) {
    if (C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE)
      Out += Str(C->content);
    else if (C->type == XML_ELEMENT_NODE)
      GatherText(C, Out);
  }
}

// Returns the element's text trimmed at both ends, and an empty string for a null Node, which lets
// callers pass the result of FirstChild without a check. Markup inside is dropped and its text
// joined: "a<b>c</b>d" gives "acd".
std::string TextOf(const xmlNode *Node) {
  if (!Node)
    return {};
  const xmlNode *Only = Node->children;
  if (Only && !Only->next && (Only->type == XML_TEXT_NODE || Only->type == XML_CDATA_SECTION_NODE) && Only->content) {
    // The usual element of one text: trimmed in place, one copy.
    const char *First = reinterpret_cast<const char *>(Only->content);
    const char *Last = First + std::strlen(First);
    while (First < Last && IsBlank(*First))
      ++First;
    while (Last > First && IsBlank(Last[-1]))
      --Last;
    return std::string(First, Last);
  }
  std::string Text;
  GatherText(Node, Text);
  return std::string(TrimView(Text));
}

// CDATA sections below Node become text nodes, so the markup dumped holds their text (escaped)
// and no "<![CDATA[", which a page would drop as a bogus comment.
void CdataToText(xmlNode *Node) {
  // Next is fetched before the node is replaced and freed; reading C->next afterwards would touch
  // freed memory.
  for (xmlNode *C = Node->children, *Next = nullptr; C; C = Next) {
    Next = C->next;
    if (C->type == XML_CDATA_SECTION_NODE) {
      xmlNode *Text = xmlNewDocText(C->doc, C->content);
      if (!Text)
        continue;
      xmlReplaceNode(C, Text);
      xmlFreeNode(C);
    } else if (C->type == XML_ELEMENT_NODE) {
      CdataToText(C);
    }
  }
}

// The markup of Node's children as written (prefixes kept), CDATA sections as their text.
std::string InnerMarkup(xmlNode *Node) {
  // This changes the tree itself, which is acceptable here because WalkChildren frees the entry
  // after it is read. The dump escapes text again, so "A &amp; B" in the feed comes out as "A
  // &amp; B" and not as a bare ampersand.
  CdataToText(Node);
  xmlBufferPtr Buffer = xmlBufferCreate();
  if (!Buffer)
    return {};
  for (xmlNode *C = Node->children; C; C = C->next)
    xmlNodeDump(Buffer, Node->doc, C, 0, 0);
  std::string Markup(reinterpret_cast<const char *>(xmlBufferContent(Buffer)),
                     static_cast<size_t>(xmlBufferLength(Buffer)));
  xmlBufferFree(Buffer);
  return std::string(TrimView(Markup));
}

// The decoded bytes can be in any encoding or broken, so g_utf8_make_valid replaces invalid
// sequences before the text joins the other strings. Both GLib buffers are owned here and freed
// after the copy.
std::string Base64Text(const std::string &Encoded) {
  gsize Length = 0;
  guchar *Bytes = g_base64_decode(Encoded.c_str(), &Length);
  gchar *Valid = g_utf8_make_valid(reinterpret_cast<const gchar *>(Bytes), static_cast<gssize>(Length));
  std::string Text = Valid;
  g_free(Valid);
  g_free(Bytes);
  return std::string(TrimView(Text));
}

bool TypeSaysHtml(std::string_view Type) { return ContainsNoCase(Type, "html"); }

// Atom 1.0's "xhtml", or the media type publishers write for it.
bool IsXhtmlType(std::string_view Type) {
  return SameNoCase(Type, "xhtml") || SameNoCase(Type, "application/xhtml+xml");
}

bool IsXhtmlNs(const xmlNs *Ns) {
  return Ns && Ns->href && std::strcmp(reinterpret_cast<const char *>(Ns->href), "http://www.w3.org/1999/xhtml") == 0;
}

// The XHTML elements below Node lose their namespace, so "<h:p>" is dumped as the "<p>" a page
// knows; the XHTML declarations made below Node go too (Dropped frees them once dumped: nothing
// outside Node can use a declaration made inside it).
void PlainXhtml(xmlNode *Node, std::vector<xmlNs *> &Dropped) {
  // Works on the children and deeper only. Node keeps its own namespace and declarations, which do
  // no harm because InnerMarkup dumps the children without Node's tag.
  for (xmlNode *C = Node->children; C; C = C->next) {
    if (C->type != XML_ELEMENT_NODE)
      continue;
    if (IsXhtmlNs(C->ns))
      C->ns = nullptr;
    for (xmlAttr *A = C->properties; A; A = A->next)
      if (IsXhtmlNs(A->ns))
        A->ns = nullptr;
    // Link points at the pointer that leads to the current declaration, so the first one and a
    // later one are unlinked the same way. After a removal it stays put, as it already leads to
    // the next declaration.
    for (xmlNs **Link = &C->nsDef; *Link;) {
      if (IsXhtmlNs(*Link)) {
        xmlNs *Gone = *Link;
        *Link = Gone->next;
        Gone->next = nullptr;
        // Not freed yet: elements deeper down may still point to this declaration until the
        // recursion below has cleared them.
        Dropped.push_back(Gone);
      } else {
        Link = &(*Link)->next;
      }
    }
    PlainXhtml(C, Dropped);
  }
}

// Inline xhtml: the markup inside its div, or all of it when there is no div, as plain HTML.
std::string XhtmlMarkup(xmlNode *Node) {
  xmlNode *Inner = Node;
  // Only a direct child counts as the wrapper, in whatever namespace, and text beside it is left
  // out. Content of "<div><p>Hi</p></div>" thus gives "<p>Hi</p>".
  for (xmlNode *C = Node->children; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(C->name), "div") == 0) {
      Inner = C;
      break;
    }
  std::vector<xmlNs *> Dropped;
  PlainXhtml(Inner, Dropped);
  std::string Markup = InnerMarkup(Inner);
  for (xmlNs *Ns : Dropped)
    xmlFreeNs(Ns);
  return Markup;
}

// Atom 0.3 content of a media type other than text: not shown, the summary stands in.
bool IsTextual03(std::string_view Type) {
  return Type.empty() || StartsNoCase(Type, "text/") || SameNoCase(Type, "application/xhtml+xml");
}

// The parser has already removed one level of escaping. For type "html" that leaves the markup
// itself, so "&lt;b&gt;x&lt;/b&gt;" is returned as "<b>x</b>"; plain text, also the case when type
// is missing, is escaped again so its characters cannot turn into tags.
std::string AtomText10(xmlNode *Node) {
  std::string Store;
  const std::string_view Type = Attribute(Node, "type", Store);
  if (SameNoCase(Type, "html"))
    return TextOf(Node);
  if (IsXhtmlType(Type))
    return XhtmlMarkup(Node);
  return EscapeMarkup(TextOf(Node));
}

// Atom 0.3 states the packing in mode and the kind of content in type, so both are needed. Without
// a mode of "escaped" or "base64" the children are inline XML and are dumped as markup, which also
// leaves plain text correctly escaped.
std::string AtomText03(xmlNode *Node) {
  std::string TypeStore, ModeStore;
  const std::string_view Type = Attribute(Node, "type", TypeStore), Mode = Attribute(Node, "mode", ModeStore);
  if (SameNoCase(Mode, "escaped"))
    return TypeSaysHtml(Type) ? TextOf(Node) : EscapeMarkup(TextOf(Node));
  if (SameNoCase(Mode, "base64")) {
    const std::string Text = Base64Text(TextOf(Node));
    return TypeSaysHtml(Type) ? Text : EscapeMarkup(Text);
  }
  return IsXhtmlType(Type) ? XhtmlMarkup(Node) : InnerMarkup(Node);
}

// A content element as the item's description; empty when it is not shown inline (src, or a
// media type that is no text) or holds nothing.
std::string AtomContent(xmlNode *Node, bool Atom03) {
  // An empty result is a signal to ReadEntry, which then takes the entry's summary for the
  // description.
  std::string Store;
  const std::string_view Type = Attribute(Node, "type", Store);
  if (Atom03)
    return IsTextual03(Type) ? AtomText03(Node) : std::string();
  // With src the content lies at another address, so whatever the element holds is not the entry's
  // text.
  if (xmlHasProp(Node, reinterpret_cast<const xmlChar *>("src")))
    return {};
  if (Type.empty() || SameNoCase(Type, "text") || SameNoCase(Type, "html") || IsXhtmlType(Type))
    return AtomText10(Node);
  if (StartsNoCase(Type, "text/"))
    return EscapeMarkup(TextOf(Node));
  return {};
}

// Absolute means a letter, then letters, digits, "+", "-" or ".", then a colon. "mailto:x" stops
// at the colon and passes; "news/a:b" stops at the slash and is relative, though a colon follows
// later.
bool IsAbsolute(const std::string &Address) {
  size_t P = 0;
  if (Address.empty() || !g_ascii_isalpha(Address[0]))
    return false;
  while (P < Address.size() &&
         (g_ascii_isalnum(Address[P]) || Address[P] == '+' || Address[P] == '-' || Address[P] == '.'))
    ++P;
  return P < Address.size() && Address[P] == ':';
}

// Holds references to the feed address and the head, so it must not outlive either. The head
// methods write into FHead; the entry and item methods are const and return new objects that own
// their strings.
class TReader {
public:
  TReader(const std::string &BaseAddress, TRssHead &Head) : FBaseAddress(BaseAddress), FHead(Head) {}

  // Reference resolved against the xml:base in scope at Node, then against the feed's address.
  std::string Resolve(xmlNode *Node, std::string_view Reference) const {
    std::string Address(TrimView(Reference));
    // An empty reference stays empty; resolving it would yield the base address and make a missing
    // link look like a real one.
    if (Address.empty())
      return Address;
    if (xmlChar *Base = xmlNodeGetBase(Node->doc, Node)) {
      // The nearer base comes first, since xml:base may itself be relative: "a.html" under
      // "posts/" becomes "posts/a.html", which the feed's address then completes. If the first
      // step gives an absolute address, the second leaves it as it is.
      Address = ResolveAddress(Address, Str(Base));
      xmlFree(Base);
    }
    if (!FBaseAddress.empty())
      Address = ResolveAddress(Address, FBaseAddress);
    return Address;
  }

  // The alternate link among Parent's link elements: a link without rel is one; the first of type
  // text/html (or none) wins, else the first.
  std::string AlternateLink(xmlNode *Parent, const char *Ns) const {
    xmlNode *First = nullptr;
    std::string HrefStore, RelStore, TypeStore;
    for (xmlNode *N = Parent->children; N; N = N->next) {
      if (!IsElement(N, Ns, "link"))
        continue;
      const std::string_view Href = Attribute(N, "href", HrefStore);
      if (Href.empty())
        continue;
      const std::string_view Rel = Attribute(N, "rel", RelStore);
      if (!Rel.empty() && Rel != "alternate")
        continue;
      const std::string_view Type = Attribute(N, "type", TypeStore);
      if (Type.empty() || SameNoCase(Type, "text/html"))
        return Resolve(N, Href);
      // The node is remembered, not its href: the view may lie in HrefStore, which later links can
      // overwrite. That is why the attribute is read again after the loop.
      if (!First)
        First = N;
    }
    if (!First)
      return {};
    std::string Store;
    return Resolve(First, Attribute(First, "href", Store));
  }

  // Must run before WalkChildren, which frees the very children read here. Fields whose element is
  // missing keep the empty values set by ClearHead.
  void ReadAtomHead(xmlNode *Feed, const char *Ns, bool Atom03) {
    FHead.Version = Atom03 ? "atom0.3" : "atom1.0";
    if (xmlChar *Lang = xmlGetNsProp(Feed, reinterpret_cast<const xmlChar *>("lang"), XML_XML_NAMESPACE)) {
      FHead.Language = Str(Lang);
      xmlFree(Lang);
    }
    FHead.Link = AlternateLink(Feed, Ns);
    // One pass over the feed's children (the entries among them): the first of each name.
    xmlNode *Title = nullptr, *Subtitle = nullptr, *Rights = nullptr, *Updated = nullptr, *Logo = nullptr,
            *Icon = nullptr;
    const char *SubtitleName = Atom03 ? "tagline" : "subtitle", *RightsName = Atom03 ? "copyright" : "rights",
               *UpdatedName = Atom03 ? "modified" : "updated";
    for (xmlNode *N = Feed->children; N; N = N->next) {
      if (N->type != XML_ELEMENT_NODE || !N->ns || !N->ns->href ||
          std::strcmp(reinterpret_cast<const char *>(N->ns->href), Ns) != 0)
        continue;
      const char *Name = reinterpret_cast<const char *>(N->name);
      // Slot is the address of the variable for this name, or null for names of no interest.
      // Filling it only while it is null makes the first element of a name win over later ones.
      xmlNode **Slot = std::strcmp(Name, "title") == 0        ? &Title
                       : std::strcmp(Name, SubtitleName) == 0 ? &Subtitle
                       : std::strcmp(Name, RightsName) == 0   ? &Rights
                       : std::strcmp(Name, UpdatedName) == 0  ? &Updated
                       : std::strcmp(Name, "logo") == 0       ? &Logo
                       : std::strcmp(Name, "icon") == 0       ? &Icon
                                                              : nullptr;
      if (Slot && !*Slot)
        *Slot = N;
    }
    if (Title)
      FHead.Title = detail::AtomText(Title, Atom03);
    if (Subtitle)
      FHead.Description = detail::AtomText(Subtitle, Atom03);
    if (Rights)
      FHead.Copyright = detail::AtomText(Rights, Atom03);
    FHead.LastBuildDate = TextOf(Updated);
    // An empty logo counts as none, so the icon stands in. With neither, Image is null and the
    // address stays unset.
    xmlNode *Image = Logo && !TextOf(Logo).empty() ? Logo : Icon;
    if (Image)
      FHead.Image.Url = Resolve(Image, TextOf(Image));
  }

  std::unique_ptr<TRssItem> ReadEntry(xmlNode *Entry, const char *Ns, bool Atom03) const {
    // One pass over the entry's children: the first element of each name.
    xmlNode *Title = nullptr, *Content = nullptr, *Summary = nullptr, *Updated = nullptr, *Published = nullptr,
            *Category = nullptr, *Subject = nullptr, *Id = nullptr;
    const char *UpdatedName = Atom03 ? "modified" : "updated", *PublishedName = Atom03 ? "issued" : "published";
    for (xmlNode *N = Entry->children; N; N = N->next) {
      if (N->type != XML_ELEMENT_NODE || !N->ns || !N->ns->href)
        continue;
      const char *Href = reinterpret_cast<const char *>(N->ns->href);
      const char *Name = reinterpret_cast<const char *>(N->name);
      // Elements of foreign namespaces are skipped before names are compared, so a "title" from an
      // extension cannot displace the entry's own. The one exception is the Dublin Core subject,
      // used below when there is no category term.
      if (std::strcmp(Href, Ns) != 0) {
        if (!Subject && std::strcmp(Href, DcNs) == 0 && std::strcmp(Name, "subject") == 0)
          Subject = N;
        continue;
      }
      xmlNode **Slot = std::strcmp(Name, "title") == 0         ? &Title
                       : std::strcmp(Name, "content") == 0     ? &Content
                       : std::strcmp(Name, "summary") == 0     ? &Summary
                       : std::strcmp(Name, UpdatedName) == 0   ? &Updated
                       : std::strcmp(Name, PublishedName) == 0 ? &Published
                       : std::strcmp(Name, "category") == 0    ? &Category
                       : std::strcmp(Name, "id") == 0          ? &Id
                                                               : nullptr;
      if (Slot && !*Slot)
        *Slot = N;
    }
    auto Item = std::make_unique<TRssItem>();
    if (Title)
      Item->Title = detail::AtomText(Title, Atom03);
    Item->Link = AlternateLink(Entry, Ns);
    if (Content)
      Item->Description = AtomContent(Content, Atom03);
    // Summary is used when content is missing and also when it gave nothing, as with a src
    // attribute or a media type that is not text.
    if (Item->Description.empty() && Summary)
      Item->Description = detail::AtomText(Summary, Atom03);
    Item->PubDate = TextOf(Updated);
    // The date of the last change has priority; the publishing date is used only if that is
    // missing or blank.
    if (Item->PubDate.empty())
      Item->PubDate = TextOf(Published);
    if (Category) {
      std::string Store;
      Item->Category = std::string(Attribute(Category, "term", Store));
    }
    if (Item->Category.empty())
      Item->Category = TextOf(Subject);
    Item->Guid = TextOf(Id); // names the entry for the reader's memory
    ReadEnclosures(Entry, Ns, *Item);
    return Item;
  }

  // The entry's files: its links of rel "enclosure", in document order.
  void ReadEnclosures(xmlNode *Entry, const char *Ns, TRssItem &Item) const {
    std::string HrefStore, RelStore, TypeStore, LengthStore;
    // The size test in the loop condition stops the scan at MaxEnclosures, so a feed with a huge
    // number of links cannot grow the list beyond it. Links without an address do not count
    // towards the limit.
    for (xmlNode *N = Entry->children; N && Item.Enclosures.size() < MaxEnclosures; N = N->next) {
      if (!IsElement(N, Ns, "link") || Attribute(N, "rel", RelStore) != "enclosure")
        continue;
      const std::string_view Href = Attribute(N, "href", HrefStore);
      if (!Href.empty())
        Item.Enclosures.push_back({Resolve(N, Href), std::string(Attribute(N, "type", TypeStore)),
                                   EnclosureLength(Attribute(N, "length", LengthStore))});
    }
  }

  // Ns is the RSS namespace under which the channel was found. It decides the version and is used
  // for the plain RSS fields, while language, date and rights come from Dublin Core elements.
  void ReadRdfHead(xmlNode *Channel, const char *Ns) {
    FHead.Version = std::strcmp(Ns, Rss10Ns) == 0 ? "rss1.0" : "rss0.90";
    FHead.Title = TextOf(FirstChild(Channel, Ns, "title"));
    if (xmlNode *N = FirstChild(Channel, Ns, "link"))
      FHead.Link = Resolve(N, TextOf(N));
    FHead.Description = TextOf(FirstChild(Channel, Ns, "description"));
    FHead.Language = TextOf(FirstChild(Channel, DcNs, "language"));
    FHead.LastBuildDate = TextOf(FirstChild(Channel, DcNs, "date"));
    FHead.Copyright = TextOf(FirstChild(Channel, DcNs, "rights"));
  }

  void ReadRdfImage(xmlNode *Image, const char *Ns) {
    FHead.Image.Title = TextOf(FirstChild(Image, Ns, "title"));
    if (xmlNode *N = FirstChild(Image, Ns, "url"))
      FHead.Image.Url = Resolve(N, TextOf(N));
    if (xmlNode *N = FirstChild(Image, Ns, "link"))
      FHead.Image.Link = Resolve(N, TextOf(N));
  }

  // Fields without an element come out empty because TextOf accepts null. The link is resolved at
  // its own node, so an xml:base on the item or the link applies.
  std::unique_ptr<TRssItem> ReadRdfItem(xmlNode *ItemNode, const char *Ns) const {
    auto Item = std::make_unique<TRssItem>();
    Item->Title = TextOf(FirstChild(ItemNode, Ns, "title"));
    if (xmlNode *N = FirstChild(ItemNode, Ns, "link"))
      Item->Link = Resolve(N, TextOf(N));
    Item->Description = TextOf(FirstChild(ItemNode, Ns, "description"));
    Item->PubDate = TextOf(FirstChild(ItemNode, DcNs, "date"));
    Item->Category = TextOf(FirstChild(ItemNode, DcNs, "subject"));
    return Item;
  }

private:
  const std::string &FBaseAddress;
  TRssHead &FHead;
};

void ClearHead(TRssHead &Head, const TFeedDocument &Doc) {
  // Everything from an earlier reading is wiped, so the encoding has to be set after the reset.
  Head = TRssHead();
  Head.Encoding = Doc.Encoding();
}

// Walks Root's child nodes with the progress of the RSS reading, releasing each once read; Read
// gets each element.
template <typename TRead>
void WalkChildren(xmlNode *Root, TRssItemList &Items, const TRssReadProgress &Progress, TRead Read) {
  // Counts every node, including blank text between elements, because the progress index below
  // advances for each of them too. The count is therefore also an upper limit for the number of
  // items.
  int Count = 0;
  for (xmlNode *Child = Root->children; Child; Child = Child->next)
    ++Count;
  Items.reserve(static_cast<size_t>(Count)); // no regrowth of a long list while the tree is freed
  // The tag is the last index reported, not the count: three child nodes give a tag of 2 and
  // progress values 0, 1 and 2.
  if (Progress.SetTag)
    Progress.SetTag(Count - 1);
  int Index = 0;
  for (xmlNode *Child = Root->children; Child; ++Index) {
    xmlNode *Next = Child->next;
    if (Child->type == XML_ELEMENT_NODE)
      Read(Child);
    if (Progress.ShowProgress)
      Progress.ShowProgress(Index);
    // Read must not keep pointers or views into Child, as the node is gone after this. Unlinking
    // has to come before freeing, or Root's child list would still lead to freed memory. Freeing
    // as it goes keeps the tree shrinking while the item list grows.
    xmlUnlinkNode(Child);
    xmlFreeNode(Child);
    Child = Next;
  }
}

TOtherReadResult ReadDocument(TFeedDocument &Doc, const TFeedFormats &Formats, const std::string &BaseAddress,
                              TRssHead &Head, std::unique_ptr<TRssItemList> &Items, const TRssReadProgress &Progress) {
  // The head is cleared even if the document turns out to be no feed; Items is replaced only once
  // a format has been recognised.
  ClearHead(Head, Doc);
  xmlNode *Root = RootElement(Doc.Document());
  if (!Root)
    return orNotFeed;
  TReader Reader(BaseAddress, Head);
  const bool Atom10 = IsElement(Root, AtomNs10, "feed"), Atom03 = IsElement(Root, AtomNs03, "feed");
  if (Formats.Atom && (Atom10 || Atom03)) {
    const char *Ns = Atom03 ? AtomNs03 : AtomNs10;
    Reader.ReadAtomHead(Root, Ns, Atom03);
    Items = std::make_unique<TRssItemList>();
    // Children other than entries are skipped here but still freed, the head's elements among
    // them.
    WalkChildren(Root, *Items, Progress, [&](xmlNode *Child) {
      if (IsElement(Child, Ns, "entry"))
        Items->push_back(Reader.ReadEntry(Child, Ns, Atom03));
    });
    return orOk;
  }
  if (!Formats.Rdf || !IsElement(Root, RdfNs, "RDF"))
    return orNotFeed;
  const char *Ns = Rss10Ns;
  // RSS 1.0 is tried first, then 0.90. The namespace of the channel found then fixes Ns for the
  // items and the image, so elements of the other version are ignored.
  xmlNode *Channel = FirstChild(Root, Rss10Ns, "channel");
  if (!Channel) {
    Ns = Rss090Ns;
    Channel = FirstChild(Root, Rss090Ns, "channel");
  }
  if (!Channel)
    return orNotFeed;
  Reader.ReadRdfHead(Channel, Ns);
  Items = std::make_unique<TRssItemList>();
  bool ImageRead = false;
  // In these formats the items and the image are siblings of the channel under the root, not its
  // children, so one walk over the root finds them all. ImageRead lets only the first image
  // through.
  WalkChildren(Root, *Items, Progress, [&](xmlNode *Child) {
    if (IsElement(Child, Ns, "item"))
      Items->push_back(Reader.ReadRdfItem(Child, Ns));
    else if (!ImageRead && IsElement(Child, Ns, "image")) {
      Reader.ReadRdfImage(Child, Ns);
      ImageRead = true;
    }
  });
  return orOk;
}

} // namespace

TOtherReadResult ReadOtherFeedDocument(TFeedDocument &Doc, const TFeedFormats &Formats, const std::string &BaseAddress,
                                       TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                                       const TRssReadProgress &Progress) {
  // A destructor does the clean-up, so it runs after ReadDocument for success, for orNotFeed and
  // for an exception alike. Callers must not expect to read Doc again afterwards; the items stay
  // valid because they hold copies.
  struct TFinish {
    TFeedDocument &Doc;
    const TRssReadProgress &Progress;
    ~TFinish() {
      if (Progress.ResetPosition)
        Progress.ResetPosition();
      Doc.Close();
      Doc.ClearText();
    }
  } Finish{Doc, Progress};
  return ReadDocument(Doc, Formats, BaseAddress, Head, Items, Progress);
}

// Falls back to Reference unchanged when there is no base, when it is already absolute, or when
// libxml2 cannot build an address from the two, so a malformed link is kept and not lost.
std::string ResolveAddress(const std::string &Reference, const std::string &Base) {
  if (Base.empty() || IsAbsolute(Reference))
    return Reference;
  xmlChar *Built = xmlBuildURI(reinterpret_cast<const xmlChar *>(Reference.c_str()),
                               reinterpret_cast<const xmlChar *>(Base.c_str()));
  if (!Built)
    return Reference;
  std::string Result = Str(Built);
  xmlFree(Built);
  return Result;
}

namespace detail {

// Gives the Atom helpers of the unnamed namespace a name that other sources can link to; TReader
// uses it as well for titles, summaries and rights.
std::string AtomText(xmlNode *Node, bool Atom03) { return Atom03 ? AtomText03(Node) : AtomText10(Node); }

} // namespace detail

} // namespace vesk
