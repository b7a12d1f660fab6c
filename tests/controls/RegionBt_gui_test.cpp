// The region button on a real display: the program's pictures (sizes, magenta corners), the hover,
// pushed and normal faces under a pointer moved by xdotool, the click on release inside only, the
// pointer nudge, the hand cursor on every top-level window, the leave watch, and the input shape.
#include "controls/RegionBt.h"

#include <glibmm/main.h>
#include <gdkmm/seat.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "common/GuiTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vesk;

namespace {

class RegionBtGui : public test::TGuiTest {
protected:
  void SetUp() override {
    if (!HaveXdotool())
      FAIL() << "xdotool is needed to move the pointer";
  }
  static void PointerAt(int &X, int &Y) {
    auto Display = Gdk::Display::get_default();
    Glib::RefPtr<Gdk::Screen> Screen;
    Display->get_default_seat()->get_pointer()->get_position(Screen, X, Y);
  }
};

// A strip window at 100, 100 with the exit button at 208, 1 on an event box (the grip stand-in).
struct TStrip {
  Gtk::Window Window;
  Gtk::EventBox Panel;
  Gtk::Fixed Fixed;
  TRegionBt Bt{rsExit};
  int PanelPresses = 0;
  TStrip() {
    Window.set_decorated(false);
    Window.set_default_size(250, 40);
    Window.move(100, 100);
    Panel.add_events(Gdk::BUTTON_PRESS_MASK);
    Panel.signal_button_press_event().connect([this](GdkEventButton *) {
      ++PanelPresses;
      return true;
    });
    Fixed.put(Bt, 208, 1);
    Panel.add(Fixed);
    Window.add(Panel);
    Window.show_all();
  }
};

} // namespace

TEST_F(RegionBtGui, ProgramPicturesHaveTheirSizesAndCorners) {
  struct {
    TRegionBtSkin Skin;
    int W;
    bool LeftCorner;
    bool HasDisabled;
  } Cases[] = {{rsMinimize, 25, false, false}, {rsExit, 41, true, true}, {rsClose, 41, true, true}};
  const TRgb Blue{0, 0, 255}, Magenta{255, 0, 255};
  for (const auto &C : Cases) {
    for (bImageKind Kind : {biNormal, biOver, biPush, biMask, biClip}) {
      TRgbImage P = TRegionBt::SkinPicture(C.Skin, Kind);
      EXPECT_EQ(P.Width(), C.W) << C.Skin << "/" << int(Kind);
      EXPECT_EQ(P.Height(), 17) << C.Skin << "/" << int(Kind);
    }
    EXPECT_EQ(TRegionBt::SkinPicture(C.Skin, biDisable).Empty(), !C.HasDisabled);
    TRgbImage Mask = TRegionBt::SkinPicture(C.Skin, biMask);
    EXPECT_TRUE(Mask == TRegionBt::SkinPicture(C.Skin, biClip));
    int W = C.W;
    int Magentas = 0;
    for (int Y = 0; Y < 17; ++Y)
      for (int X = 0; X < W; ++X) {
        TRgb P = Mask.Pixel(X, Y);
        ASSERT_TRUE(P == Blue || P == Magenta);
        Magentas += P == Magenta;
      }
    EXPECT_EQ(Magentas, C.LeftCorner ? 6 : 3);
    EXPECT_EQ(Mask.Pixel(W - 1, 16), Magenta);
    EXPECT_EQ(Mask.Pixel(W - 2, 16), Magenta);
    EXPECT_EQ(Mask.Pixel(W - 1, 15), Magenta);
    EXPECT_EQ(Mask.Pixel(0, 16) == Magenta, C.LeftCorner);
  }
  TRegionBt Minimize(rsMinimize);
  EXPECT_EQ(Minimize.Images().Item(0).ImageKind(), biMask); // collection order of the minimize button
  EXPECT_EQ(Minimize.Images().Count(), 5);
  EXPECT_EQ(Minimize.Model().Width(), 25);
  EXPECT_EQ(Minimize.Hint(), "Minimize");
  EXPECT_EQ(Minimize.get_tooltip_text(), "Minimize");
  EXPECT_FALSE(Minimize.get_has_tooltip()); // hot hint: shown only over the shape
  EXPECT_EQ(Minimize.AnimateMouse(), 1);
}

TEST_F(RegionBtGui, HoverClickAndLeaveWithARealPointer) {
  TStrip S;
  TStrip Other; // a second top-level window: the hand cursor is program-wide
  Other.Window.move(400, 400);
  int Clicks = 0;
  S.Bt.signal_click().connect([&] { ++Clicks; });
  ASSERT_TRUE(Shown({&S.Window, &Other.Window}));
  ASSERT_EQ(S.Bt.Model().FaceKind(), biNormal);

  // Over the button (window 100,100 + button 208,1 + 20,8).
  Xdo("mousemove 328 109");
  ASSERT_TRUE(RunUntil([&] { return S.Bt.Model().FaceKind() == biOver; }, 2000));
  EXPECT_TRUE(S.Window.get_window()->get_cursor());
  EXPECT_TRUE(S.Bt.get_has_tooltip()); // the hot hint is on while over the shape
  EXPECT_TRUE(Other.Window.get_window()->get_cursor());

  // Press: pushed face, pointer one pixel down; release: one click, over face, pointer back.
  Xdo("mousedown 1");
  ASSERT_TRUE(RunUntil([&] { return S.Bt.Model().FaceKind() == biPush; }, 2000));
  int X, Y;
  PointerAt(X, Y);
  EXPECT_EQ(X, 328);
  EXPECT_EQ(Y, 110);
  Xdo("mouseup 1");
  ASSERT_TRUE(RunUntil([&] { return Clicks == 1; }, 2000));
  EXPECT_EQ(S.Bt.Model().FaceKind(), biOver);
  PointerAt(X, Y);
  EXPECT_EQ(Y, 109);

  // Leaving fast: the watch brings the normal face and the default cursor back.
  Xdo("mousemove 600 300");
  ASSERT_TRUE(RunUntil([&] { return S.Bt.Model().FaceKind() == biNormal && !S.Bt.Model().LeaveTimerRunning(); }, 2000));
  EXPECT_FALSE(S.Window.get_window()->get_cursor());
  EXPECT_FALSE(Other.Window.get_window()->get_cursor());
  EXPECT_FALSE(S.Bt.get_has_tooltip());
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(S.PanelPresses, 0);
}

TEST_F(RegionBtGui, DragOffAndReleaseOutsideDoesNotClick) {
  TStrip S;
  int Clicks = 0;
  S.Bt.signal_click().connect([&] { ++Clicks; });
  ASSERT_TRUE(Shown({&S.Window}));
  Xdo("mousemove 328 109");
  Xdo("mousedown 1");
  ASSERT_TRUE(RunUntil([&] { return S.Bt.Model().FaceKind() == biPush; }, 2000));
  Xdo("mousemove 200 120");
  ASSERT_TRUE(RunUntil([&] { return S.Bt.Model().FaceKind() == biNormal; }, 2000));
  Xdo("mouseup 1");
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(S.Bt.Model().FaceKind(), biNormal);
}

TEST_F(RegionBtGui, RoundedCornerBelongsToTheStrip) {
  TStrip S;
  int Clicks = 0;
  S.Bt.signal_click().connect([&] { ++Clicks; });
  ASSERT_TRUE(Shown({&S.Window}));
  // Corner pixel (0, 16) of the button: the press goes to the panel under it.
  Xdo("mousemove 308 117");
  Xdo("click 1");
  ASSERT_TRUE(RunUntil([&] { return S.PanelPresses == 1; }, 2000));
  EXPECT_EQ(Clicks, 0);
  EXPECT_NE(S.Bt.Model().FaceKind(), biOver);
  // One pixel further right is the button.
  Xdo("mousemove 310 117");
  Xdo("click 1");
  ASSERT_TRUE(RunUntil([&] { return Clicks == 1; }, 2000));
  EXPECT_EQ(S.PanelPresses, 1);
}

TEST_F(RegionBtGui, DisabledButtonIgnoresTheMouse) {
  TStrip S;
  int Clicks = 0;
  S.Bt.signal_click().connect([&] { ++Clicks; });
  ASSERT_TRUE(Shown({&S.Window}));
  S.Bt.SetEnabled(false);
  EXPECT_FALSE(S.Bt.Enabled());
  EXPECT_EQ(S.Bt.Model().FaceKind(), biDisable);
  Xdo("mousemove 328 109");
  Xdo("click 1");
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(S.Bt.Model().FaceKind(), biDisable);
  S.Bt.SetEnabled(true);
  EXPECT_EQ(S.Bt.Model().FaceKind(), biNormal);
  // The same click on the enabled button does click: the pointer did reach it.
  Xdo("click 1");
  EXPECT_TRUE(RunUntil([&] { return Clicks == 1; }, 5000));
}
