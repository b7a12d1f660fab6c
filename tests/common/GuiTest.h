// A base for window tests of controls: GTK started once per program, the main loop run until
// something happens or a time is up, and xdotool to move the real pointer, each step followed by
// the handling of the events it caused.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/main.h>

#include <gtkmm/window.h>

#include "common/RealPointer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace vesk::test {

class TGuiTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { static Gtk::Main Kit(nullptr, nullptr, false); }

  // Runs the main loop until Done() holds or TimeoutMs have passed; gives Done() at the end.
  template <typename F> static bool RunUntil(F Done, int TimeoutMs) {
    bool TimedOut = false;
    auto Timer = Glib::signal_timeout().connect(
        [&] {
          TimedOut = true;
          return false;
        },
        TimeoutMs);
    while (!Done() && !TimedOut)
      Gtk::Main::iteration(true);
    Timer.disconnect();
    return Done();
  }
  static void Pump(int Ms) {
    RunUntil([] { return false; }, Ms);
  }

  // Runs the main loop until every window is mapped, then handles what the display has sent.
  static bool Shown(std::initializer_list<Gtk::Window *> Windows) {
    const bool All = RunUntil(
        [&] {
          for (Gtk::Window *W : Windows)
            if (!W->get_mapped())
              return false;
          return true;
        },
        10000);
    HandleDisplayEvents();
    return All;
  }

  static bool HaveXdotool() { return std::system("command -v xdotool >/dev/null") == 0; }
  // One xdotool command, then every event it caused handled (so a check that nothing happened
  // comes after whatever would have happened).
  void Xdo(const std::string &Args) {
    ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args;
    HandleDisplayEvents();
  }
};

} // namespace vesk::test
