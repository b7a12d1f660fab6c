// The reader's memory on the real main window, with a feed served from 127.0.0.1 whose answers
// the test scripts: the conditional request headers over a sequence of answers and across a
// restart, a 304 listing the kept copy, the kept copy listed after a failed download's box, new
// items in bold with "unread" for screen readers, the "New" counts, a shown page marking its item
// read, "Mark all as read" from the context menus, and the store's faults as the window tells them.
#include "MainFormTestKit.h"

#include "app/MainForm.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "controls/Accessible.h"
#include "support/KeptCopy.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TLoopbackServer;

std::string Feed(const std::vector<std::string> &Titles) {
  std::string Items;
  for (const std::string &T : Titles)
    Items +=
        "<item><title>" + T + "</title><guid>id-" + T + "</guid><description>About " + T + "</description></item>\n";
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Remembered</title>"
         "<link>http://127.0.0.1/</link><description>Scripted</description>\n" +
         Items + "</channel></rss>\n";
}

struct TAnswer {
  int Status;
  std::string ETag, LastModified, Body;
};

// The conditional headers of each request, and the answers still to give (the last one repeats).
struct TScript {
  std::mutex Lock;
  std::deque<TAnswer> Answers;
  std::vector<std::pair<std::string, std::string>> Seen; // If-None-Match, If-Modified-Since ("-": absent)
};
TScript &Script() {
  static TScript S;
  return S;
}

std::string HeaderValue(const std::string &Headers, const std::string &Name) {
  size_t Start = 0;
  while (Start < Headers.size()) {
    size_t End = Headers.find("\r\n", Start);
    if (End == std::string::npos)
      End = Headers.size();
    const std::string Line = Headers.substr(Start, End - Start);
    const size_t Colon = Line.find(':');
    if (Colon != std::string::npos && g_ascii_strcasecmp(Line.substr(0, Colon).c_str(), Name.c_str()) == 0)
      return Line.substr(Line.find_first_not_of(' ', Colon + 1));
    Start = End + 2;
  }
  return "-";
}

TLoopbackServer &Server() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer;
    Srv->Route("/feed", [](int Fd, const test::THttpRequest &R) {
      TAnswer A;
      {
        std::lock_guard<std::mutex> G(Script().Lock);
        Script().Seen.emplace_back(HeaderValue(R.Headers, "If-None-Match"),
                                   HeaderValue(R.Headers, "If-Modified-Since"));
        A = Script().Answers.front();
        if (Script().Answers.size() > 1)
          Script().Answers.pop_front();
      }
      std::string Extra = "Content-Type: text/xml\r\n";
      if (!A.ETag.empty())
        Extra += "ETag: " + A.ETag + "\r\n";
      if (!A.LastModified.empty())
        Extra += "Last-Modified: " + A.LastModified + "\r\n";
      TLoopbackServer::Reply(Fd, A.Status, A.Status == 304 ? "Not Modified" : "Whatever", A.Body, Extra,
                             A.Status != 304);
    });
    return Srv;
  }();
  return *S;
}

const std::string SMon = "Mon, 14 Dec 2026 10:00:00 GMT", STue = "Tue, 15 Dec 2026 10:00:00 GMT";
const std::string SThree = Feed({"One", "Two", "Three"});

class MainFormMemory : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    test::InstallNoHostResolver();
    {
      std::lock_guard<std::mutex> G(Script().Lock);
      Script().Answers.clear();
      Script().Seen.clear();
    }
    ::mkdir(Kept().c_str(), 0700);
    test::WriteCurrentSettings({{"Remembered", Server().Url("/feed")},
                                {"Other", "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/x"}});
  }

  void Answer(std::vector<TAnswer> Answers) {
    std::lock_guard<std::mutex> G(Script().Lock);
    Script().Answers.assign(Answers.begin(), Answers.end());
  }
  std::vector<std::pair<std::string, std::string>> Seen() {
    std::lock_guard<std::mutex> G(Script().Lock);
    return Script().Seen;
  }

  std::vector<std::string> Titles() const {
    std::vector<std::string> R;
    for (int I = 0; I < Form->Items().Count(); ++I)
      R.push_back(Form->Items().Cell(I, 0));
    return R;
  }
};

TEST_F(MainFormMemory, ConditionalRequestsSendBackWhatTheServerSent) {
  Start();
  const std::string V1 = "\"v1\"", V2 = "W/\"v2\"", V3 = "\"v3 with space\"";
  Answer({{200, V1, SMon, SThree}, {304, "", "", ""}, {304, V2, "", ""}, {200, V3, STue, SThree}, {304, "", "", ""}});
  using TPair = std::pair<std::string, std::string>;

  RunChain(); // the first request sends neither
  EXPECT_EQ(Seen().back(), TPair("-", "-"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"One", "Two", "Three"}));

  RunChain(); // 304: the same rows, no box, the design's texts
  EXPECT_EQ(Seen().back(), TPair(V1, SMon));
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"One", "Two", "Three"}));
  ASSERT_GE(Labels.size(), 3u);
  EXPECT_EQ(Labels.front(), "downloading...");
  EXPECT_EQ(Labels[Labels.size() - 2], "reading...");
  EXPECT_EQ(Labels.back(), "3 items ready");
  EXPECT_EQ(Form->PageControl.get_current_page(), 1);
  EXPECT_TRUE(Content->get_visible());

  RunChain(); // a 304 with a new ETag ...
  EXPECT_EQ(Seen().back(), TPair(V1, SMon));
  RunChain(); // ... which the next request sends, with the Last-Modified kept
  EXPECT_EQ(Seen().back(), TPair(V2, SMon));
  RunChain(); // after a 200 with the same body and new validators, the new ones
  EXPECT_EQ(Seen().back(), TPair(V3, STue));
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(test::FilesIn(Downloads.Path()).empty()) << "a download file was left";
  EXPECT_EQ(test::FilesIn(Kept()), std::vector<std::string>{KeptCopyName(Server().Url("/feed"))});

  Start(); // a new run sends them too
  RunChain();
  EXPECT_EQ(Seen().back(), TPair(V3, STue));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(Seen().size(), 6u);
}

TEST_F(MainFormMemory, A304WithoutAKeptCopyIsAskedAgainPlainly) {
  Start();
  Answer({{200, "\"a\"", "", SThree}, {304, "", "", ""}, {200, "\"b\"", "", Feed({"Four"})}});
  RunChain();
  std::filesystem::remove_all(Kept()); // the cache folder emptied by hand
  ::mkdir(Kept().c_str(), 0700);
  RunChain();
  const auto S = Seen();
  ASSERT_EQ(S.size(), 3u);
  EXPECT_EQ(S[1].first, "\"a\"");
  EXPECT_EQ(S[2].first, "-");
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(Titles(), std::vector<std::string>{"Four"});
}

TEST_F(MainFormMemory, AFailedDownloadShowsItsBoxThenTheKeptCopy) {
  Start();
  Answer({{200, "", "", SThree}, {503, "", "", "busy"}});
  RunChain();
  Form->Items().Select(0); // read
  test::PumpFor(50);
  int RowsAtTheBox = -1;
  Dialogs.OnShow = [&](const test::TShownBox &) { RowsAtTheBox = Form->Items().Count(); };
  RunChain();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Error, cannot download (code 503)");
  EXPECT_EQ(Dialogs.Shown[0].Kind, TBoxKind::Information);
  EXPECT_EQ(RowsAtTheBox, 0) << "the box comes first";
  EXPECT_EQ(Titles(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(Form->Items().Unread(0), false);
  EXPECT_EQ(Form->Items().Unread(1), true);
  const std::string Label = Form->ItemsLabel.get_text();
  EXPECT_EQ(Label.rfind("3 items ready, copy of ", 0), 0u) << Label;
  EXPECT_EQ(Label.size(), std::string("3 items ready, copy of 2026-12-14 10:00").size()) << Label;
  EXPECT_TRUE(Form->DownloadBt.get_sensitive());
  EXPECT_TRUE(test::FilesIn(Downloads.Path()).empty());
  EXPECT_EQ(test::FilesIn(Kept()).size(), 1u) << "the kept copy stays";

  // A feed without a kept copy fails as it always has.
  Dialogs.OnShow = nullptr;
  Form->Sites().Select(test::FeedRow(1));
  Form->DownloadBtClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning(); }, 5000));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 30000));
  EXPECT_EQ(Dialogs.Shown.back().Text, "Service unavailable.");
  EXPECT_EQ(Form->Items().Count(), 0);
  EXPECT_EQ(Form->ItemsLabel.get_text(), "");
}

// The accessible of the Title cell's text in a row of ItemList.
std::string TitleCellName(TMainForm &Form, int Row, std::string *Description = nullptr) {
  return test::CellTextName(Form.Items().List, Row, 0, Description);
}

std::string SitesCellName(TMainForm &Form, int Row, int Column) {
  AtkObject *Cell = atk_table_ref_at(ATK_TABLE(AccessibleOf(Form.Sites().List)), Row, Column);
  if (!Cell)
    return "(no cell)";
  const char *N = atk_object_get_name(Cell);
  std::string Name = N ? N : "";
  g_object_unref(Cell);
  return Name;
}

Gtk::MenuItem *MenuEntry(Gtk::Menu &Menu, const std::string &Label) {
  for (Gtk::Widget *W : Menu.get_children())
    if (auto *Item = dynamic_cast<Gtk::MenuItem *>(W))
      if (Item->get_label() == Label)
        return Item;
  return nullptr;
}

TEST_F(MainFormMemory, UnreadItemsAreBoldCountedAndHeardUntilRead) {
  Start();
  Answer({{200, "", "", SThree}, {200, "", "", Feed({"Zero", "Three", "Two", "One"})}});
  RunChain();
  for (int Row = 0; Row < 3; ++Row) {
    SCOPED_TRACE(Row);
    EXPECT_TRUE(Form->Items().Unread(Row));
    std::string Description;
    EXPECT_EQ(TitleCellName(*Form, Row, &Description), Form->Items().Cell(Row, 0) + ", unread");
    EXPECT_EQ(Description, "unread");
  }
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(1)), "");
  // The column is named, right after the name, and its cells are read out.
  AtkObject *Sites = AccessibleOf(Form->Sites().List);
  EXPECT_EQ(atk_table_get_n_columns(ATK_TABLE(Sites)), 3);
  AtkObject *Header = atk_table_get_column_header(ATK_TABLE(Sites), 1);
  ASSERT_TRUE(Header);
  EXPECT_STREQ(atk_object_get_name(Header), "New");
  EXPECT_EQ(SitesCellName(*Form, test::FeedRow(0), 1), "3");
  EXPECT_EQ(SitesCellName(*Form, test::FeedRow(1), 1), "");

  // Showing an item's page marks it read.
  Form->Items().Select(1);
  test::PumpFor(50);
  EXPECT_FALSE(Form->Items().Unread(1));
  EXPECT_EQ(TitleCellName(*Form, 1), "Two");
  EXPECT_EQ(TitleCellName(*Form, 0), "One, unread");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "2");
  EXPECT_EQ(SitesCellName(*Form, test::FeedRow(0), 1), "2");

  // Reordered with one item more: only that one is new; the read one stays read.
  RunChain();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Zero", "Three", "Two", "One"}));
  EXPECT_EQ((std::vector<bool>{Form->Items().Unread(0), Form->Items().Unread(1), Form->Items().Unread(2),
                               Form->Items().Unread(3)}),
            (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");

  // The counts come back with a new run, before any download.
  Start();
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");

  // "Mark all as read" from the Sites list's menu, whose entries all have names.
  std::vector<std::string> Labels;
  for (Gtk::Widget *W : Form->Sites().Menu.get_children())
    if (auto *Item = dynamic_cast<Gtk::MenuItem *>(W))
      if (!dynamic_cast<Gtk::SeparatorMenuItem *>(W)) {
        Labels.push_back(Item->get_label());
        EXPECT_EQ(atk_object_get_name(AccessibleOf(*Item)), Item->get_label());
      }
  EXPECT_EQ(Labels, (std::vector<std::string>{"Download", "Add", "Edit", "Delete", "Mark all as read", "Search items",
                                              "Refresh all", "Preferences...", "Import subscriptions...",
                                              "Export subscriptions...", "Pause updates", "Feed status..."}));
  Gtk::MenuItem *MarkAll = MenuEntry(Form->Sites().Menu, "Mark all as read");
  ASSERT_TRUE(MarkAll);
  Form->Sites().Select(test::FeedRow(0));
  MarkAll->activate();
  test::PumpFor(20);
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "");
  EXPECT_EQ(Form->Memory().UnreadCount(Server().Url("/feed")), 0);
}

TEST_F(MainFormMemory, TheItemsMenuAndItsKeyMarkTheListedFeed) {
  Start();
  Answer({{200, "", "", SThree}});
  RunChain();
  Gtk::MenuItem *MarkAll = MenuEntry(Form->Items().Menu, "Mark all as read");
  ASSERT_TRUE(MarkAll);
  EXPECT_EQ(atk_object_get_name(AccessibleOf(*MarkAll)), std::string("Mark all as read"));
  for (const char *Label : {"Show", "Mark all as read"})
    EXPECT_TRUE(MenuEntry(Form->Items().Menu, Label)) << Label;
  // Ctrl+M on the Items tab: the listed feed, all read.
  ASSERT_EQ(Form->PageControl.get_current_page(), 1);
  test::PressKey(*Form, GDK_KEY_m, GDK_CONTROL_MASK);
  for (int Row = 0; Row < 3; ++Row) {
    EXPECT_FALSE(Form->Items().Unread(Row));
    EXPECT_EQ(TitleCellName(*Form, Row), Form->Items().Cell(Row, 0));
  }
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "");

  // The right button on a feed row opens the Sites menu.
  Form->PageControl.set_current_page(0);
  test::PumpFor(50);
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Sites().List.get_bin_window() && Form->get_mapped(); }, 5000));
  Gdk::Rectangle Cell;
  Form->Sites().List.get_cell_area(Gtk::TreeModel::Path(std::to_string(test::FeedRow(1))), *Form->Sites().List.get_column(0),
                               Cell);
  GdkEvent *E = gdk_event_new(GDK_BUTTON_PRESS);
  E->button.window = GDK_WINDOW(g_object_ref(Form->Sites().List.get_bin_window()->gobj()));
  E->button.send_event = TRUE;
  E->button.x = Cell.get_x() + 5;
  E->button.y = Cell.get_y() + Cell.get_height() / 2.0;
  E->button.button = 3;
  gdk_event_set_device(E, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(Form->Sites().List.gobj()), E);
  gdk_event_free(E);
  EXPECT_TRUE(test::PumpUntil([&] { return Form->Sites().Menu.get_visible(); }, 3000));
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(1)) << "the row under the pointer is selected first";
  Form->Sites().Menu.popdown();
  // Shift+F10 (the widget's menu binding) opens it from the keyboard.
  Form->Sites().List.grab_focus();
  bool Handled = false;
  g_signal_emit_by_name(Form->Sites().List.gobj(), "popup-menu", &Handled);
  EXPECT_TRUE(Handled);
  EXPECT_TRUE(test::PumpUntil([&] { return Form->Sites().Menu.get_visible(); }, 3000));
  Form->Sites().Menu.popdown();
}

// A renamed feed keeps its memory, a new address starts afresh, a deleted feed is forgotten (its
// kept copy too), while another feed of the same address keeps the memory they share.
TEST_F(MainFormMemory, EditingAndDeletingFeedsKeepOrForgetTheirMemory) {
  const std::string Url = Server().Url("/feed");
  test::WriteCurrentSettings({{"Remembered", Url}, {"Twin", Url}, {"Third", Url}});
  Start();
  Answer({{200, "\"e\"", "", SThree}});
  RunChain();
  ASSERT_EQ(Form->Sites().NewCell(test::FeedRow(1)), "3");
  Form->PageControl.set_current_page(0);

  // Renamed: the same address, the same memory.
  Dialogs.Answers = {std::string("Renamed"), Url};
  Form->Sites().Select(test::FeedRow(0));
  Form->EditBtClick();
  EXPECT_EQ(Form->Sites().Cell(test::FeedRow(0), 0), "Renamed");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");
  // One of three with the address deleted: the others keep it.
  Dialogs.Confirmations = {true};
  Form->Sites().Select(test::FeedRow(2));
  Form->DeleteBtClick();
  EXPECT_EQ(Form->Sites().Count(), test::FeedRow(2));
  EXPECT_EQ(Form->Memory().UnreadCount(Url), 3);
  // A new address for the second: still one feed with the old one.
  Dialogs.Answers = {std::string("Twin"), Url + "?v=2"};
  Form->Sites().Select(test::FeedRow(1));
  Form->EditBtClick();
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(1)), "");
  EXPECT_EQ(Form->Memory().UnreadCount(Url), 3);
  // The last feed of the address deleted: its memory and kept copy go.
  Dialogs.Confirmations = {true};
  Form->Sites().Select(test::FeedRow(0));
  Form->DeleteBtClick();
  EXPECT_FALSE(Form->Memory().Store()->Feed(Url).Known);
  EXPECT_TRUE(test::FilesIn(Kept()).empty());
  // Added again, it starts afresh: the first request sends no validators.
  Dialogs.Answers = {std::string("Back"), Url};
  Form->AddBtClick();
  ASSERT_EQ(Form->Sites().Cell(test::FeedRow(1), 0), "Back");
  RunChain(1);
  EXPECT_EQ(Seen().back().first, "-");
  EXPECT_TRUE(Form->Items().Unread(0));
}

TEST_F(MainFormMemory, ADamagedStoreIsSetAsideWithOneBox) {
  test::WriteFileBytes(StorePath(), std::string(9000, 'x'));
  Start();
  EXPECT_EQ(Dialogs.Texts(TBoxKind::Plain), std::vector<std::string>{SStoreRecreated});
  Answer({{200, "", "", SThree}});
  RunChain();
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");
  Start();
  EXPECT_EQ(Dialogs.Texts(TBoxKind::Plain).size(), 1u) << "the new store opens quietly";
}

TEST_F(MainFormMemory, AStoreThatCantBeWrittenLeavesTheReaderAsItWas) {
  // A file where the store's folder should be: nothing can be made there.
  test::WriteFileBytes(Store.File("blocked"), "");
  test::TWindowStart Blocked;
  Blocked.Feeds.reset();
  Blocked.Content = false;
  Blocked.Before = [this](TMainForm &F) { F.SetStorePaths(Store.File("blocked/reader.db"), Kept()); };
  TWindowTest::Start(Blocked);
  EXPECT_EQ(Form->ItemsLabel.get_text(), SStoreNotWritable);
  EXPECT_TRUE(Dialogs.Shown.empty());
  Answer({{200, "\"e\"", "", SThree}});
  RunChain();
  EXPECT_EQ(Form->ItemsLabel.get_text(), "3 items ready");
  EXPECT_FALSE(Form->Items().Unread(0));
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "");
  RunChain();
  EXPECT_EQ(Seen().back().first, "-") << "nothing remembered, nothing sent";
  EXPECT_TRUE(test::FilesIn(Kept()).empty());
}

TEST_F(MainFormMemory, AFullDiskIsToldOnceAndTheStoreStaysAsItWas) {
  Start();
  std::vector<std::string> Many;
  for (int I = 0; I < 400; ++I)
    Many.push_back("An item with a title long enough to need pages " + std::to_string(I));
  Answer({{200, "\"1\"", "", SThree}, {200, "\"2\"", "", Feed(Many)}});
  RunChain();
  ASSERT_TRUE(Form->Memory().Store());
  TStatement Pages(Form->Memory().Store()->Handle(), "PRAGMA page_count");
  ASSERT_TRUE(Pages.Step());
  Form->Memory().Store()->LimitPages(static_cast<int>(Pages.Int(0)));
  RunChain();
  EXPECT_EQ(Form->ItemsLabel.get_text(), SStoreNotWritable);
  EXPECT_EQ(Form->Items().Count(), 400);
  EXPECT_EQ(Form->Memory().Validators(Server().Url("/feed")).ETag, "\"1\"");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");
  RunChain();
  EXPECT_EQ(Form->ItemsLabel.get_text(), "400 items ready") << "told once";
}

} // namespace
} // namespace vesk
