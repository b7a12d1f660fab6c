// The borderless windows' frame on a real display: a left-button drag on the strip, its picture or
// its caption moves the window, a right-button press or a still click does not; minimizing
// iconifies every window and restoring one brings the others back (xdotool plays the window
// manager, which the test display lacks); the strip picture is painted at the strip's size.
#include "controls/WindowFrame.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "common/GuiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

// Last: X11 headers define macros that clash with the ones above.
#include <gdk/gdkx.h>

using namespace vesk;

namespace {

class WindowFrameGui : public test::TGuiTest {
protected:
  void SetUp() override {
    if (!HaveXdotool())
      FAIL() << "xdotool is needed to drive the pointer";
  }
};

// A window with a 20-pixel strip: picture 150 x 18 at 1, 1 and a caption at 6, 3 over it.
struct TFramed {
  Gtk::Window Window;
  Gtk::Box Column{Gtk::ORIENTATION_VERTICAL};
  Gtk::EventBox TopPanel;
  Gtk::Fixed Strip;
  Gtk::Image TopImage;
  Gtk::Label CaptionLabel{"Vesk"};
  Gtk::Label Body{"body"};
  explicit TFramed(int X, int Y) {
    Window.set_decorated(false);
    Window.set_default_size(250, 120);
    Window.move(X, Y);
    TopImage.set_size_request(150, 18);
    PaintTitleStrip(StripCornerColour, StripBaseColour, TopImage);
    Strip.set_size_request(250, 20);
    Strip.put(TopImage, 1, 1);
    Strip.put(CaptionLabel, 6, 3);
    TopPanel.add(Strip);
    AttachStripGrip(TopPanel, Window);
    Column.pack_start(TopPanel, Gtk::PACK_SHRINK);
    Column.pack_start(Body);
    Window.add(Column);
    Window.show_all();
  }
  void Origin(int &X, int &Y) { Window.get_window()->get_root_origin(X, Y); }
};

std::string Xid(Gtk::Window &W) { return std::to_string(gdk_x11_window_get_xid(W.get_window()->gobj())); }

bool Iconified(Gtk::Window &W) { return (W.get_window()->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != 0; }

} // namespace

TEST_F(WindowFrameGui, StripPictureIsPaintedAtItsSize) {
  TFramed F(50, 50);
  auto Pixbuf = F.TopImage.get_pixbuf();
  ASSERT_TRUE(Pixbuf);
  EXPECT_EQ(Pixbuf->get_width(), 150);
  EXPECT_EQ(Pixbuf->get_height(), 18);
  const guint8 *P = Pixbuf->get_pixels();
  EXPECT_EQ(P[0], 255);
  EXPECT_EQ(P[1], 164);
  EXPECT_EQ(P[2], 72);
  const guint8 *Last = Pixbuf->get_pixels() + 17 * Pixbuf->get_rowstride() + 149 * 3;
  EXPECT_EQ(Last[1], 119);
  EXPECT_EQ(Last[2], 53);
}

TEST_F(WindowFrameGui, LeftDragOnStripPictureOrCaptionMovesTheWindow) {
  TFramed F(100, 100);
  ASSERT_TRUE(Shown({&F.Window}));
  int X0, Y0;
  F.Origin(X0, Y0);
  ASSERT_EQ(X0, 100);
  ASSERT_EQ(Y0, 100);

  // Points on the bare strip (right of the picture), on the picture, on the caption text.
  struct {
    int Dx, Dy;
  } Grips[] = {{200, 10}, {100, 15}, {10, 8}};
  int X = X0, Y = Y0;
  for (const auto &G : Grips) {
    Xdo("mousemove " + std::to_string(X + G.Dx) + " " + std::to_string(Y + G.Dy));
    Xdo("mousedown 1");
    Xdo("mousemove_relative -- 30 20");
    Xdo("mousemove_relative -- 10 5");
    Xdo("mouseup 1");
    int NX, NY;
    ASSERT_TRUE(RunUntil(
        [&] {
          F.Origin(NX, NY);
          return NX == X + 40 && NY == Y + 25;
        },
        2000))
        << "grip " << G.Dx << "," << G.Dy << ": window at " << NX << "," << NY;
    X = NX, Y = NY;
  }
}

TEST_F(WindowFrameGui, RightPressAndStillClickLeaveTheWindow) {
  TFramed F(120, 130);
  ASSERT_TRUE(Shown({&F.Window}));
  Xdo("mousemove 320 140");
  Xdo("mousedown 3");
  Xdo("mousemove_relative -- 40 30");
  Xdo("mouseup 3");
  int X, Y;
  F.Origin(X, Y);
  EXPECT_EQ(X, 120);
  EXPECT_EQ(Y, 130);
  Xdo("mousemove 300 140");
  Xdo("click 1");
  F.Origin(X, Y);
  EXPECT_EQ(X, 120);
  EXPECT_EQ(Y, 130);
  // A left drag from the same place does move it: the presses above did reach the strip.
  Xdo("mousedown 1");
  Xdo("mousemove_relative -- 30 20");
  Xdo("mouseup 1");
  EXPECT_TRUE(RunUntil(
      [&] {
        F.Origin(X, Y);
        return X == 150 && Y == 150;
      },
      5000))
      << X << "," << Y;
}

TEST_F(WindowFrameGui, MinimizeIconifiesBothAndRestoringOneBringsBoth) {
  TFramed Main(100, 100), Content(400, 100);
  ASSERT_TRUE(Shown({&Main.Window, &Content.Window}));

  // The iconify requests go to the window manager as WM_CHANGE_STATE messages on the root window
  // (seen by a filter of all events: GDK does not pass root events to per-window filters here).
  int Requests = 0;
  GdkWindow *Root = gdk_get_default_root_window();
  gdk_window_set_events(Root, GdkEventMask(gdk_window_get_events(Root) | GDK_SUBSTRUCTURE_MASK));
  GdkFilterFunc Filter = [](GdkXEvent *Raw, GdkEvent *, gpointer Data) {
    auto *Event = static_cast<XEvent *>(Raw);
    if (Event->type == ClientMessage && Event->xclient.message_type == gdk_x11_get_xatom_by_name("WM_CHANGE_STATE") &&
        Event->xclient.data.l[0] == 3 /* IconicState */)
      ++*static_cast<int *>(Data);
    return GDK_FILTER_CONTINUE;
  };
  gdk_window_add_filter(nullptr, Filter, &Requests);

  MinimizeApplication();
  bool Asked = RunUntil([&] { return Requests >= 2; }, 2000);
  gdk_window_remove_filter(nullptr, Filter, &Requests);
  ASSERT_TRUE(Asked) << Requests << " iconify requests";

  // As a window manager would: unmap both; GTK then sees them iconified.
  Xdo("windowunmap " + Xid(Main.Window));
  Xdo("windowunmap " + Xid(Content.Window));
  ASSERT_TRUE(RunUntil([&] { return Iconified(Main.Window) && Iconified(Content.Window); }, 2000));

  // The user restores the main window from the taskbar: the content window comes back with it.
  Xdo("windowmap " + Xid(Main.Window));
  EXPECT_TRUE(RunUntil([&] { return !Iconified(Main.Window) && !Iconified(Content.Window); }, 3000));
  EXPECT_TRUE(Content.Window.get_mapped());
}

TEST_F(WindowFrameGui, TimedHintComesAndGoesAway) {
  Gtk::Window Window;
  Gtk::Label Label("hint me");
  Window.add(Label);
  SetTimedHint(Window, "A hint");
  EXPECT_TRUE(Window.get_has_tooltip());
  EXPECT_EQ(Window.get_tooltip_text(), "A hint");
  ShowTimedHint(Window, false);
  EXPECT_FALSE(Window.get_has_tooltip());
  ShowTimedHint(Window, true);
  EXPECT_TRUE(Window.get_has_tooltip());
  SetTimedHint(Window, "");
  EXPECT_FALSE(Window.get_has_tooltip());
}

// The program's hint: in the hint colour, up for ten seconds from the visit's first query while
// the pointer rests, then gone by itself.
TEST_F(WindowFrameGui, HintHidesAfterItsTimeWhileThePointerRests) {
  ApplyApplicationLook();
  Gtk::Window Window;
  Window.set_decorated(false);
  Window.set_default_size(120, 60);
  Window.move(300, 300);
  Gtk::Label Label("hint me");
  Window.add(Label);
  // Connected first, so it sees the first query before the hint's own handler does.
  std::chrono::steady_clock::time_point FirstQuery;
  bool Queried = false;
  Window.signal_query_tooltip().connect(
      [&](int, int, bool, const Glib::RefPtr<Gtk::Tooltip> &) {
        if (!Queried)
          FirstQuery = std::chrono::steady_clock::now();
        Queried = true;
        return false;
      },
      false);
  SetTimedHint(Window, "A hint");
  Window.show_all();
  ASSERT_TRUE(RunUntil([&] { return Window.get_mapped(); }, 5000));
  auto Tooltip = []() -> Gtk::Window * {
    for (Gtk::Window *W : Gtk::Window::list_toplevels())
      if (W->get_type_hint() == Gdk::WINDOW_TYPE_HINT_TOOLTIP && W->get_mapped())
        return W;
    return nullptr;
  };
  Xdo("mousemove 340 320");
  Xdo("mousemove 350 325");
  ASSERT_TRUE(RunUntil([&] { return Tooltip() != nullptr; }, 5000)) << "no hint came up";
  ASSERT_TRUE(Queried);
  // Inside its one-pixel border the hint shows the hint colour.
  TRgb Inside{};
  EXPECT_TRUE(RunUntil(
      [&] {
        Gtk::Window *T = Tooltip();
        GdkPixbuf *Shot = T ? gdk_pixbuf_get_from_window(T->get_window()->gobj(), 2, 2, 1, 1) : nullptr;
        if (!Shot)
          return false;
        const guint8 *P = gdk_pixbuf_get_pixels(Shot);
        Inside = TRgb{P[0], P[1], P[2]};
        g_object_unref(Shot);
        return Inside == TRgb::Of(HintColour);
      },
      3000))
      << int(Inside.R) << "," << int(Inside.G) << "," << int(Inside.B);
  ASSERT_TRUE(RunUntil([&] { return Tooltip() == nullptr; }, 20000)) << "the hint stayed up";
  auto UpMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FirstQuery).count();
  EXPECT_GE(UpMs, 10000);
}
