// The feed parse settings: declared encodings decoded and reported as written, whitespace-only
// text nodes gone, CDATA kept, no DTD or external entity ever read, and hostile input (bombs,
// truncation, noise, depth, breadth, huge texts) ending in a clean failure or a clean tree.
#include "feedtext/FeedXml.h"

#include "common/LoopbackHttp.h"

#include <gtest/gtest.h>
#include <libxml/entities.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vesk {
namespace {

std::string Content(const xmlNode *Node) {
  return Node && Node->content ? reinterpret_cast<const char *>(Node->content) : "";
}

xmlNode *FirstChildElement(xmlNode *Node) {
  for (xmlNode *C = Node ? Node->children : nullptr; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE)
      return C;
  return nullptr;
}

// Names of the child nodes, as the document model gives them.
std::vector<std::string> ChildNames(const xmlNode *Node) {
  std::vector<std::string> Names;
  for (const xmlNode *C = Node->children; C; C = C->next)
    Names.push_back(NodeName(C));
  return Names;
}

struct TEncodingCase {
  const char *Name;
  std::string Bytes;
  std::string Declared; // Encoding as written
  std::string Text;     // the a element's text, UTF-8
};

std::string Utf16Le(const std::string &Ascii) {
  std::string Out = "\xFF\xFE";
  for (char C : Ascii) {
    Out += C;
    Out += '\0';
  }
  return Out;
}

TEST(FeedXml, DecodesByTheDeclarationAndReportsItsSpelling) {
  const TEncodingCase Cases[] = {
      {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><a>\xCF\xF0\xE8</a></r>", "windows-1251",
       "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"spelling kept", "<?xml version='1.0' encoding='Windows-1251' ?><r><a>\xCF</a></r>", "Windows-1251", "\xD0\x9F"},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>caf\xE9</a></r>", "ISO-8859-1",
       "caf\xC3\xA9"},
      {"KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r><a>\xF0</a></r>", "KOI8-R", "\xD0\x9F"},
      {"UTF-16", Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><a>x</a></r>"), "UTF-16", "x"},
      {"no declaration", "<r><a>\xC3\xA9</a></r>", "", "\xC3\xA9"},
      {"declaration without encoding", "<?xml version=\"1.0\"?><r><a>x</a></r>", "", "x"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><r><a>x</a></r>", "utf-8", "x"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Error;
    TXmlDocPtr Doc = ParseFeedXml(Case.Bytes, &Error);
    ASSERT_TRUE(Doc) << Error;
    EXPECT_EQ(Case.Declared, DeclaredEncoding(Doc.get()));
    xmlNode *A = FirstChildElement(RootElement(Doc.get()));
    ASSERT_TRUE(A);
    EXPECT_EQ(Case.Text, Content(A->children));
  }
}

TEST(FeedXml, AnUnknownEncodingFailsTheLoad) {
  EXPECT_FALSE(ParseFeedXml("<?xml version=\"1.0\" encoding=\"x-no-such\"?><r/>"));
}

TEST(FeedXml, ChunkingDoesNotChangeTheResult) {
  // Multi-byte characters and the declaration split across chunks of every small size.
  const std::string Bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss>\r\n<channel>\r\n"
                            "<title>\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC</title>\r\n"
                            "<link><![CDATA[a?b=1&c=2]]></link>\r\n</channel>\r\n</rss>";
  for (size_t Size = 1; Size <= 9; ++Size) {
    SCOPED_TRACE(Size);
    TFeedXmlParser Parser;
    for (size_t Pos = 0; Pos < Bytes.size(); Pos += Size)
      ASSERT_TRUE(Parser.Feed(Bytes.data() + Pos, std::min(Size, Bytes.size() - Pos)));
    TXmlDocPtr Doc = Parser.Finish();
    ASSERT_TRUE(Doc) << Parser.ErrorText();
    EXPECT_EQ("UTF-8", DeclaredEncoding(Doc.get()));
    xmlNode *Channel = FirstChildElement(RootElement(Doc.get()));
    ASSERT_EQ((std::vector<std::string>{"title", "link"}), ChildNames(Channel));
    EXPECT_EQ("\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC", Content(Channel->children->children));
    EXPECT_EQ("#cdata-section", NodeName(Channel->children->next->children));
    EXPECT_EQ("a?b=1&c=2", Content(Channel->children->next->children));
  }
}

TEST(FeedXml, WhitespaceOnlyTextNodesAreRemovedEverywhere) {
  TXmlDocPtr Doc = ParseFeedXml("<rss>\r\n <channel>\r\n\t<title>   </title>\r\n"
                                "<x>a<!--c-->  </x>\r\n<y>  <![CDATA[ ]]>  </y>\r\n"
                                "<z> keep </z><w>  &amp;  </w><deep><a><b>  </b> </a> </deep></channel>\n</rss>");
  ASSERT_TRUE(Doc);
  xmlNode *Channel = FirstChildElement(RootElement(Doc.get()));
  ASSERT_EQ((std::vector<std::string>{"title", "x", "y", "z", "w", "deep"}), ChildNames(Channel));
  xmlNode *Title = Channel->children;
  EXPECT_EQ(nullptr, Title->children);
  xmlNode *X = Title->next;
  EXPECT_EQ((std::vector<std::string>{"#text", "#comment"}), ChildNames(X));
  xmlNode *Y = X->next;
  EXPECT_EQ((std::vector<std::string>{"#cdata-section"}), ChildNames(Y)); // CDATA stays, even blank
  xmlNode *Z = Y->next;
  EXPECT_EQ(" keep ", Content(Z->children)); // text with blanks around it is untouched
  xmlNode *W = Z->next;
  EXPECT_EQ("  &  ", Content(W->children));
  xmlNode *A = W->next->children;
  ASSERT_TRUE(A);
  EXPECT_EQ((std::vector<std::string>{"b"}), ChildNames(A));
  EXPECT_EQ(nullptr, A->children->children);
}

TEST(FeedXml, BlankRemovalLeavesTheDtdAndEntitiesAlone) {
  TXmlDocPtr Doc = ParseFeedXml("<!DOCTYPE rss [<!ENTITY sp \" \">]>\n<rss> <a>&sp;</a> <b>  </b> </rss>");
  ASSERT_TRUE(Doc);
  xmlNode *Root = RootElement(Doc.get());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), ChildNames(Root));
  ASSERT_TRUE(Root->children->children);
  EXPECT_EQ(XML_ENTITY_REF_NODE, Root->children->children->type);
  xmlEntity *Sp = xmlGetDocEntity(Doc.get(), reinterpret_cast<const xmlChar *>("sp"));
  ASSERT_TRUE(Sp && Sp->content);
  EXPECT_STREQ(" ", reinterpret_cast<const char *>(Sp->content));
  // libxml2 built the entity's content when it checked the reference: left whole.
  ASSERT_TRUE(Sp->children);
  EXPECT_EQ(XML_TEXT_NODE, Sp->children->type);
  EXPECT_EQ(nullptr, Root->last->children);
}

TEST(FeedXml, NamesAsTheDocumentModelGivesThem) {
  TXmlDocPtr Doc = ParseFeedXml("<rss xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:date>d</dc:date>"
                                "<zz:date>u</zz:date><?target data?><!--note--><a>t<![CDATA[c]]></a></rss>");
  ASSERT_TRUE(Doc); // an undeclared prefix is accepted
  xmlNode *Root = RootElement(Doc.get());
  EXPECT_EQ((std::vector<std::string>{"dc:date", "zz:date", "target", "#comment", "a"}), ChildNames(Root));
  xmlNode *Dc = Root->children;
  EXPECT_EQ("date", LocalName(Dc));
  EXPECT_EQ("http://purl.org/dc/elements/1.1/", NamespaceUri(Dc));
  EXPECT_EQ("zz:date", LocalName(Dc->next)); // the prefix stays part of the name
  EXPECT_EQ("", NamespaceUri(Dc->next));
  xmlNode *A = Root->last;
  EXPECT_EQ((std::vector<std::string>{"#text", "#cdata-section"}), ChildNames(A));
}

// Sends one request to the server and waits until it was recorded (the watch itself works).
bool ServerRecords(test::TLoopbackServer &Server) {
  int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(static_cast<uint16_t>(Server.Port()));
  const std::string Probe = "GET /probe HTTP/1.0\r\n\r\n";
  bool Sent = ::connect(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0 &&
              ::send(Fd, Probe.data(), Probe.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Probe.size());
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Sent && Server.RequestLines().empty() && std::chrono::steady_clock::now() < End)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::close(Fd);
  return Server.RequestLines() == std::vector<std::string>{"GET /probe HTTP/1.0"};
}

TEST(FeedXml, NoDtdOrExternalEntityIsRead) {
  // A remote DTD is neither fetched nor needed while nothing refers to it: the server where it
  // would be sees no request at all.
  test::TLoopbackServer DtdServer;
  ASSERT_NE(0, DtdServer.Port());
  const std::string RemoteDtd = "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
                                "\"http://127.0.0.1:" +
                                std::to_string(DtdServer.Port()) + "/rss-0.91.dtd\">";
  EXPECT_TRUE(ParseFeedXml(RemoteDtd + "<rss><a>x &amp; y</a></rss>"));
  // An entity defined only there is a failure.
  std::string Error;
  EXPECT_FALSE(ParseFeedXml(RemoteDtd + "<rss><a>&nbsp;</a></rss>", &Error));
  EXPECT_NE(std::string::npos, Error.find("nbsp")) << Error;
  EXPECT_FALSE(ParseFeedXml("<rss><a>&nbsp;</a></rss>"));
  // An external entity is never loaded: its reference stays a reference to an empty declaration.
  TXmlDocPtr Doc = ParseFeedXml("<!DOCTYPE rss [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><rss><a>&e;</a></rss>");
  ASSERT_TRUE(Doc);
  {
    xmlNode *A = FirstChildElement(RootElement(Doc.get()));
    ASSERT_TRUE(A && A->children);
    EXPECT_EQ(XML_ENTITY_REF_NODE, A->children->type);
    xmlEntity *Decl = xmlGetDocEntity(Doc.get(), reinterpret_cast<const xmlChar *>("e"));
    ASSERT_TRUE(Decl);
    EXPECT_EQ(nullptr, Decl->content);
    EXPECT_EQ(nullptr, Decl->children);
  }
  // An internal entity is not substituted: it stays a reference node.
  Doc = ParseFeedXml("<!DOCTYPE rss [<!ENTITY f \"bar\">]><rss><a>&f;</a></rss>");
  ASSERT_TRUE(Doc);
  xmlNode *A = FirstChildElement(RootElement(Doc.get()));
  ASSERT_TRUE(A && A->children);
  EXPECT_EQ(XML_ENTITY_REF_NODE, A->children->type);
  // Nor is an external entity on the server fetched, in content or as a parameter entity.
  const std::string Remote = "http://127.0.0.1:" + std::to_string(DtdServer.Port());
  ParseFeedXml("<!DOCTYPE rss [<!ENTITY r SYSTEM \"" + Remote + "/entity\">]><rss><a>&r;</a></rss>");
  ParseFeedXml("<!DOCTYPE rss [<!ENTITY % p SYSTEM \"" + Remote + "/param\"> %p;]><rss/>");
  EXPECT_EQ(std::vector<std::string>{}, DtdServer.RequestLines());
  EXPECT_TRUE(ServerRecords(DtdServer));
}

TEST(FeedXml, EntityBombIsRefused) {
  std::string Bomb = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lollollollollollollollollollol\">";
  for (int I = 1; I <= 12; ++I) {
    Bomb += "<!ENTITY l" + std::to_string(I) + " \"";
    for (int J = 0; J < 10; ++J)
      Bomb += "&l" + std::to_string(I - 1) + ";";
    Bomb += "\">";
  }
  const std::string Head = Bomb + "]>";
  EXPECT_FALSE(ParseFeedXml(Head + "<rss><a>&l12;</a></rss>"));
  EXPECT_FALSE(ParseFeedXml(Head + "<rss version=\"&l12;\"><a/></rss>"));
  EXPECT_FALSE(ParseFeedXml(Head + "<rss/>")); // refused at the declarations already
  // Parameter entities expand inside the internal subset: the same bound holds there.
  std::string Pe = "<!DOCTYPE rss [<!ENTITY % p0 \"<!--xxxxxxxxxxxxxxxxxxxxxxxxx-->\">";
  for (int I = 1; I <= 12; ++I) {
    Pe += "<!ENTITY % p" + std::to_string(I) + " \"";
    for (int J = 0; J < 10; ++J)
      Pe += "%p" + std::to_string(I - 1) + ";";
    Pe += "\">";
  }
  EXPECT_FALSE(ParseFeedXml(Pe + "%p12;]><rss/>"));
  // Small internal entities are fine.
  EXPECT_TRUE(ParseFeedXml("<!DOCTYPE rss [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><rss><t>&b;</t></rss>"));
}

const std::string Good = "<?xml version=\"1.0\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n<title>T</title>\r\n"
                         "<item>\r\n<title><![CDATA[x]]></title>\r\n</item>\r\n</channel>\r\n</rss>";

TEST(FeedXml, TruncatedInputFails) {
  ASSERT_TRUE(ParseFeedXml(Good));
  // Every truncation of a good document fails (none of them is complete).
  for (size_t Len = 0; Len < Good.size() - 1; ++Len)
    EXPECT_FALSE(ParseFeedXml(Good.substr(0, Len))) << Len;
}

TEST(FeedXml, BinaryNoiseEndsCleanly) {
  // Noise is never a feed: every round fails with a reason, the same whole or fed in pieces, and the
  // parser still reads a good document afterwards.
  std::mt19937 Random(20261215);
  for (int Round = 0; Round < 200; ++Round) {
    std::string Noise(1 + Random() % 2000, '\0');
    for (char &C : Noise)
      C = static_cast<char>(Random());
    if (Round % 2)
      Noise = Good.substr(0, Random() % Good.size()) + Noise;
    std::string Error;
    EXPECT_FALSE(ParseFeedXml(Noise, &Error)) << "round " << Round;
    EXPECT_FALSE(Error.empty()) << "round " << Round;
    TFeedXmlParser Pieces;
    for (size_t Pos = 0; Pos < Noise.size() && !Pieces.Failed(); Pos += 97)
      Pieces.Feed(Noise.data() + Pos, std::min<size_t>(97, Noise.size() - Pos));
    EXPECT_FALSE(Pieces.Finish()) << "round " << Round;
  }
  EXPECT_TRUE(ParseFeedXml(Good));
}

TEST(FeedXml, DepthAndBreadth) {
  std::string Deep = "<rss>";
  for (int I = 0; I < 10000; ++I)
    Deep += "<a>";
  for (int I = 0; I < 10000; ++I)
    Deep += "</a>";
  EXPECT_FALSE(ParseFeedXml(Deep + "</rss>")); // deeper than the parser's limit

  std::string Wide = "<rss><channel>";
  for (int I = 0; I < 200000; ++I)
    Wide += "<item/>\r\n";
  TXmlDocPtr Doc = ParseFeedXml(Wide + "</channel></rss>");
  ASSERT_TRUE(Doc);
  xmlNode *Channel = FirstChildElement(RootElement(Doc.get()));
  EXPECT_EQ(200000u, xmlChildElementCount(Channel));
  EXPECT_EQ(Channel->last, xmlLastElementChild(Channel)); // no blank text left between them
}

TEST(FeedXml, DocumentOver10MBInOnePieceLoads) {
  // Many small elements, no large text: the size alone must not fail the load.
  std::string Big = "<rss><channel>";
  while (Big.size() < (12u << 20))
    Big += "<item><title>a title of some length</title></item>\n";
  TXmlDocPtr Doc = ParseFeedXml(Big + "</channel></rss>");
  ASSERT_TRUE(Doc);
  EXPECT_GT(xmlChildElementCount(FirstChildElement(RootElement(Doc.get()))), 200000u);
}

TEST(FeedXml, HugeTextIsRefused) {
  // A 100 MB text is over the parser's text limit: refused as soon as the limit is passed.
  for (const char *Open : {"<description>", "<description><![CDATA["}) {
    SCOPED_TRACE(Open);
    TFeedXmlParser Parser;
    std::string Head = std::string("<rss><channel>") + Open;
    ASSERT_TRUE(Parser.Feed(Head.data(), Head.size()));
    const std::string Block(1u << 20, 'x');
    int Fed = 0;
    while (Fed < 100 && Parser.Feed(Block.data(), Block.size()))
      ++Fed;
    EXPECT_LT(Fed, 100);
    EXPECT_FALSE(Parser.Finish());
  }
}

TEST(FeedXml, ParsedDocumentCountsItsClosesAndReleasesItsText) {
  TParsedFeedDocument Doc("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss/>");
  ASSERT_TRUE(Doc.Load());
  EXPECT_TRUE(Doc.Text().empty());
  EXPECT_EQ("ISO-8859-1", Doc.Encoding());
  Doc.Close();
  EXPECT_EQ(nullptr, Doc.Document());
  EXPECT_EQ(1, Doc.CloseCount());
  TParsedFeedDocument Bad("<rss>");
  EXPECT_FALSE(Bad.Load());
  EXPECT_EQ(nullptr, Bad.Document());
  EXPECT_FALSE(Bad.ErrorText().empty());
}

TEST(FeedXml, FeedingAfterAFailureIsRefused) {
  TFeedXmlParser Parser;
  EXPECT_FALSE(Parser.Feed("<a></b>", 7));
  EXPECT_TRUE(Parser.Failed());
  EXPECT_FALSE(Parser.Feed("<c/>", 4));
  EXPECT_FALSE(Parser.Finish());
  EXPECT_FALSE(Parser.Finish());
}

} // namespace
} // namespace vesk
