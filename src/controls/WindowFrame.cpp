// Frame helpers shared by the main and content windows.
#include "controls/WindowFrame.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/tooltip.h>

#include <chrono>
#include <memory>
#include <vector>

#include "skin/TitleStrip.h"

namespace vesk {

// The event's root coordinates go to begin_move_drag because it wants screen positions, not ones
// relative to the widget. A null event, another button or the extra GDK_2BUTTON_PRESS of a double
// click gives false, so signal handling goes on to the next handler; true ends it.
bool BeginStripMove(Gtk::Window &Window, GdkEventButton *Event) {
  if (!Event || Event->type != GDK_BUTTON_PRESS || Event->button != 1)
    return false;
  // The window manager's move loop takes the pointer from here; the press ends in it, so no
  // widget of the strip is left in a pressed state.
  Window.begin_move_drag(static_cast<int>(Event->button), static_cast<int>(Event->x_root),
                         static_cast<int>(Event->y_root), Event->time);
  return true;
}

// Window is captured by reference, so it must outlive the handler on Grip. The false argument
// connects the handler ahead of the widget's default one.
void AttachStripGrip(Gtk::Widget &Grip, Gtk::Window &Window) {
  Grip.add_events(Gdk::BUTTON_PRESS_MASK);
  Grip.signal_button_press_event().connect([&Window](GdkEventButton *Event) { return BeginStripMove(Window, Event); },
                                           false);
}

void PaintTitleStrip(TColor CornerColour, TColor BaseColour, Gtk::Image &StripImage) {
  int W = 0, H = 0;
  StripImage.get_size_request(W, H);
  // GTK reports -1 for an axis without a request, and each axis falls back by itself: a request of
  // 200 x -1 paints 200 x 18.
  if (W < 0)
    W = 150;
  if (H < 0)
    H = 18;
  TRgbImage Picture(W, H);
  PaintTitleStrip(CornerColour, BaseColour, Picture);
  if (Picture.Empty()) {
    StripImage.clear();
    return;
  }
  auto Pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, W, H);
  for (int Y = 0; Y < H; ++Y) {
    // Rows are copied one by one because the pixbuf's rowstride may be longer than the W * 3 bytes
    // of pixels (450 for W = 150); a single block copy would then shear the picture.
    guint8 *Row = Pixbuf->get_pixels() + static_cast<size_t>(Y) * Pixbuf->get_rowstride();
    std::copy(Picture.Row(Y), Picture.Row(Y) + W * 3, Row);
  }
  StripImage.set(Pixbuf);
}

void ApplyApplicationLook() {
  static Glib::RefPtr<Gtk::CssProvider> Provider;
  auto Screen = Gdk::Screen::get_default();
  // Provider doubles as the done flag: a second call adds nothing, while a call made before there
  // is a screen leaves it null, so a later call can still succeed.
  if (Provider || !Screen)
    return;
  Provider = Gtk::CssProvider::create();
  Provider->load_from_data("tooltip, tooltip.background { background-color: #E1DCCD; background-image: none;"
                           " border: 1px solid #808080; border-radius: 0; box-shadow: none; }"
                           " tooltip label, tooltip * { color: #000000; text-shadow: none; }");
  Gtk::StyleContext::add_provider_for_screen(Screen, Provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Glib::RefPtr<Gdk::Cursor> HandCursor(const Glib::RefPtr<Gdk::Display> &Display) {
  return Gdk::Cursor::create(Display, "pointer");
}

namespace {

// One per hinted widget, stored as widget data under HintKey and deleted with that data. Since is
// the time of the first tooltip query in the current visit.
struct THintState {
  Glib::ustring Text;
  int PauseMs = HintHidePause;
  std::chrono::steady_clock::time_point Since;
  bool Visiting = false;
  sigc::connection Expiry;
};

const char *const HintKey = "vesk-timed-hint";

THintState *HintStateOf(Gtk::Widget &W) {
  auto *State = static_cast<THintState *>(W.get_data(HintKey));
  if (State)
    return State;
  State = new THintState;
  W.set_data(HintKey, State, [](void *P) {
    auto *S = static_cast<THintState *>(P);
    // The timeout's slot holds a bare widget pointer, so it must not fire once the widget is gone.
    S->Expiry.disconnect();
    delete S;
  });
  Gtk::Widget *Self = &W;
  W.add_events(Gdk::LEAVE_NOTIFY_MASK);
  W.signal_query_tooltip().connect(
      [Self, State](int, int, bool, const Glib::RefPtr<Gtk::Tooltip> &Tooltip) {
        auto Now = std::chrono::steady_clock::now();
        // Visiting stays true after the time is up, so moving about inside the widget cannot
        // restart the hint; only the leave handler below ends the visit.
        if (!State->Visiting) {
          State->Visiting = true;
          State->Since = Now;
          State->Expiry.disconnect();
          // Ask again when the time is up, so the hint goes even if the pointer rests.
          State->Expiry = Glib::signal_timeout().connect(
              [Self] {
                Self->trigger_tooltip_query();
                return false;
              },
              State->PauseMs);
        }
        // Since was taken before the timer was armed, so the query the timer triggers finds the
        // pause used up and hides the hint.
        if (State->Text.empty() || Now - State->Since >= std::chrono::milliseconds(State->PauseMs)) {
          // Keep the widget's own tooltip handling from showing the text anyway.
          g_signal_stop_emission_by_name(Self->gobj(), "query-tooltip");
          return false;
        }
        Tooltip->set_text(State->Text);
        return true;
      },
      false);
  W.signal_leave_notify_event().connect(
      [State](GdkEventCrossing *) {
        State->Visiting = false;
        State->Expiry.disconnect();
        return false;
      },
      false);
  return State;
}

struct TMinimizedGroup {
  std::vector<Gtk::Window *> Windows;
  std::vector<sigc::connection> Connections;
  void Release() {
    for (auto &C : Connections)
      C.disconnect();
    Connections.clear();
  }
};

} // namespace

void SetTimedHint(Gtk::Widget &W, const Glib::ustring &Text, int PauseMs) {
  THintState *State = HintStateOf(W);
  State->Text = Text;
  State->PauseMs = PauseMs;
  W.set_tooltip_text(Text); // readable as the widget's tooltip text too
  W.set_has_tooltip(!Text.empty());
}

void ShowTimedHint(Gtk::Widget &W, bool On) {
  THintState *State = HintStateOf(W);
  W.set_has_tooltip(On && !State->Text.empty());
}

void MinimizeApplication() {
  auto Group = std::make_shared<TMinimizedGroup>();
  // Popups and windows without a GdkWindow stay out of the group.
  for (Gtk::Window *W : Gtk::Window::list_toplevels())
    if (W->get_visible() && W->property_type() == Gtk::WINDOW_TOPLEVEL && W->get_window())
      Group->Windows.push_back(W);
  for (Gtk::Window *W : Group->Windows) {
    std::weak_ptr<TMinimizedGroup> Weak = Group;
    Group->Connections.push_back(W->signal_window_state_event().connect([W, Weak](GdkEventWindowState *Event) {
      auto G = Weak.lock();
      // Only a change from iconified to not iconified counts, so the events caused by the iconify
      // calls below pass through here without effect.
      if (!G || !(Event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) ||
          (Event->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
        return false;
      // One came back: bring the others back with it, once.
      auto Keep = G;
      // Disconnecting first keeps the deiconify calls from running the group's handlers again.
      G->Release();
      for (Gtk::Window *Other : G->Windows)
        if (Other != W)
          Other->deiconify();
      return false;
    }));
    // A window that goes away leaves the group.
    Group->Connections.push_back(W->signal_unrealize().connect([W, Weak] {
      if (auto G = Weak.lock())
        G->Windows.erase(std::remove(G->Windows.begin(), G->Windows.end(), W), G->Windows.end());
    }));
  }
  // The connections' slots hold the group only weakly; the group lives in them through this holder.
  static std::shared_ptr<TMinimizedGroup> Current;
  if (Current)
    Current->Release();
  Current = Group;
  // Iconifying comes last: the handlers are connected by now, and Current keeps the group alive
  // for their weak pointers.
  for (Gtk::Window *W : Group->Windows)
    W->iconify();
}

} // namespace vesk
