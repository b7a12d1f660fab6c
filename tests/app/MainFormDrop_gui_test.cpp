// Links dropped on the real main window: the handlers over the drop target's data (names, the
// name rule, the tab shown, the file written), and one real drag from a GTK source under Xvfb.
#include "MainFormTestKit.h"
#include "common/RealPointer.h"

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "chain/PipelineRules.h"
#include "app/Settings.h"
#include "controls/DropURLTarget.h"
#include "support/IniFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk {
namespace {

using TStrings = std::vector<std::string>;

class MainFormDrop : public test::TShownMainForm {
protected:
  // What the drop target would hold after reading a browser link with this title line.
  void Dragged(const std::string &Data) {
    Form->DropURLTarget().ReadLinkData({{"_NETSCAPE_URL"}, {{"_NETSCAPE_URL", Data}}});
  }
  int Drop() {
    int Effect = deLink;
    Form->DropURLTargetDrop(Effect);
    Form->DropURLTarget().ClearLinkData();
    return Effect;
  }
  static TStrings Stored() { return test::StoredFeeds(); }
};

TEST_F(MainFormDrop, DragOverTakesOnlyLinks) {
  int Effect = deLink;
  Form->DropURLTargetDragOver(Effect);
  EXPECT_EQ(deNone, Effect);
  Dragged("http://x/\nX");
  Effect = deLink;
  Form->DropURLTargetDragOver(Effect);
  EXPECT_EQ(deLink, Effect);
}

TEST_F(MainFormDrop, DroppedLinksBecomeFeeds) {
  Form->PageControl.set_current_page(Form->PageControl.page_num(Form->ItemTab));
  Dragged("http://b.example/rss\nBeta news");
  Drop();
  EXPECT_EQ(Form->PageControl.page_num(Form->SitesTab), Form->PageControl.get_current_page());

  Dragged("http://c.example/rss\n"); // no title: "no name"
  Drop();
  Dragged("http://d.example/rss\n"); // a second one is refused by the name rule
  Drop();
  Dragged("http://e.example/rss\nAlpha"); // a taken name
  Drop();
  Dragged("http://f.example/rss\nalpha"); // another letter case is another name
  Drop();

  const TStrings Expected = {"Alpha=http://a/", "Beta news=http://b.example/rss", "no name=http://c.example/rss",
                             "alpha=http://f.example/rss"};
  EXPECT_EQ(Expected, Stored());
  ASSERT_EQ(test::FeedRow(4), Form->Sites().Count());
  EXPECT_EQ(-1, Form->Sites().Selected());
  EXPECT_EQ((TStrings{NameTakenText("no name"), NameTakenText("Alpha")}), Dialogs.Texts(test::TBoxKind::Information));
}

TEST_F(MainFormDrop, EmptyLinkDoesNothing) {
  Form->DropURLTarget().ReadLinkData({{"text/uri-list"}, {{"text/uri-list", "file:///etc/hostname\r\n"}}});
  Drop();
  EXPECT_EQ(TStrings{"Alpha=http://a/"}, Stored());
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormDrop, RefusedTextLeavesListAndFileAlone) {
  Form->DropURLTarget().ReadLinkData({{"UTF8_STRING"}, {{"UTF8_STRING", "two\nlines"}}});
  int Effect = deLink;
  EXPECT_ANY_THROW(Form->DropURLTargetDrop(Effect));
  Form->DropURLTarget().ClearLinkData();
  EXPECT_EQ(TStrings{"Alpha=http://a/"}, Stored());
  EXPECT_EQ(1u, Form->Feeds().size());
  Dragged("http://b/\nBeta"); // the list still saves afterwards
  Drop();
  EXPECT_EQ((TStrings{"Alpha=http://a/", "Beta=http://b/"}), Stored());
}

// Links handed over from outside go by the same rules, in order: a refused one is told with its
// name and the rest still go in; a link that fails to save does not stop the ones after it.
TEST_F(MainFormDrop, LinksFromOutsideFollowTheDropRules) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("Gamma.url"), "[InternetShortcut]\nURL=feed:https://g.example/rss\n");
  test::WriteFileBytes(Dir.File("Alpha.url"), "[InternetShortcut]\nURL=http://other.example/\n");
  test::WriteFileBytes(Dir.File("plain.rss"), "<rss><channel><title>No self</title></channel></rss>");
  test::WriteFileBytes(Dir.File("two\nlines.url"), "[InternetShortcut]\nURL=http://t.example/\n");
  Form->PageControl.set_current_page(Form->PageControl.page_num(Form->ItemTab));

  Form->AddLinks({"feed://b.example/rss", Dir.File("Gamma.url"), Dir.File("Alpha.url"), Dir.File("plain.rss"),
                  "gopher://x", Dir.File("two\nlines.url"), "feed://b.example/rss", "https://c.example/"});

  EXPECT_EQ(Form->PageControl.page_num(Form->SitesTab), Form->PageControl.get_current_page());
  EXPECT_EQ((TStrings{"Alpha=http://a/", "http://b.example/rss=http://b.example/rss", "Gamma=https://g.example/rss",
                      "https://c.example/=https://c.example/"}),
            Stored());
  EXPECT_EQ(test::FeedRow(4), Form->Sites().Count());
  const TStrings Told = Dialogs.Texts(test::TBoxKind::Information);
  ASSERT_EQ(4u, Told.size());
  EXPECT_EQ(NameTakenText("Alpha"), Told[0]);
  EXPECT_NE(Told[1].find("\"" + Dir.File("plain.rss") + "\""), std::string::npos) << Told[1];
  EXPECT_NE(Told[2].find("\"gopher://x\""), std::string::npos) << Told[2];
  EXPECT_EQ(NameTakenText("http://b.example/rss"), Told[3]);
  // The name with a line break can't be stored: its save fails (error box) and nothing is kept.
  EXPECT_EQ(1u, Dialogs.Texts(test::TBoxKind::Error).size());
}

TEST_F(MainFormDrop, RealDragFromAnotherWindow) {
  ASSERT_EQ(0, std::system("command -v xdotool >/dev/null")) << "xdotool is needed for the drag test";
  int X = 0, Y = 0;
  Form->get_position(X, Y);

  test::TDragSourceWindow Source(X, Y, {"_NETSCAPE_URL"},
                                 [](const std::string &) { return "http://dragged.example/feed.xml\nDragged feed"; });
  ASSERT_EQ("", Source.Drag());
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Sites().Count() == test::FeedRow(2); }, 15000)) << "the drop added no feed";
  EXPECT_EQ((TStrings{"Alpha=http://a/", "Dragged feed=http://dragged.example/feed.xml"}), Stored());
}

} // namespace
} // namespace vesk
