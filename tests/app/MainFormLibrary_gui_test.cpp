// The library on the real main window, with three feeds served from two loopback hosts (127.0.0.1
// and 127.0.0.2) whose bodies the test changes: the view rows above the feeds with their counts,
// views listed with each item's feed, an item that left its feed still listed and found by search,
// stars and unread again with what screen readers hear, Next unread across feeds, "Mark all as read"
// on "All unread", the search entry and its keys, and a restart keeping stars and views.
#include "MainFormTestKit.h"

#include "app/DatedFeeds.h"
#include "app/MainForm.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;
using TStrings = std::vector<std::string>;

// An item with a unique word in its title and its text; dated so that the views' order is known.
std::string Item(const std::string &Title, int Day, const std::string &Text) {
  return test::DatedItem(Title, Day, Text);
}
std::string Rss(const std::string &Channel, const std::string &Items) { return test::DatedRss(Channel, Items); }

// The bodies served now, by path.
std::mutex BodiesLock;
std::map<std::string, std::string> &Bodies() {
  static std::map<std::string, std::string> B;
  return B;
}
void Serve(const std::string &Path, const std::string &Body) {
  std::lock_guard<std::mutex> G(BodiesLock);
  Bodies()[Path] = Body;
}
TLoopbackServer::TRoute Scripted() {
  return [](int Fd, const test::THttpRequest &R) {
    std::string Body;
    {
      std::lock_guard<std::mutex> G(BodiesLock);
      Body = Bodies()[R.Path];
    }
    TLoopbackServer::Reply(Fd, 200, "OK", Body, "Content-Type: text/xml\r\n");
  };
}
// Two hosts: two feeds on the first, one on the second.
TLoopbackServer &HostA() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer("127.0.0.1");
    Srv->Route("/one", Scripted());
    Srv->Route("/two", Scripted());
    return Srv;
  }();
  return *S;
}
TLoopbackServer &HostB() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer("127.0.0.2");
    Srv->Route("/three", Scripted());
    return Srv;
  }();
  return *S;
}

const std::string SOne = Rss("One", Item("Oak", 1, "About oak") + Item("Olive", 2, "About olive") +
                                         Item("Onion", 3, "About onion"));
const std::string STwo = Rss("Two", Item("Tangerine", 4, "An <b>orchard</b> report") +
                                         Item("Thyme", 5, "About thyme") + Item("Tomato", 6, "About tomato"));
// The publisher drops Tangerine (read) and Thyme (unread) and adds Turnip.
const std::string STwoLater = Rss("Two", Item("Tomato", 6, "About tomato") + Item("Turnip", 7, "About turnip"));
const std::string SThree = Rss("Three", Item("Hazel", 8, "About hazel") + Item("Hemp", 9, "About hemp"));

class MainFormLibrary : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    Serve("/one", SOne);
    Serve("/two", STwo);
    Serve("/three", SThree);
    test::WriteCurrentSettings(
        {{"One", HostA().Url("/one")}, {"Two", HostA().Url("/two")}, {"Three", HostB().Url("/three")}});
    Start();
  }

  // Double-click, Enter or Space on a view's row: all list it.
  void List(TLibraryView View) {
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(static_cast<int>(View));
    Form->SiteListDblClick();
    test::PumpFor(20);
  }
  void Select(int Row) {
    Form->Items().Select(Row);
    test::PumpFor(20);
  }
  void Key(guint Keyval, GdkModifierType State = GDK_CONTROL_MASK) { test::PressKey(*Form, Keyval, State); }
  // Types into the search entry and waits for the results (the entry waits for a pause in the
  // typing, then the search runs on its worker).
  void Search(const std::string &Text) {
    Form->Items().SearchEntry.set_text(Text);
    test::PumpFor(300);
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->Items().SearchPending(); }, 10000)) << "no answer for " << Text;
    test::PumpFor(20);
  }

  // The rows listed as "title/feed", and the views' and feeds' "New" cells.
  TStrings Rows() const {
    TStrings R;
    const TStrings Columns = Form->Items().Columns();
    const auto Feed = std::find(Columns.begin(), Columns.end(), "Feed");
    for (int I = 0; I < Form->Items().Count(); ++I)
      R.push_back(Form->Items().Cell(I, 0) + "/" +
                  (Feed == Columns.end() ? std::string("-")
                                         : Form->Items().Cell(I, static_cast<int>(Feed - Columns.begin()))));
    return R;
  }
  TStrings NewCells() const {
    TStrings R;
    for (int I = 0; I < Form->Sites().Count(); ++I)
      R.push_back(Form->Sites().Cell(I, 0) + ":" + Form->Sites().NewCell(I));
    return R;
  }
  std::vector<bool> UnreadRows() const {
    std::vector<bool> R;
    for (int I = 0; I < Form->Items().Count(); ++I)
      R.push_back(Form->Items().Unread(I));
    return R;
  }
  // The page shown, once it holds Text (a page handed over is not loaded at once); "" when it never does.
  std::string PageWith(const std::string &Text) {
    std::string Html;
    test::PumpUntil(
        [&] {
          Html = test::PageHtml(Content->WebBrowser().Native());
          return Html.find(Text) != std::string::npos;
        },
        15000);
    return Html.find(Text) != std::string::npos ? Html : std::string();
  }

  // One feed first read days ago (not "Today"), an item read in each feed, one starred and unread
  // again: unread Olive, Onion (One), Thyme, Tomato (Two), Hazel (Three, starred).
  void ReadAcrossThreeFeeds() {
    const std::function<int64_t()> Clock = Form->Memory().Clock;
    Form->Memory().Clock = [Clock] { return Clock() - 3 * 24 * 3600; };
    RunChain(0);
    Form->Memory().Clock = Clock;
    Select(0); // Oak read
    RunChain(1);
    Select(0); // Tangerine read
    RunChain(2);
    Select(1); // Hemp read
    Select(0); // Hazel read, starred, unread again
    Key(GDK_KEY_t);
    Key(GDK_KEY_u);
  }

};

TEST_F(MainFormLibrary, ViewsListKeptItemsWithTheirFeedsAndCounts) {
  // Above the feeds from the start, each with its picture and a name screen readers hear.
  EXPECT_EQ(NewCells(), (TStrings{"All unread:", "Starred:", "Today:", "One:", "Two:", "Three:"}));
  EXPECT_EQ(test::CellTextName(Form->Sites().List, 0, 0), "All unread");
  EXPECT_EQ(test::CellTextName(Form->Sites().List, 1, 0), "Starred");
  EXPECT_EQ(test::CellTextName(Form->Sites().List, 2, 0), "Today");

  ReadAcrossThreeFeeds();
  EXPECT_EQ(NewCells(), (TStrings{"All unread:5", "Starred:1", "Today:", "One:2", "Two:2", "Three:1"}));
  EXPECT_TRUE(Form->Items().Starred(0));
  EXPECT_TRUE(Form->Items().Unread(0));
  std::string Heard;
  EXPECT_EQ(test::CellTextName(Form->Items().List, 0, 0, &Heard), "Hazel, unread, starred");
  EXPECT_EQ(Heard, "unread, starred");

  // The publisher drops a read and an unread item: both stay in the library.
  Serve("/two", STwoLater);
  RunChain(1);
  EXPECT_EQ(Rows(), (TStrings{"Tomato/-", "Turnip/-"}));
  EXPECT_EQ(Form->Sites().NewCell(0), "6");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(1)), std::to_string(Form->Memory().UnreadCount(HostA().Url("/two"))));

  List(TLibraryView::AllUnread);
  EXPECT_EQ(Form->PageControl.get_current_page(), 1);
  EXPECT_EQ(Form->Items().Columns(), (TStrings{"Title", "Feed", "Date"}));
  EXPECT_EQ(Rows(), (TStrings{"Hazel/Three", "Turnip/Two", "Tomato/Two", "Thyme/Two", "Onion/One", "Olive/One"}));
  EXPECT_EQ(Form->ItemsLabel.get_text(), "6 items ready");
  AtkObject *FeedCell = atk_table_ref_at(ATK_TABLE(AccessibleOf(Form->Items().List)), 3, 1);
  ASSERT_TRUE(FeedCell);
  EXPECT_STREQ(atk_object_get_name(FeedCell), "Two") << "the Feed cell is read out";
  g_object_unref(FeedCell);

  List(TLibraryView::Starred);
  EXPECT_EQ(Rows(), TStrings{"Hazel/Three"});
  EXPECT_TRUE(Form->Items().Starred(0));

  // A kept item's page is the page its feed shows.
  List(TLibraryView::AllUnread);
  Select(5); // Olive, now read
  const std::string FromView = PageWith("About olive");
  EXPECT_NE(FromView.find("About olive"), std::string::npos);
  EXPECT_EQ(Form->Sites().NewCell(0), "5");
  // Home shows the channel of the selected item's feed, as kept.
  Content->HomeBtClick();
  EXPECT_NE(PageWith("The One channel"), "");
  RunChain(0);
  ASSERT_NE(PageWith("The One channel"), ""); // the listing's own page first
  Select(1);
  EXPECT_EQ(PageWith("About olive"), FromView);
  // Every item is dated days before today ("Today" by date: MainFormDates_gui_test).
  List(TLibraryView::Today);
  EXPECT_EQ(Rows(), TStrings{});

  // A restart keeps the stars and the views.
  Start();
  EXPECT_EQ(NewCells(), (TStrings{"All unread:5", "Starred:1", "Today:", "One:1",
                                  "Two:" + Form->Sites().NewCell(test::FeedRow(1)), "Three:1"}));
  List(TLibraryView::Starred);
  EXPECT_EQ(Rows(), TStrings{"Hazel/Three"});
  List(TLibraryView::AllUnread);
  EXPECT_EQ(Rows(), (TStrings{"Hazel/Three", "Turnip/Two", "Tomato/Two", "Thyme/Two", "Onion/One"}));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormLibrary, SearchFindsADroppedReadItemAndTakesAnyTextAsText) {
  ReadAcrossThreeFeeds();
  Serve("/two", STwoLater);
  RunChain(1);
  const TStrings Listed = Rows();

  // Ctrl+F opens the named entry above the list, with the keyboard in it.
  Key(GDK_KEY_f);
  ASSERT_TRUE(Form->Items().SearchEntry.get_visible());
  EXPECT_TRUE(Form->Items().SearchEntry.is_focus());
  EXPECT_STREQ(atk_object_get_name(AccessibleOf(Form->Items().SearchEntry)), "Search items");
  Search("ORCHARD"); // a word of the dropped, read item's text, markup stripped
  EXPECT_EQ(Rows(), TStrings{"Tangerine/Two"});
  EXPECT_EQ(Form->ItemsLabel.get_text(), "1 items found");
  Search("thr"); // the last word as a prefix: the feed's name
  EXPECT_EQ(Rows(), (TStrings{"Hemp/Three", "Hazel/Three"}));
  Search("\"orchard report\"");
  EXPECT_EQ(Rows(), TStrings{"Tangerine/Two"});

  // The search's query language typed as text: never a box, never an error.
  for (const char *Typed : {"NEAR(", "\"", "*", "-", ":", "about OR", "title:hemp", "(oak", "oak)", "^", "\"\"\"",
                            "NOT", "a AND", "{x}", "'", ";", "--", "%", "\\"}) {
    SCOPED_TRACE(Typed);
    Search(Typed);
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(Form->ItemsLabel.get_text(), std::to_string(Form->Items().Count()) + " items found");
  }
  Search("about hemp");
  EXPECT_EQ(Rows(), TStrings{"Hemp/Three"});

  // Escape gives back the list shown before, and its status.
  Key(GDK_KEY_Escape, GdkModifierType(0));
  EXPECT_FALSE(Form->Items().SearchEntry.get_visible());
  EXPECT_EQ(Rows(), Listed);
  EXPECT_EQ(Form->ItemsLabel.get_text(), "2 items ready");
  EXPECT_EQ(Form->Items().Columns(), (TStrings{"Title", "Date"}));

  // Opened from the Sites list's menu too; an emptied entry gives the list back as well.
  Form->PageControl.set_current_page(0);
  for (Gtk::Widget *W : Form->Sites().Menu.get_children())
    if (auto *Entry = dynamic_cast<Gtk::MenuItem *>(W))
      if (Entry->get_label() == "Search items")
        Entry->activate();
  ASSERT_TRUE(Form->Items().SearchEntry.get_visible());
  EXPECT_EQ(Form->PageControl.get_current_page(), 1);
  Search("oak");
  EXPECT_EQ(Rows(), TStrings{"Oak/One"});
  Search("");
  EXPECT_EQ(Rows(), Listed);
  Search("oak");
  // A result shown is read as any item: shown, it is read.
  Select(0);
  EXPECT_NE(PageWith("About oak"), "");
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormLibrary, StarsAndUnreadAgainFromTheMenuAndTheirKeys) {
  RunChain(2);
  Select(0);
  // The menu's entry says what it will do.
  auto Entry = [&](const std::string &Label) -> Gtk::MenuItem * {
    bool Handled = false;
    g_signal_emit_by_name(Form->Items().List.gobj(), "popup-menu", &Handled);
    test::PumpFor(20);
    Gtk::MenuItem *Found = nullptr;
    for (Gtk::Widget *W : Form->Items().Menu.get_children())
      if (auto *Item = dynamic_cast<Gtk::MenuItem *>(W))
        if (Item->get_label() == Label)
          Found = Item;
    Form->Items().Menu.popdown();
    return Found;
  };
  ASSERT_TRUE(Entry("Star"));
  EXPECT_FALSE(Entry("Mark as unread") == nullptr);
  Entry("Star")->activate();
  EXPECT_TRUE(Form->Items().Starred(0));
  EXPECT_EQ(test::CellTextName(Form->Items().List, 0, 0), "Hazel, starred");
  EXPECT_EQ(Form->Sites().NewCell(1), "1");
  ASSERT_TRUE(Entry("Unstar"));
  EXPECT_STREQ(atk_object_get_name(AccessibleOf(*Entry("Unstar"))), "Unstar");
  Key(GDK_KEY_t);
  EXPECT_FALSE(Form->Items().Starred(0));
  EXPECT_EQ(test::CellTextName(Form->Items().List, 0, 0), "Hazel");
  EXPECT_EQ(Form->Sites().NewCell(1), "");

  // Unread again: bold, heard, counted.
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(2)), "1");
  Key(GDK_KEY_u);
  EXPECT_TRUE(Form->Items().Unread(0));
  EXPECT_EQ(test::CellTextName(Form->Items().List, 0, 0), "Hazel, unread");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(2)), "2");
  EXPECT_EQ(Form->Sites().NewCell(0), "2");
  // Kept across a new reading of the feed.
  Key(GDK_KEY_t);
  RunChain(2);
  EXPECT_TRUE(Form->Items().Starred(0));
  EXPECT_TRUE(Form->Items().Unread(0));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormLibrary, NextUnreadWalksAcrossFeedsThenSaysNothingIsLeft) {
  ReadAcrossThreeFeeds();
  RunChain(0); // One: Oak read; Olive and Onion unread
  Key(GDK_KEY_n);
  EXPECT_EQ(Form->Items().Selected(), 1);
  EXPECT_NE(PageWith("About olive"), "");
  Key(GDK_KEY_n);
  EXPECT_EQ(Form->Items().Selected(), 2);
  EXPECT_EQ(UnreadRows(), (std::vector<bool>{false, false, false}));
  // None left in One: "All unread" is listed and its first item shown, from another feed.
  Key(GDK_KEY_n);
  EXPECT_EQ(Form->Items().ListedView(), TLibraryView::AllUnread);
  EXPECT_EQ(Rows(), (TStrings{"Hazel/Three", "Tomato/Two", "Thyme/Two"}));
  EXPECT_EQ(Form->Items().Selected(), 0);
  EXPECT_NE(PageWith("About hazel"), "");
  // Also from the Items list's menu.
  for (Gtk::Widget *W : Form->Items().Menu.get_children())
    if (auto *Entry = dynamic_cast<Gtk::MenuItem *>(W))
      if (Entry->get_label() == "Next unread")
        Entry->activate();
  test::PumpFor(20);
  EXPECT_EQ(Form->Items().Selected(), 1);
  EXPECT_EQ(Form->Sites().NewCell(0), "1");

  // "Mark all as read" on "All unread" asks first; No changes nothing.
  Form->PageControl.set_current_page(0);
  Form->Sites().Select(0);
  Dialogs.Confirmations = {false};
  Form->MarkAllReadClick();
  ASSERT_EQ(Dialogs.Texts(TBoxKind::Confirm).size(), 1u);
  EXPECT_EQ(Form->Sites().NewCell(0), "1");
  Dialogs.Confirmations = {true};
  Form->MarkAllReadClick();
  EXPECT_EQ(NewCells(), (TStrings{"All unread:", "Starred:1", "Today:", "One:", "Two:", "Three:"}));
  EXPECT_EQ(UnreadRows(), (std::vector<bool>{false, false, false}));
  Key(GDK_KEY_n);
  EXPECT_EQ(Form->ItemsLabel.get_text(), "No unread items.");
  EXPECT_EQ(Form->Items().Selected(), 1);
  EXPECT_EQ(Dialogs.Texts(TBoxKind::Confirm).size(), 2u);
  EXPECT_EQ(Dialogs.Shown.size(), 2u);
}

} // namespace
} // namespace vesk
