// Which other feed format a document's start announces: its root element and namespace, read from
// the first bytes without parsing the whole document.
#include "feedtext/AtomRdfReader.h"
#include "feedtext/AtomRdfText.h"
#include "feedtext/TagAttribute.h"

#include <string>

namespace vesk {

using namespace atomrdf;

namespace {

// How much of a document's start the sniff looks at: room for a long DOCTYPE or comment.
constexpr size_t SniffLimit = 1u << 20;

// The first bytes as single-byte text: UTF-16 narrowed to its ASCII characters, a UTF-8 BOM gone.
std::string SniffText(const char *Data, size_t Size) {
  // A document shorter than the limit is taken whole. One whose root tag ends beyond the first 1
  // MiB counts as no other feed.
  const size_t N = Size < SniffLimit ? Size : SniffLimit;
  const std::string Head(Data, N);
  bool Le = false, Be = false;
  size_t Start = 0;
  if (Head.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return Head.substr(3);
  if (Head.compare(0, 2, "\xFF\xFE") == 0) {
    Le = true;
    Start = 2;
  } else if (Head.compare(0, 2, "\xFE\xFF") == 0) {
    Be = true;
    // Without a byte order mark, the zero byte beside the first "<" tells the order: "<" then zero
    // is little-endian, zero then "<" big-endian.
    Start = 2;
  } else if (N >= 2 && Head[0] == '<' && Head[1] == '\0') {
    Le = true;
  } else if (N >= 2 && Head[0] == '\0' && Head[1] == '<') {
    Be = true;
  }
  if (!Le && !Be)
    return Head;
  std::string Text;
  for (size_t I = Start; I + 1 < N; I += 2) {
    const char Hi = Le ? Head[I + 1] : Head[I];
    const char Lo = Le ? Head[I] : Head[I + 1];
    // A unit with a non-zero high byte becomes "?", so that its low byte can't pass for markup:
    // U+013C has the low byte 3C and would otherwise read as "<". An odd byte at the end is left
    // out.
    Text += Hi == 0 ? Lo : '?';
  }
  return Text;
}

// Past the declaration, comments, processing instructions and a DOCTYPE: the root's start tag
// without its "<" (up to its ">"), or false.
bool RootStartTag(const std::string &Text, std::string &Tag) {
  // P stands at the start of the next construct on each pass. Anything but "<" there, or a
  // construct that doesn't end within Text, gives false and leaves Tag as it was.
  size_t P = 0;
  for (;;) {
    while (P < Text.size() && IsBlank(Text[P]))
      ++P;
    if (P >= Text.size() || Text[P] != '<')
      return false;
    if (Text.compare(P, 2, "<?") == 0) {
      const size_t End = Text.find("?>", P + 2);
      if (End == std::string::npos)
        return false;
      P = End + 2;
    } else if (Text.compare(P, 4, "<!--") == 0) {
      const size_t End = Text.find("-->", P + 4);
      if (End == std::string::npos)
        return false;
      P = End + 3;
    } else if (Text.compare(P, 9, "<!DOCTYPE") == 0) {
      P = MarkupEnd(Text, P + 9, true);
      if (P >= Text.size())
        return false;
      ++P;
    } else {
      const size_t End = MarkupEnd(Text, P + 1, false);
      if (End >= Text.size())
        return false;
      // For <feed xmlns="x"> Tag becomes feed xmlns="x". An empty root keeps its closing "/",
      // which is why the name scan in SniffOtherFeed stops at "/" too.
      Tag = Text.substr(P + 1, End - P - 1);
      return true;
    }
  }
}

} // namespace

TOtherFeedKind SniffOtherFeed(const char *Data, size_t Size, const TFeedFormats &Formats) {
  if (!Formats.AnyBeyondRss() || !Data)
    return okNone;
  std::string Tag;
  if (!RootStartTag(SniffText(Data, Size), Tag))
    return okNone;
  size_t NameEnd = 0;
  while (NameEnd < Tag.size() && !IsBlank(Tag[NameEnd]) && Tag[NameEnd] != '/')
    ++NameEnd;
  const std::string Name = Tag.substr(0, NameEnd);
  const size_t Colon = Name.find(':');
  const std::string Prefix = Colon == std::string::npos ? std::string() : Name.substr(0, Colon);
  const std::string Local = Colon == std::string::npos ? Name : Name.substr(Colon + 1);
  std::string Ns;
  // The prefix picks the declaration to look for: "a:feed" needs xmlns:a, plain "feed" needs
  // xmlns. The root has no parent to inherit a namespace from, so a tag without that declaration
  // is refused.
  if (!TagAttribute(Tag, NameEnd, Prefix.empty() ? "xmlns" : "xmlns:" + Prefix, Ns))
    return okNone;
  if (Formats.Atom && Local == "feed" && (Ns == AtomNs10 || Ns == AtomNs03))
    return okAtom;
  if (Formats.Rdf && Local == "RDF" && Ns == RdfNs)
    return okRdf;
  return okNone;
}

TOtherFeedKind SniffFormatOff(const char *Data, size_t Size, const TFeedFormats &Formats) {
  TFeedFormats All;
  // With both formats on, the sniff tells what the document is; the test below then keeps only a
  // format the caller's settings leave off.
  All.Atom = All.Rdf = true;
  const TOtherFeedKind Kind = SniffOtherFeed(Data, Size, All);
  if ((Kind == okAtom && !Formats.Atom) || (Kind == okRdf && !Formats.Rdf))
    return Kind;
  return okNone;
}

const char *OtherFeedName(TOtherFeedKind Kind) {
  return Kind == okAtom ? "Atom" : Kind == okRdf ? "RSS 1.0" : "";
}

std::string FormatOffText(TOtherFeedKind Kind) { return std::string("This feed is ") + OtherFeedName(Kind) + "."; }

std::string FormatOfferText(TOtherFeedKind Kind) {
  return FormatOffText(Kind) + " Read " + OtherFeedName(Kind) + " feeds too?";
}

// A list that already turns the format on comes back unchanged. Otherwise trailing separators go
// first, so "rss, " becomes "rss,atom" and not "rss, ,atom"; an empty list starts from "rss".
std::string FormatsWith(const std::string &List, TOtherFeedKind Kind) {
  const TFeedFormats Now = ParseFeedFormats(List);
  if ((Kind == okAtom && Now.Atom) || (Kind == okRdf && Now.Rdf) || Kind == okNone)
    return List;
  std::string Trimmed = List;
  while (!Trimmed.empty() && (Trimmed.back() == ' ' || Trimmed.back() == ',' || Trimmed.back() == '\t'))
    Trimmed.pop_back();
  if (Trimmed.empty())
    Trimmed = "rss";
  return Trimmed + (Kind == okAtom ? ",atom" : ",rdf");
}

} // namespace vesk
