// The GTK dialog service on a real display: each box is found while it runs modally, its
// caption, kind, text and (for the input query) entry are checked, and it is answered.
#include "platform/Dialogs.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vesk;

namespace {

class GtkEnv : public ::testing::Environment {
public:
  void SetUp() override { Kit = std::make_unique<Gtk::Main>(); }
  std::unique_ptr<Gtk::Main> Kit;
};
const auto *Env = ::testing::AddGlobalTestEnvironment(new GtkEnv);

// Answers the next dialog that shows with Answer (run from the main loop while it is modal).
void WhenShown(std::function<void(Gtk::Dialog &)> Answer) {
  auto Poll = std::make_shared<sigc::connection>();
  *Poll = Glib::signal_timeout().connect(
      [Answer, Poll]() {
        for (Gtk::Window *W : Gtk::Window::list_toplevels()) {
          auto *D = dynamic_cast<Gtk::Dialog *>(W);
          if (D && D->get_visible() && D->get_mapped()) {
            Answer(*D);
            return false;
          }
        }
        return true;
      },
      20);
}

template <class T> T *FindChild(Gtk::Widget &Root) {
  if (auto *Hit = dynamic_cast<T *>(&Root))
    return Hit;
  if (auto *C = dynamic_cast<Gtk::Container *>(&Root))
    for (Gtk::Widget *Child : C->get_children())
      if (T *Hit = FindChild<T>(*Child))
        return Hit;
  return nullptr;
}

struct TBoxSeen {
  std::string Title, Text;
  Gtk::MessageType Type = Gtk::MESSAGE_OTHER;
};

TBoxSeen Answer(Gtk::Dialog &D, int Response) {
  TBoxSeen S;
  S.Title = D.get_title();
  if (auto *M = dynamic_cast<Gtk::MessageDialog *>(&D)) {
    S.Text = M->property_text().get_value();
    S.Type = M->property_message_type().get_value();
  }
  D.response(Response);
  return S;
}

TEST(GtkDialogs, MessageBoxesHaveTheirCaptionsAndKinds) {
  TGtkDialogService Service;
  struct {
    std::function<void()> Show;
    const char *Title, *Text;
    Gtk::MessageType Type;
  } Cases[] = {
      {[&] { Service.ShowInformation("Error: Page not found."); }, "Information", "Error: Page not found.",
       Gtk::MESSAGE_INFO},
      {[&] { Service.ShowPlain("Error, no RSS format."); }, "Vesk RSS News Reader", "Error, no RSS format.",
       Gtk::MESSAGE_OTHER},
      {[&] { Service.ShowError("Element does not contain a single text node"); }, "Vesk RSS News Reader",
       "Element does not contain a single text node.", Gtk::MESSAGE_ERROR},
  };
  for (const auto &C : Cases) {
    TBoxSeen Seen;
    WhenShown([&](Gtk::Dialog &D) { Seen = Answer(D, Gtk::RESPONSE_OK); });
    C.Show();
    EXPECT_EQ(Seen.Title, C.Title);
    EXPECT_EQ(Seen.Text, C.Text);
    EXPECT_EQ(Seen.Type, C.Type);
  }
}

TEST(GtkDialogs, ConfirmationAnswersYesOrNo) {
  TGtkDialogService Service;
  for (int Response : {Gtk::RESPONSE_YES, Gtk::RESPONSE_NO, Gtk::RESPONSE_DELETE_EVENT}) {
    TBoxSeen Seen;
    WhenShown([&](Gtk::Dialog &D) { Seen = Answer(D, Response); });
    bool Yes = Service.Confirm("Feed \"News\" will be deleted, continue?");
    EXPECT_EQ(Yes, Response == Gtk::RESPONSE_YES);
    EXPECT_EQ(Seen.Type, Gtk::MESSAGE_QUESTION);
    EXPECT_EQ(Seen.Text, "Feed \"News\" will be deleted, continue?");
  }
}

TEST(GtkDialogs, InputQueryOffersTheValueSelectedAndKeepsAtMost255) {
  TGtkDialogService Service;
  std::string Title, Prompt, Offered;
  int Start = -1, End = -1, Max = 0;
  WhenShown([&](Gtk::Dialog &D) {
    Title = D.get_title();
    Gtk::Entry *E = FindChild<Gtk::Entry>(D);
    Gtk::Label *L = FindChild<Gtk::Label>(D);
    ASSERT_TRUE(E && L);
    Prompt = L->get_text();
    Offered = E->get_text();
    E->get_selection_bounds(Start, End);
    Max = E->get_max_length();
    E->set_text(std::string(300, 'y'));
    D.response(Gtk::RESPONSE_OK);
  });
  std::string Value = "http://";
  ASSERT_TRUE(Service.InputQuery("Creating new RSS feed", "Enter feed address", Value));
  EXPECT_EQ(Title, "Creating new RSS feed");
  EXPECT_EQ(Prompt, "Enter feed address");
  EXPECT_EQ(Offered, "http://");
  EXPECT_EQ(Start, 0);
  EXPECT_EQ(End, 7);
  EXPECT_EQ(Max, 255);
  EXPECT_EQ(Value, std::string(255, 'y'));

  WhenShown([](Gtk::Dialog &D) { D.response(Gtk::RESPONSE_CANCEL); });
  std::string Kept = "News";
  EXPECT_FALSE(Service.InputQuery("Editing RSS feed", "Enter feed name", Kept));
  EXPECT_EQ(Kept, "News");
  WhenShown([](Gtk::Dialog &D) { D.response(Gtk::RESPONSE_DELETE_EVENT); }); // closed
  EXPECT_FALSE(Service.InputQuery("Editing RSS feed", "Enter feed name", Kept));
}

// Runs the main loop (inside the modal dialog's own loop) until Done() or about five seconds.
void WaitFor(const std::function<bool()> &Done) {
  for (int i = 0; i < 500 && !Done(); ++i) {
    while (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    g_usleep(10000);
  }
}

// An address copied with its line break (or more lines) is pasted as its first line only.
TEST(GtkDialogs, InputQueryPastesOneLine) {
  TGtkDialogService Service;
  const std::string Pasted[] = {"http://x.test/feed.xml\n", "http://x.test/feed.xml\r\nsecond line\n"};
  for (const std::string &Clip : Pasted) {
    std::string Seen;
    WhenShown([&](Gtk::Dialog &D) {
      Gtk::Entry *E = FindChild<Gtk::Entry>(D);
      ASSERT_TRUE(E);
      Gtk::Clipboard::get()->set_text(Clip);
      E->set_text("");
      E->paste_clipboard();
      WaitFor([&] { return !E->get_text().empty(); });
      Seen = E->get_text();
      D.response(Gtk::RESPONSE_OK);
    });
    std::string Value = "http://";
    ASSERT_TRUE(Service.InputQuery("Creating new RSS feed", "Enter feed address", Value));
    EXPECT_EQ(Seen, "http://x.test/feed.xml");
    EXPECT_EQ(Value, "http://x.test/feed.xml");
  }
}

// The 255-character limit holds for typing; a longer stored value is offered and kept whole.
TEST(GtkDialogs, InputQueryKeepsALongerValueWhole) {
  TGtkDialogService Service;
  const std::string Long = "http://x.test/" + std::string(300, 'a');
  std::string Offered, AfterTyping;
  WhenShown([&](Gtk::Dialog &D) {
    Gtk::Entry *E = FindChild<Gtk::Entry>(D);
    ASSERT_TRUE(E);
    Offered = E->get_text();
    int Pos = E->get_text_length();
    E->insert_text("b", 1, Pos); // typing at the end of a value past the limit adds nothing
    AfterTyping = E->get_text();
    D.response(Gtk::RESPONSE_OK);
  });
  std::string Value = Long;
  ASSERT_TRUE(Service.InputQuery("Editing RSS feed", "Enter feed address", Value));
  EXPECT_EQ(Offered, Long);
  EXPECT_EQ(AfterTyping, Long);
  EXPECT_EQ(Value, Long);

  // Once the person replaces it, the limit applies again.
  WhenShown([&](Gtk::Dialog &D) {
    Gtk::Entry *E = FindChild<Gtk::Entry>(D);
    ASSERT_TRUE(E);
    E->set_text(std::string(400, 'c'));
    D.response(Gtk::RESPONSE_OK);
  });
  ASSERT_TRUE(Service.InputQuery("Editing RSS feed", "Enter feed address", Value));
  EXPECT_EQ(Value, std::string(255, 'c'));
}

// What a screen reader finds in each box: an alert whose text is a label inside it; the input
// box's entry is labelled by its prompt.
std::vector<std::string> LabelTexts(AtkObject *Object) {
  std::vector<std::string> Texts;
  if (atk_object_get_role(Object) == ATK_ROLE_LABEL && atk_object_get_name(Object))
    Texts.push_back(atk_object_get_name(Object));
  for (int I = 0; I < atk_object_get_n_accessible_children(Object); ++I) {
    AtkObject *Child = atk_object_ref_accessible_child(Object, I);
    for (const std::string &T : LabelTexts(Child))
      Texts.push_back(T);
    g_object_unref(Child);
  }
  return Texts;
}

TEST(GtkDialogs, MessageBoxesAreAlertsWhoseTextIsRead) {
  TGtkDialogService Service;
  const std::function<void()> Shows[] = {
      [&] { Service.ShowInformation("Error: Page not found."); },
      [&] { Service.ShowPlain("Error, no RSS format."); },
      [&] { Service.ShowError("Element does not contain a single text node"); },
      [&] { Service.Confirm("Feed \"News\" will be deleted, continue?"); },
  };
  for (const auto &Show : Shows) {
    AtkRole Role = ATK_ROLE_INVALID;
    std::string Text;
    std::vector<std::string> Labels;
    WhenShown([&](Gtk::Dialog &D) {
      AtkObject *A = gtk_widget_get_accessible(GTK_WIDGET(D.gobj()));
      Role = atk_object_get_role(A);
      Labels = LabelTexts(A);
      Text = Answer(D, Gtk::RESPONSE_OK).Text;
    });
    Show();
    SCOPED_TRACE(Text);
    EXPECT_EQ(Role, ATK_ROLE_ALERT);
    EXPECT_NE(std::find(Labels.begin(), Labels.end(), Text), Labels.end()) << ::testing::PrintToString(Labels);
  }

  std::string EntryName;
  WhenShown([&](Gtk::Dialog &D) {
    Gtk::Entry *E = FindChild<Gtk::Entry>(D);
    ASSERT_TRUE(E);
    AtkRelationSet *Relations = atk_object_ref_relation_set(gtk_widget_get_accessible(GTK_WIDGET(E->gobj())));
    AtkRelation *By = atk_relation_set_get_relation_by_type(Relations, ATK_RELATION_LABELLED_BY);
    GPtrArray *Targets = By ? atk_relation_get_target(By) : nullptr;
    if (Targets && Targets->len == 1) {
      const char *Name = atk_object_get_name(ATK_OBJECT(g_ptr_array_index(Targets, 0)));
      EntryName = Name ? Name : "";
    }
    g_object_unref(Relations);
    D.response(Gtk::RESPONSE_CANCEL);
  });
  std::string Value;
  Service.InputQuery("Creating new RSS feed", "Enter feed name", Value);
  EXPECT_EQ(EntryName, "Enter feed name");
}

} // namespace
