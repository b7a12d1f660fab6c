// The lists' shared handling of clicks, cursor keys and context menus.
#include "app/ListMenu.h"

#include "controls/Accessible.h"

namespace vesk {

namespace {

void PopUpMenu(Gtk::TreeView &List, Gtk::Menu &Menu, const GdkEvent *Event) {
  if (Event) {
    Menu.popup_at_pointer(Event);
    return;
  }
  // From the keyboard: at the cursor row, or at the list's top when it has none.
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  List.get_cursor(Path, Column);
  Gdk::Rectangle Cell;
  if (!Path.empty())
    List.get_cell_area(Path, *List.get_column(0), Cell);
  int X = 0, Y = 0;
  // The key press that asked for the menu; when nothing did (an assistive technology's action),
  // one of the keyboard stands in, so the menu still knows its device and time.
  GdkEvent *Trigger = gtk_get_current_event();
  if (!Trigger) {
    Trigger = gdk_event_new(GDK_KEY_PRESS);
    Trigger->key.window = GDK_WINDOW(g_object_ref(List.get_window()->gobj()));
    Trigger->key.send_event = TRUE;
    Trigger->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(Trigger, gdk_seat_get_keyboard(gdk_display_get_default_seat(List.get_display()->gobj())));
  }
  List.convert_bin_window_to_widget_coords(Cell.get_x(), Cell.get_y() + Cell.get_height(), X, Y);
  // The list has a window of its own, whose origin is the widget's.
  Menu.popup_at_rect(List.get_window(), Gdk::Rectangle(X, Y, 1, 1), Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST,
                     Trigger);
  gdk_event_free(Trigger);
}

} // namespace

bool ClickOnRow(Gtk::TreeView &View, const GdkEventButton *Event) {
  Glib::RefPtr<Gdk::Window> Rows = View.get_bin_window();
  Gtk::TreeModel::Path Path;
  return Rows && Event->window == Rows->gobj() &&
         View.get_path_at_pos(static_cast<int>(Event->x), static_cast<int>(Event->y), Path);
}

int SelectCursorRow(Gtk::TreeView &List) {
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  List.get_cursor(Path, Column);
  if (Path.empty())
    return -1;
  if (!List.get_selection()->is_selected(Path))
    List.get_selection()->select(Path);
  return Path[0];
}

std::map<std::string, Gtk::MenuItem *> FillMenu(Gtk::Menu &Menu, const std::vector<TMenuEntry> &Entries,
                                                const std::function<void(const std::function<void()> &)> &Guard) {
  std::map<std::string, Gtk::MenuItem *> Items;
  for (const TMenuEntry &E : Entries) {
    if (!E.Label) {
      Menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
      continue;
    }
    auto *Item = Gtk::manage(new Gtk::MenuItem(E.Label));
    if (E.Key) {
      // Shown beside the entry; the window's own key handler does the work.
      if (auto *Label = dynamic_cast<Gtk::AccelLabel *>(Item->get_child()))
        Label->set_accel(E.Key, E.Modifiers);
    }
    auto Run = E.Run;
    Item->signal_activate().connect([Guard, Run] { Guard(Run); });
    SetAccessibleName(*Item, E.Label);
    Menu.append(*Item);
    Items[E.Label] = Item;
  }
  Menu.show_all();
  return Items;
}

void AttachListMenu(Gtk::TreeView &List, Gtk::Menu &Menu, std::function<void()> BeforeShow) {
  Menu.attach_to_widget(List);
  List.signal_button_press_event().connect(
      [&List, &Menu, BeforeShow](GdkEventButton *Event) {
        if (Event->type != GDK_BUTTON_PRESS || Event->button != 3)
          return false;
        // A right click selects the row under it first, as the file managers' lists do.
        Gtk::TreeModel::Path Path;
        if (ClickOnRow(List, Event) &&
            List.get_path_at_pos(static_cast<int>(Event->x), static_cast<int>(Event->y), Path)) {
          List.set_cursor(Path);
          List.get_selection()->select(Path);
        }
        BeforeShow();
        PopUpMenu(List, Menu, reinterpret_cast<const GdkEvent *>(Event));
        return true;
      },
      false);
  // The Menu key and Shift+F10 (GTK's own bindings for a widget's menu).
  List.signal_popup_menu().connect([&List, &Menu, BeforeShow] {
    BeforeShow();
    PopUpMenu(List, Menu, nullptr);
    return true;
  });
}

} // namespace vesk
