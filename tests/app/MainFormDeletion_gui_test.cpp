// Deleting an item on the real main window, with two feeds served from a loopback host and the undo
// offer's timer run by hand: "Delete item" and the Delete key take the row out at once with the
// counts, the info bar's Undo brings it back as it was, and once the time has run out the deletion
// stands: a refetch, a restart and the views never list it again. Also from a view and a search.
#include "MainFormTestKit.h"

#include "app/DatedFeeds.h"
#include "app/MainForm.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace vesk {
namespace {

using test::TLoopbackServer;
using TStrings = std::vector<std::string>;

std::string Item(const std::string &Title, int Day) { return test::DatedItem(Title, Day, "About " + Title); }
std::string Rss(const std::string &Channel, const std::string &Items) { return test::DatedRss(Channel, Items); }

TLoopbackServer &Host() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer("127.0.0.1");
    Srv->Route("/one",
               TLoopbackServer::Fixed(200, "OK", Rss("One", Item("Oak", 3) + Item("Olive", 2) + Item("Onion", 1))));
    Srv->Route("/two", TLoopbackServer::Fixed(200, "OK", Rss("Two", Item("Tomato", 5) + Item("Thyme", 4))));
    return Srv;
  }();
  return *S;
}

// A click of the first button in View's rows, through GTK's own delivery (the window sees it first).
void ClickIn(Gtk::TreeView &View) {
  GdkWindow *Bin = View.get_bin_window()->gobj();
  for (GdkEventType Type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent *E = gdk_event_new(Type);
    E->button.window = GDK_WINDOW(g_object_ref(Bin));
    E->button.send_event = TRUE;
    E->button.button = 1;
    E->button.x = 5;
    E->button.y = 5;
    E->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(E, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(Bin))));
    gtk_main_do_event(E);
    gdk_event_free(E);
  }
  test::PumpFor(20);
}

class MainFormDeletion : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    test::WriteCurrentSettings({{"One", Host().Url("/one")}, {"Two", Host().Url("/two")}});
    Begin();
  }
  // A run of the reader whose undo timer is the test's.
  void Begin() {
    Start();
    Form->UndoBar.SetTimer([this](int64_t Milliseconds, std::function<void()> Then) {
      TimerAsked = Milliseconds;
      TimerEnd = std::move(Then);
      return std::function<void()>([this] { TimerEnd = nullptr; });
    });
  }
  void RunOutTheTime() {
    ASSERT_TRUE(TimerEnd) << "no timer runs";
    auto End = std::move(TimerEnd);
    TimerEnd = nullptr;
    End();
    test::PumpFor(20);
  }
  void Select(int Row) {
    Form->Items().Select(Row);
    test::PumpFor(20);
  }
  // The Items list's entry with this label, as its menu shows it now (null when off).
  Gtk::MenuItem *Entry(const std::string &Label) {
    bool Handled = false;
    g_signal_emit_by_name(Form->Items().List.gobj(), "popup-menu", &Handled);
    test::PumpFor(20);
    Gtk::MenuItem *Found = nullptr;
    for (Gtk::Widget *W : Form->Items().Menu.get_children())
      if (auto *Item = dynamic_cast<Gtk::MenuItem *>(W))
        if (Item->get_label() == Label && Item->get_sensitive())
          Found = Item;
    Form->Items().Menu.popdown();
    return Found;
  }
  Gtk::Button *UndoButton() { return BarButton("Undo"); }
  // The info bar's button screen readers know by this name.
  Gtk::Button *BarButton(const std::string &Name) {
    auto *Area = dynamic_cast<Gtk::Container *>(Form->UndoBar.get_action_area());
    if (!Area)
      return nullptr;
    for (Gtk::Widget *W : Area->get_children())
      if (auto *B = dynamic_cast<Gtk::Button *>(W)) {
        const char *Heard = atk_object_get_name(AccessibleOf(*B));
        if (B->get_label() == Name || (Heard && Name == Heard))
          return B;
      }
    return nullptr;
  }
  TStrings Titles() const {
    TStrings T;
    for (int I = 0; I < Form->Items().Count(); ++I)
      T.push_back(Form->Items().Cell(I, 0));
    return T;
  }
  void List(TLibraryView View) {
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(static_cast<int>(View));
    Form->SiteListDblClick();
    test::PumpFor(20);
  }

  int64_t TimerAsked = 0;
  std::function<void()> TimerEnd;
};

TEST_F(MainFormDeletion, DeleteAndUndoInAFeedsListThenTheDeletionStands) {
  RunChain(0);
  ASSERT_EQ(Titles(), (TStrings{"Oak", "Olive", "Onion"}));
  EXPECT_FALSE(Entry("Delete item")) << "nothing selected";
  EXPECT_FALSE(Form->UndoBar.get_visible());
  // Olive starred, and unread again.
  Select(1);
  test::PressKey(*Form, GDK_KEY_t, GDK_CONTROL_MASK);
  test::PressKey(*Form, GDK_KEY_u, GDK_CONTROL_MASK);
  ASSERT_TRUE(Form->Items().Starred(1) && Form->Items().Unread(1));
  ASSERT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");
  ASSERT_EQ(Form->Sites().NewCell(1), "1"); // "Starred"

  ASSERT_TRUE(Entry("Delete item"));
  Entry("Delete item")->activate();
  test::PumpFor(20);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Onion"}));
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "2");
  EXPECT_EQ(Form->Sites().NewCell(0), "2"); // "All unread"
  EXPECT_EQ(Form->Sites().NewCell(1), "");
  EXPECT_TRUE(Form->UndoBar.get_visible());
  EXPECT_TRUE(Form->UndoBar.Offered());
  EXPECT_EQ(TimerAsked, 30000);
  EXPECT_EQ(Form->Items().Selected(), -1);

  // Undo: back in its place as it was, counted again.
  Gtk::Button *Undo = UndoButton();
  ASSERT_TRUE(Undo);
  Undo->clicked();
  test::PumpFor(20);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Olive", "Onion"}));
  EXPECT_TRUE(Form->Items().Starred(1));
  EXPECT_TRUE(Form->Items().Unread(1));
  EXPECT_EQ(test::CellTextName(Form->Items().List, 1, 0), "Olive, unread, starred");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "3");
  EXPECT_EQ(Form->Sites().NewCell(1), "1");
  EXPECT_FALSE(Form->UndoBar.get_visible());
  EXPECT_FALSE(TimerEnd) << "the timer stops with the undo";

  // The Delete key, then the time runs out: the deletion stands, and no refetch brings it back.
  Select(2);
  test::PressKey(Form->Items().List, GDK_KEY_Delete);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Olive"}));
  EXPECT_TRUE(Form->UndoBar.get_visible());
  RunOutTheTime();
  EXPECT_FALSE(Form->UndoBar.get_visible());
  EXPECT_FALSE(Form->UndoBar.Offered());
  RunChain(0);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Olive"}));
  EXPECT_EQ(Form->ItemsLabel.get_text(), "2 items ready");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "2");
  Begin();
  RunChain(0);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Olive"}));
  List(TLibraryView::Today);
  for (const std::string &Title : Titles())
    EXPECT_NE(Title, "Onion");
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// Ctrl+Z undoes while the offer stands; a key or click in the window gives the offer its time
// again; the bar's buttons are named and take the focus; its close button makes the deletion final.
TEST_F(MainFormDeletion, CtrlZUndoesAndTheOfferWaitsForTheUser) {
  RunChain(0);
  Select(1);
  test::PressKey(Form->Items().List, GDK_KEY_Delete);
  ASSERT_EQ(Titles(), (TStrings{"Oak", "Onion"}));
  ASSERT_TRUE(TimerEnd);
  // A key in the window: the time starts again.
  TimerAsked = 0;
  test::PressKey(*Form, GDK_KEY_Down);
  EXPECT_EQ(TimerAsked, 30000);
  EXPECT_TRUE(TimerEnd);
  TimerAsked = 0;
  ClickIn(Form->Items().List);
  EXPECT_EQ(TimerAsked, 30000) << "a click too";
  EXPECT_TRUE(Form->UndoBar.Offered());
  test::PressKey(*Form, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Olive", "Onion"}));
  EXPECT_FALSE(Form->UndoBar.Offered());
  EXPECT_FALSE(Form->UndoBar.get_visible());
  // With no offer Ctrl+Z changes nothing.
  test::PressKey(*Form, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Olive", "Onion"}));

  Select(1);
  test::PressKey(Form->Items().List, GDK_KEY_Delete);
  Gtk::Button *Undo = BarButton("Undo"), *Dismiss = BarButton("Dismiss");
  ASSERT_TRUE(Undo);
  ASSERT_TRUE(Dismiss) << "the close button has a name";
  EXPECT_TRUE(Undo->get_can_focus());
  EXPECT_TRUE(Dismiss->get_can_focus());
  Dismiss->clicked();
  test::PumpFor(20);
  EXPECT_FALSE(Form->UndoBar.Offered());
  EXPECT_FALSE(Form->UndoBar.get_visible());
  EXPECT_FALSE(TimerEnd);
  test::PressKey(*Form, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(Titles(), (TStrings{"Oak", "Onion"})) << "dismissed is final";
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(MainFormDeletion, DeleteFromAViewAndFromASearch) {
  RunChain(0);
  RunChain(1);
  List(TLibraryView::AllUnread);
  ASSERT_EQ(Titles(), (TStrings{"Tomato", "Thyme", "Oak", "Olive", "Onion"}));
  Select(0);
  test::PressKey(Form->Items().List, GDK_KEY_Delete);
  EXPECT_EQ(Titles(), (TStrings{"Thyme", "Oak", "Olive", "Onion"}));

  // From a search's results: the view it hides loses the row too, and Undo brings both back.
  Form->SearchClick();
  Form->Items().SearchEntry.set_text("olive");
  test::PumpFor(300);
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Items().SearchPending(); }, 10000));
  test::PumpFor(20);
  ASSERT_EQ(Titles(), TStrings{"Olive"});
  Select(0);
  ASSERT_TRUE(Entry("Delete item"));
  Entry("Delete item")->activate(); // Tomato's deletion now stands
  EXPECT_EQ(Titles(), TStrings{});
  Form->UndoDeleteClick();
  EXPECT_EQ(Titles(), TStrings{"Olive"});
  Select(0);
  Entry("Delete item")->activate();
  test::PressKey(Form->Items().List, GDK_KEY_Escape);
  EXPECT_EQ(Titles(), (TStrings{"Thyme", "Oak", "Onion"}));
  Form->UndoDeleteClick();
  EXPECT_EQ(Titles(), (TStrings{"Thyme", "Oak", "Olive", "Onion"}));
  // A listing made since the deletion lists the item given back by itself.
  Select(0);
  test::PressKey(Form->Items().List, GDK_KEY_Delete);
  RunChain(1);
  EXPECT_EQ(Titles(), TStrings{});
  Form->UndoDeleteClick();
  EXPECT_EQ(Titles(), TStrings{}) << "the rows of another listing stay as they are";
  RunChain(1);
  EXPECT_EQ(Titles(), TStrings{"Thyme"});
  EXPECT_TRUE(Dialogs.Shown.empty());
}

} // namespace
} // namespace vesk
