// The link-file readers: ".url" shortcuts and ".desktop" link entries, over small texts and files.
#include "support/LinkFiles.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Feeds small texts to the two link-file readers as tables, then repeats the check through real
// files in a temporary folder. Each row gives a text, whether a link should be found, and the
// values expected from it. The loops compare the output strings only for rows that expect a link,
// so the tables set no rule for what a failed search leaves in them.
struct TShortcutCase {
  const char *Name;
  std::string Text;
  bool Found;
  std::string Link;
};

// The URL line counts only between its header and the next section. A "\r", a "\n" or both end a
// line, and the value keeps its blanks.
TEST(LinkFiles, ShortcutLineRules) {
  const TShortcutCase cases[] = {
      {"plain", "[InternetShortcut]\r\nURL=http://a.example/rss\r\n", true, "http://a.example/rss"},
      {"lower-case key and header", "[internetshortcut]\nurl=http://b.example/\n", true, "http://b.example/"},
      {"value kept unchanged", "[InternetShortcut]\rURL= http://c.example/ x \r", true, " http://c.example/ x "},
      {"other lines passed over", "[InternetShortcut]\nIconIndex=0\nURL=http://d\n", true, "http://d"},
      {"url after another section", "[InternetShortcut]\n[Other]\nURL=http://e\n", false, ""},
      {"header on the last line", "URL=http://f\n[InternetShortcut]\n", false, ""},
      {"header on the last line without break", "URL=http://f\n[InternetShortcut]", false, ""},
      {"header with blanks is no header", " [InternetShortcut]\nURL=http://g\n", false, ""},
      {"no header", "URL=http://h\n", false, ""},
      {"no url", "[InternetShortcut]\nIconFile=x\n", false, ""},
      {"empty", "", false, ""},
      {"key needs all four characters", "[InternetShortcut]\nURL\nURL=\n", true, ""},
  };
  for (const auto &c : cases) {
    // The marker makes the last row meaningful: "URL=" is found with an empty value, so the reader
    // has to overwrite "unchanged" with "".
    std::string link = "unchanged";
    EXPECT_EQ(c.Found, FindUrlInShortcutText(c.Text, link)) << c.Name;
    if (c.Found) {
      EXPECT_EQ(c.Link, link) << c.Name;
    }
  }
}

// Type=Link and URL have to stand in the [Desktop Entry] group itself. A missing Name is no
// failure and gives an empty title.
TEST(LinkFiles, DesktopLinkRules) {
  struct {
    const char *Name;
    std::string Text;
    bool Found;
    std::string Link, Title;
  } cases[] = {
      {"link entry", "[Desktop Entry]\nType=Link\nName=My feed\nURL=https://x.example/feed\n", true,
       "https://x.example/feed", "My feed"},
      {"no name", "[Desktop Entry]\nType=Link\nURL=https://y\n", true, "https://y", ""},
      {"key case", "[desktop entry]\ntype=Link\nurl=https://z\n", true, "https://z", ""},
      {"application is no link", "[Desktop Entry]\nType=Application\nURL=https://a\nExec=rm\n", false, "", ""},
      {"url in a later group", "[Desktop Entry]\nType=Link\n[Desktop Action x]\nURL=https://b\n", false, "", ""},
      {"header on the last line", "URL=https://c\n[Desktop Entry]\n", false, "", ""},
  };
  for (const auto &c : cases) {
    // Fresh strings for each row, so an earlier row's title can't pass for this one's.
    std::string link, title;
    EXPECT_EQ(c.Found, FindLinkInDesktopText(c.Text, link, title)) << c.Name;
    if (c.Found) {
      EXPECT_EQ(c.Link, link) << c.Name;
      EXPECT_EQ(c.Title, title) << c.Name;
    }
  }
}

TEST(LinkFiles, FilesOnDisk) {
  vesk::test::TTempDir dir;
  vesk::test::WriteFileBytes(dir.File("a.url"), "[InternetShortcut]\r\nURL=http://a.example/\r\n");
  vesk::test::WriteFileBytes(dir.File("b.desktop"), "[Desktop Entry]\nType=Link\nName=B\nURL=http://b.example/\n");
  std::string link, name;
  EXPECT_TRUE(ReadUrlFile(dir.File("a.url"), link));
  // The file ends its lines with "\r\n", and neither character may end up in the link.
  EXPECT_EQ("http://a.example/", link);
  EXPECT_TRUE(ReadDesktopLinkFile(dir.File("b.desktop"), link, name));
  EXPECT_EQ("http://b.example/", link);
  EXPECT_EQ("B", name);
  EXPECT_FALSE(ReadUrlFile(dir.File("missing.url"), link));
  EXPECT_FALSE(ReadUrlFile(dir.Path(), link)); // a folder can't be read as a file
}

} // namespace
