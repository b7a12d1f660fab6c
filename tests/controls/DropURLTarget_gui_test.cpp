// A real drag under Xvfb: a GTK drag source in the test offers a browser-style link, xdotool
// drags it onto a window with the drop target attached, and the drop arrives with the link read.
#include "controls/DropURLTarget.h"

#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/window.h>

#include "common/GuiTest.h"
#include "common/RealPointer.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesk;

namespace {

class DropGui : public test::TGuiTest {};

TEST_F(DropGui, DraggedLinkIsDropped) {
  if (!HaveXdotool())
    FAIL() << "xdotool is needed for the drag test";

  Gtk::Window source;
  source.set_decorated(false);
  source.set_default_size(100, 100);
  source.move(20, 20);
  Gtk::EventBox handle;
  Gtk::Label handleLabel("drag me");
  handle.add(handleLabel);
  source.add(handle);
  handle.drag_source_set({Gtk::TargetEntry("_NETSCAPE_URL"), Gtk::TargetEntry("UTF8_STRING")}, Gdk::BUTTON1_MASK,
                         Gdk::ACTION_COPY | Gdk::ACTION_LINK);
  handle.signal_drag_data_get().connect(
      [](const Glib::RefPtr<Gdk::DragContext> &, Gtk::SelectionData &data, guint, guint) {
        data.set(data.get_target(), "http://drag.example/feed.xml\nDragged title");
      });

  Gtk::Window target;
  target.set_decorated(false);
  target.set_default_size(200, 200);
  target.move(400, 20);
  Gtk::Label targetLabel("drop here");
  target.add(targetLabel);

  TDropURLTarget drop;
  drop.Attach(target);
  int overs = 0, drops = 0;
  std::string droppedUrl, droppedTitle;
  drop.OnDragOver.connect([&](int &effect) {
    ++overs;
    effect = drop.LinkURL.empty() ? deNone : effect;
  });
  drop.OnDrop.connect([&](int &) {
    ++drops;
    droppedUrl = drop.LinkURL;
    droppedTitle = drop.LinkTitle;
  });

  source.show_all();
  target.show_all();
  ASSERT_TRUE(RunUntil([&] { return source.get_mapped() && target.get_mapped(); }, 5000));
  test::HandleDisplayEvents();

  // Press on the source, move across in steps, release over the target.
  const std::string Why = test::RealDrag(handle, 70, 70, 500, 100);
  ASSERT_EQ("", Why) << "moves seen: " << overs;
  ASSERT_TRUE(RunUntil([&] { return drops > 0; }, 15000)) << "no drop arrived (moves seen: " << overs << ")";
  EXPECT_EQ("http://drag.example/feed.xml", droppedUrl);
  EXPECT_EQ("Dragged title", droppedTitle);
  EXPECT_GT(overs, 0);
  EXPECT_EQ("", drop.LinkURL); // cleared after the drop
  drop.Detach();
}

} // namespace
