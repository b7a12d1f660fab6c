// What screen readers see of the windows (GTK's accessibility layer, ATK): accessible objects for
// the drawn controls (a push button with a "click" action, a progress bar with a value), names and
// roles for the others, and status lines whose new texts are announced.
#pragma once

#include <atk/atk.h>
#include <cairomm/context.h>
#include <glibmm/extraclassinit.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <functional>
#include <string>

namespace vesk {

// Base of a drawn push button (listed before its GTK widget base): its accessible is a push button
// whose one action, "click", runs the function given to SetPressAction while the widget is
// sensitive and shown, as a click of the mouse would.
class TAccessiblePush : public Glib::ExtraClassInit {
protected:
  TAccessiblePush();
};

// Base of a drawn progress bar (listed before its GTK widget base): its accessible is a progress
// bar whose value is read from the function given to SetValueSource.
class TAccessibleProgress : public Glib::ExtraClassInit {
protected:
  TAccessibleProgress();
};

struct TAccessibleRange {
  double Min = 0, Max = 100, Value = 0;
};

void SetPressAction(Gtk::Widget &Widget, std::function<void()> Press);
void SetValueSource(Gtk::Widget &Widget, std::function<TAccessibleRange()> Source);
// Tells assistive technologies that the value of a TAccessibleProgress widget changed.
void NotifyValueChanged(Gtk::Widget &Widget, double Value);

AtkObject *AccessibleOf(Gtk::Widget &Widget);
void SetAccessibleName(Gtk::Widget &Widget, const std::string &Name);
void SetAccessibleRole(Gtk::Widget &Widget, AtkRole Role);
// Names the scroll bars of Scroll after what they scroll ("Sites horizontal", "Sites vertical").
void NameScrollBars(Gtk::ScrolledWindow &Scroll, const std::string &What);

// Asks screen readers to read Text out (politely, after what they are saying).
void Announce(AtkObject *Object, const std::string &Text);

// Enter (main or keypad) without Ctrl or Alt.
bool IsEnterKey(const GdkEventKey *Event);
// The keys that press a focused button: Enter or Space without Ctrl or Alt.
bool IsPressKey(const GdkEventKey *Event);

// A dotted ring inside Width x Height, the keyboard focus mark of a drawn control.
void DrawFocusMark(const Cairo::RefPtr<Cairo::Context> &Cr, int Width, int Height);

// Makes Label a status bar called Name for screen readers and announces each new non-empty text.
// A burst of changes (a download's growing size) is announced at most once per Pause, the latest
// text last, so the reader is not flooded.
class TStatusAnnouncer {
public:
  static constexpr std::chrono::milliseconds Pause{1000};

  TStatusAnnouncer(Gtk::Label &Label, const std::string &Name);
  ~TStatusAnnouncer();
  TStatusAnnouncer(const TStatusAnnouncer &) = delete;
  TStatusAnnouncer &operator=(const TStatusAnnouncer &) = delete;

private:
  void Changed();
  void AnnounceNow();

  Gtk::Label &FLabel;
  sigc::connection FWatch, FPending;
  std::chrono::steady_clock::time_point FLast{};
  bool FAnnounced = false;
};

} // namespace vesk
