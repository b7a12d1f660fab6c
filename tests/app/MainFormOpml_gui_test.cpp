// OPML files brought to the real main window: the import (rows, tab, box, one save), refusals
// and a failed save that leave list, rows and file alone, 10,000 feeds, and dropped files: the
// drop target's data for an .opml file or an OPML document under another name, and one real
// drag of a file from another window under Xvfb; the Sites menu's import and export through a
// file chooser (answered by the scripted dialogs), and feeds added while the reader runs due for
// the background refresh within a minute.
#include "MainFormTestKit.h"

#include "app/MainForm.h"
#include "controls/DropURLTarget.h"
#include "feedtext/Opml.h"
#include "common/ScriptedDialogs.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>

namespace vesk {
namespace {

using TStrings = std::vector<std::string>;

const char *const Subscriptions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<opml version=\"2.0\"><body>\r\n"
    "<outline text=\"News\"><outline text=\"Alpha\" xmlUrl=\"http://new.example/rss\"/>"
    "<outline text=\"Same\" xmlUrl=\"http://a:80/\"/></outline>\r\n"
    "<outline text=\"Empty\" xmlUrl=\"\"/>\r\n"
    "<outline text=\"caf\xC3\xA9\" type=\"atom\" xmlUrl=\"http://cafe.example/feed\"/>\r\n"
    "</body></opml>\r\n";

class MainFormOpml : public test::TShownMainForm {
protected:
  std::string Rows() const {
    std::string R;
    for (int I = test::FeedRow(0); I < Form->Sites().Count(); ++I)
      R += Form->Sites().Cell(I, 0) + "=" + Form->Sites().Cell(I, 1) + ";";
    return R;
  }
  // What the drop target reads from a file manager's drag of one file: its URI, also as text.
  void DraggedFile(const std::string &Path) {
    const std::string Uri = "file://" + Path;
    Form->DropURLTarget().ReadLinkData(
        {{"text/uri-list", "UTF8_STRING"}, {{"text/uri-list", Uri + "\r\n"}, {"UTF8_STRING", Uri}}});
  }
  void Drop() {
    int Effect = deCopy;
    Form->DropURLTargetDrop(Effect);
    Form->DropURLTarget().ClearLinkData();
  }

  test::TTempDir Dir;
};

TEST_F(MainFormOpml, ImportAddsRowsInOneSaveAndSaysSo) {
  test::WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  Form->PageControl.set_current_page(Form->PageControl.page_num(Form->ItemTab));
  Form->ImportOpmlFile(Dir.File("subs.opml"));
  const TStrings Expected = {"Alpha=http://a/", "Alpha (2)=http://new.example/rss",
                             "caf\xC3\xA9=http://cafe.example/feed"};
  EXPECT_EQ(Expected, test::StoredFeeds());
  EXPECT_EQ("Alpha=http://a/;Alpha (2)=http://new.example/rss;caf\xC3\xA9=http://cafe.example/feed;", Rows());
  EXPECT_EQ(3u, Form->Feeds().size());
  EXPECT_EQ(Form->PageControl.page_num(Form->SitesTab), Form->PageControl.get_current_page());
  EXPECT_EQ(TStrings{"2 feeds added, 1 already in the list, 1 outlines without a feed address."},
            Dialogs.Texts(test::TBoxKind::Information));
  EXPECT_TRUE(Dialogs.Texts(test::TBoxKind::Error).empty());
}

TEST_F(MainFormOpml, RefusedFilesChangeNothing) {
  const std::string Before = test::ReadFileBytes(Form->SettingsPath());
  test::WriteFileBytes(Dir.File("feed.opml"), "<rss version=\"2.0\"><channel/></rss>");
  test::WriteFileBytes(Dir.File("broken.opml"), "<opml><body><outline xmlUrl=\"http://x/\"></body>");
  Form->ImportOpmlFile(Dir.File("feed.opml"));
  Form->ImportOpmlFile(Dir.File("broken.opml"));
  Form->ImportOpmlFile(Dir.File("missing.opml"));
  EXPECT_EQ((TStrings{SOpmlNotOpml, SOpmlNotXml, SOpmlCannotRead}), Dialogs.Texts(test::TBoxKind::Error));
  EXPECT_TRUE(Dialogs.Texts(test::TBoxKind::Information).empty());
  EXPECT_EQ("Alpha=http://a/;", Rows());
  EXPECT_EQ(1u, Form->Feeds().size());
  EXPECT_BYTES_EQ(Before, test::ReadFileBytes(Form->SettingsPath()));
}

TEST_F(MainFormOpml, FailedSaveLeavesListRowsAndFileAsTheyWere) {
  test::WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  const std::string Before = test::ReadFileBytes(Form->SettingsPath());
  // A disk that fills up during the save.
  test::WithFileSizeLimit(Before.size() + 8, [&] { Form->ImportOpmlFile(Dir.File("subs.opml")); });

  EXPECT_EQ(TStrings{"Unable to write to " + Form->SettingsPath() + "."}, Dialogs.Texts(test::TBoxKind::Error));
  EXPECT_TRUE(Dialogs.Texts(test::TBoxKind::Information).empty());
  EXPECT_EQ("Alpha=http://a/;", Rows());
  ASSERT_EQ(1u, Form->Feeds().size());
  EXPECT_EQ("Alpha", Form->Feeds()[0]->Name);
  EXPECT_BYTES_EQ(Before, test::ReadFileBytes(Form->SettingsPath()));

  // With room again the same file imports, and the list saves as a whole.
  Form->ImportOpmlFile(Dir.File("subs.opml"));
  EXPECT_EQ(test::FeedRow(3), Form->Sites().Count());
  EXPECT_EQ(3u, test::StoredFeeds().size());
}

TEST_F(MainFormOpml, TenThousandFeeds) {
  std::string Text = "<opml version=\"2.0\"><body>";
  for (int I = 0; I < 10000; ++I)
    Text +=
        "<outline text=\"Feed " + std::to_string(I) + "\" xmlUrl=\"http://example.com/" + std::to_string(I) + "\"/>";
  Text += "</body></opml>";
  test::WriteFileBytes(Dir.File("big.opml"), Text);
  Form->ImportOpmlFile(Dir.File("big.opml"));
  EXPECT_EQ(TStrings{"10000 feeds added, 0 already in the list."}, Dialogs.Texts(test::TBoxKind::Information));
  ASSERT_EQ(test::FeedRow(10001), Form->Sites().Count());
  EXPECT_EQ("Feed 9999", Form->Sites().Cell(test::FeedRow(10000), 0));
  EXPECT_EQ(10001u, test::StoredFeeds().size());
}

TEST_F(MainFormOpml, DroppedOpmlFilesAreImportedNotLinked) {
  test::WriteFileBytes(Dir.File("subs.OPML"), Subscriptions);
  test::WriteFileBytes(Dir.File("exported.xml"), // an OPML document under another name
                       "<?xml version=\"1.0\"?>\n<!-- mine -->\n<opml><body><outline text=\"X\" "
                       "xmlUrl=\"http://x.example/\"/></body></opml>");
  test::WriteFileBytes(Dir.File("notes.opml.txt"), "just text\n");

  DraggedFile(Dir.File("subs.OPML"));
  int Effect = deCopy;
  Form->DropURLTargetDragOver(Effect);
  EXPECT_EQ(deCopy, Effect);
  Drop();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Sites().Count() == test::FeedRow(3); }, 10000));
  DraggedFile(Dir.File("exported.xml"));
  Drop();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Sites().Count() == test::FeedRow(4); }, 10000));
  EXPECT_EQ(
      "Alpha=http://a/;Alpha (2)=http://new.example/rss;caf\xC3\xA9=http://cafe.example/feed;X=http://x.example/;",
      Rows());
  EXPECT_EQ((TStrings{"2 feeds added, 1 already in the list, 1 outlines without a feed address.",
                      "1 feeds added, 0 already in the list."}),
            Dialogs.Texts(test::TBoxKind::Information));

  // Any other file keeps the link rules: its address as text becomes a feed.
  DraggedFile(Dir.File("notes.opml.txt"));
  EXPECT_TRUE(Form->DropURLTarget().OpmlFile.empty());
  Drop();
  test::PumpFor(50);
  EXPECT_EQ("file://" + Dir.File("notes.opml.txt"), Form->Sites().Cell(test::FeedRow(4), 1));
}

TEST_F(MainFormOpml, RealDragOfAFileFromAnotherWindow) {
  ASSERT_EQ(0, std::system("command -v xdotool >/dev/null")) << "xdotool is needed for the drag test";
  test::WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  const std::string Uri = "file://" + Dir.File("subs.opml");
  int X = 0, Y = 0;
  Form->get_position(X, Y);

  // A file manager's drag: the file's URI as a list and as text.
  test::TDragSourceWindow Source(X, Y, {"text/uri-list", "UTF8_STRING"}, [Uri](const std::string &Target) {
    return Target == "text/uri-list" ? Uri + "\r\n" : Uri;
  });
  ASSERT_EQ("", Source.Drag());
  ASSERT_TRUE(test::PumpUntil([&] { return !Dialogs.Shown.empty(); }, 15000)) << "the drop imported nothing";
  EXPECT_EQ(TStrings{"2 feeds added, 1 already in the list, 1 outlines without a feed address."},
            Dialogs.Texts(test::TBoxKind::Information));
  EXPECT_EQ((TStrings{"Alpha=http://a/", "Alpha (2)=http://new.example/rss", "caf\xC3\xA9=http://cafe.example/feed"}),
            test::StoredFeeds());
}

// The entry of the Sites menu with this label.
Gtk::MenuItem *SiteMenuEntry(TMainForm &Form, const std::string &Label) {
  for (Gtk::Widget *W : Form.Sites().Menu.get_children())
    if (auto *Item = dynamic_cast<Gtk::MenuItem *>(W))
      if (Item->get_label() == Label)
        return Item;
  return nullptr;
}

TUnixTime Now() { return g_get_real_time() / G_USEC_PER_SEC; }

TEST_F(MainFormOpml, ImportFromTheSitesMenuThroughAFileChooser) {
  test::WriteFileBytes(Dir.File("subs.opml"), Subscriptions);
  Gtk::MenuItem *Import = SiteMenuEntry(*Form, "Import subscriptions...");
  ASSERT_TRUE(Import);
  // Cancelled: nothing changes.
  Dialogs.Files = {std::nullopt};
  Import->activate();
  ASSERT_EQ(1u, Dialogs.Shown.size());
  EXPECT_EQ(test::TBoxKind::FileOpen, Dialogs.Shown[0].Kind);
  EXPECT_EQ("Import subscriptions", Dialogs.Shown[0].Caption);
  EXPECT_EQ((TStrings{"*.opml", "*.OPML", "*.xml", "*.XML"}), Dialogs.LastFilter.Patterns);
  EXPECT_EQ("Alpha=http://a/;", Rows());

  Dialogs.Files = {Dir.File("subs.opml")};
  const TUnixTime Before = Now();
  Import->activate();
  EXPECT_EQ("Alpha=http://a/;Alpha (2)=http://new.example/rss;caf\xC3\xA9=http://cafe.example/feed;", Rows());
  EXPECT_EQ(3u, test::StoredFeeds().size());
  EXPECT_EQ(TStrings{"2 feeds added, 1 already in the list, 1 outlines without a feed address."},
            Dialogs.Texts(test::TBoxKind::Information));
  // The new feeds are due for the background refresh within the first minute.
  for (const char *Address : {"http://new.example/rss", "http://cafe.example/feed"}) {
    const TFeedSchedule *S = Form->Refresher().Schedule(Address);
    ASSERT_NE(S, nullptr) << Address;
    EXPECT_GE(S->NextDue, Before) << Address;
    EXPECT_LE(S->NextDue, Now() + AddedSpread) << Address;
  }
}

TEST_F(MainFormOpml, ExportFromTheSitesMenuWritesTheListChosen) {
  Gtk::MenuItem *Export = SiteMenuEntry(*Form, "Export subscriptions...");
  ASSERT_TRUE(Export);
  Dialogs.Files = {Dir.File("out.opml")};
  Export->activate();
  ASSERT_EQ(1u, Dialogs.Shown.size());
  EXPECT_EQ(test::TBoxKind::FileSave, Dialogs.Shown[0].Kind);
  EXPECT_EQ("Export subscriptions", Dialogs.Shown[0].Caption);
  EXPECT_EQ("feeds.opml", Dialogs.Shown[0].Default);
  // What was written reads back as the list.
  const std::vector<TOpmlFeed> Read = ParseOpml(test::ReadFileBytes(Dir.File("out.opml"))).Feeds;
  ASSERT_EQ(1u, Read.size());
  EXPECT_EQ("Alpha", Read[0].Name);
  EXPECT_EQ("http://a/", Read[0].Address);

  // A place that can't be written: the error box, and nothing left behind.
  Dialogs.Files = {Dir.File("no/such/folder/out.opml")};
  Export->activate();
  EXPECT_EQ(TStrings{"Unable to write to " + Dir.File("no/such/folder/out.opml") + "."},
            Dialogs.Texts(test::TBoxKind::Error));
}

// A link handed over from outside becomes a feed fetched within the first minute, not after a
// whole interval.
TEST_F(MainFormOpml, AHandedOverFeedIsDueWithinAMinute) {
  const TUnixTime Before = Now();
  Form->AddLinks({"http://handed.example/feed.xml"});
  ASSERT_EQ(test::FeedRow(2), Form->Sites().Count());
  const TFeedSchedule *S = Form->Refresher().Schedule("http://handed.example/feed.xml");
  ASSERT_NE(S, nullptr);
  EXPECT_GE(S->NextDue, Before);
  EXPECT_LE(S->NextDue, Now() + AddedSpread);
}

} // namespace
} // namespace vesk
