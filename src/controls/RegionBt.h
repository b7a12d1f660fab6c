// TRegionBt: the skinned push button of the title strips. Its pictures, shapes and face states
// live in TRegionBtModel (core); this widget feeds it GTK's mouse events, draws the face inside
// the clip shape, limits its input to the hot shape, and sets cursors, hints and the pointer.
#pragma once

#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

#include <string>

#include "controls/Accessible.h"
#include "skin/RegionBtModel.h"

namespace vesk {

// The pictures compiled into the program, by button.
enum TRegionBtSkin { rsMinimize, rsExit, rsClose };

// For screen readers a push button named by its hint, whose "click" action raises OnClick; with the
// keyboard focus (Tab) it shows a dotted ring, and Enter or Space click it.
class TRegionBt : public TAccessiblePush, public Gtk::DrawingArea, private TRegionBtHost {
public:
  TRegionBt();
  // A button with the program's pictures for Skin, hint text, hot hint, hand cursor and
  // AnimateMouse 1, as the title strips use it.
  explicit TRegionBt(TRegionBtSkin Skin);
  ~TRegionBt() override;

  sigc::signal<void> &signal_click() { return FClick; }                   // OnClick
  sigc::signal<void> &signal_mouse_enter_hot() { return FMouseEnterHot; } // OnMouseEnterHot
  sigc::signal<void> &signal_mouse_leave_hot() { return FMouseLeaveHot; } // OnMouseLeaveHot
  // Raises the click without the mouse, as Gtk::Button::clicked does.
  void clicked() { FClick.emit(); }

  void SetEnabled(bool Value);
  bool Enabled() const { return FModel.Enabled(); }
  void SetHint(const Glib::ustring &Text);
  const Glib::ustring &Hint() const { return FHint; }
  // The hint's own switch; with ShowHotHint on, the button turns it on and off itself.
  void SetShowHint(bool On) override;

  void SetShowHotHint(bool Value) { FModel.SetShowHotHint(Value); }
  bool ShowHotHint() const { return FModel.ShowHotHint(); }
  void SetCursorHotHand(bool Value) { FModel.SetCursorHotHand(Value); }
  bool CursorHotHand() const { return FModel.CursorHotHand(); }
  void SetAnimateMouse(int Value) { FModel.AnimateMouse = Value; }
  int AnimateMouse() const { return FModel.AnimateMouse; }
  void SetRegionColor(TColor Value) { FModel.SetRegionColor(Value); }
  TColor RegionColor() const { return FModel.RegionColor(); }

  TBitmaps &Images() { return FModel.Images(); }
  // Replaces the pictures by the program's own ones for Skin, in the collection order of that button.
  void LoadPictures(TRegionBtSkin Skin);

  TRegionBtModel &Model() { return FModel; }

  // The program's picture of one kind for Skin; empty when the program has none.
  static TRgbImage SkinPicture(TRegionBtSkin Skin, bImageKind Kind);

protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context> &Cr) override;
  void on_size_allocate(Gtk::Allocation &Allocation) override;
  void on_realize() override;
  bool on_motion_notify_event(GdkEventMotion *Event) override;
  bool on_button_press_event(GdkEventButton *Event) override;
  bool on_button_release_event(GdkEventButton *Event) override;
  bool on_leave_notify_event(GdkEventCrossing *Event) override;
  bool on_key_press_event(GdkEventKey *Event) override;

private:
  // TRegionBtHost
  void PaintNow() override;
  void SetScreenCursor(bool Hand) override;
  void SetOwnCursorDefault() override;
  void MovePointerBy(int Dx, int Dy) override;
  void StartLeaveTimer() override;
  void StopLeaveTimer() override;
  bool PointerPosition(int &X, int &Y) override;
  void SizeChanged(int Width, int Height) override;
  void ShapeChanged() override;

  void ApplyInputShape();

  TRegionBtModel FModel{this};
  Glib::ustring FHint;
  sigc::signal<void> FClick;
  sigc::signal<void> FMouseEnterHot;
  sigc::signal<void> FMouseLeaveHot;
  sigc::connection FLeaveTimer;
};

} // namespace vesk
