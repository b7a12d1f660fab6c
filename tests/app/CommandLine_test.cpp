// The command line as one table: links kept in order (relative paths made absolute, addresses
// and URIs untouched), the OPML options in both spellings, help and version, and usage errors.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

using TArgs = std::vector<std::string>;
using A = TCommandAction;

// Feeds ParseCommandLine a table of argument lists, with /home/u as the current folder, and
// compares the action, links and OPML file it returns; a second test checks the usage, version and
// hand-over texts. Each row is a complete call of its own, so rows can be added or moved freely.
// Action decides how the last column is compared: for a usage error as a part of Error, otherwise
// as the exact OpmlFile.
struct TCase {
  const char *Name;
  TArgs Args;
  TCommandAction Action;
  TArgs Links;
  std::string File; // the OPML file, or a text the usage error must contain
};

// Relative names are joined to the folder as plain text: "../up/feed.xml" gives
// "/home/u/../up/feed.xml", with the dots left in.
TEST(CommandLine, Table) {
  const TCase Cases[] = {
      {"nothing", {}, A::Run, {}, ""},
      {"links in order",
       {"feed://a.example/rss", "news.url", "/abs/x.desktop", "../up/feed.xml", "file:///tmp/f.xml", "HTTPS://b/"},
       A::Run,
       {"feed://a.example/rss", "/home/u/news.url", "/abs/x.desktop", "/home/u/../up/feed.xml", "file:///tmp/f.xml",
        "HTTPS://b/"},
       ""},
      {"feed:https stays whole", {"feed:https://c.example/"}, A::Run, {"feed:https://c.example/"}, ""},
      {"a name with a colon after a slash is a path", {"dir/a:b"}, A::Run, {"/home/u/dir/a:b"}, ""},
      {"after --, dashes are links", {"--", "--help", "-x"}, A::Run, {"/home/u/--help", "/home/u/-x"}, ""},
      {"a lone dash is a link", {"-"}, A::Run, {"/home/u/-"}, ""},
      {"help", {"--help"}, A::Help, {}, ""},
      {"short help wins over links", {"x.url", "-h"}, A::Help, {}, ""},
      {"version", {"--version"}, A::Version, {}, ""},
      {"import", {"--import-opml", "subs.opml"}, A::ImportOpml, {}, "/home/u/subs.opml"},
      {"import with =", {"--import-opml=/data/s.opml"}, A::ImportOpml, {}, "/data/s.opml"},
      {"export to a file", {"--export-opml", "out.opml"}, A::ExportOpml, {}, "/home/u/out.opml"},
      {"export to standard output", {"--export-opml", "-"}, A::ExportOpml, {}, "-"},
      {"export with = and dash", {"--export-opml=-"}, A::ExportOpml, {}, "-"},

      {"unknown long option", {"--bogus"}, A::UsageError, {}, "\"--bogus\""},
      {"unknown short option", {"-v"}, A::UsageError, {}, "\"-v\""},
      {"option with a longer name", {"--import-opmlx", "f"}, A::UsageError, {}, "\"--import-opmlx\""},
      {"import without a file", {"--import-opml"}, A::UsageError, {}, "needs a file name"},
      {"import with an empty file", {"--import-opml="}, A::UsageError, {}, "needs a file name"},
      {"import from standard input", {"--import-opml", "-"}, A::UsageError, {}, "needs a file name"},
      {"two OPML actions", {"--import-opml", "a", "--export-opml", "b"}, A::UsageError, {}, "one OPML"},
      {"links with an OPML action", {"x.url", "--export-opml", "-"}, A::UsageError, {}, "can't be given"},
  };
  for (const TCase &C : Cases) {
    // All rows share the checks below, so a failure needs the row's name to be traced.
    SCOPED_TRACE(C.Name);
    const TCommandLine Got = ParseCommandLine(C.Args, "/home/u");
    EXPECT_EQ(static_cast<int>(C.Action), static_cast<int>(Got.Action));
    // This holds for usage errors too: "x.url" with "--export-opml -" must return no links,
    // although one was given.
    EXPECT_EQ(C.Links, Got.Links);
    if (C.Action == A::UsageError) {
      // An empty text is found in any string, so a usage error row needs a real piece of the
      // sentence or it checks nothing.
      EXPECT_NE(Got.Error.find(C.File), std::string::npos) << Got.Error;
    } else {
      EXPECT_EQ(C.File, Got.OpmlFile);
      EXPECT_TRUE(Got.Error.empty());
    }
  }
}

TEST(CommandLine, Texts) {
  const std::string Usage = UsageText("vesk-rss");
  for (const char *Option : {"--import-opml FILE", "--export-opml FILE", "--help", "--version", "[LINK...]"})
    EXPECT_NE(Usage.find(Option), std::string::npos) << Option;
  // With a start of 0, rfind can match only at the beginning, so 0 means the text starts with the
  // program's name.
  EXPECT_EQ(0u, VersionText().rfind("vesk-rss ", 0));
  // The box of a start that could not hand its links over lists every one, one a line.
  EXPECT_EQ("VeskRSS is already running and could not be reached, so these links were not added:\n"
            "feed://a.example/\n/home/u/b.url",
            LinksNotHandedOverText({"feed://a.example/", "/home/u/b.url"}));
  // Something must follow the name and its blank; which version it is stays open, so a new release
  // doesn't break the test.
  EXPECT_GT(VersionText().size(), std::string("vesk-rss ").size());
}

} // namespace
