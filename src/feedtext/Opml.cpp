/*
 * Turns outline lists into feed records, merges them into an existing list and writes a list back
 * out as XML. On import, the bytes from ReadOpmlFile go to ParseOpml, which walks the tree through
 * ReadOutlines; MergeOpmlFeeds then settles names and duplicates, and OpmlSummaryText words its
 * counts. Export is a separate path through BuildOpml, with EscapeAttribute making the values fit
 * for XML. The functions share no state, and a file that can't be used ends the import with
 * EOpmlError before the merge is reached.
 */
#include "feedtext/Opml.h"

#include "feedtext/FeedXml.h"
#include "net/URI.h"

#include <glib.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Text made up of blanks alone comes back empty: B runs up to E, and the second loop then has
// nothing to do.
std::string Trimmed(const std::string &Text) {
  size_t B = 0, E = Text.size();
  while (B < E && IsBlank(Text[B]))
    ++B;
  while (E > B && IsBlank(Text[E - 1]))
    --E;
  return Text.substr(B, E - B);
}

// The cast matters where char is signed: without it the bytes of UTF-8 characters beyond ASCII
// would be negative and count as control characters.
bool HasControlChar(const std::string &Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
      return true;
  return false;
}

// Cuts Text to at most Max bytes, never inside a UTF-8 character.
void CutUtf8(std::string &Text, size_t Max) {
  if (Text.size() <= Max)
    return;
  // Text[End] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
  // would split a character, so End moves back to that character's first byte. With Max 4, "abc"
  // followed by the two bytes C3 A9 is cut to "abc".
  size_t End = Max;
  while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
    --End;
  Text.resize(End);
}

// A name as the list can hold it: tabs and line breaks (which an attribute may carry as
// character references) become blanks, as the settings file takes no line breaks.
std::string CleanName(std::string Text) {
  for (char &C : Text)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
      C = ' ';
  // Trimmed before the cut, so that leading blanks don't use up the byte limit, and again after
  // it, as the cut may fall just behind a blank.
  Text = Trimmed(Text);
  CutUtf8(Text, OpmlMaxNameBytes);
  return Trimmed(Text);
}

// An attribute's value by name: the exact spelling first, else one differing in letter case
// only (some exporters write "xmlurl"). False when the element has no such attribute.
bool Attribute(const xmlNode *Element, const char *Name, std::string &Value) {
  const xmlAttr *Found = nullptr;
  for (const xmlAttr *A = Element->properties; A; A = A->next) {
    // An attribute with a namespace prefix belongs to some extension, so it can't stand in for the
    // plain one of the same local name.
    if (!A->name || (A->ns && A->ns->prefix))
      continue;
    const char *AName = reinterpret_cast<const char *>(A->name);
    if (std::string(AName) == Name) {
      Found = A;
      break;
    }
    // Keeps the first spelling that differs in case, but the loop goes on, since the exact
    // spelling may still follow and takes precedence.
    if (!Found && g_ascii_strcasecmp(AName, Name) == 0)
      Found = A;
  }
  if (!Found)
    return false;
  // Expands character and predefined entity references (and internal entities, already held
  // to the parser's expansion limit).
  std::unique_ptr<xmlChar, decltype(xmlFree)> Text(xmlNodeListGetString(Found->doc, Found->children, 1), xmlFree);
  // A null text still counts as an attribute that is there, with an empty value. ReadOutlines
  // depends on the difference: a folder without xmlUrl isn't counted, one with an empty xmlUrl is.
  Value = Text ? reinterpret_cast<const char *>(Text.get()) : "";
  return true;
}

bool IsElement(const xmlNode *Node, const char *Name) {
  return Node->type == XML_ELEMENT_NODE && LocalName(Node) == Name;
}

// Looks at direct children, which is enough to tell a folder from a leaf.
bool HasChildOutline(const xmlNode *Node) {
  for (const xmlNode *C = Node->children; C; C = C->next)
    if (IsElement(C, "outline"))
      return true;
  return false;
}

// The address as stored, or empty when the outline has none a download could use.
std::string UsableAddress(const std::string &XmlUrl) {
  std::string Address = Trimmed(XmlUrl);
  if (Address.empty() || Address.size() > OpmlMaxAddressBytes || HasControlChar(Address))
    return {};
  // The encoded form serves as a test here; what is returned, and later stored, is the trimmed
  // original.
  return EncodeFeedURL(Address).empty() ? std::string() : Address;
}

// Walks depth first and adds an outline before its children, which gives Out.Feeds its document
// order. An outline that has both an address and nested outlines yields its own feed and theirs.
void ReadOutlines(const xmlNode *Parent, TOpmlOutlines &Out) {
  for (const xmlNode *Node = Parent->children; Node; Node = Node->next) {
    if (!IsElement(Node, "outline"))
      continue;
    std::string XmlUrl;
    if (Attribute(Node, "xmlUrl", XmlUrl)) {
      std::string Address = UsableAddress(XmlUrl);
      if (Address.empty()) {
        ++Out.WithoutAddress;
      } else {
        std::string Name, Title, Text;
        if (Attribute(Node, "title", Title))
          Name = CleanName(Title);
        // A title that is blank after cleaning counts as missing: title=" " with text="News" gives
        // "News".
        if (Name.empty() && Attribute(Node, "text", Text))
          Name = CleanName(Text);
        Out.Feeds.push_back({Name.empty() ? std::string(SOpmlNoName) : Name, Address});
      }
    } else if (!HasChildOutline(Node)) {
      ++Out.WithoutAddress;
    }
    // Folders nest no deeper than the parser's depth limit, so recursion is bounded.
    ReadOutlines(Node, Out);
  }
}

void AppendUnicode(std::string &Out, gunichar C) {
  // Six bytes is the most g_unichar_to_utf8 writes. It adds no terminator, so the returned length
  // is what bounds the append.
  char Buf[6];
  Out.append(Buf, static_cast<size_t>(g_unichar_to_utf8(C, Buf)));
}

bool IsXmlChar(gunichar C) {
  return C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) || (C >= 0xE000 && C <= 0xFFFD) ||
         (C >= 0x10000 && C <= 0x10FFFF);
}

// Text for an attribute value in double quotes.
std::string EscapeAttribute(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size() + 16);
  const char *P = Text.data();
  const char *End = P + Text.size();
  while (P < End) {
    // GLib reports an invalid sequence as -1 and one cut off by the end of the text as -2, both
    // cast to gunichar.
    gunichar C = g_utf8_get_char_validated(P, End - P);
    if (C == static_cast<gunichar>(-1) || C == static_cast<gunichar>(-2)) {
      AppendUnicode(Out, 0xFFFD); // one byte that is no UTF-8
      // Moves on by a single byte, so that good characters right behind a bad one survive: "a",
      // the byte FF and "b" become "a", U+FFFD and "b".
      ++P;
      continue;
    }
    const char *Next = g_utf8_next_char(P);
    switch (C) {
    case '&': Out += "&amp;"; break;
    case '<': Out += "&lt;"; break;
    case '>': Out += "&gt;"; break;
    case '"': Out += "&quot;"; break;
    // A parser turns a raw tab or line break inside an attribute into a blank; written as
    // character references they read back unchanged.
    case '\t': Out += "&#9;"; break;
    case '\n': Out += "&#10;"; break;
    case '\r': Out += "&#13;"; break;
    default:
      if (IsXmlChar(C))
        Out.append(P, static_cast<size_t>(Next - P));
      else
        AppendUnicode(Out, 0xFFFD);
    }
    P = Next;
  }
  return Out;
}

} // namespace

std::string ReadOpmlFile(const std::string &FileName) {
  int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0)
    throw EOpmlError(SOpmlCannotRead);
  std::string Bytes;
  char Buf[65536];
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR)
      continue;
    // The descriptor is a plain int, so a new throw or return in this loop has to close it first.
    if (N < 0) {
      ::close(Fd);
      throw EOpmlError(SOpmlCannotRead);
    }
    if (N == 0)
      break;
    Bytes.append(Buf, static_cast<size_t>(N));
    // Checked after each block rather than against a size asked for beforehand, so a file that
    // grows while being read is held to the limit too. Bytes exceeds it by one buffer at most, and
    // a file of exactly the limit passes.
    if (Bytes.size() > OpmlMaxFileSize) {
      ::close(Fd);
      throw EOpmlError(SOpmlTooLarge);
    }
  }
  ::close(Fd);
  return Bytes;
}

TOpmlOutlines ParseOpml(const std::string &Bytes) {
  std::string Why; // libxml2's reason; the user sees the fixed text
  TXmlDocPtr Doc = ParseFeedXml(Bytes, &Why);
  if (!Doc)
    throw EOpmlError(SOpmlNotXml);
  const xmlNode *Root = RootElement(Doc.get());
  if (!Root || !IsElement(Root, "opml"))
    throw EOpmlError(SOpmlNotOpml);
  TOpmlOutlines Out;
  for (const xmlNode *Node = Root->children; Node; Node = Node->next)
    if (IsElement(Node, "body")) {
      // Stops after the first body. Names and addresses are copied into Out as strings, so the
      // result holds no pointer into the tree.
      ReadOutlines(Node, Out);
      break;
    }
  if (Out.Feeds.empty())
    throw EOpmlError(SOpmlNoFeeds);
  return Out;
}

bool LooksLikeOpml(const std::string &Head) {
  // The first element's name, past a byte-order mark, the declaration, comments and a doctype.
  size_t P = Head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while ((P = Head.find('<', P)) != std::string::npos) {
    // A comment is skipped as a whole, since it may contain tags of its own. One that doesn't end
    // within Head leaves the root unknown, so the answer is no.
    if (Head.compare(P, 4, "<!--") == 0) {
      P = Head.find("-->", P);
      if (P == std::string::npos)
        return false;
      continue;
    }
    if (Head.compare(P, 2, "<?") == 0 || Head.compare(P, 2, "<!") == 0) {
      // Steps past this "<" alone; the search then finds the next one, which also carries it
      // through declarations nested in a doctype.
      ++P;
      continue;
    }
    size_t NameEnd = Head.find_first_of(" \t\r\n/>", P + 1);
    // The name ends at a blank, "/" or ">", or at the end of Head. For "<o:opml version" Name is
    // "o:opml", and dropping the prefix leaves "opml".
    std::string Name = Head.substr(P + 1, NameEnd == std::string::npos ? std::string::npos : NameEnd - P - 1);
    size_t Colon = Name.find(':');
    return (Colon == std::string::npos ? Name : Name.substr(Colon + 1)) == "opml";
  }
  return false;
}

bool IsOpmlFile(const std::string &FileName) {
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
    return false;
  const size_t Slash = FileName.rfind('/');
  const std::string Base = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
  // A file named just ".opml" has no name before the extension, so its content decides.
  if (Base.size() > 5 && g_ascii_strcasecmp(Base.c_str() + Base.size() - 5, ".opml") == 0)
    return true;
  // The path may have come to name a pipe since stat looked at it; with O_NONBLOCK the open
  // doesn't wait for a writer even then.
  int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0)
    return false;
  char Buf[4096];
  ssize_t N;
  do
    N = ::read(Fd, Buf, sizeof Buf);
  while (N < 0 && errno == EINTR);
  ::close(Fd);
  return N > 0 && LooksLikeOpml(std::string(Buf, static_cast<size_t>(N)));
}

TOpmlMerge MergeOpmlFeeds(const std::vector<TOpmlFeed> &List, const TOpmlOutlines &Outlines) {
  TOpmlMerge Merge;
  Merge.WithoutAddress = Outlines.WithoutAddress;
  std::unordered_set<std::string> Names, Addresses;
  Names.reserve(List.size() + Outlines.Feeds.size());
  Addresses.reserve(List.size() + Outlines.Feeds.size());
  for (const TOpmlFeed &Feed : List) {
    Names.insert(Feed.Name);
    // A listed address that encodes to nothing leaves no key and so takes no part in the
    // comparison.
    std::string Key = EncodeFeedURL(Feed.Address);
    if (!Key.empty())
      Addresses.insert(std::move(Key));
  }
  // The last suffix given to each name, so a thousand outlines named alike stay linear.
  std::unordered_map<std::string, size_t> LastSuffix;
  for (const TOpmlFeed &Feed : Outlines.Feeds) {
    // The insert both tests and records the address, so a second outline for the same feed within
    // the file counts as already listed.
    if (!Addresses.insert(EncodeFeedURL(Feed.Address)).second) {
      ++Merge.AlreadyListed;
      continue;
    }
    std::string Name = Feed.Name;
    if (Names.count(Name)) {
      // A new entry starts at 0 and is raised to 1, which makes the first suffix "(2)". With
      // "News" and "News (2)" in the list, two outlines named "News" become "News (3)" and "News
      // (4)".
      size_t &N = LastSuffix[Feed.Name];
      if (N < 1)
        N = 1;
      do
        Name = Feed.Name + " (" + std::to_string(++N) + ")";
      while (Names.count(Name));
    }
    // Has to come before the next line, which moves Name away.
    Names.insert(Name);
    Merge.Added.push_back({std::move(Name), Feed.Address});
  }
  return Merge;
}

std::string OpmlSummaryText(const TOpmlMerge &Merge) {
  std::string Text = std::to_string(Merge.Added.size()) + " feeds added, " + std::to_string(Merge.AlreadyListed) +
                     " already in the list";
  if (Merge.WithoutAddress > 0)
    Text += ", " + std::to_string(Merge.WithoutAddress) + " outlines without a feed address";
  return Text + ".";
}

std::string Rfc822Date(std::time_t Time) {
  // Fixed tables rather than strftime, whose day and month names follow the locale.
  static const char *const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm Tm{};
  gmtime_r(&Time, &Tm);
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", Days[Tm.tm_wday % 7], Tm.tm_mday,
                Months[Tm.tm_mon % 12], Tm.tm_year + 1900, Tm.tm_hour, Tm.tm_min, Tm.tm_sec);
  return Buf;
}

std::string BuildOpml(const std::vector<TOpmlFeed> &Feeds, std::time_t Created) {
  // The title constant goes in unescaped, so it must stay free of "&" and "<".
  std::string Out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<opml version=\"2.0\">\n"
                    "  <head>\n"
                    "    <title>" +
                    std::string(SOpmlExportTitle) +
                    "</title>\n"
                    "    <dateCreated>" +
                    Rfc822Date(Created) +
                    "</dateCreated>\n"
                    "  </head>\n"
                    "  <body>\n";
  for (const TOpmlFeed &Feed : Feeds) {
    // The name is written as both text and title, so a reader that knows just one of them still
    // finds it. An empty list gives an empty body, which ParseOpml would refuse with SOpmlNoFeeds.
    std::string Name = EscapeAttribute(Feed.Name);
    Out += "    <outline type=\"rss\" text=\"" + Name + "\" title=\"" + Name + "\" xmlUrl=\"" +
           EscapeAttribute(Feed.Address) + "\"/>\n";
  }
  Out += "  </body>\n"
         "</opml>\n";
  return Out;
}

} // namespace vesk
