// The XML parse settings every feed document goes through, and the document interface the
// feed reader works on. Display-free: the asynchronous document of the window (platform layer)
// feeds its bytes through TFeedXmlParser chunk by chunk; tools and tests may parse in one go.
//
// Settings: no network, no DTD loading, no external entities, no entity substitution beyond
// the predefined ones (an internal entity stays an entity reference node), libxml2's size and
// depth limits kept (a text over 10 MB or nesting deeper than 256 fails the load), an
// entity-expansion bomb refused, an entity left undefined because its DTD was not loaded
// refused. CDATA sections stay CDATA nodes. Every whitespace-only text node is removed, so an
// element's child nodes are its elements (and its non-blank text, comments, CDATA sections).
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string>

namespace vesk {

struct TXmlDocFree {
  void operator()(xmlDoc *Doc) const { xmlFreeDoc(Doc); }
};
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocFree>;

// A push parser with the feed settings. Feed the bytes in any chunking, then Finish.
// KeepBlanks keeps whitespace-only text nodes (markup carried inside an element, as Atom's
// xhtml text, needs the blanks between its elements); the other settings stay the same.
class TFeedXmlParser {
public:
  explicit TFeedXmlParser(bool KeepBlanks = false);
  ~TFeedXmlParser();
  TFeedXmlParser(const TFeedXmlParser &) = delete;
  TFeedXmlParser &operator=(const TFeedXmlParser &) = delete;

  // Hands one chunk to the parser; false once the parse has failed (later chunks are ignored).
  bool Feed(const char *Data, size_t Size);
  // Ends the input. Returns the finished document with its whitespace-only text nodes removed,
  // or null when the bytes are no acceptable XML document (ErrorText() then says why).
  TXmlDocPtr Finish();
  bool Failed() const { return FFailed; }
  // libxml2's first refusing message, for diagnostics only (the user sees the fixed load text).
  const std::string &ErrorText() const { return FErrorText; }

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  bool FKeepBlanks;
  bool FFailed = false;
  std::string FErrorText;
};

// Parses Bytes in one go with the same settings; null on failure (with the reason in *Error).
TXmlDocPtr ParseFeedXml(const std::string &Bytes, std::string *Error = nullptr, bool KeepBlanks = false);

// Removes every whitespace-only text node (space, tab, CR, LF) below Node. Iterative, so depth
// does not matter.
void RemoveBlankTextNodes(xmlNode *Node);

// The encoding named in the document's XML declaration, as written; empty when none is named.
std::string DeclaredEncoding(const xmlDoc *Doc);

// The root element, or null when there is no document or no root.
xmlNode *RootElement(const xmlDoc *Doc);

// A node's name as the document model gives it: the qualified name of an element ("dc:date"),
// "#text", "#cdata-section", "#comment", the target of a processing instruction, and so on.
std::string NodeName(const xmlNode *Node);
// An element's local name (an undeclared prefix stays part of it, as libxml2 keeps it).
std::string LocalName(const xmlNode *Node);
// The namespace URI of a node, empty when none.
std::string NamespaceUri(const xmlNode *Node);

// The reading side of a loaded feed document: what the RSS reader needs. Implemented by the
// window's asynchronous document (TXmlDocument) and by TParsedFeedDocument below.
class TFeedDocument {
public:
  virtual ~TFeedDocument() = default;
  // The parsed document; null when nothing was built (not loaded, failed, closed).
  virtual xmlDoc *Document() const = 0;
  // The encoding named in the XML declaration, as written; empty when none.
  virtual std::string Encoding() const = 0;
  // Closes the document: frees the tree and raises the after-close event when it was open.
  virtual void Close() = 0;
  // Empties the document's text.
  virtual void ClearText() = 0;
};

// A document parsed in one go from bytes, for tools and tests. Close counts its calls.
class TParsedFeedDocument : public TFeedDocument {
public:
  explicit TParsedFeedDocument(std::string Bytes, bool KeepBlanks = false)
      : FText(std::move(Bytes)), FKeepBlanks(KeepBlanks) {}
  // Parses the text (released afterwards); false when the load fails.
  bool Load();
  xmlDoc *Document() const override { return FDoc.get(); }
  std::string Encoding() const override { return DeclaredEncoding(FDoc.get()); }
  void Close() override;
  void ClearText() override { std::string().swap(FText); }
  const std::string &Text() const { return FText; }
  const std::string &ErrorText() const { return FErrorText; }
  int CloseCount() const { return FCloseCount; }

private:
  std::string FText;
  bool FKeepBlanks;
  TXmlDocPtr FDoc;
  std::string FErrorText;
  int FCloseCount = 0;
};

} // namespace vesk
