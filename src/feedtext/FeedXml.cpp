#include "feedtext/FeedXml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <unordered_map>

namespace vesk {

namespace {

constexpr int FeedParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
constexpr int KeepBlanksParseOptions = XML_PARSE_NONET | XML_PARSE_COMPACT;
// Enough of the input's start to hold any sensible XML declaration.
constexpr size_t DeclarationLookahead = 1024;
// The most text all declared entities may stand for together, fully expanded. libxml2 expands
// each entity once to check it, in time that grows with the expansion, so a nested-entity bomb
// is refused at its declarations, before any of it is expanded.
constexpr size_t MaxEntityExpansion = 1u << 20;

bool IsBlankChar(xmlChar C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

bool IsBlankText(const xmlChar *Text) {
  if (!Text)
    return true;
  for (; *Text; ++Text)
    if (!IsBlankChar(*Text))
      return false;
  return true;
}

// The encoding pseudo-attribute of a leading XML declaration, as written. Works on the
// single-byte view of the input; a 16-bit input is narrowed first (its declaration is ASCII).
std::string EncodingInDeclaration(const std::string &Head) {
  std::string Text;
  size_t Start = 0;
  auto IsUtf16 = [&](size_t From, bool LittleEndian) {
    return Head.size() >= From + 4 && Head[From + (LittleEndian ? 1 : 0)] == 0 &&
           Head[From + (LittleEndian ? 0 : 1)] == '<';
  };
  if (Head.compare(0, 3, "\xEF\xBB\xBF") == 0)
    Start = 3;
  bool Le = false, Be = false;
  if (Head.compare(0, 2, "\xFF\xFE") == 0) {
    Start = 2;
    Le = true;
  } else if (Head.compare(0, 2, "\xFE\xFF") == 0) {
    Start = 2;
    Be = true;
  } else if (IsUtf16(0, true)) {
    Le = true;
  } else if (IsUtf16(0, false)) {
    Be = true;
  }
  if (Le || Be) {
    for (size_t I = Start; I + 1 < Head.size(); I += 2) {
      char Hi = Le ? Head[I + 1] : Head[I];
      char Lo = Le ? Head[I] : Head[I + 1];
      Text += Hi == 0 ? Lo : '?';
    }
  } else {
    Text = Head.substr(Start);
  }
  if (Text.compare(0, 5, "<?xml") != 0 || Text.size() < 6 || !IsBlankChar(static_cast<xmlChar>(Text[5])))
    return {};
  size_t End = Text.find("?>");
  if (End == std::string::npos)
    return {};
  std::string Decl = Text.substr(0, End);
  size_t Pos = 0;
  while ((Pos = Decl.find("encoding", Pos)) != std::string::npos) {
    // The pseudo-attribute, not a part of another word or value.
    if (Pos == 0 || !IsBlankChar(static_cast<xmlChar>(Decl[Pos - 1]))) {
      Pos += 8;
      continue;
    }
    size_t P = Pos + 8;
    while (P < Decl.size() && IsBlankChar(static_cast<xmlChar>(Decl[P])))
      ++P;
    if (P >= Decl.size() || Decl[P] != '=')
      return {};
    ++P;
    while (P < Decl.size() && IsBlankChar(static_cast<xmlChar>(Decl[P])))
      ++P;
    if (P >= Decl.size() || (Decl[P] != '"' && Decl[P] != '\''))
      return {};
    size_t Close = Decl.find(Decl[P], P + 1);
    if (Close == std::string::npos)
      return {};
    return Decl.substr(P + 1, Close - P - 1);
  }
  return {};
}

} // namespace

struct TFeedXmlParser::TImpl {
  xmlParserCtxtPtr Ctxt = nullptr;
  xmlSAXHandler Sax;
  std::string Head; // the input's first bytes, for the declared encoding
  bool Refused = false;
  std::string FirstError;
  std::unordered_map<std::string, size_t> GeneralSizes, ParameterSizes; // expanded sizes
  size_t ExpansionTotal = 0;

  ~TImpl() {
    if (Ctxt) {
      if (Ctxt->myDoc)
        xmlFreeDoc(Ctxt->myDoc);
      Ctxt->myDoc = nullptr;
      xmlFreeParserCtxt(Ctxt);
    }
  }

  // libxml2 reports here instead of printing. Fatal errors, exhausted limits and entities left
  // undefined (their DTD was not loaded) end the load; namespace errors and other warnings don't.
  static void OnError(void *Data, xmlErrorPtr Error) {
    auto *Ctxt = static_cast<xmlParserCtxtPtr>(Data);
    if (!Ctxt || !Error)
      return;
    auto *Self = static_cast<TImpl *>(Ctxt->_private);
    if (!Self)
      return;
    bool Refusing =
        Error->level == XML_ERR_FATAL || Error->code == XML_ERR_NO_MEMORY || Error->code == XML_WAR_UNDECLARED_ENTITY;
    if (!Refusing)
      return;
    if (Self->FirstError.empty() && Error->message) {
      Self->FirstError = Error->message;
      while (!Self->FirstError.empty() && IsBlankChar(static_cast<xmlChar>(Self->FirstError.back())))
        Self->FirstError.pop_back();
    }
    Self->Refused = true;
    xmlStopParser(Ctxt);
  }

  void Refuse(const char *Why) {
    if (FirstError.empty())
      FirstError = Why;
    Refused = true;
    xmlStopParser(Ctxt);
  }

  // The size of an entity's replacement text with every reference to a known entity expanded.
  size_t ExpandedSize(const std::string &Content) const {
    size_t Size = 0;
    for (size_t P = 0; P < Content.size();) {
      char C = Content[P];
      size_t End;
      if ((C == '&' || C == '%') && P + 1 < Content.size() && Content[P + 1] != '#' &&
          (End = Content.find(';', P + 1)) != std::string::npos) {
        const auto &Sizes = C == '&' ? GeneralSizes : ParameterSizes;
        auto Found = Sizes.find(Content.substr(P + 1, End - P - 1));
        Size += Found != Sizes.end() ? Found->second : End - P + 1;
        P = End + 1;
      } else {
        ++Size;
        ++P;
      }
      if (Size > MaxEntityExpansion)
        break;
    }
    return Size;
  }

  static void OnEntityDecl(void *Data, const xmlChar *Name, int Type, const xmlChar *PublicId, const xmlChar *SystemId,
                           xmlChar *Content) {
    auto *Ctxt = static_cast<xmlParserCtxtPtr>(Data);
    auto *Self = static_cast<TImpl *>(Ctxt->_private);
    if (Self && Name) {
      size_t Size = Content ? Self->ExpandedSize(reinterpret_cast<const char *>(Content)) : 0;
      Self->ExpansionTotal += Size;
      if (Size > MaxEntityExpansion || Self->ExpansionTotal > MaxEntityExpansion) {
        Self->Refuse("entity expansion too large");
        return;
      }
      bool Parameter = Type == XML_INTERNAL_PARAMETER_ENTITY || Type == XML_EXTERNAL_PARAMETER_ENTITY;
      (Parameter ? Self->ParameterSizes : Self->GeneralSizes)[reinterpret_cast<const char *>(Name)] = Size;
    }
    xmlSAX2EntityDecl(Data, Name, Type, PublicId, SystemId, Content);
  }

  // No external entity or DTD is ever read, whatever the options say.
  static xmlParserInputPtr RefuseEntity(void *, const xmlChar *, const xmlChar *) { return nullptr; }
  static void IgnoreExternalSubset(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}

  bool Broken() const { return Refused || !Ctxt || !Ctxt->wellFormed || Ctxt->disableSAX; }
};

TFeedXmlParser::TFeedXmlParser(bool KeepBlanks) : FImpl(std::make_unique<TImpl>()), FKeepBlanks(KeepBlanks) {
  xmlInitParser();
  std::memset(&FImpl->Sax, 0, sizeof FImpl->Sax);
  xmlSAXVersion(&FImpl->Sax, 2);
  FImpl->Sax.serror = &TImpl::OnError;
  FImpl->Sax.resolveEntity = &TImpl::RefuseEntity;
  FImpl->Sax.externalSubset = &TImpl::IgnoreExternalSubset;
  FImpl->Sax.entityDecl = &TImpl::OnEntityDecl;
  // Without user data the SAX callbacks get the context itself, as libxml2's tree builder needs.
  FImpl->Ctxt = xmlCreatePushParserCtxt(&FImpl->Sax, nullptr, nullptr, 0, nullptr);
  if (!FImpl->Ctxt) {
    FFailed = true;
    FErrorText = "cannot create the parser";
    return;
  }
  FImpl->Ctxt->_private = FImpl.get();
  xmlCtxtUseOptions(FImpl->Ctxt, KeepBlanks ? KeepBlanksParseOptions : FeedParseOptions);
}

TFeedXmlParser::~TFeedXmlParser() = default;

bool TFeedXmlParser::Feed(const char *Data, size_t Size) {
  if (FFailed || !FImpl)
    return false;
  if (FImpl->Head.size() < DeclarationLookahead)
    FImpl->Head.append(Data, std::min(Size, DeclarationLookahead - FImpl->Head.size()));
  // In pieces: libxml2 refuses to look ahead over more than 10 MB of unparsed input ("Huge input
  // lookup"), so a large document handed over in one piece would fail where the same bytes in
  // chunks load.
  constexpr size_t MaxPiece = 1u << 20;
  while (Size > 0) {
    size_t Piece = std::min(Size, MaxPiece);
    xmlParseChunk(FImpl->Ctxt, Data, static_cast<int>(Piece), 0);
    Data += Piece;
    Size -= Piece;
    if (FImpl->Broken()) {
      FFailed = true;
      FErrorText = FImpl->FirstError.empty() ? "not well-formed" : FImpl->FirstError;
      return false;
    }
  }
  return true;
}

TXmlDocPtr TFeedXmlParser::Finish() {
  if (!FImpl)
    return nullptr;
  if (!FFailed) {
    xmlParseChunk(FImpl->Ctxt, nullptr, 0, 1);
    if (FImpl->Broken() || !FImpl->Ctxt->myDoc) {
      FFailed = true;
      FErrorText = FImpl->FirstError.empty() ? "not well-formed" : FImpl->FirstError;
    }
  }
  if (FFailed) {
    FImpl.reset(); // frees the context and a half-built tree
    return nullptr;
  }
  TXmlDocPtr Doc(FImpl->Ctxt->myDoc);
  FImpl->Ctxt->myDoc = nullptr;
  // Keep the declaration's own spelling of the encoding, or none when it names none.
  std::string Declared = EncodingInDeclaration(FImpl->Head);
  if (Doc->encoding)
    xmlFree(const_cast<xmlChar *>(Doc->encoding));
  Doc->encoding = Declared.empty() ? nullptr : xmlStrdup(reinterpret_cast<const xmlChar *>(Declared.c_str()));
  if (!FKeepBlanks)
    RemoveBlankTextNodes(reinterpret_cast<xmlNode *>(Doc.get()));
  // The context is not needed any more: release its buffers now rather than with the parser.
  FImpl.reset();
  return Doc;
}

TXmlDocPtr ParseFeedXml(const std::string &Bytes, std::string *Error, bool KeepBlanks) {
  TFeedXmlParser Parser(KeepBlanks);
  Parser.Feed(Bytes.data(), Bytes.size());
  TXmlDocPtr Doc = Parser.Finish();
  if (!Doc && Error)
    *Error = Parser.ErrorText();
  return Doc;
}

void RemoveBlankTextNodes(xmlNode *Node) {
  if (!Node)
    return;
  xmlNode *Top = Node;
  xmlNode *Cur = Node->children;
  while (Cur && Cur != Top) {
    if (Cur->type == XML_TEXT_NODE && IsBlankText(Cur->content)) {
      xmlNode *Next = Cur->next;
      xmlNode *Parent = Cur->parent;
      xmlUnlinkNode(Cur);
      xmlFreeNode(Cur);
      if (Next) {
        Cur = Next;
        continue;
      }
      // Climb to the next unvisited node.
      Cur = Parent;
      while (Cur && Cur != Top && !Cur->next)
        Cur = Cur->parent;
      if (!Cur || Cur == Top)
        break;
      Cur = Cur->next;
      continue;
    }
    // Entity references share their entity's children, and the DTD's content is no text of the
    // document: don't walk into either.
    if (Cur->children && Cur->type != XML_ENTITY_REF_NODE && Cur->type != XML_ATTRIBUTE_NODE &&
        Cur->type != XML_DTD_NODE && Cur->type != XML_ENTITY_DECL) {
      Cur = Cur->children;
      continue;
    }
    while (Cur && Cur != Top && !Cur->next)
      Cur = Cur->parent;
    if (!Cur || Cur == Top)
      break;
    Cur = Cur->next;
  }
}

std::string DeclaredEncoding(const xmlDoc *Doc) {
  if (!Doc || !Doc->encoding)
    return {};
  return reinterpret_cast<const char *>(Doc->encoding);
}

xmlNode *RootElement(const xmlDoc *Doc) { return Doc ? xmlDocGetRootElement(Doc) : nullptr; }

std::string NodeName(const xmlNode *Node) {
  if (!Node)
    return {};
  auto Str = [](const xmlChar *S) { return S ? std::string(reinterpret_cast<const char *>(S)) : std::string(); };
  switch (Node->type) {
  case XML_ELEMENT_NODE:
    if (Node->ns && Node->ns->prefix)
      return Str(Node->ns->prefix) + ":" + Str(Node->name);
    return Str(Node->name);
  case XML_TEXT_NODE: return "#text";
  case XML_CDATA_SECTION_NODE: return "#cdata-section";
  case XML_COMMENT_NODE: return "#comment";
  case XML_DOCUMENT_NODE: return "#document";
  case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
  default: return Str(Node->name);
  }
}

std::string LocalName(const xmlNode *Node) {
  if (!Node || !Node->name)
    return {};
  return reinterpret_cast<const char *>(Node->name);
}

std::string NamespaceUri(const xmlNode *Node) {
  if (!Node || !Node->ns || !Node->ns->href)
    return {};
  return reinterpret_cast<const char *>(Node->ns->href);
}

bool TParsedFeedDocument::Load() {
  FDoc = ParseFeedXml(FText, &FErrorText, FKeepBlanks);
  std::string().swap(FText);
  return FDoc != nullptr;
}

void TParsedFeedDocument::Close() {
  ++FCloseCount;
  FDoc.reset();
}

} // namespace vesk
