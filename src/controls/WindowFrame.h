// The borderless windows' frame: moving a window by its title strip, the strip picture, the
// program-wide hint look and time, the hand cursor, and minimizing all windows together.
#pragma once

#include <gdkmm/cursor.h>
#include <gtkmm/image.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "skin/RgbImage.h"

namespace vesk {

constexpr TColor StripBaseColour = RGBColor(0xFF, 0x77, 0x35);   // TopPanel
constexpr TColor StripCornerColour = RGBColor(0xFF, 0xA4, 0x48); // top-left of TopImage
constexpr TColor HintColour = RGBColor(0xE1, 0xDC, 0xCD);
constexpr int HintHidePause = 10000; // milliseconds a hint stays up

// Starts moving Window with the mouse when Event is a left-button press (the window manager's own
// move, as a caption bar drag); true when it did. Other buttons do nothing.
bool BeginStripMove(Gtk::Window &Window, GdkEventButton *Event);

// Makes a press of the left button on Grip move Window. Widgets without their own window (a
// picture or label inside Grip) pass their presses on to it, so the whole strip is one grip.
void AttachStripGrip(Gtk::Widget &Grip, Gtk::Window &Window);

// Gives StripImage the strip picture at its requested size (150 x 18 when none is requested).
void PaintTitleStrip(TColor CornerColour, TColor BaseColour, Gtk::Image &StripImage);

// Program-wide settings of the main window's creation: the hint colour for every tooltip.
void ApplyApplicationLook();

// The program's hand cursor (the system's "pointer" cursor).
Glib::RefPtr<Gdk::Cursor> HandCursor(const Glib::RefPtr<Gdk::Display> &Display);

// W's hint, shown for at most HintHidePause milliseconds per visit of the pointer; ShowTimedHint
// switches it on and off without forgetting the text.
void SetTimedHint(Gtk::Widget &W, const Glib::ustring &Text, int PauseMs = HintHidePause);
void ShowTimedHint(Gtk::Widget &W, bool On);

// Minimizes the whole program: every visible top-level window is iconified, and restoring any one
// of them brings the others back.
void MinimizeApplication();

} // namespace vesk
