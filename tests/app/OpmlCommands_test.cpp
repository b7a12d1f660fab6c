// The command line's OPML forms without a display: --import-opml against the settings file at
// its usual place (summary on standard output, or the error on standard error with nothing
// changed) and --export-opml to a file, atomically, or to standard output.
#include "app/FeedList.h"
#include "app/FeedListOpml.h"
#include "app/OpmlCommands.h"
#include "feedtext/Opml.h"
#include "support/DataFolder.h"

#include "common/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <sstream>

#include <dirent.h>

namespace vesk {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;
using TStrings = std::vector<std::string>;

// Calls the import and export commands in process and checks three things: the exit code, the text
// on each output, and the settings file afterwards. Settings holds one path shared by the whole
// suite, and the file there is deleted before each test, so a test begins with no list unless it
// calls WriteSettings. Run goes through the real standard streams. Where a full disk or a failing
// stream is simulated, the tests call the variants that take the path and streams as arguments.
// Stored reads the result back through the program's own loader.
class OpmlCommands : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The user folders are read once per process: point them at a private folder first.
    static test::TTempDir Home;
    // Must come before GetSettingsPath, which would otherwise settle on the real user's folder.
    // Home is static so that the folder outlives this function and serves every test.
    g_setenv("XDG_CONFIG_HOME", (Home.Path() + "/config").c_str(), TRUE);
    Settings = GetSettingsPath();
  }
  void SetUp() override { ::unlink(Settings.c_str()); }

  // Extra goes in first as raw bytes and the feeds are then saved into the same file, so a test
  // can check that settings outside the list survive.
  static void WriteSettings(const std::string &Extra, const std::vector<TFeed> &Initial) {
    WriteFileBytes(Settings, Extra);
    TFeedList Feeds;
    for (const TFeed &F : Initial)
      Feeds.push_back(std::make_unique<TFeed>(F));
    SaveFeedList(Feeds, Settings);
  }
  // Keeps the list's order, so comparing the result checks the order of the feeds as well as their
  // contents.
  static TStrings Stored() {
    TFeedList Feeds;
    LoadFeedList(Feeds, Settings);
    TStrings R;
    for (const auto &F : Feeds)
      R.push_back(F->Name + "=" + F->Address);
    return R;
  }
  // Runs a command with standard output and standard error captured.
  static int Run(int (*Command)(const std::string &), const std::string &File, std::string &Out, std::string &Err) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int Code = Command(File);
    // Fetching the text also ends the capture, which lets a test call Run again. Out and Err are
    // replaced, not appended to.
    Out = ::testing::internal::GetCapturedStdout();
    Err = ::testing::internal::GetCapturedStderr();
    return Code;
  }

  static std::string Settings;
  test::TTempDir Dir;
};

std::string OpmlCommands::Settings;

const char *const Subscriptions =
    "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>Mine</title></head><body>\n"
    "<outline text=\"Tech\">\n"
    "  <outline text=\"Alpha\" xmlUrl=\"http://new.example/rss\"/>\n"
    "  <outline text=\"Known\" xmlUrl=\"http://known.example:80/rss#x\"/>\n"
    "</outline>\n"
    "<outline text=\"Relative\" xmlUrl=\"rss.xml\"/>\n"
    "<outline title=\"Gamma &amp; co\" xmlUrl=\"http://gamma.example/rss\"/>\n"
    "</body></opml>\n";

TEST_F(OpmlCommands, ImportAppendsInOneSaveAndPrintsTheSummary) {
  WriteSettings("[Positions]\nMainX=7\n", {{"Alpha", "http://a/"}, {"Old", "http://known.example/rss"}});
  WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  std::string Out, Err;
  EXPECT_EQ(0, Run(RunImportOpml, Dir.File("subs.opml"), Out, Err));
  // Known matches Old by address despite the different name. Alpha and Gamma are new, and since
  // the name Alpha is taken, the new one is stored as "Alpha (2)".
  EXPECT_EQ("2 feeds added, 1 already in the list, 1 outlines without a feed address.\n", Out);
  EXPECT_EQ("", Err);
  EXPECT_EQ((TStrings{"Alpha=http://a/", "Old=http://known.example/rss", "Alpha (2)=http://new.example/rss",
                      "Gamma & co=http://gamma.example/rss"}),
            Stored());
  EXPECT_NE(std::string::npos, ReadFileBytes(Settings).find("[Positions]\nMainX=7\n")); // the rest kept

  // Again: everything is there already, and the file is not rewritten.
  const std::string Before = ReadFileBytes(Settings);
  EXPECT_EQ(0, Run(RunImportOpml, Dir.File("subs.opml"), Out, Err));
  // The three are Alpha, now stored as "Alpha (2)", Known and Gamma: matching goes by address, so
  // the renamed feed is not added again.
  EXPECT_EQ("0 feeds added, 3 already in the list, 1 outlines without a feed address.\n", Out);
  EXPECT_BYTES_EQ(Before, ReadFileBytes(Settings));
}

TEST_F(OpmlCommands, ImportWithoutASettingsFileStartsOne) {
  WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  std::string Out, Err;
  EXPECT_EQ(0, Run(RunImportOpml, Dir.File("subs.opml"), Out, Err));
  // With no list to match against, Known is added too, which makes three.
  EXPECT_EQ("3 feeds added, 0 already in the list, 1 outlines without a feed address.\n", Out);
  EXPECT_EQ(3u, Stored().size());
}

TEST_F(OpmlCommands, RefusedImportChangesNothing) {
  WriteSettings("[Positions]\nMainX=7\n", {{"Alpha", "http://a/"}});
  const std::string Before = ReadFileBytes(Settings);
  // Trailing spaces are allowed in XML, so this document is valid apart from its size, which
  // exceeds the limit by the length of Subscriptions.
  const std::string Big = std::string(Subscriptions) + std::string(OpmlMaxFileSize, ' ');
  const struct {
    const char *Name;
    std::string Bytes; // empty: no file at all
    const char *Error;
  } Cases[] = {
      {"missing file", "", SOpmlCannotRead},
      {"not well-formed", "<opml><body><outline xmlUrl=\"http://x/\"></body></opml>", SOpmlNotXml},
      {"not OPML", "<rss version=\"2.0\"><channel/></rss>", SOpmlNotOpml},
      {"no feed address", "<opml><body><outline text=\"folder\"/></body></opml>", SOpmlNoFeeds},
      {"over 16 MiB", Big, SOpmlTooLarge},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // All cases share one file name, so the file is removed first and the case with empty Bytes
    // really finds none.
    const std::string File = Dir.File("case.opml");
    ::unlink(File.c_str());
    if (!Case.Bytes.empty())
      WriteFileBytes(File, Case.Bytes);
    std::string Out, Err;
    EXPECT_EQ(1, Run(RunImportOpml, File, Out, Err));
    EXPECT_EQ("", Out);
    EXPECT_EQ(std::string("vesk-rss: ") + Case.Error + "\n", Err);
    EXPECT_BYTES_EQ(Before, ReadFileBytes(Settings));
  }
}

TEST_F(OpmlCommands, FailedSaveChangesNothing) {
  WriteSettings("", {{"Alpha", "http://a/"}});
  const std::string Before = ReadFileBytes(Settings);
  WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  // A disk that fills up during the save. Streams in memory: captured output would go to a file
  // under the same limit.
  std::ostringstream Out, Err;
  // Starts as the success code, so the check for 1 passes only if the command ran and reported
  // failure.
  int Code = 0;
  // The limit allows the present file plus 8 bytes, while the three feeds to be added need far
  // more, so the save cannot complete.
  test::WithFileSizeLimit(Before.size() + 8,
                          [&] { Code = ImportOpmlCommand(Dir.File("subs.opml"), Settings, Out, Err); });
  EXPECT_EQ(1, Code);
  EXPECT_EQ("", Out.str());
  EXPECT_EQ("vesk-rss: Unable to write to " + Settings + "\n", Err.str());
  EXPECT_BYTES_EQ(Before, ReadFileBytes(Settings));
}

TEST_F(OpmlCommands, ExportWritesTheListAndImportReadsItBack) {
  // Quotes, ampersands, angle brackets and UTF-8 text must survive both the escaping on export and
  // the parsing on import.
  const std::vector<TFeed> Feeds = {{"Alpha", "http://a/"},
                                    {"Say \"hi\" & <bye>", "http://q/rss?a=1&b=2"},
                                    {"caf\xC3\xA9 \xE4\xB8\xAD", "http://u/"}};
  WriteSettings("", Feeds);
  // Over an existing file, which is replaced whole.
  const std::string File = Dir.File("out.opml");
  // Much longer than the export, so any leftover tail would follow the closing tag and make the
  // import below fail.
  WriteFileBytes(File, std::string(100000, 'x'));
  std::string Out, Err;
  EXPECT_EQ(0, Run(RunExportOpml, File, Out, Err));
  EXPECT_EQ("", Out);
  EXPECT_EQ("", Err);
  const std::string Text = ReadFileBytes(File);
  EXPECT_EQ(0u, Text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">"));
  EXPECT_NE(std::string::npos, Text.find("<title>Vesk RSS News Reader feeds</title>"));
  EXPECT_NE(std::string::npos,
            Text.find("<outline type=\"rss\" text=\"Alpha\" title=\"Alpha\" xmlUrl=\"http://a/\"/>"));
  TStrings Files;
  if (DIR *D = ::opendir(Dir.Path().c_str())) {
    while (dirent *E = ::readdir(D))
      if (E->d_name[0] != '.')
        Files.push_back(E->d_name);
    ::closedir(D);
  }
  EXPECT_EQ(TStrings{"out.opml"}, Files); // no temporary file left

  // Standard output gives the same document.
  EXPECT_EQ(0, Run(RunExportOpml, "-", Out, Err));
  // The creation date can differ between the two exports, so the comparison starts after it.
  EXPECT_EQ(Text.substr(Text.find("</dateCreated>")), Out.substr(Out.find("</dateCreated>")));

  // Into an empty list: the same feeds, in order.
  ::unlink(Settings.c_str());
  EXPECT_EQ(0, Run(RunImportOpml, File, Out, Err));
  // The clause about outlines without an address is left out when there are none.
  EXPECT_EQ("3 feeds added, 0 already in the list.\n", Out);
  TStrings Expected;
  for (const TFeed &F : Feeds)
    Expected.push_back(F.Name + "=" + F.Address);
  EXPECT_EQ(Expected, Stored());
}

TEST_F(OpmlCommands, ExportFailuresGoToStandardError) {
  WriteSettings("", {{"Alpha", "http://a/"}});
  std::string Out, Err;
  // The parent folder is never created, so the output file cannot be opened.
  const std::string File = Dir.File("no-such-folder") + "/out.opml";
  EXPECT_EQ(1, Run(RunExportOpml, File, Out, Err));
  EXPECT_EQ("", Out);
  EXPECT_EQ("vesk-rss: Unable to write to " + File + "\n", Err);

  std::ostringstream Closed, Errors;
  Closed.setstate(std::ios::badbit); // standard output that takes nothing (a closed pipe, a full disk)
  EXPECT_EQ(1, ExportOpmlCommand("-", Settings, Closed, Errors));
  EXPECT_EQ("vesk-rss: Unable to write to standard output\n", Errors.str());
}

TEST_F(OpmlCommands, ExportOfNoListIsAnEmptyBody) {
  // SetUp has removed the settings file; a missing list still exports successfully, as a document
  // without outlines.
  std::string Out, Err;
  EXPECT_EQ(0, Run(RunExportOpml, "-", Out, Err));
  EXPECT_NE(std::string::npos, Out.find("<body>\n  </body>"));
}

} // namespace
} // namespace vesk
