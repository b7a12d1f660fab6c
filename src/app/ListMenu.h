// What the two lists share: a row hit by a click, and a context menu built from a table of entries
// that opens on a right click (selecting the row under it first), the Menu key or Shift+F10.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// True when a click of Event falls on a row of View: a double-click on the blank space below the
// rows does nothing, whatever is still selected.
bool ClickOnRow(Gtk::TreeView &View, const GdkEventButton *Event);

// The row with the keyboard cursor, which a key acts on; selected first when it is not, as the
// click of a double-click would select it. -1 when the list has no cursor row.
int SelectCursorRow(Gtk::TreeView &List);

// One entry of a context menu: its label, its key shown beside it (0: none) and its action.
struct TMenuEntry {
  const char *Label; // nullptr: a separator
  guint Key;
  Gdk::ModifierType Modifiers;
  std::function<void()> Run;
};

// Fills Menu, each action run through Guard; gives back its entries by label.
std::map<std::string, Gtk::MenuItem *> FillMenu(Gtk::Menu &Menu, const std::vector<TMenuEntry> &Entries,
                                                const std::function<void(const std::function<void()> &)> &Guard);

// Opens Menu over List on a right click and GTK's menu keys; BeforeShow runs before each opening
// (entries that follow the selection).
void AttachListMenu(Gtk::TreeView &List, Gtk::Menu &Menu, std::function<void()> BeforeShow);

} // namespace vesk
