// The content window's frame under Xvfb with the real pointer: enlarge and restore, the strip
// moving the window, the grip's place, cursor and minimum, and the buttons' hints.
#include "content/ContentForm.h"
#include "common/RealPointer.h"
#include "ContentTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::ChannelPage;
using test::ContentFormTest;
using test::RunFor;
using test::RunUntil;
using test::ScreenPoint;
using test::Xdotool;

TEST_F(ContentFormTest, EnlargeAndRestoreReturnsToTheExactFormerBounds) {
  ShowBeside(100, 50, 250);
  Form->move(123, 87);
  Form->resize(371, 433);
  ASSERT_TRUE(BoundsAre(123, 87, 371, 433)) << Describe(Bounds());
  Gdk::Rectangle Area;
  Form->get_display()->get_monitor_at_window(Form->get_window())->get_workarea(Area);
  const int ScreenW = Area.get_width(), ScreenH = Area.get_height();

  Form->TopPanelDblClick();
  EXPECT_TRUE(Form->Enlarged());
  EXPECT_TRUE(BoundsAre(Area.get_x(), Area.get_y(), ScreenW, ScreenH - 40)) << Describe(Bounds());
  Form->TopPanelDblClick();
  EXPECT_FALSE(Form->Enlarged());
  EXPECT_TRUE(BoundsAre(123, 87, 371, 433)) << Describe(Bounds());

  // Enlarge, close, then a new page: back at 350 by 400 beside the main window, not enlarged.
  Form->TopPanelDblClick();
  ASSERT_TRUE(BoundsAre(0, 0, ScreenW, ScreenH - 40)) << Describe(Bounds());
  Form->CloseBtClick();
  EXPECT_FALSE(Form->get_visible());
  EXPECT_FALSE(Form->Enlarged());
  ASSERT_TRUE(ShowAndWait(ChannelPage("Again", "again")));
  ShowBeside(40, 30, 250);
  EXPECT_TRUE(BoundsAre(310, 30, 350, 400)) << Describe(Bounds());
  EXPECT_FALSE(Form->Enlarged());
  Form->TopPanelDblClick(); // a fresh enlarge saves the new bounds, not stale ones
  Form->TopPanelDblClick();
  EXPECT_TRUE(BoundsAre(310, 30, 350, 400)) << Describe(Bounds());
}

TEST_F(ContentFormTest, GripResizesAndStopsAtTheMinimum) {
  ShowBeside(100, 50, 250);
  Form->move(300, 200);
  Form->resize(500, 450);
  ASSERT_TRUE(BoundsAre(300, 200, 500, 450)) << Describe(Bounds());
  ASSERT_TRUE(RunUntil([] {
    Gtk::Allocation A = Form->ResizeImage.get_allocation();
    return A.get_x() + A.get_width() > 480 && A.get_y() + A.get_height() > 430;
  }));
  int GripX = 0, GripY = 0;
  ScreenPoint(*Form, Form->ResizeImage, 6, 6, GripX, GripY);
  // A real drag with the pointer: first a little outwards, then far towards the upper left.
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(GripX) + " " + std::to_string(GripY) +
                       " sleep 0.3 mousedown 1 sleep 0.3 mousemove " + std::to_string(GripX + 30) + " " +
                       std::to_string(GripY + 20) + " sleep 0.3"));
  EXPECT_TRUE(BoundsAre(300, 200, 530, 470)) << Describe(Bounds());
  ASSERT_EQ(0, Xdotool("mousemove 310 210 sleep 0.3 mouseup 1"));
  EXPECT_TRUE(BoundsAre(300, 200, TContentForm::MinWidth, TContentForm::MinHeight)) << Describe(Bounds());
}

// A press of the left button on the bare strip, its picture or its caption drags the window.
TEST_F(ContentFormTest, DraggingTheStripMovesTheWindow) {
  ShowBeside(100, 50, 250);
  struct TCase {
    const char *Name;
    Gtk::Widget *Target;
    int X, Y;
  };
  const TCase Cases[] = {
      {"strip", &Form->TopPanel, 220, 10},
      {"picture", &Form->TopImage, 100, 9},
      {"caption", &Form->CaptionLabel, 5, 5},
  };
  for (const TCase &C : Cases) {
    Form->move(150, 120);
    Form->resize(350, 400);
    ASSERT_TRUE(BoundsAre(150, 120, 350, 400)) << Describe(Bounds());
    RunFor(200ms);
    int X = 0, Y = 0;
    ScreenPoint(*Form, *C.Target, C.X, C.Y, X, Y);
    ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) +
                         " sleep 0.2 mousedown 1 sleep 0.2 "
                         "mousemove " +
                         std::to_string(X + 20) + " " + std::to_string(Y + 10) +
                         " sleep 0.2 "
                         "mousemove " +
                         std::to_string(X + 40) + " " + std::to_string(Y + 25) + " sleep 0.2 mouseup 1"));
    EXPECT_TRUE(BoundsAre(190, 145, 350, 400)) << C.Name << ": " << Describe(Bounds());
    EXPECT_FALSE(Form->Enlarged()) << C.Name;
  }
  // The right button does nothing.
  Form->move(150, 120);
  ASSERT_TRUE(BoundsAre(150, 120, 350, 400)) << Describe(Bounds());
  RunFor(200ms);
  int X = 0, Y = 0;
  ScreenPoint(*Form, Form->TopPanel, 220, 10, X, Y);
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) +
                       " sleep 0.2 mousedown 3 sleep 0.2 "
                       "mousemove " +
                       std::to_string(X + 40) + " " + std::to_string(Y + 25) + " sleep 0.2 mouseup 3"));
  test::HandleDisplayEvents(); // whatever the drag caused has happened
  EXPECT_EQ("150,120 350x400", Describe(Bounds()));
}

TEST_F(ContentFormTest, DoubleClickOnTheStripEnlargesAndRestores) {
  ShowBeside(100, 50, 250);
  Form->move(150, 120);
  Form->resize(360, 410);
  ASSERT_TRUE(BoundsAre(150, 120, 360, 410)) << Describe(Bounds());
  RunFor(200ms);
  int ScreenW = Form->get_screen()->get_root_window()->get_width();
  int ScreenH = Form->get_screen()->get_root_window()->get_height();
  int X = 0, Y = 0;
  ScreenPoint(*Form, Form->TopPanel, 220, 10, X, Y);
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) +
                       " sleep 0.2 click --repeat 2 --delay 80 1"));
  EXPECT_TRUE(BoundsAre(0, 0, ScreenW, ScreenH - 40)) << Describe(Bounds());
  EXPECT_TRUE(Form->Enlarged());
  RunFor(600ms); // not part of one double-click with the next pair
  ScreenPoint(*Form, Form->TopPanel, 220, 10, X, Y);
  ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y) +
                       " sleep 0.2 click --repeat 2 --delay 80 1"));
  EXPECT_TRUE(BoundsAre(150, 120, 360, 410)) << Describe(Bounds());
  EXPECT_FALSE(Form->Enlarged());
}

// The window's hints go away by themselves after 10 seconds, as the main window's do.
TEST_F(ContentFormTest, HintsHideAfterTenSeconds) {
  ShowBeside(100, 50, 250);
  RunUntil([] { return Form->BackBt.get_mapped(); });
  auto TooltipShown = [] {
    bool Shown = false;
    GList *Windows = gtk_window_list_toplevels();
    for (GList *W = Windows; W; W = W->next)
      if (g_str_equal(G_OBJECT_TYPE_NAME(W->data), "GtkTooltipWindow") && gtk_widget_get_mapped(GTK_WIDGET(W->data)))
        Shown = true;
    g_list_free(Windows);
    return Shown;
  };
  for (Gtk::Widget *Control : std::initializer_list<Gtk::Widget *>{&Form->BackBt, &Form->ResizeImage}) {
    int X = 0, Y = 0;
    ScreenPoint(*Form, *Control, 5, 5, X, Y);
    ASSERT_EQ(0, Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y)));
    EXPECT_TRUE(RunUntil(TooltipShown, 5000ms)) << Control->get_name();
    auto Shown = std::chrono::steady_clock::now();
    // The pointer rests; the hint goes once its 10 seconds are up, not before.
    EXPECT_TRUE(RunUntil([&] { return !TooltipShown(); }, 20000ms)) << Control->get_name();
    EXPECT_GE(std::chrono::steady_clock::now() - Shown, 9000ms) << Control->get_name();
    ASSERT_EQ(0, Xdotool("mousemove 5 5"));
  }
}

// The grip sits 6 pixels from the status panel's top and 2 from the window's right edge, with
// the diagonal two-way resize cursor.
TEST_F(ContentFormTest, GripSitsInItsPlaceWithTheDiagonalCursor) {
  ShowBeside(100, 50, 250);
  Form->move(370, 50); // where a first showing puts it; an earlier case may have moved it
  Form->resize(350, 400);
  ASSERT_TRUE(BoundsAre(370, 50, 350, 400)) << Describe(Bounds());
  ASSERT_TRUE(RunUntil([] {
    return Form->ResizeImage.get_mapped() && Form->get_allocated_width() == 350 && Form->get_allocated_height() == 400;
  }));
  int X = 0, Y = 0;
  Gtk::Widget *Panel = Form->ResizeImage.get_parent();
  ASSERT_NE(nullptr, Panel);
  Form->ResizeImage.translate_coordinates(*Panel, 0, 0, X, Y);
  EXPECT_EQ(6, Y);
  EXPECT_EQ(20, Panel->get_allocated_height());
  int InFormX = 0, InFormY = 0;
  Form->ResizeImage.translate_coordinates(*Form, 0, 0, InFormX, InFormY);
  EXPECT_EQ(336, InFormX);
  EXPECT_EQ(400 - 20 + 6, InFormY);
  EXPECT_EQ(12, Form->ResizeImage.get_allocated_width());
  EXPECT_EQ(12, Form->ResizeImage.get_allocated_height());
  auto Diagonal = Gdk::Cursor::create(Form->get_display(), "nwse-resize");
  EXPECT_EQ(Diagonal->gobj(), gdk_window_get_cursor(Form->ResizeImage.get_window()->gobj()));
}

} // namespace
} // namespace vesk
