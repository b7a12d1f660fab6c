// The real pointer under Xvfb without fixed pauses: after each xdotool step the test waits for
// what the step causes (the pointer's arrival, the display's events handled, GTK starting a drag,
// a drop target's answer), with generous upper bounds.
#pragma once

#include <gdk/gdk.h>
#include <gdkmm/dragcontext.h>
#include <glib.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace vesk::test {

// Runs the main loop until Done() or the time is up; the result of Done() at the end.
inline bool PumpUntil(const std::function<bool()> &Done, int Milliseconds) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End)
      return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(2000);
  }
  return true;
}

// Handles every event the display has sent so far: a round trip to the X server, then the main
// loop until nothing waits; again while that handling caused more (a move request the server
// answers, a repaint), within a bound.
inline void HandleDisplayEvents() {
  for (int Round = 0; Round < 10; ++Round) {
    gdk_display_sync(gdk_display_get_default());
    bool Handled = false;
    while (g_main_context_iteration(nullptr, FALSE))
      Handled = true;
    if (!Handled)
      return;
  }
}

// A real drag from (FromX, FromY) on Source to (ToX, ToY): pressing, moving in steps until GTK has
// started the drag, then on over the target until it has answered, and releasing there.

// Screen points, left button. Empty when the button was released over a target that had
// answered; else what went wrong.
inline std::string RealDrag(Gtk::Widget &Source, int FromX, int FromY, int ToX, int ToY) {
  Glib::RefPtr<Gdk::DragContext> Context;
  sigc::connection Begin =
      Source.signal_drag_begin().connect([&](const Glib::RefPtr<Gdk::DragContext> &C) { Context = C; });
  auto Xdo = [](const std::string &Args) {
    const bool Ok = std::system(("xdotool " + Args).c_str()) == 0;
    HandleDisplayEvents();
    return Ok;
  };
  auto MoveTo = [&](int X, int Y) { return Xdo("mousemove --sync " + std::to_string(X) + " " + std::to_string(Y)); };
  auto Fail = [&](const std::string &Why) {
    Begin.disconnect();
    Xdo("mouseup 1");
    return Why;
  };

  if (!MoveTo(FromX, FromY) || !Xdo("mousedown 1"))
    return Fail("xdotool failed");
  // A few pixels past GTK's drag threshold, then wait for the drag to begin.
  for (int Step = 1; Step <= 4 && !Context; ++Step)
    MoveTo(FromX + Step * 5, FromY + Step * 5);
  if (!PumpUntil([&] { return bool(Context); }, 10000))
    return Fail("the drag never began");
  // On to the target in steps; once there, small moves until the target has answered with an action.
  const int Steps = 8;
  for (int Step = 1; Step <= Steps; ++Step)
    MoveTo(FromX + (ToX - FromX) * Step / Steps, FromY + (ToY - FromY) * Step / Steps);
  bool Answered = false;
  for (int Nudge = 0; Nudge < 100 && !Answered; ++Nudge) {
    Answered = PumpUntil([&] { return Context->get_selected_action() != 0; }, 100);
    if (!Answered)
      MoveTo(ToX + Nudge % 2, ToY);
  }
  if (!Answered)
    return Fail("the target never answered the drag");
  Begin.disconnect();
  if (!Xdo("mouseup 1"))
    return "xdotool failed to release the button";
  return {};
}

} // namespace vesk::test
