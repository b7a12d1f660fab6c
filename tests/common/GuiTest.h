// A base for window tests of controls: GTK started once per program, the main loop run until
// something happens or a time is up, and xdotool to move the real pointer.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/main.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vesk::test {

class TGuiTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { static Gtk::Main Kit(nullptr, nullptr, false); }

  // Runs the main loop until Done() holds or TimeoutMs have passed; gives Done() at the end.
  template <typename F> static bool RunUntil(F Done, int TimeoutMs) {
    bool TimedOut = false;
    auto Timer = Glib::signal_timeout().connect([&] { TimedOut = true; return false; }, TimeoutMs);
    while (!Done() && !TimedOut)
      Gtk::Main::iteration(true);
    Timer.disconnect();
    return Done();
  }
  static void Pump(int Ms) { RunUntil([] { return false; }, Ms); }

  static bool HaveXdotool() { return std::system("command -v xdotool >/dev/null") == 0; }
  // One xdotool command, then time for the display's answer to arrive.
  void Xdo(const std::string &Args, int SettleMs = 150) {
    ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args;
    Pump(SettleMs);
  }
};

} // namespace vesk::test
