// The words that hide items on the real main window, with two feeds served from a loopback host:
// an entry added in the Preferences dialog hides an item from its feed's "New" count, the views, the
// search and its feed's Items list; "Show hidden items" lists it again, dimmed and heard as hidden;
// removing the entry brings it back with its unread mark.
#include "MainFormTestKit.h"

#include "app/DatedFeeds.h"
#include "app/MainForm.h"
#include "app/PreferencesDialog.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "library/Library.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace vesk {
namespace {

using test::TLoopbackServer;
using TStrings = std::vector<std::string>;

// Dated Day seconds after the last local midnight, so "Today" holds them all in the same order as
// "All unread" (a run in the first seconds of a day would see fewer).
std::string Item(const std::string &Title, int Day, const std::string &Text) {
  const std::time_t At = static_cast<std::time_t>(LocalMidnight(std::time(nullptr)) + Day);
  std::tm Utc{};
  gmtime_r(&At, &Utc);
  char Date[64];
  std::strftime(Date, sizeof Date, "%a, %d %b %Y %H:%M:%S GMT", &Utc);
  return "<item><title>" + Title + "</title><guid>id-" + Title + "</guid><pubDate>" + Date +
         "</pubDate><description>" + Text + "</description></item>\n";
}
std::string Rss(const std::string &Channel, const std::string &Items) { return test::DatedRss(Channel, Items); }

TLoopbackServer &Host() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer("127.0.0.1");
    Srv->Route("/one", TLoopbackServer::Fixed(200, "OK",
                                              Rss("One", Item("Garden notes", 3, "About tomatoes") +
                                                             Item("Markets", 2, "<p>Bítcoin <b>surges</b></p>") +
                                                             Item("Bitcoins galore", 1, "Not the same word"))));
    Srv->Route("/two", TLoopbackServer::Fixed(200, "OK",
                                              Rss("Two", Item("BITCOIN in Two", 5, "Again") +
                                                             Item("Hazel", 4, "About hazel"))));
    return Srv;
  }();
  return *S;
}

class MainFormMute : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    test::WriteCurrentSettings({{"One", Host().Url("/one")}, {"Two", Host().Url("/two")}});
    Start();
    RunChain(0);
    RunChain(1);
  }

  // Opens the Preferences dialog (the real one) and runs Edit on its "Hide items containing" list.
  void EditMutedWords(const std::function<void(Gtk::Entry &Words, Gtk::ComboBoxText &Feed, Gtk::TreeView &List,
                                               Gtk::Button &Add, Gtk::Button &Remove)> &Edit) {
    TGtkPreferencesDialog Dialog(Form.get());
    bool Found = false;
    Dialog.Answer = [&](Gtk::Dialog &D) {
      Gtk::Entry *Words = nullptr;
      Gtk::ComboBoxText *Feed = nullptr;
      Gtk::TreeView *List = nullptr;
      Gtk::Button *Add = nullptr, *Remove = nullptr;
      std::function<void(Gtk::Widget &)> Walk = [&](Gtk::Widget &W) {
        const std::string Name = W.get_accessible()->get_name();
        if (auto *E = dynamic_cast<Gtk::Entry *>(&W); E && Name == "Words to hide")
          Words = E;
        else if (auto *C = dynamic_cast<Gtk::ComboBoxText *>(&W); C && Name == "For which feed")
          Feed = C;
        else if (auto *T = dynamic_cast<Gtk::TreeView *>(&W); T && Name == "Hide items containing")
          List = T;
        else if (auto *B = dynamic_cast<Gtk::Button *>(&W)) {
          if (B->get_label() == "_Add")
            Add = B;
          else if (B->get_label() == "_Remove")
            Remove = B;
        }
        if (auto *Box = dynamic_cast<Gtk::Container *>(&W))
          for (Gtk::Widget *Child : Box->get_children())
            Walk(*Child);
      };
      Walk(D);
      Found = Words && Feed && List && Add && Remove;
      if (Found)
        Edit(*Words, *Feed, *List, *Add, *Remove);
      return static_cast<int>(Gtk::RESPONSE_OK);
    };
    Form->SetPreferencesDialog(&Dialog);
    Form->PreferencesClick();
    Form->SetPreferencesDialog(nullptr);
    EXPECT_TRUE(Found) << "the dialog has no list of words that hide items";
    test::PumpFor(20);
  }

  void List(TLibraryView View) {
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(static_cast<int>(View));
    Form->SiteListDblClick();
    test::PumpFor(20);
  }
  TStrings Search(const std::string &Text) {
    Form->SearchClick();
    Form->Items().SearchEntry.set_text(Text);
    test::PumpFor(300);
    EXPECT_TRUE(test::PumpUntil([&] { return !Form->Items().SearchPending(); }, 10000)) << "no answer for " << Text;
    test::PumpFor(20);
    TStrings R = Titles();
    test::PressKey(Form->Items().SearchEntry, GDK_KEY_Escape);
    return R;
  }
  TStrings Titles() const {
    TStrings R;
    for (int I = 0; I < Form->Items().Count(); ++I)
      R.push_back(Form->Items().Cell(I, 0));
    return R;
  }
  TStrings NewCells() const {
    TStrings R;
    for (int I = 0; I < Form->Sites().Count(); ++I)
      R.push_back(Form->Sites().Cell(I, 0) + ":" + Form->Sites().NewCell(I));
    return R;
  }
  // Whether the row's picture and title are drawn dimmed (as the theme draws what is not in use).
  std::vector<bool> DimmedCells(int Row) {
    Gtk::TreeViewColumn *Title = Form->Items().List.get_column(0);
    Glib::RefPtr<Gtk::TreeModel> Model = Form->Items().List.get_model();
    Title->cell_set_cell_data(Model, Model->children()[static_cast<unsigned>(Row)], false, false);
    std::vector<bool> Dimmed;
    for (Gtk::CellRenderer *Cell : Title->get_cells())
      Dimmed.push_back(!Cell->property_sensitive());
    return Dimmed;
  }
  Gtk::CheckMenuItem *ShowHiddenEntry() {
    for (Gtk::Widget *W : Form->Items().Menu.get_children())
      if (auto *Check = dynamic_cast<Gtk::CheckMenuItem *>(W); Check && Check->get_label() == SShowHiddenItems)
        return Check;
    return nullptr;
  }
};

TEST_F(MainFormMute, AMutedWordHidesItsItemsUntilShownOnRequest) {
  EXPECT_EQ(NewCells(), (TStrings{"All unread:5", "Starred:", "Today:5", "One:3", "Two:2"}));
  EditMutedWords([](Gtk::Entry &Words, Gtk::ComboBoxText &, Gtk::TreeView &List, Gtk::Button &Add, Gtk::Button &) {
    Words.set_text("  ");
    Add.clicked(); // nothing to hide: no entry
    Words.set_text("bitcoin");
    Words.activate();
    EXPECT_EQ(List.get_model()->children().size(), 1u);
  });
  // Kept in the store, not in the settings file.
  EXPECT_EQ(Form->Library()->MutedEntries(), (std::vector<TMutedEntry>{{"bitcoin", ""}}));
  std::ifstream Settings(Form->SettingsPath());
  const std::string SettingsText((std::istreambuf_iterator<char>(Settings)), std::istreambuf_iterator<char>());
  EXPECT_NE(SettingsText.find("[Reader]"), std::string::npos);
  EXPECT_EQ(SettingsText.find("bitcoin"), std::string::npos);
  EXPECT_EQ(NewCells(), (TStrings{"All unread:3", "Starred:", "Today:3", "One:2", "Two:1"}));

  List(TLibraryView::AllUnread);
  EXPECT_EQ(Titles(), (TStrings{"Hazel", "Garden notes", "Bitcoins galore"}));
  List(TLibraryView::Today);
  EXPECT_EQ(Titles(), (TStrings{"Hazel", "Garden notes", "Bitcoins galore"}));
  EXPECT_EQ(Search("bitcoin "), TStrings{});
  EXPECT_EQ(Search("bitcoin"), TStrings{"Bitcoins galore"}) << "the word being typed is a prefix";
  EXPECT_EQ(Search("tomatoes"), TStrings{"Garden notes"});

  // The feed's own list leaves it out; "Show hidden items" lists it, dimmed, heard as hidden.
  RunChain(0);
  EXPECT_EQ(Titles(), (TStrings{"Garden notes", "Bitcoins galore"}));
  EXPECT_EQ(Form->ItemsLabel.get_text(), "2 items ready");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "2");
  Gtk::CheckMenuItem *ShowHidden = ShowHiddenEntry();
  ASSERT_NE(ShowHidden, nullptr);
  EXPECT_FALSE(ShowHidden->get_active());
  ShowHidden->activate();
  test::PumpFor(20);
  EXPECT_TRUE(Form->ShowHiddenItems());
  EXPECT_EQ(Titles(), (TStrings{"Garden notes", "Markets", "Bitcoins galore"}));
  EXPECT_EQ((std::vector<bool>{Form->Items().Hidden(0), Form->Items().Hidden(1), Form->Items().Hidden(2)}),
            (std::vector<bool>{false, true, false}));
  EXPECT_EQ(DimmedCells(1), (std::vector<bool>{true, true}));
  EXPECT_EQ(DimmedCells(0), (std::vector<bool>{false, false}));
  EXPECT_FALSE(Form->Items().Unread(1)) << "a hidden item is not new";
  std::string Heard;
  EXPECT_EQ(test::CellTextName(Form->Items().List, 1, 0, &Heard), "Markets, hidden");
  EXPECT_EQ(Heard, "hidden");
  EXPECT_EQ(test::CellTextName(Form->Items().List, 0, 0, &Heard), "Garden notes, unread");
  EXPECT_EQ(Form->Sites().NewCell(test::FeedRow(0)), "2");
  // It stays on for the next listing, and off lists them without it again.
  RunChain(1);
  EXPECT_EQ(Titles(), (TStrings{"BITCOIN in Two", "Hazel"}));
  EXPECT_TRUE(Form->Items().Hidden(0));
  ShowHidden->activate();
  test::PumpFor(20);
  EXPECT_EQ(Titles(), TStrings{"Hazel"});

  // The entry removed: the items are back, with the unread marks they had.
  EditMutedWords([](Gtk::Entry &, Gtk::ComboBoxText &, Gtk::TreeView &List, Gtk::Button &, Gtk::Button &Remove) {
    EXPECT_FALSE(Remove.get_sensitive()) << "nothing selected";
    List.get_selection()->select(Gtk::TreeModel::Path("0"));
    Remove.clicked();
  });
  EXPECT_EQ(Form->Library()->MutedEntries(), std::vector<TMutedEntry>{});
  EXPECT_EQ(Titles(), (TStrings{"BITCOIN in Two", "Hazel"}));
  EXPECT_EQ(NewCells(), (TStrings{"All unread:5", "Starred:", "Today:5", "One:3", "Two:2"}));
}

TEST_F(MainFormMute, AnEntryForOneFeedHidesNothingElsewhere) {
  EditMutedWords([](Gtk::Entry &Words, Gtk::ComboBoxText &Feed, Gtk::TreeView &, Gtk::Button &Add, Gtk::Button &) {
    Feed.set_active(2); // Every feed, One, Two
    Words.set_text("bitcoin");
    Add.clicked();
  });
  EXPECT_EQ(Form->Library()->MutedEntries(),
            (std::vector<TMutedEntry>{{"bitcoin", TReaderMemory::FeedKey(Host().Url("/two"))}}));
  EXPECT_EQ(NewCells(), (TStrings{"All unread:4", "Starred:", "Today:4", "One:3", "Two:1"}));
  List(TLibraryView::AllUnread);
  EXPECT_EQ(Titles(), (TStrings{"Hazel", "Garden notes", "Markets", "Bitcoins galore"}));
  // A new run keeps the list.
  Start();
  EXPECT_EQ(NewCells(), (TStrings{"All unread:4", "Starred:", "Today:4", "One:3", "Two:1"}));
}

} // namespace
} // namespace vesk
