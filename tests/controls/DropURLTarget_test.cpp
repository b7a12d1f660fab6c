// The drop target's link logic over plain descriptions of drags: which drags are taken,
// where the address and the title come from. No display is needed.
#include "controls/DropURLTarget.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;

namespace {

// Matching goes by target name alone, with no data passed in. One recognised name anywhere in the
// list is enough, so image/png followed by text/uri-list is taken, while an empty list is refused.
TEST(DropURLTarget, HasLinkFormat) {
  struct {
    std::vector<std::string> Targets;
    bool Expected;
  } cases[] = {
      {{"_NETSCAPE_URL"}, true},
      {{"text/x-moz-url"}, true},
      {{"UTF8_STRING"}, true},
      {{"text/plain;charset=utf-8"}, true},
      {{"text/plain"}, true},
      {{"text/uri-list"}, true},
      {{"text/x-moz-url-desc"}, false}, // a title alone carries no link
      {{"image/png", "text/html"}, false},
      {{"image/png", "text/uri-list"}, true},
      {{}, false},
  };
  // The failure message names the first target, so the empty list needs its own branch: indexing
  // element 0 of an empty vector is undefined.
  for (const auto &c : cases)
    EXPECT_EQ(c.Expected, TDropURLTarget::HasLinkFormat(c.Targets)) << (c.Targets.empty() ? "" : c.Targets[0]);
}

// Puts a zero high byte after each character, so "ab" becomes the four bytes a, 0, b, 0, with no
// byte order mark and no terminator. Only ASCII input works: a multi-byte UTF-8 character would
// have its bytes widened one by one. The zeros survive because std::string keeps its length apart
// from its content.
std::string Utf16Le(const std::string &Ascii) {
  std::string out;
  for (char c : Ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Each case hands ReadLinkData a whole offer and checks its return value together with the address
// and title it leaves behind. The file cases go through real files, because the link and the title
// have to come from their content and name.
TEST(DropURLTarget, ReadLinkDataSources) {
  vesk::test::TTempDir dir;
  vesk::test::WriteFileBytes(dir.File("Daily news.url"), "[InternetShortcut]\r\nURL=http://n.example/rss\r\n");
  // The [X] header comes before the URL line, so the key belongs to that section and the file must
  // yield no link.
  vesk::test::WriteFileBytes(dir.File("other.url"), "[InternetShortcut]\r\n[X]\r\nURL=http://n.example/rss\r\n");
  vesk::test::WriteFileBytes(dir.File("notes.txt"), "http://t.example/\n");
  // Without a Name key the title falls back to the file name less its extension, "Linked";
  // named.desktop below has the key, and it wins over the file name.
  vesk::test::WriteFileBytes(dir.File("Linked.desktop"), "[Desktop Entry]\nType=Link\nURL=http://d.example/\n");
  vesk::test::WriteFileBytes(dir.File("named.desktop"),
                             "[Desktop Entry]\nType=Link\nName=Named feed\nURL=http://e.example/\n");
  // Nothing is percent-encoded here, so callers pass names already encoded: "Daily%20news.url"
  // must be decoded to reach the file "Daily news.url". The closing line break lets two results be
  // joined into one list.
  auto uri = [&](const std::string &name) { return "file://" + dir.File(name) + "\r\n"; };

  struct {
    const char *Name;
    // An offer is the list of target names, then the data for each name; the last case lists a
    // name without data. The zero byte case passes its length, 9 + 1 + 4 = 14, since a plain
    // literal would be cut at the zero and test nothing.
    TDragOffer Offer;
    bool Flag;
    std::string Url, Title;
  } cases[] = {
      {"browser link with title",
       {{"_NETSCAPE_URL"}, {{"_NETSCAPE_URL", "http://a.example/rss\nPage title"}}},
       true,
       "http://a.example/rss",
       "Page title"},
      {"firefox utf-16 link",
       {{"text/x-moz-url"}, {{"text/x-moz-url", Utf16Le("http://b.example/\nB title")}}},
       true,
       "http://b.example/",
       "B title"},
      {"link without title line is titled by its address",
       {{"_NETSCAPE_URL"}, {{"_NETSCAPE_URL", "http://c/"}}},
       true,
       "http://c/",
       "http://c/"},
      {"empty title line stays empty", {{"_NETSCAPE_URL"}, {{"_NETSCAPE_URL", "http://c/\n"}}}, true, "http://c/", ""},
      {"three-character title kept whole",
       {{"_NETSCAPE_URL"}, {{"_NETSCAPE_URL", "http://c/\nabc"}}},
       true,
       "http://c/",
       "abc"},
      {"separate title target",
       {{"text/plain", "text/x-moz-url-desc"}, {{"text/plain", "http://d/"}, {"text/x-moz-url-desc", "Desc title"}}},
       true,
       "http://d/",
       "Desc title"},
      {"selected text: address and title",
       {{"UTF8_STRING"}, {{"UTF8_STRING", "some words"}}},
       true,
       "some words",
       "some words"},
      {"multi-line text taken whole",
       {{"UTF8_STRING"}, {{"UTF8_STRING", "line one\nline two"}}},
       true,
       "line one\nline two",
       "line one\nline two"},
      {"text up to a zero byte",
       {{"text/plain"}, {{"text/plain", std::string("http://z/\0tail", 14)}}},
       true,
       "http://z/",
       "http://z/"},
      {"link beats text",
       {{"UTF8_STRING", "_NETSCAPE_URL"}, {{"UTF8_STRING", "text"}, {"_NETSCAPE_URL", "http://l/\nL"}}},
       true,
       "http://l/",
       "L"},
      {"dropped .url file",
       {{"text/uri-list"}, {{"text/uri-list", uri("Daily%20news.url")}}},
       true,
       "http://n.example/rss",
       "Daily news"},
      {".url file with the link in another section",
       {{"text/uri-list"}, {{"text/uri-list", uri("other.url")}}},
       false,
       "",
       ""},
      {"other dropped file", {{"text/uri-list"}, {{"text/uri-list", uri("notes.txt")}}}, false, "", ""},
      {"desktop link titled by file name",
       {{"text/uri-list"}, {{"text/uri-list", uri("Linked.desktop")}}},
       true,
       "http://d.example/",
       "Linked"},
      {"desktop link titled by Name",
       {{"text/uri-list"}, {{"text/uri-list", uri("named.desktop")}}},
       true,
       "http://e.example/",
       "Named feed"},
      {"remote uri is no file", {{"text/uri-list"}, {{"text/uri-list", "http://x/y.url\r\n"}}}, false, "", ""},
      {"only the first file counts",
       {{"text/uri-list"}, {{"text/uri-list", uri("notes.txt") + uri("Daily%20news.url")}}},
       false,
       "",
       ""},
      {"nothing delivered", {{"_NETSCAPE_URL"}, {}}, false, "", ""},
  };
  for (const auto &c : cases) {
    TDropURLTarget target;
    // A leftover title must be replaced even when no link is found: the failing cases expect an
    // empty title, not "stale".
    target.LinkTitle = "stale";
    EXPECT_EQ(c.Flag, target.ReadLinkData(c.Offer)) << c.Name;
    EXPECT_EQ(c.Url, target.LinkURL) << c.Name;
    EXPECT_EQ(c.Title, target.LinkTitle) << c.Name;
  }
}

// Clearing empties the address but leaves the title readable, so a title can outlive its link
// until the next read replaces it.
TEST(DropURLTarget, ClearKeepsTitle) {
  TDropURLTarget target;
  target.ReadLinkData({{"_NETSCAPE_URL"}, {{"_NETSCAPE_URL", "http://a/\nA"}}});
  target.ClearLinkData();
  EXPECT_EQ("", target.LinkURL);
  EXPECT_EQ("A", target.LinkTitle);
}

// An OPML file is known by its extension in either case, or by its content when named .xml. It
// must also exist as a regular file, so the pipe, the folder and the missing name all give an
// empty path.
TEST(DropURLTarget, OpmlFileAmongTheDroppedFiles) {
  vesk::test::TTempDir dir;
  const std::string opml = "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><body/></opml>";
  // The content is deliberately not OPML, which shows that the extension alone decides for this
  // name.
  vesk::test::WriteFileBytes(dir.File("subs.opml"), "anything");
  vesk::test::WriteFileBytes(dir.File("Subs.OPML"), "anything");
  vesk::test::WriteFileBytes(dir.File("export.xml"), opml);
  vesk::test::WriteFileBytes(dir.File("feed.xml"), "<rss version=\"2.0\"><channel/></rss>");
  ASSERT_EQ(0, ::mkfifo(dir.File("pipe.opml").c_str(), 0600)); // never opened: it would block
  ::mkdir(dir.File("folder.opml").c_str(), 0700);
  // The lists also vary in form: a line starting with # is skipped when looking for the first
  // file, and the last line may lack its line break.
  const struct {
    std::string UriList;
    std::string OpmlFile;
  } cases[] = {
      {"file://" + dir.File("subs.opml") + "\r\n", dir.File("subs.opml")},
      {"# comment\r\nfile://" + dir.File("Subs.OPML") + "\r\nfile:///etc/hostname\r\n", dir.File("Subs.OPML")},
      {"file://" + dir.File("export.xml"), dir.File("export.xml")},
      {"file://" + dir.File("feed.xml"), ""},
      {"file://" + dir.File("pipe.opml"), ""},
      {"file://" + dir.File("folder.opml"), ""},
      {"file://" + dir.File("missing.opml"), ""},
      {"http://example.com/subs.opml", ""},
      {"file:///etc/hostname\r\nfile://" + dir.File("subs.opml"), ""}, // only the first file counts
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.UriList);
    TDropURLTarget target;
    // A file manager offers the address as text too; the link is read as before.
    target.ReadLinkData({{"text/uri-list", "UTF8_STRING"}, {{"text/uri-list", c.UriList}, {"UTF8_STRING", "u"}}});
    EXPECT_EQ(c.OpmlFile, target.OpmlFile);
    // The address comes from the text target in every case, so finding an OPML file neither
    // replaces nor blocks the link.
    EXPECT_EQ("u", target.LinkURL);
    // Unlike the title, the OPML path is emptied along with the address.
    target.ClearLinkData();
    EXPECT_EQ("", target.OpmlFile);
  }
}

// The result follows the target's own order of preference, not the order offered: text/uri-list is
// offered first and comes out last, behind the link, its title and plain text. Formats it can't
// use, such as image/png, are dropped.
TEST(DropURLTarget, WantedTargetsInReadingOrder) {
  std::vector<std::string> offered = {"text/uri-list", "UTF8_STRING", "image/png", "text/x-moz-url-desc",
                                      "_NETSCAPE_URL"};
  std::vector<std::string> expected = {"_NETSCAPE_URL", "text/x-moz-url-desc", "UTF8_STRING", "text/uri-list"};
  EXPECT_EQ(expected, TDropURLTarget::WantedTargets(offered));
}

} // namespace
