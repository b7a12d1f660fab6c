// What a screen reader finds in the drawn controls, through GTK's accessibility layer in-process:
// the region buttons are push buttons named by their hints whose "click" action clicks exactly
// when the mouse could (enabled), Enter and Space click a focused one, and only keyboard focus
// draws a ring; the cylinder bar is a progress bar whose value follows its position; a status
// label announces its new texts, a burst of them once.
#include "controls/Accessible.h"
#include "controls/ProgressCyl.h"
#include "controls/RegionBt.h"

#include <cairomm/surface.h>
#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include "common/GuiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

class AccessibleGui : public test::TGuiTest {};

std::vector<std::string> ActionNames(AtkObject *Object) {
  std::vector<std::string> Names;
  if (!ATK_IS_ACTION(Object))
    return Names;
  for (int I = 0; I < atk_action_get_n_actions(ATK_ACTION(Object)); ++I)
    Names.push_back(atk_action_get_name(ATK_ACTION(Object), I));
  return Names;
}

std::string NameOf(AtkObject *Object) {
  const char *Name = atk_object_get_name(Object);
  return Name ? Name : "";
}

// The texts announced on Object (whichever of ATK's two announcing signals this ATK has).
struct TAnnounced {
  std::vector<std::string> Texts;
  explicit TAnnounced(AtkObject *Object) {
    if (g_signal_lookup("notification", ATK_TYPE_OBJECT))
      g_signal_connect(Object, "notification", G_CALLBACK(+[](AtkObject *, gchar *Text, gint, gpointer Self) {
                         static_cast<TAnnounced *>(Self)->Texts.push_back(Text);
                       }),
                       this);
    else
      g_signal_connect(Object, "announcement", G_CALLBACK(+[](AtkObject *, gchar *Text, gpointer Self) {
                         static_cast<TAnnounced *>(Self)->Texts.push_back(Text);
                       }),
                       this);
  }
};

// The widget as drawn now, as RGB24 pixels.
std::vector<uint32_t> Drawn(Gtk::Widget &W) {
  const int Width = W.get_allocated_width(), Height = W.get_allocated_height();
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, Width, Height);
  auto Cr = Cairo::Context::create(Surface);
  gtk_widget_draw(W.gobj(), Cr->cobj());
  Surface->flush();
  std::vector<uint32_t> Pixels;
  for (int Y = 0; Y < Height; ++Y) {
    auto *Row = reinterpret_cast<const uint32_t *>(Surface->get_data() + Y * Surface->get_stride());
    Pixels.insert(Pixels.end(), Row, Row + Width);
  }
  return Pixels;
}

GdkEventKey *KeyEvent(Gtk::Widget &W, guint Keyval, guint State = 0) {
  auto *E = reinterpret_cast<GdkEventKey *>(gdk_event_new(GDK_KEY_PRESS));
  E->window = static_cast<GdkWindow *>(g_object_ref(W.get_window()->gobj()));
  E->keyval = Keyval;
  E->state = State;
  E->send_event = TRUE;
  return E;
}

} // namespace

TEST_F(AccessibleGui, RegionButtonsArePushButtonsThatClickOnlyWhenEnabled) {
  Gtk::Window Window;
  Gtk::Fixed Fixed;
  TRegionBt Minimize(rsMinimize), Exit(rsExit), Close(rsClose);
  Fixed.put(Minimize, 0, 0);
  Fixed.put(Exit, 30, 0);
  Fixed.put(Close, 80, 0);
  Window.add(Fixed);
  Window.show_all();
  Pump(100);
  struct {
    TRegionBt *Bt;
    const char *Name;
  } Cases[] = {{&Minimize, "Minimize"}, {&Exit, "Exit"}, {&Close, "Close"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    int Clicks = 0;
    sigc::connection Counting = C.Bt->signal_click().connect([&] { ++Clicks; });
    AtkObject *A = AccessibleOf(*C.Bt);
    EXPECT_EQ(atk_object_get_role(A), ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(NameOf(A), C.Name);
    EXPECT_EQ(ActionNames(A), std::vector<std::string>{"click"});
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(A), 0));
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(A), 1));
    EXPECT_EQ(Clicks, 1);
    // Keys reach the button once it has the focus.
    for (guint Key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_space}) {
      GdkEventKey *E = KeyEvent(*C.Bt, Key);
      EXPECT_TRUE(C.Bt->event(reinterpret_cast<GdkEvent *>(E)));
      gdk_event_free(reinterpret_cast<GdkEvent *>(E));
    }
    EXPECT_EQ(Clicks, 4);
    GdkEventKey *Ctrl = KeyEvent(*C.Bt, GDK_KEY_Return, GDK_CONTROL_MASK);
    C.Bt->event(reinterpret_cast<GdkEvent *>(Ctrl));
    gdk_event_free(reinterpret_cast<GdkEvent *>(Ctrl));
    EXPECT_EQ(Clicks, 4);
    // Disabled: as the mouse can't, neither the action nor a key clicks it; the state says so.
    C.Bt->SetEnabled(false);
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(A), 0));
    GdkEventKey *E = KeyEvent(*C.Bt, GDK_KEY_Return);
    C.Bt->event(reinterpret_cast<GdkEvent *>(E));
    gdk_event_free(reinterpret_cast<GdkEvent *>(E));
    EXPECT_EQ(Clicks, 4);
    AtkStateSet *States = atk_object_ref_state_set(A);
    EXPECT_FALSE(atk_state_set_contains_state(States, ATK_STATE_ENABLED));
    g_object_unref(States);
    C.Bt->SetEnabled(true);
    States = atk_object_ref_state_set(A);
    EXPECT_TRUE(atk_state_set_contains_state(States, ATK_STATE_FOCUSABLE));
    g_object_unref(States);
    Counting.disconnect();
  }
  // The hint's text and the name go together.
  Close.SetHint("Shut");
  EXPECT_EQ(NameOf(AccessibleOf(Close)), "Shut");
}

TEST_F(AccessibleGui, OnlyKeyboardFocusDrawsARingOnARegionButton) {
  if (!HaveXdotool())
    FAIL() << "xdotool is needed to click";
  Gtk::Window Window;
  Gtk::Fixed Fixed;
  TRegionBt Other(rsMinimize), Bt(rsExit);
  Fixed.put(Other, 0, 0);
  Fixed.put(Bt, 40, 0);
  Window.add(Fixed);
  Window.set_decorated(false);
  Window.move(100, 100);
  Window.show_all();
  Window.present();
  ASSERT_TRUE(RunUntil([&] { return Window.is_active(); }, 5000));
  Window.set_focus(Other);
  Pump(100);
  const std::vector<uint32_t> Plain = Drawn(Bt);

  // A click with the mouse leaves the focus where it was, and the face as it always was.
  int Clicks = 0;
  Bt.signal_click().connect([&] { ++Clicks; });
  Xdo("mousemove 160 108 sleep 0.2 click 1 sleep 0.2 mousemove 400 400");
  ASSERT_TRUE(RunUntil([&] { return Clicks == 1 && Bt.Model().FaceKind() == biNormal; }, 3000));
  EXPECT_FALSE(Bt.has_focus());
  EXPECT_EQ(Drawn(Bt), Plain);

  // Tab from the other button: the ring shows, inside the face; it goes with the focus.
  Xdo("key Tab");
  ASSERT_TRUE(RunUntil([&] { return Bt.has_focus(); }, 3000));
  EXPECT_TRUE(Bt.has_visible_focus());
  const std::vector<uint32_t> Ringed = Drawn(Bt);
  EXPECT_NE(Ringed, Plain);
  const int W = Bt.get_allocated_width();
  for (int Y : {0, 1})
    for (int X = 0; X < W; ++X)
      EXPECT_EQ(Ringed[Y * W + X], Plain[Y * W + X]) << X << "," << Y; // the edge stays the face's
  Xdo("key Return");
  EXPECT_TRUE(RunUntil([&] { return Clicks == 2; }, 3000));
  Window.set_focus(Other);
  Pump(100);
  EXPECT_EQ(Drawn(Bt), Plain);
}

TEST_F(AccessibleGui, CylinderBarIsAProgressBarWhoseValueFollowsItsPosition) {
  Gtk::Window Window;
  TProgressCyl Bar;
  Bar.ApplyMainWindowLook();
  Window.add(Bar);
  Window.show_all();
  SetAccessibleName(Bar, "Progress");
  AtkObject *A = AccessibleOf(Bar);
  ASSERT_TRUE(ATK_IS_VALUE(A));
  EXPECT_EQ(atk_object_get_role(A), ATK_ROLE_PROGRESS_BAR);
  EXPECT_EQ(NameOf(A), "Progress");
  EXPECT_TRUE(ActionNames(A).empty());
  std::vector<double> Told;
  g_signal_connect(A, "value-changed", G_CALLBACK(+[](AtkValue *, gdouble Value, gchar *, gpointer P) {
                     static_cast<std::vector<double> *>(P)->push_back(Value);
                   }),
                   &Told);
  auto Current = [&] {
    gdouble Value = -1;
    atk_value_get_value_and_text(ATK_VALUE(A), &Value, nullptr);
    return Value;
  };
  AtkRange *Range = atk_value_get_range(ATK_VALUE(A));
  EXPECT_EQ(atk_range_get_lower_limit(Range), 0);
  EXPECT_EQ(atk_range_get_upper_limit(Range), 100);
  atk_range_free(Range);
  EXPECT_EQ(Current(), 0);
  Bar.SetPosition(40);
  EXPECT_EQ(Current(), 40);
  Bar.SetPosition(40);  // no change, nothing told
  Bar.SetPosition(250); // clamped to Max
  EXPECT_EQ(Current(), 100);
  Bar.Bar().SetPosition(7); // also when set on the bar itself
  EXPECT_EQ(Current(), 7);
  Bar.SetMax(5); // the position is pulled into the range
  EXPECT_EQ(Current(), 5);
  Range = atk_value_get_range(ATK_VALUE(A));
  EXPECT_EQ(atk_range_get_upper_limit(Range), 5);
  atk_range_free(Range);
  EXPECT_EQ(Told, (std::vector<double>{40, 100, 7, 5}));
  // Older readers ask through the first form of the interface.
  GValue Old = G_VALUE_INIT;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_value_get_current_value(ATK_VALUE(A), &Old);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(g_value_get_double(&Old), 5);
  g_value_unset(&Old);
}

TEST_F(AccessibleGui, StatusLabelAnnouncesItsTextsABurstOnce) {
  Gtk::Label Label;
  TStatusAnnouncer Status(Label, "Status");
  AtkObject *A = AccessibleOf(Label);
  EXPECT_EQ(atk_object_get_role(A), ATK_ROLE_STATUSBAR);
  EXPECT_EQ(NameOf(A), "Status");
  TAnnounced Heard(A);
  Label.set_text("downloading...");
  EXPECT_EQ(Heard.Texts, std::vector<std::string>{"downloading..."});
  // The growing size, many times a second: the latest is read once the pause is over.
  Label.set_text("downloading... 1 KB");
  Label.set_text("downloading... 2 KB");
  Label.set_text("downloading... 3 KB");
  EXPECT_EQ(Heard.Texts.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return Heard.Texts.size() == 2; }, 3000));
  EXPECT_EQ(Heard.Texts[1], "downloading... 3 KB");
  // The text stays readable as the label's own text.
  gchar *Text = atk_text_get_text(ATK_TEXT(A), 0, -1);
  EXPECT_STREQ(Text, "downloading... 3 KB");
  g_free(Text);
  // A cleared label says nothing; after a quiet pause a new text is read at once.
  Pump(static_cast<int>(TStatusAnnouncer::Pause.count()) + 100);
  Label.set_text("");
  Pump(static_cast<int>(TStatusAnnouncer::Pause.count()) + 100);
  EXPECT_EQ(Heard.Texts.size(), 2u);
  Label.set_text("12 items ready");
  ASSERT_EQ(Heard.Texts.size(), 3u);
  EXPECT_EQ(Heard.Texts[2], "12 items ready");
}
