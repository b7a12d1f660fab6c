// vesk-feeddump as a user runs it: the JSON of a good feed, the rebuilt lines, the pages, and for
// each refusal its exit code and the exact message on stderr; hostile files (built here) end in
// one of the messages or a clean read (the parse-level and 200,000-children cases are the
// FeedXml and RssReader tests').
#include "common/TestSupport.h"
#include "feedtext/RssCheck.h"
#include "feedtext/RssReader.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

struct TRun {
  // Stays -1 when the tool could not be started, which matches no exit code that the tests expect.
  int Exit = -1;
  std::string Out, Err;
};

// Runs the tool to its end and collects both outputs. Args is taken by value because the program's
// path is put in front. No shell is involved, so spaces and other special characters in an
// argument reach the tool as they are.
TRun RunTool(std::vector<std::string> Args) {
  Args.insert(Args.begin(), std::string(VESK_BINARY_DIR) + "/tools/vesk-feeddump");
  std::vector<char *> Argv;
  // Argv points into the strings of Args, so Args must not change from here until the tool has
  // run.
  for (auto &A : Args)
    Argv.push_back(A.data());
  Argv.push_back(nullptr);
  gchar *Out = nullptr, *Err = nullptr;
  gint Status = 0;
  GError *Error = nullptr;
  TRun Run;
  // False means that the tool could not be run; a nonzero exit code of the tool still counts as
  // success here. On failure no output is handed back, so only the error needs freeing.
  if (!g_spawn_sync(nullptr, Argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &Out, &Err, &Status, &Error)) {
    ADD_FAILURE() << "cannot run the tool: " << Error->message;
    g_error_free(Error);
    return Run;
  }
  Run.Out = Out ? Out : ""; // text outputs: no NUL bytes in them
  Run.Err = Err ? Err : "";
  g_free(Out);
  g_free(Err);
  // A tool killed by a signal gets 128 plus the signal number, as in a shell: SIGSEGV (11) gives
  // 139. A crash therefore can't pass for one of the tool's own codes 0 to 4 or 64.
  Run.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  return Run;
}

std::string Data(const char *Name) { return test::DataFile(Name); }

TEST(FeedDump, GoodFeedAsJson) {
  TRun Run = RunTool({Data("feed_good.xml")});
  ASSERT_EQ(0, Run.Exit) << Run.Err;
  EXPECT_EQ("", Run.Err);
  ASSERT_EQ('\n', Run.Out.back());
  // ordered_json keeps the keys in the order they were written, so the comparison below checks
  // their order as well as their names.
  auto Json = nlohmann::ordered_json::parse(Run.Out);
  std::vector<std::string> Keys;
  for (auto &Entry : Json.items())
    Keys.push_back(Entry.key());
  EXPECT_EQ((std::vector<std::string>{"encoding", "version", "title", "link", "description", "language",
                                      "lastBuildDate", "copyright", "ttl", "image", "items"}),
            Keys);
  EXPECT_EQ("UTF-8", Json["encoding"]);
  EXPECT_EQ("2.0", Json["version"]);
  EXPECT_EQ("Good & Co", Json["title"]);
  EXPECT_EQ("en-us", Json["language"]);
  EXPECT_EQ("Mon, 14 Dec 2026 10:00:00 GMT", Json["lastBuildDate"]);
  EXPECT_EQ(60, Json["ttl"]); // upper-case TTL passes the repair and is read
  EXPECT_EQ((nlohmann::ordered_json{{"url", "http://example.com/logo.png"},
                                    {"title", "Logo"},
                                    {"link", "http://example.com/"},
                                    {"description", ""}}),
            Json["image"]);
  ASSERT_EQ(2u, Json["items"].size());
  // The title keeps its markup, while listTitle is the same title after HtmlToText.
  EXPECT_EQ((nlohmann::ordered_json{{"title", "First <b>story</b>"},
                                    {"listTitle", "First story"},
                                    {"description", "caf\xC3\xA9 <i>x</i>"},
                                    {"link", "http://example.com/1?a=1&b=2"},
                                    {"pubDate", "Mon, 14 Dec 2026 09:00:00 GMT"},
                                    {"category", "News"}}),
            Json["items"][0]);
  EXPECT_EQ("Second", Json["items"][1]["listTitle"]);
}

TEST(FeedDump, DeclaredEncodingDecodedToUtf8) {
  TRun Run = RunTool({Data("feed_windows1251.xml")});
  ASSERT_EQ(0, Run.Exit) << Run.Err;
  auto Json = nlohmann::json::parse(Run.Out);
  // The field names the encoding that the file declares, although the texts below are compared as
  // UTF-8.
  EXPECT_EQ("windows-1251", Json["encoding"]);
  EXPECT_EQ("\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", Json["title"]);
  EXPECT_EQ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", Json["items"][0]["title"]);
}

// The message the character reference decoder gives for a refused reference, as the box shows it.
std::string RefusedRefMessage(const std::string &Ref) {
  try {
    DecodeCharRefs(Ref);
  } catch (const std::exception &E) {
    // Adds the same ending as the tool: WithFullStop completes the sentence and Fail writes the
    // line feed. The wording comes from the decoder itself, so a changed text there needs no
    // change here.
    return WithFullStop(E.what()) + "\n";
  }
  // Reached only when nothing was thrown. The failure is recorded here, and the empty text
  // returned makes the cases that use it fail too.
  ADD_FAILURE() << Ref << " was not refused";
  return {};
}

TEST(FeedDump, RefusalsExitCodesAndMessages) {
  // D800 is a surrogate, not a character. Two files below lead to this same message with different
  // codes: 3 when reading the feed fails, 4 when only the conversion of a title for the item list
  // does.
  const std::string RefMessage = RefusedRefMessage("&#xD800;");
  struct {
    std::vector<std::string> Args;
    int Exit;
    std::string Err;
  } Cases[] = {
      {{"/nonexistent/feed.xml"}, 1, "Error, file not found.\n"},
      {{Data("feed_no_rss.xml")}, 2, "Error, no RSS format.\n"},
      {{Data("feed_bad_xml.xml")}, 3, "Error, cannot load XML data.\n"},
      {{Data("feed_no_channel.xml")}, 3, "Selected RSS file has not channel information.\n"},
      {{Data("feed_element_content.xml")}, 3, "Element does not contain a single text node.\n"},
      {{Data("feed_bad_cdata_ref.xml")}, 3, RefMessage},
      {{Data("feed_bad_list_title.xml")}, 4, RefMessage},
      {{"--rebuilt", "/nonexistent/feed.xml"}, 1, "Error, file not found.\n"},
      {{"--rebuilt", Data("feed_no_rss.xml")}, 2, "Error, no RSS format.\n"},
      {{"--page", "channel", Data("feed_bad_xml.xml")}, 3, "Error, cannot load XML data.\n"},
      {{"--page", "item", "1", Data("feed_no_rss.xml")}, 2, "Error, no RSS format.\n"},
  };
  for (const auto &Case : Cases) {
    // The last argument is the file in each case, so a failure names the feed it came from.
    SCOPED_TRACE(Case.Args.back());
    TRun Run = RunTool(Case.Args);
    EXPECT_EQ(Case.Exit, Run.Exit);
    EXPECT_EQ(Case.Err, Run.Err);
    // Nothing may be printed before a refusal. For code 4 this relies on the tool converting all
    // list titles before it writes the first byte.
    EXPECT_EQ("", Run.Out);
  }
}

TEST(FeedDump, WrongCommandLines) {
  // Item 0 is refused before the file is read, item 3 only after it, because the feed has two
  // items. An unknown option followed by a file fits none of the forms and gets the usage text.
  for (std::vector<std::string> Args : std::vector<std::vector<std::string>>{
           {},
           {"--page"},
           {"--page", "item", "0", Data("feed_good.xml")},
           {"--page", "item", "3", Data("feed_good.xml")},
           {"--page", "about", "extra"},
           {"--rebuilt"},
           {"--what", Data("feed_good.xml")},
       }) {
    TRun Run = RunTool(Args);
    EXPECT_EQ(64, Run.Exit);
    EXPECT_EQ("", Run.Out);
    // The text is not compared because it differs: the usage for most cases, the number of items
    // for an item past the end.
    EXPECT_FALSE(Run.Err.empty());
  }
}

TEST(FeedDump, RebuiltLinesOnePerLine) {
  TRun Run = RunTool({"--rebuilt", Data("feed_bad_list_title.xml")});
  // The normal dump refuses this same file with code 4. With --rebuilt the tool stops after the
  // pre-check and never converts a title, so it succeeds.
  ASSERT_EQ(0, Run.Exit) << Run.Err;
  // The reference is escaped once: the XML parser turns &#38; into &, which leaves &#xD800; in the
  // title, and only the later conversion for the item list meets the bad reference.
  EXPECT_EQ("<rss version=\"2.0\">\n<channel>\n<title>T</title>\n<item>\n<title>&#38;#xD800;</title>\n</item>\n"
            "</channel>\n</rss>\n",
            Run.Out);
}

// Texts wrapped over lines (CR LF here) come out with a space where each line broke.
TEST(FeedDump, WrappedTextsKeepTheirWordsApart) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("wrapped.xml"),
                       "<rss version=\"2.0\"><channel>\r\n<title>A computational\r\nmodel</title>\r\n"
                       "<item><title>A sequence\r\nwith gaps</title><description><![CDATA[one\r\ntwo]]>"
                       "</description></item></channel></rss>\r\n");
  TRun Run = RunTool({Dir.File("wrapped.xml")});
  ASSERT_EQ(0, Run.Exit) << Run.Err;
  auto Json = nlohmann::ordered_json::parse(Run.Out);
  EXPECT_EQ("A computational model", Json["title"]);
  ASSERT_EQ(1u, Json["items"].size());
  EXPECT_EQ("A sequence with gaps", Json["items"][0]["title"]);
  // The line break inside the CDATA section becomes a space just like those in plain text.
  EXPECT_EQ("one two", Json["items"][0]["description"]);
}

TEST(FeedDump, PagesAsBuilt) {
  TRun Channel = RunTool({"--page", "channel", Data("feed_good.xml")});
  ASSERT_EQ(0, Channel.Exit) << Channel.Err;
  // Position 0 means that the page starts with this text, not merely that it contains it.
  EXPECT_EQ(0u, Channel.Out.find("<head><meta http-equiv=\"Content-Language\" content=\"en-us\"></head>"));
  EXPECT_NE(std::string::npos, Channel.Out.find("Actual language: English (United States)"));
  // 18 is the length of the expected ending: 7 for </font>, 4 for </p> and 7 for </body>. A
  // changed ending needs a changed number.
  EXPECT_EQ("</font></p></body>", Channel.Out.substr(Channel.Out.size() - 18)); // no newline added

  TRun Item = RunTool({"--page", "item", "1", Data("feed_good.xml")});
  ASSERT_EQ(0, Item.Exit) << Item.Err;
  EXPECT_NE(std::string::npos, Item.Out.find(">First <b>story</b></font>"));
  EXPECT_NE(std::string::npos, Item.Out.find("<a href=\"http://example.com/1?a=1&b=2\">[+]</a>"));
  EXPECT_EQ(std::string::npos, Item.Out.find("News")); // the category is never shown

  TRun About = RunTool({"--page", "about"});
  ASSERT_EQ(0, About.Exit) << About.Err;
  EXPECT_EQ(0u, About.Out.find("<body bgcolor=\"#FFF2EC\">"));
  EXPECT_NE(std::string::npos, About.Out.find("<img src=\"vesk://about/logo.jpg\""));
  EXPECT_EQ(std::string::npos, About.Out.find("http"));
}

TEST(FeedDump, HostileFilesEndInAMessageOrACleanRead) {
  test::TTempDir Dir;
  const std::string Head = "<rss version=\"2.0\">\n<channel>\n<title>T</title>\n";
  const std::string Tail = "</channel>\n</rss>\n";
  // An entity in the text keeps the repair from escaping the markup, so the nesting reaches the parser.
  std::string Deep = Head + "<item><description>&amp;";
  // Every opened element is closed again below, so the markup is balanced and only its depth of
  // 10,000 is out of the ordinary.
  for (int I = 0; I < 10000; ++I)
    Deep += "<a>";
  Deep += "x";
  for (int I = 0; I < 10000; ++I)
    Deep += "</a>";
  Deep += "</description></item>\n" + Tail;
  std::string Good = test::ReadFileBytes(Data("feed_good.xml"));
  std::string Noise(4096, '\0');
  // A fixed seed gives the same noise on every run, so a failure can be repeated. The
  // multiplication may wrap, which is defined for unsigned, and each byte is taken from bits 16 to
  // 23 of the state.
  unsigned Seed = 12345;
  for (char &C : Noise)
    C = static_cast<char>((Seed = Seed * 1103515245u + 12345u) >> 16);

  struct {
    const char *Name;
    std::string Bytes;
    // -1 stands for a case whose outcome is left open: any code from 0 to 4 will do, and the
    // message is not compared.
    int Exit;
    std::string Err;
  } Cases[] = {
      {"deep", Deep, 3, "Error, cannot load XML data.\n"},
      {"truncated in an item (the repair closes the channel)", Good.substr(0, Good.size() / 2), 0, ""},
      {"truncated in the channel tag", Good.substr(0, Good.find("<channel>") + 5), 2, "Error, no RSS format.\n"},
      {"noise", Noise, 2, "Error, no RSS format.\n"},
      {"noise inside", Good.substr(0, 300) + Noise + Good.substr(300), -1, ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The case's name also serves as the file name, so it must not contain a slash.
    const std::string File = Dir.File(Case.Name);
    test::WriteFileBytes(File, Case.Bytes);
    TRun Run = RunTool({File});
    if (Case.Exit >= 0) {
      EXPECT_EQ(Case.Exit, Run.Exit);
      EXPECT_EQ(Case.Err, Run.Err);
    } else {
      // This still rules out a crash (128 and up), a tool that did not start (-1) and a usage
      // error (64).
      EXPECT_TRUE(Run.Exit >= 0 && Run.Exit <= 4) << Run.Exit << " " << Run.Err;
    }
    // Only the feed cut in half ends with 0. It must give whole JSON with an empty item list, so
    // the item that was cut off is not reported.
    if (Case.Exit == 0) {
      auto Json = nlohmann::json::parse(Run.Out);
      EXPECT_EQ(0u, Json["items"].size());
    }
  }
}

TEST(FeedDump, AtomWithFormatsKeepsRelativeLinksAsWritten) {
  // Without --formats only RSS is read, so the same file is first refused and then accepted.
  TRun Off = RunTool({Data("atom_relative.xml")});
  EXPECT_EQ(2, Off.Exit);
  EXPECT_EQ("Error, no RSS format. This feed is Atom.\n", Off.Err); // the format left off named

  // The list is written in mixed case here and in lower case, without rss, further down; both must
  // turn Atom on.
  TRun Run = RunTool({"--formats", "RSS,Atom", Data("atom_relative.xml")});
  ASSERT_EQ(0, Run.Exit) << Run.Err;
  auto Json = nlohmann::ordered_json::parse(Run.Out);
  EXPECT_EQ("utf-8", Json["encoding"]);
  EXPECT_EQ("atom1.0", Json["version"]);
  // Titles are held as HTML, so the ampersand stays escaped here. In the item below, listTitle
  // shows the unescaped form.
  EXPECT_EQ("History &amp; Tags", Json["title"]);
  EXPECT_EQ("./", Json["link"]);
  EXPECT_EQ("<i>Old</i> markup", Json["description"]);
  EXPECT_EQ("en", Json["language"]);
  EXPECT_EQ("2026-12-14T10:00:00Z", Json["lastBuildDate"]);
  // Atom has no ttl element, which the dump shows as -1.
  EXPECT_EQ(-1, Json["ttl"]);
  ASSERT_EQ(1u, Json["items"].size());
  EXPECT_EQ((nlohmann::ordered_json{{"title", "History of the &lt;blink&gt; tag"},
                                    {"listTitle", "History of the <blink> tag"},
                                    {"description", "Why it blinked."},
                                    {"link", "posts/1.html"},
                                    {"pubDate", "2026-12-14T09:00:00Z"},
                                    {"category", "Web"}}),
            Json["items"][0]);

  TRun Item = RunTool({"--formats", "atom", "--page", "item", "1", Data("atom_relative.xml")});
  ASSERT_EQ(0, Item.Exit) << Item.Err;
  // The page takes the HTML title, not the list title, so the word blink shows as text and does
  // not become an element.
  EXPECT_NE(std::string::npos, Item.Out.find(">History of the &lt;blink&gt; tag</font>"));
  EXPECT_NE(std::string::npos, Item.Out.find("<a href=\"posts/1.html\">[+]</a>"));
}

// RSS files give the same bytes, exit code and message with every format on as without.
TEST(FeedDump, RssUnchangedByFormats) {
  // Refused files are in the list on purpose: their codes and messages must stay the same too.
  // With three forms for each of the 11 files this makes 33 pairs of runs.
  for (const char *Name : {"feed_good.xml", "feed_windows1251.xml", "feed_bad_cdata_ref.xml", "feed_bad_list_title.xml",
                           "feed_bad_xml.xml", "feed_element_content.xml", "feed_no_channel.xml", "feed_no_rss.xml",
                           "rss_multi_line.xml", "rss_no_channel.xml", "rss_one_line.xml"}) {
    for (std::vector<std::string> Args : std::vector<std::vector<std::string>>{
             {Data(Name)}, {"--page", "channel", Data(Name)}, {"--page", "item", "1", Data(Name)}}) {
      SCOPED_TRACE(Args.front() + " " + Name);
      // The plain run has to come first, because the next line puts the option into the same Args.
      const TRun Plain = RunTool(Args);
      Args.insert(Args.begin(), {"--formats", "rss,atom,rdf"});
      const TRun WithFormats = RunTool(Args);
      EXPECT_EQ(Plain.Exit, WithFormats.Exit);
      EXPECT_TRUE(test::BytesEqual(Plain.Out, WithFormats.Out));
      EXPECT_EQ(Plain.Err, WithFormats.Err);
    }
  }
}

TEST(FeedDump, HelpNamesEveryForm) {
  // Help that was asked for goes to stdout with code 0; the same text after a wrong command line
  // goes to stderr with code 64.
  TRun Run = RunTool({"--help"});
  EXPECT_EQ(0, Run.Exit);
  EXPECT_NE(std::string::npos, Run.Out.find("--formats LIST"));
  EXPECT_NE(std::string::npos, Run.Out.find("--page item N FILE"));
}

} // namespace
} // namespace vesk
