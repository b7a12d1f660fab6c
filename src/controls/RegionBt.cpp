// The region button on screen: GTK events into the face state machine, the face drawn inside the
// clip shape, input limited to the hot shape, the program-wide hand cursor and the pointer nudge.
#include "controls/RegionBt.h"

#include <gdkmm/cursor.h>
#include <gdkmm/pixbufloader.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cmath>

#include "controls/ButtonPictures.h"
#include "controls/WindowFrame.h"

namespace vesk {

namespace {

// Gives the first half of a picture's name; SkinPicture joins it with KindName, as in
// "ExitBt-over".
const char *SkinName(TRegionBtSkin Skin) {
  switch (Skin) {
  case rsMinimize: return "MinimizeBt";
  case rsExit: return "ExitBt";
  case rsClose: return "CloseBt";
  }
  return "";
}

const char *KindName(bImageKind Kind) {
  switch (Kind) {
  case biMask: return "mask";
  case biNormal: return "normal";
  case biOver: return "over";
  case biPush: return "push";
  case biDisable: return "disable";
  case biClip: return "clip";
  default: return "";
  }
}

TRgbImage FromPixbuf(const Glib::RefPtr<Gdk::Pixbuf> &Pixbuf) {
  TRgbImage Image(Pixbuf->get_width(), Pixbuf->get_height());
  const guint8 *Pixels = Pixbuf->get_pixels();
  int Stride = Pixbuf->get_rowstride(), Channels = Pixbuf->get_n_channels();
  for (int Y = 0; Y < Image.Height(); ++Y)
    for (int X = 0; X < Image.Width(); ++X) {
      // Rows are found by the stride as they may be padded, and Channels steps over an alpha byte
      // where there is one. The alpha itself is dropped.
      const guint8 *P = Pixels + static_cast<size_t>(Y) * Stride + X * Channels;
      Image.SetPixel(X, Y, TRgb{P[0], P[1], P[2]});
    }
  return Image;
}

unsigned KeysOf(guint State) {
  unsigned Keys = 0;
  if (State & GDK_BUTTON1_MASK)
    Keys |= mkLeft;
  if (State & GDK_BUTTON2_MASK)
    Keys |= mkMiddle;
  if (State & GDK_BUTTON3_MASK)
    Keys |= mkRight;
  if (State & GDK_SHIFT_MASK)
    Keys |= mkShift;
  if (State & GDK_CONTROL_MASK)
    Keys |= mkControl;
  return Keys;
}

// For other buttons, such as the side buttons of a mouse, it returns false and leaves Result
// unset, so callers must test the return value first.
bool ButtonOf(guint Button, TMouseButton &Result) {
  switch (Button) {
  case 1: Result = mbLeft; return true;
  case 2: Result = mbMiddle; return true;
  case 3: Result = mbRight; return true;
  default: return false;
  }
}

// A display, a seat or a pointer may each be lacking; the result is then null, which both callers
// check.
Glib::RefPtr<Gdk::Device> PointerDevice(const Glib::RefPtr<Gdk::Display> &Display) {
  if (!Display)
    return {};
  auto Seat = Display->get_default_seat();
  return Seat ? Seat->get_pointer() : Glib::RefPtr<Gdk::Device>();
}

} // namespace

TRegionBt::TRegionBt() : Glib::ObjectBase("VeskRegionBt") {
  set_size_request(23, 23);
  add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::LEAVE_NOTIFY_MASK |
             Gdk::ENTER_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
  // Reached with Tab; a click of the mouse does not take the focus, so its look is unchanged.
  set_can_focus(true);
  // This press calls clicked() without passing through the model's mouse handling, so it has to
  // check Enabled() itself, as the key handler does.
  SetPressAction(*this, [this] {
    if (Enabled())
      clicked();
  });
  FModel.OnClick = [this] { FClick.emit(); };
  FModel.OnMouseEnterHot = [this] { FMouseEnterHot.emit(); };
  FModel.OnMouseLeaveHot = [this] { FMouseLeaveHot.emit(); };
}

TRegionBt::TRegionBt(TRegionBtSkin Skin) : TRegionBt() {
  // Set before SetHint, which reads ShowHotHint to decide whether the hint is switched on at once.
  SetShowHotHint(true);
  SetCursorHotHand(true);
  SetAnimateMouse(1);
  SetHint(Skin == rsMinimize ? "Minimize" : (Skin == rsExit ? "Exit" : "Close"));
  LoadPictures(Skin);
}

TRegionBt::~TRegionBt() {
  // The timer's callback uses the model through this, so it is stopped before anything is taken
  // apart.
  FLeaveTimer.disconnect();
  // The hand is set on all top-level windows, so a button destroyed under the pointer would
  // otherwise leave it there.
  if (FModel.CursorHotHand())
    SetScreenCursor(false);
  FModel.DetachHost();
  // The callbacks emit this object's signals and must not run while the members are being
  // destroyed.
  FModel.OnClick = nullptr;
  FModel.OnMouseEnterHot = nullptr;
  FModel.OnMouseLeaveHot = nullptr;
}

TRgbImage TRegionBt::SkinPicture(TRegionBtSkin Skin, bImageKind Kind) {
  std::string Name = std::string(SkinName(Skin)) + "-" + KindName(Kind);
  const TButtonPicture *Picture = FindButtonPicture(Name);
  // A kind without an embedded picture gives an empty image.
  if (!Picture)
    return TRgbImage();
  auto Loader = Gdk::PixbufLoader::create("png");
  Loader->write(Picture->Data, Picture->Size);
  // Closing tells the loader that the data is complete; the pixbuf is fetched only after that, and
  // its pixels are copied out.
  Loader->close();
  return FromPixbuf(Loader->get_pixbuf());
}

// Replaces the whole set of pictures. Exit and Close share one order; the Minimize order has no
// disabled picture.
void TRegionBt::LoadPictures(TRegionBtSkin Skin) {
  static const bImageKind MinimizeOrder[] = {biMask, biNormal, biPush, biOver, biClip};
  static const bImageKind ExitOrder[] = {biNormal, biOver, biPush, biDisable, biMask, biClip};
  TBitmaps &Pictures = FModel.Images();
  Pictures.BeginUpdate();
  Pictures.Clear();
  if (Skin == rsMinimize) {
    for (bImageKind Kind : MinimizeOrder)
      Pictures.Add(Kind, SkinPicture(Skin, Kind));
  } else {
    for (bImageKind Kind : ExitOrder)
      Pictures.Add(Kind, SkinPicture(Skin, Kind));
  }
  Pictures.EndUpdate();
}

void TRegionBt::SetEnabled(bool Value) {
  // GTK's sensitivity and the model's state are separate, so both are set here; set_sensitive
  // alone would leave the model as it was.
  set_sensitive(Value);
  FModel.SetEnabled(Value);
}

void TRegionBt::SetHint(const Glib::ustring &Text) {
  // Read before the new text is set, so that the old visibility decides.
  bool Shown = get_has_tooltip();
  FHint = Text;
  SetAccessibleName(*this, FHint);
  SetTimedHint(*this, FHint);
  // A hint that was showing stays on. One that was off comes on only if ShowHotHint is off;
  // otherwise it waits for SetShowHint.
  ShowTimedHint(*this, Shown || !FModel.ShowHotHint());
}

void TRegionBt::SetShowHint(bool On) { ShowTimedHint(*this, On); }

bool TRegionBt::on_draw(const Cairo::RefPtr<Cairo::Context> &Cr) {
  const TRgbImage *Face = FModel.Face();
  if (!FModel.Visible || !Face || Face->Empty())
    return false;
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, Face->Width(), Face->Height());
  Surface->flush();
  unsigned char *Data = Surface->get_data();
  for (int Y = 0; Y < Face->Height(); ++Y) {
    auto *Out = reinterpret_cast<uint32_t *>(Data + static_cast<size_t>(Y) * Surface->get_stride());
    const uint8_t *In = Face->Row(Y);
    for (int X = 0; X < Face->Width(); ++X)
      Out[X] = (uint32_t(In[X * 3]) << 16) | (uint32_t(In[X * 3 + 1]) << 8) | uint32_t(In[X * 3 + 2]);
  }
  Surface->mark_dirty();
  Cr->save();
  if (const auto &Clip = FModel.ClipRegion()) {
    // Spans are in the same coordinates as the button's allocation, with X1 exclusive, while
    // drawing starts at the button's own corner. With Left at 100, a span from 105 to 120 becomes
    // a strip at 5, 15 wide and one pixel high. Without a clip region the whole face is drawn.
    for (const TRegionSpan &S : Clip->Spans())
      Cr->rectangle(S.X0 - FModel.Left(), S.Y - FModel.Top(), S.X1 - S.X0, 1);
    Cr->clip();
  }
  Cr->set_source(Surface, 0, 0);
  Cr->paint();
  // Drawn before the restore, so the mark is cut to the clip shape as the face is.
  if (has_visible_focus())
    DrawFocusMark(Cr, Face->Width(), Face->Height());
  Cr->restore();
  return true;
}

void TRegionBt::on_size_allocate(Gtk::Allocation &Allocation) {
  Gtk::DrawingArea::on_size_allocate(Allocation);
  // The position matters as much as the size: the drawing and input shapes are found by
  // subtracting the model's Left and Top.
  FModel.SetBounds(Allocation.get_x(), Allocation.get_y(), Allocation.get_width(), Allocation.get_height());
}

void TRegionBt::on_realize() {
  Gtk::DrawingArea::on_realize();
  // ApplyInputShape does nothing before the widget is realized, so a shape set earlier takes
  // effect here.
  ApplyInputShape();
}

bool TRegionBt::on_motion_notify_event(GdkEventMotion *Event) {
  // Floor keeps points just outside on the outside: -0.4 becomes -1, where a plain cast would give
  // 0, a point on the button.
  FModel.MouseMove(static_cast<int>(std::floor(Event->x)), static_cast<int>(std::floor(Event->y)),
                   KeysOf(Event->state));
  return true;
}

bool TRegionBt::on_button_press_event(GdkEventButton *Event) {
  TMouseButton Button;
  // GTK sends a double click as an extra event on top of the two ordinary presses; the type check
  // drops the extra one, so the model sees two presses.
  if (Event->type == GDK_BUTTON_PRESS && ButtonOf(Event->button, Button))
    FModel.MouseDown(Button, static_cast<int>(std::floor(Event->x)), static_cast<int>(std::floor(Event->y)));
  return true;
}

bool TRegionBt::on_button_release_event(GdkEventButton *Event) {
  TMouseButton Button;
  if (ButtonOf(Event->button, Button))
    FModel.MouseUp(Button, static_cast<int>(std::floor(Event->x)), static_cast<int>(std::floor(Event->y)));
  return true;
}

// Crossings caused by a grab starting or ending are skipped, as the pointer has not really moved
// then.
bool TRegionBt::on_leave_notify_event(GdkEventCrossing *Event) {
  // Leaving the input shape is a move outside it.
  if (Event->mode == GDK_CROSSING_NORMAL)
    FModel.MouseMove(static_cast<int>(std::floor(Event->x)), static_cast<int>(std::floor(Event->y)),
                     KeysOf(Event->state));
  return false;
}

bool TRegionBt::on_key_press_event(GdkEventKey *Event) {
  if (!IsPressKey(Event))
    return Gtk::DrawingArea::on_key_press_event(Event);
  // A disabled button still consumes the key, so it does not go on to the window.
  if (Enabled())
    clicked();
  return true;
}

void TRegionBt::PaintNow() { queue_draw(); }

void TRegionBt::SetScreenCursor(bool Hand) {
  for (Gtk::Window *Top : Gtk::Window::list_toplevels()) {
    // A window not yet realized has no GDK window to take a cursor. A null cursor drops the hand
    // again.
    auto Window = Top->get_window();
    if (!Window)
      continue;
    Window->set_cursor(Hand ? HandCursor(Window->get_display()) : Glib::RefPtr<Gdk::Cursor>());
  }
}

void TRegionBt::SetOwnCursorDefault() {
  // With no cursor of its own, the button's window shows its parent's, so the hand set on the
  // top-level window appears here too.
  if (auto Window = get_window())
    Window->set_cursor(Glib::RefPtr<Gdk::Cursor>());
}

void TRegionBt::MovePointerBy(int Dx, int Dy) {
  auto Device = PointerDevice(get_display());
  if (!Device)
    return;
  Glib::RefPtr<Gdk::Screen> Screen;
  int X = 0, Y = 0;
  // Also fills Screen, which the warp needs; the move is relative to where the pointer is now.
  Device->get_position(Screen, X, Y);
  if (Screen)
    Device->warp(Screen, X + Dx, Y + Dy);
}

void TRegionBt::StartLeaveTimer() {
  // Ends a timer that is still running, so a second start does not leave two.
  FLeaveTimer.disconnect();
  FLeaveTimer = Glib::signal_timeout().connect(
      [this] {
        FModel.CheckLeave();
        // If StopLeaveTimer ran during CheckLeave, the connection is gone and the false returned
        // here ends the timer.
        return FLeaveTimer.connected();
      },
      100);
}

void TRegionBt::StopLeaveTimer() { FLeaveTimer.disconnect(); }

bool TRegionBt::PointerPosition(int &X, int &Y) {
  auto Window = get_window();
  auto Device = PointerDevice(get_display());
  // X and Y are left untouched on failure. Otherwise they are relative to the button's window, as
  // the mouse events' coordinates are.
  if (!Window || !Device)
    return false;
  Gdk::ModifierType Mask;
  Window->get_device_position(Device, X, Y, Mask);
  return true;
}

// Only asks GTK for the size; the model learns the real bounds in on_size_allocate.
void TRegionBt::SizeChanged(int Width, int Height) { set_size_request(Width, Height); }

void TRegionBt::ShapeChanged() {
  ApplyInputShape();
  queue_draw();
}

void TRegionBt::ApplyInputShape() {
  if (!get_realized())
    return;
  // The region starts empty, so without a hot region the button takes no mouse input at all,
  // unlike a missing clip region, which leaves the face whole.
  auto Region = Cairo::Region::create();
  if (const auto &Hot = FModel.HotRegion())
    for (const TRegionSpan &S : Hot->Spans()) {
      // Moved from the model's coordinates to the button's own, one row per span, as in on_draw.
      Cairo::RectangleInt R{S.X0 - FModel.Left(), S.Y - FModel.Top(), S.X1 - S.X0, 1};
      Region->do_union(R);
    }
  input_shape_combine_region(Region);
}

} // namespace vesk
