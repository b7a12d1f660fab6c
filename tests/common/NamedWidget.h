// Finds a widget by its name inside a window or dialog, for window tests.
#pragma once

#include <gtkmm.h>

#include <string>

namespace vesk::test {

// The widget named Name at or inside Top, or null.
inline Gtk::Widget *FindNamed(Gtk::Widget &Top, const std::string &Name) {
  if (Top.get_name() == Name)
    return &Top;
  if (auto *Container = dynamic_cast<Gtk::Container *>(&Top))
    for (Gtk::Widget *Child : Container->get_children())
      if (Gtk::Widget *Found = FindNamed(*Child, Name))
        return Found;
  return nullptr;
}

} // namespace vesk::test
