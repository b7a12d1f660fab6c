// TProgressCyl: the cylinder-shaded progress bar. The bar's pixels come from TCylinderBar (core);
// this control adds the text with Pango in its own font and puts the picture on screen in one blit.
#pragma once

#include <gtkmm/drawingarea.h>
#include <pangomm/fontdescription.h>
#include <sigc++/signal.h>

#include <string>

#include "controls/Accessible.h"
#include "skin/CylinderBar.h"

namespace vesk {

// For screen readers a progress bar whose value is Position within Min..Max.
class TProgressCyl : public TAccessibleProgress, public Gtk::DrawingArea {
public:
  TProgressCyl();
  ~TProgressCyl() override;

  int Position() const { return FBar.Position(); }
  void SetPosition(int Value) {
    FBar.SetPosition(Value);
    ValueMayHaveChanged();
  }
  int Min() const { return FBar.Min(); }
  void SetMin(int Value) {
    FBar.SetMin(Value);
    ValueMayHaveChanged();
  }
  int Max() const { return FBar.Max(); }
  void SetMax(int Value) {
    FBar.SetMax(Value);
    ValueMayHaveChanged();
  }
  int Tag = 0; // free for the owner's bookkeeping

  bool ShowText() const { return FBar.ShowText(); }
  void SetShowText(bool Value) { FBar.SetShowText(Value); }
  const std::string &Text() const { return FBar.Text(); }
  void SetText(const std::string &Value) { FBar.SetText(Value); }
  const std::string &TextDone() const { return FBar.TextDone(); }
  void SetTextDone(const std::string &Value) { FBar.SetTextDone(Value); }

  // Every other property (colours, styles, bevels, orientation, effects) lives on the bar.
  TCylinderBar &Bar() { return FBar; }
  const TCylinderBar &Bar() const { return FBar; }

  // The control's font: family, character height in pixels, weight and style; and its colour.
  void SetFont(const std::string &Family, int PixelHeight, bool Bold, bool Italic = false, bool Underline = false,
               bool StrikeOut = false);
  void SetFontColor(TColor Value);
  TColor FontColor() const { return FFontColor; }

  // Sets the control's size (the bar rebuilds its geometry on the next allocation as well).
  void SetSize(int Width, int Height);

  // The picture as it would be drawn now (bar, frames and text); empty when there is no room.
  TRgbImage Render();

  sigc::signal<void> &signal_progress_done() { return FProgressDone; } // OnProgressDone
  sigc::signal<void> &signal_mouse_enter_bar() { return FMouseEnter; } // OnMouseEnter
  sigc::signal<void> &signal_mouse_leave_bar() { return FMouseLeave; } // OnMouseLeave

  // Settings of the main window's instance.
  void ApplyMainWindowLook();

protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context> &Cr) override;
  void on_size_allocate(Gtk::Allocation &Allocation) override;
  bool on_enter_notify_event(GdkEventCrossing *Event) override;
  bool on_leave_notify_event(GdkEventCrossing *Event) override;

private:
  void DrawText(TRgbImage &Image);
  void ValueMayHaveChanged();

  TCylinderBar FBar;
  TRgbImage FBitmap;
  TRgbImage FTextBitmap;
  std::string FFontFamily = "Arial";
  int FFontPixels = 12; // 9 points at 96 dots per inch
  bool FFontBold = true;
  bool FFontItalic = false;
  bool FFontUnderline = false;
  bool FFontStrikeOut = false;
  TColor FFontColor = clBlack;
  int FToldPosition = 0; // the value screen readers were last told
  sigc::signal<void> FProgressDone;
  sigc::signal<void> FMouseEnter;
  sigc::signal<void> FMouseLeave;
};

} // namespace vesk
