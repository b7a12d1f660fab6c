/*
 * Reads a parsed RSS tree into a channel header and a list of item records. ReadRssDocument wraps
 * ReadDocument so that the document is closed on success, refusal and exception alike.
 * ReadDocument checks the root and finds the channel, decodes the CDATA sections, and only then
 * walks the channel's children, handing each to the item, image or plain value reader and freeing
 * it afterwards. The readers take text through NodeText, whose exception ends the whole reading.
 * Since the tree is used up on the way, a document can be read only once.
 */
#include "feedtext/RssReader.h"

#include "feedtext/ChainTexts.h"

#include "feedtext/RssCheck.h"
#include "feedtext/RssEnclosures.h"

#include <libxml/tree.h>

#include <climits>
#include <cstdint>

namespace vesk {

const char *const SElementNotSingleText = "Element does not contain a single text node.";

namespace {

std::string Str(const xmlChar *S) { return S ? std::string(reinterpret_cast<const char *>(S)) : std::string(); }

bool IsElement(const xmlNode *Node) { return Node && Node->type == XML_ELEMENT_NODE; }

// The feed's time to live: decimal with an optional sign, or hexadecimal after "$" or "0x",
// leading blanks allowed; false for anything else or a value outside 32 bits.
bool ParseTtl(const std::string &Text, int32_t &Value) {
  // Leading blanks, sign and base prefix are taken in that order, so "60", "$3C" and " 0x3C" all
  // give 60 and "-$10" gives -16. Trailing blanks are refused.
  size_t P = 0;
  while (P < Text.size() && (Text[P] == ' ' || Text[P] == '\t'))
    ++P;
  bool Negative = false;
  if (P < Text.size() && (Text[P] == '+' || Text[P] == '-'))
    Negative = Text[P++] == '-';
  int Base = 10;
  if (P < Text.size() && Text[P] == '$') {
    Base = 16;
    ++P;
  } else if (P + 1 < Text.size() && Text[P] == '0' && (Text[P + 1] == 'x' || Text[P + 1] == 'X')) {
    Base = 16;
    P += 2;
  }
  if (P >= Text.size())
    return false;
  int64_t Result = 0;
  for (; P < Text.size(); ++P) {
    char C = Text[P];
    int Digit;
    if (C >= '0' && C <= '9')
      Digit = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f')
      Digit = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F')
      Digit = C - 'A' + 10;
    else
      return false;
    Result = Result * Base + Digit;
    // One past INT32_MAX is let through here because "-2147483648" needs it; the same number
    // without the sign is refused after the loop. Stopping this early also keeps Result far from
    // overflowing on long input.
    if (Result > static_cast<int64_t>(INT32_MAX) + 1)
      return false;
  }
  if (Negative)
    Result = -Result;
  if (Result > INT32_MAX || Result < INT32_MIN)
    return false;
  Value = static_cast<int32_t>(Result);
  return true;
}

// A child that gives a value: its text asked first (a failure stops the reading), then kept
// only when the text is not empty and the node is an element.
bool UsableChild(const xmlNode *Child, std::string &Name, std::string &Text) {
  // Text is overwritten on each call, so callers may move from it; Name is set only when the
  // result is true.
  Text = NodeText(Child);
  if (Text.empty() || !IsElement(Child))
    return false;
  Name = LowerAsciiName(NodeName(Child));
  return true;
}

std::string AttributeOf(xmlNode *Node, const char *Name) {
  // xmlGetNoNsProp returns a copy the caller must free, or null for a missing attribute, which Str
  // turns into an empty string.
  xmlChar *Value = xmlGetNoNsProp(Node, reinterpret_cast<const xmlChar *>(Name));
  std::string Result = Str(Value);
  xmlFree(Value);
  return Result;
}

void ReadItem(xmlNode *ItemNode, TRssItemList &Items) {
  auto Item = std::make_unique<TRssItem>();
  std::string Name, Text;
  for (xmlNode *Child = ItemNode->children; Child; Child = Child->next) {
    // An enclosure is all attributes: read before the text rule, which passes over empty elements.
    if (IsElement(Child) && LowerAsciiName(NodeName(Child)) == "enclosure") {
      // A missing or malformed length becomes -1 here and does not cost the item its enclosure.
      TRssEnclosure File{AttributeOf(Child, "url"), AttributeOf(Child, "type"),
                         EnclosureLength(AttributeOf(Child, "length"))};
      if (!File.Url.empty() && Item->Enclosures.size() < MaxEnclosures)
        Item->Enclosures.push_back(std::move(File));
      continue;
    }
    if (!UsableChild(Child, Name, Text))
      continue;
    // When an element is repeated, the last one with text wins, since each assignment replaces the
    // one before and empty elements never get this far.
    if (Name == "title")
      Item->Title = std::move(Text);
    else if (Name == "link")
      Item->Link = std::move(Text);
    else if (Name == "description")
      Item->Description = std::move(Text);
    else if (Name == "pubdate")
      Item->PubDate = std::move(Text);
    else if (Name == "category")
      Item->Category = std::move(Text);
    else if (Name == "guid")
      Item->Guid = std::move(Text);
  }
  // The record is added only after all children are read: an item whose child raises an error is
  // not in the list, while an item with no known children still gives an empty record.
  Items.push_back(std::move(Item));
}

void ReadImage(xmlNode *ImageNode, TRssImage &Image) {
  std::string Name, Text;
  for (xmlNode *Child = ImageNode->children; Child; Child = Child->next) {
    if (!UsableChild(Child, Name, Text))
      continue;
    if (Name == "title")
      Image.Title = std::move(Text);
    else if (Name == "url")
      Image.Url = std::move(Text);
    else if (Name == "link")
      Image.Link = std::move(Text);
    else if (Name == "description")
      Image.Description = std::move(Text);
  }
}

void ReadChannelValue(xmlNode *Child, TRssHead &Head) {
  std::string Name, Text;
  if (!UsableChild(Child, Name, Text))
    return;
  if (Name == "title")
    Head.Title = std::move(Text);
  else if (Name == "link")
    Head.Link = std::move(Text);
  else if (Name == "description")
    Head.Description = std::move(Text);
  else if (Name == "language")
    Head.Language = std::move(Text);
  else if (Name == "lastbuilddate")
    Head.LastBuildDate = std::move(Text);
  else if (Name == "copyright")
    Head.Copyright = std::move(Text);
  else if (Name == "ttl") {
    // A value that cannot be parsed resets the field to -1, even when an earlier ttl element was
    // good.
    Head.TTL = -1;
    int32_t Value;
    if (ParseTtl(Text, Value))
      Head.TTL = Value;
  }
}

// The first child element named exactly "channel" (qualified or local name); under a root in a
// namespace only children in that namespace count.
xmlNode *FindChannel(xmlNode *Root) {
  const std::string RootNs = NamespaceUri(Root);
  for (xmlNode *Child = Root->children; Child; Child = Child->next) {
    if (!IsElement(Child))
      continue;
    if (!RootNs.empty() && NamespaceUri(Child) != RootNs)
      continue;
    if (NodeName(Child) == "channel" || LocalName(Child) == "channel")
      return Child;
  }
  return nullptr;
}

TRssReadResult ReadDocument(TFeedDocument &Doc, TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                            const TRssReadProgress &Progress) {
  // The header is reset before any check, so a refused document leaves no values of an earlier
  // feed behind.
  Head.Version.clear();
  Head.Title.clear();
  Head.Link.clear();
  Head.Description.clear();
  Head.Language.clear();
  Head.LastBuildDate.clear();
  Head.Copyright.clear();
  Head.Image = TRssImage();
  Head.TTL = -1;
  Head.Encoding = Doc.Encoding();

  xmlNode *Root = RootElement(Doc.Document());
  if (!Root)
    return rrNoRoot;
  if (LowerAsciiName(NodeName(Root)) != "rss")
    return rrNotRss;
  if (xmlChar *Version = xmlGetNoNsProp(Root, reinterpret_cast<const xmlChar *>("version"))) {
    Head.Version = Str(Version);
    xmlFree(Version);
  }
  xmlNode *Channel = FindChannel(Root);
  if (!Channel)
    return rrNoChannel;

  // The refusals above return before this line and leave Items as the caller passed it.
  Items = std::make_unique<TRssItemList>();

  // Decoding runs over the channel and the siblings after it before anything is read, so a refused
  // reference in any of them raises its error while Items is still empty.
  DecodeCdataSections(Channel);
  for (xmlNode *Sibling = Channel->next; Sibling; Sibling = Sibling->next)
    DecodeCdataSections(Sibling);

  // All child nodes count, white space and comments included, because the walk reports progress
  // for each of them: with 5 children the tag is 4 and the reported indexes run from 0 to 4.
  int Count = 0;
  for (xmlNode *Child = Channel->children; Child; Child = Child->next)
    ++Count;
  if (Progress.SetTag)
    Progress.SetTag(Count - 1);
  int Index = 0;
  for (xmlNode *Child = Channel->children; Child; ++Index) {
    // The next sibling is fetched now because Child is freed at the end of this pass.
    xmlNode *Next = Child->next;
    const std::string Name = IsElement(Child) ? LowerAsciiName(NodeName(Child)) : std::string();
    if (Name == "item")
      ReadItem(Child, *Items);
    else if (Name == "image")
      ReadImage(Child, Head.Image);
    else
      ReadChannelValue(Child, Head);
    if (Progress.ShowProgress)
      Progress.ShowProgress(Index);
    // The document is closed right after the reading: release what is read now, so the records
    // grow into the tree's memory instead of beside it.
    xmlUnlinkNode(Child);
    // xmlFreeNode does not detach a node from its parent and siblings, so the unlinking has to
    // come first or closing the document would free it again. The records hold copies of the texts
    // and are not affected.
    xmlFreeNode(Child);
    Child = Next;
  }
  return rrOk;
}

// The end of every reading: progress back to 0, the document closed and its text emptied.
void FinishReading(TFeedDocument &Doc, const TRssReadProgress &Progress) {
  if (Progress.ResetPosition)
    Progress.ResetPosition();
  Doc.Close();
  Doc.ClearText();
}

} // namespace

std::string RssRefusalText(TRssReadResult Result) {
  switch (Result) {
  case rrNoRoot: return SErrorInvalidXml;
  case rrNotRss: return SErrorNotRss;
  case rrNoChannel: return SErrorNoChannel;
  case rrOk: break;
  }
  return {};
}

TRssReadResult ReadRssDocument(TFeedDocument &Doc, TRssHead &Head, std::unique_ptr<TRssItemList> &Items,
                               const TRssReadProgress &Progress) {
  TRssReadResult Result;
  try {
    Result = ReadDocument(Doc, Head, Items, Progress);
  } catch (...) {
    // The cleanup must run before the exception leaves, since callers rely on the document being
    // closed on failure too.
    FinishReading(Doc, Progress);
    throw;
  }
  FinishReading(Doc, Progress);
  return Result;
}

void DecodeCdataSections(xmlNode *Node) {
  if (!Node)
    return;
  // An entity reference's children belong to its entity, not to this tree.
  if (Node->type == XML_ENTITY_REF_NODE)
    return;
  for (xmlNode *Child = Node->children; Child; Child = Child->next) {
    DecodeCdataSections(Child);
    if (Child->type == XML_CDATA_SECTION_NODE) {
      // The text is copied out first, because xmlNodeSetContent frees the old content of the node.
      std::string Text = Str(Child->content);
      if (!Text.empty())
        xmlNodeSetContent(Child, reinterpret_cast<const xmlChar *>(DecodeCharRefs(Text).c_str()));
    }
  }
}

std::string NodeText(const xmlNode *Node) {
  if (!Node)
    return {};
  switch (Node->type) {
  case XML_ELEMENT_NODE: {
    const xmlNode *Child = Node->children;
    if (!Child)
      return {};
    // Exactly one child is accepted: text beside a comment, a nested element, or white space
    // around a CDATA section all end in the exception below.
    if (!Child->next && (Child->type == XML_TEXT_NODE || Child->type == XML_CDATA_SECTION_NODE))
      return Str(Child->content);
    throw ERssReadError(SElementNotSingleText);
  }
  case XML_TEXT_NODE:
  case XML_CDATA_SECTION_NODE:
  case XML_COMMENT_NODE:
  case XML_PI_NODE: return Str(Node->content);
  default: return {};
  }
}

// Works byte by byte without the locale, so "pubDate" matches "pubdate" everywhere and UTF-8 bytes
// outside ASCII stay unchanged.
std::string LowerAsciiName(const std::string &Name) {
  std::string Result = Name;
  for (char &C : Result)
    if (C >= 'A' && C <= 'Z')
      C = static_cast<char>(C - 'A' + 'a');
  return Result;
}

// An empty text gives a lone full stop.
std::string WithFullStop(const std::string &Text) {
  if (!Text.empty() && Text.back() == '.')
    return Text;
  return Text + ".";
}

} // namespace vesk
