// The cylinder bar on screen: the core draws the bar and frames into an RGB buffer, the text goes
// on with Pango (shadowed, or exclusive-or over the bar), and the buffer is copied in one blit.
#include "controls/ProgressCyl.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

namespace vesk {

namespace {

// Cairo's RGB24 keeps each pixel as a 32-bit value 0x00RRGGBB in native byte order.
Cairo::RefPtr<Cairo::ImageSurface> SurfaceOf(const TRgbImage &Image) {
  // The surface is a copy of the image, so drawing on it changes nothing in Image until
  // ReadSurface brings the pixels back.
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, Image.Width(), Image.Height());
  Surface->flush();
  unsigned char *Data = Surface->get_data();
  // Cairo may pad its rows, so each row is found by the stride in bytes and not by width times
  // four.
  int Stride = Surface->get_stride();
  for (int Y = 0; Y < Image.Height(); ++Y) {
    auto *Out = reinterpret_cast<uint32_t *>(Data + static_cast<size_t>(Y) * Stride);
    const uint8_t *In = Image.Row(Y);
    for (int X = 0; X < Image.Width(); ++X)
      Out[X] = (uint32_t(In[X * 3]) << 16) | (uint32_t(In[X * 3 + 1]) << 8) | uint32_t(In[X * 3 + 2]);
  }
  // Cairo has to be told that its memory was written directly, or it may go on using what it had
  // cached.
  Surface->mark_dirty();
  return Surface;
}

// The reverse of SurfaceOf: 0x00FF6600 becomes the bytes 255, 102, 0. The loops run over Image's
// size, so the surface must be at least as large.
void ReadSurface(const Cairo::RefPtr<Cairo::ImageSurface> &Surface, TRgbImage &Image) {
  Surface->flush();
  const unsigned char *Data = Surface->get_data();
  int Stride = Surface->get_stride();
  for (int Y = 0; Y < Image.Height(); ++Y) {
    auto *In = reinterpret_cast<const uint32_t *>(Data + static_cast<size_t>(Y) * Stride);
    uint8_t *Out = Image.Row(Y);
    for (int X = 0; X < Image.Width(); ++X) {
      Out[X * 3] = static_cast<uint8_t>(In[X] >> 16);
      Out[X * 3 + 1] = static_cast<uint8_t>(In[X] >> 8);
      Out[X * 3 + 2] = static_cast<uint8_t>(In[X]);
    }
  }
}

// These deleters let unique_ptr release Pango's objects, each with the call its kind needs.
struct TLayoutDeleter {
  void operator()(PangoLayout *L) const { g_object_unref(L); }
};
struct TFontDeleter {
  void operator()(PangoFontDescription *F) const { pango_font_description_free(F); }
};
struct TAttrDeleter {
  void operator()(PangoAttrList *A) const { pango_attr_list_unref(A); }
};

} // namespace

TProgressCyl::TProgressCyl() : Glib::ObjectBase("VeskProgressCyl") {
  set_size_request(150, 22);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  // Code that changes the bar through Bar() bypasses this class's setters, so the repaint callback
  // checks the value as well.
  FBar.OnRepaint = [this] {
    queue_draw();
    ValueMayHaveChanged();
  };
  FBar.OnProgressDone = [this] { FProgressDone.emit(); };
  // The starting value counts as told, so only a later change is announced.
  FToldPosition = FBar.Position();
  SetValueSource(*this, [this] {
    return TAccessibleRange{double(FBar.Min()), double(FBar.Max()), double(FBar.Position())};
  });
}

// Both the setters and the repaint callback come here, and the comparison keeps one change from
// being told twice. If a repaint during SetPosition(40) has already told 40, the setter's own call
// finds 40 and returns. The new value is stored before the notice goes out, so a nested call ends
// at once too.
void TProgressCyl::ValueMayHaveChanged() {
  if (FBar.Position() == FToldPosition)
    return;
  FToldPosition = FBar.Position();
  NotifyValueChanged(*this, FToldPosition);
}

TProgressCyl::~TProgressCyl() {
  // Both callbacks capture this, so they are cut before the members they use are destroyed.
  FBar.OnRepaint = nullptr;
  FBar.OnProgressDone = nullptr;
}

// Only stores the settings; DrawText builds the Pango font from them on each drawing.
void TProgressCyl::SetFont(const std::string &Family, int PixelHeight, bool Bold, bool Italic, bool Underline,
                           bool StrikeOut) {
  FFontFamily = Family;
  FFontPixels = PixelHeight;
  FFontBold = Bold;
  FFontItalic = Italic;
  FFontUnderline = Underline;
  FFontStrikeOut = StrikeOut;
  queue_draw();
}

void TProgressCyl::SetFontColor(TColor Value) {
  FFontColor = Value;
  queue_draw();
}

void TProgressCyl::SetSize(int Width, int Height) {
  set_size_request(Width, Height);
  // The bar gets its size at once, so Render() can work before GTK allocates. The allocation later
  // replaces it with the real size.
  FBar.SetBounds(Width, Height);
}

void TProgressCyl::ApplyMainWindowLook() {
  // One colour serves background, bevel and lines, which leaves the gray border and the orange
  // fill to stand out.
  TColor Page = RGBColor(255, 230, 217);
  FBar.SetBackBorderColor(clGray);
  FBar.SetBackColor(Page);
  FBar.SetBevelColor(Page);
  FBar.SetColor(Page);
  FBar.SetForeLineColor(Page);
  FBar.SetForeColor(RGBColor(255, 102, 0));
  FBar.SetBevelInner(bvNone);
  FBar.SetBevelOuter(bvNone);
  FBar.SetBevelWidth(1);
  FBar.SetBorderWidth(0);
  FBar.SetCylinderEffect(ceMaximum);
  SetFont("Arial", 12, true);
  SetFontColor(clBlack);
  FBar.SetFontEffect(feShadowBottomRight);
  FBar.SetFontShadowColor(clSilver);
  FBar.SetOrientation(pbHorizontal);
  FBar.SetFontOrientation(foLeftToRight);
  FBar.SetMin(0);
  FBar.SetMax(100);
  FBar.SetPosition(0);
  FBar.Step = 1;
  FBar.StopAtMax = true;
  // The text is off here, but its font, shadow and wording are set all the same, ready for
  // SetShowText(true).
  FBar.SetShowText(false);
  FBar.SetText("%");
  FBar.SetTextDone("complete");
}

// Draws the text on a copy of the bar and reads it back, or, for feInvert, draws it white on black
// and combines that with the bar.
void TProgressCyl::DrawText(TRgbImage &Image) {
  const std::string Text = FBar.DisplayText();
  bool Invert = FBar.FontEffect() == feInvert;

  Cairo::RefPtr<Cairo::ImageSurface> Surface;
  if (Invert) {
    FTextBitmap.Resize(Image.Width(), Image.Height()); // black
    Surface = SurfaceOf(FTextBitmap);
  } else {
    Surface = SurfaceOf(Image);
  }
  auto Cr = Cairo::Context::create(Surface);
  cairo_t *C = Cr->cobj();

  std::unique_ptr<PangoLayout, TLayoutDeleter> Layout(pango_cairo_create_layout(C));
  std::unique_ptr<PangoFontDescription, TFontDeleter> Font(pango_font_description_new());
  pango_font_description_set_family(Font.get(), FFontFamily.c_str());
  // An absolute size is in device units, so 12 means 12 pixels (12 * PANGO_SCALE) whatever the
  // screen's resolution setting.
  pango_font_description_set_absolute_size(Font.get(), FFontPixels * PANGO_SCALE);
  pango_font_description_set_weight(Font.get(), FFontBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(Font.get(), FFontItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(Layout.get(), Font.get());
  std::unique_ptr<PangoAttrList, TAttrDeleter> Attrs(pango_attr_list_new());
  if (FFontUnderline)
    pango_attr_list_insert(Attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (FFontStrikeOut)
    pango_attr_list_insert(Attrs.get(), pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(Layout.get(), Attrs.get());
  pango_layout_set_text(Layout.get(), Text.c_str(), -1);
  if (Invert) {
    // Crisp letters, so the exclusive-or inverts whole pixels.
    cairo_font_options_t *Options = cairo_font_options_create();
    cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(Layout.get()), Options);
    cairo_font_options_destroy(Options);
    // The layout was made before the options changed, so it must be told to lay out again before
    // it is measured below.
    pango_layout_context_changed(Layout.get());
  }

  // Measured unrotated, then placed and turned by the escapement.
  int Tw = 0, Th = 0;
  pango_layout_get_pixel_size(Layout.get(), &Tw, &Th);
  TTextPlacement P = PlaceText(FBar.FontOrientation(), Image.Width(), Image.Height(), Tw, Th);
  // The escapement counts tenths of a degree counter-clockwise, while cairo's positive angles turn
  // clockwise on screen, hence the minus: 900 gives -pi/2, text that reads upwards.
  double Angle = -P.Escapement * M_PI / 1800.0;

  // Moving before turning makes the text's top left corner the pivot. Save and restore keep the
  // shadow's placement from adding to that of the letters.
  auto ShowAt = [&](int X, int Y, TRgb Colour) {
    cairo_save(C);
    cairo_translate(C, X, Y);
    cairo_rotate(C, Angle);
    pango_cairo_update_layout(C, Layout.get());
    cairo_set_source_rgb(C, Colour.R / 255.0, Colour.G / 255.0, Colour.B / 255.0);
    cairo_move_to(C, 0, 0);
    pango_cairo_show_layout(C, Layout.get());
    cairo_restore(C);
  };

  if (Invert) {
    ShowAt(P.X, P.Y, TRgb{255, 255, 255});
    ReadSurface(Surface, FTextBitmap);
    // White flips a pixel and black leaves it: under a letter the fill 255, 102, 0 turns into 0,
    // 153, 255.
    XorImage(Image, FTextBitmap);
    return;
  }
  // The shadow goes first so that the letters cover it.
  if (FBar.FontEffect() != feNone)
    ShowAt(P.X + FBar.ShadowOffset(), P.Y + FBar.ShadowOffset(), TRgb::Of(FBar.FontShadowColor()));
  ShowAt(P.X, P.Y, TRgb::Of(FFontColor));
  ReadSurface(Surface, Image);
}

TRgbImage TProgressCyl::Render() {
  TRgbImage Image;
  // When the bar has nothing to paint the empty image goes back, and on_draw takes it as a sign to
  // draw nothing.
  if (!FBar.PaintBar(Image))
    return TRgbImage();
  if (FBar.ShowText())
    DrawText(Image);
  else
    FTextBitmap = TRgbImage();
  return Image;
}

bool TProgressCyl::on_draw(const Cairo::RefPtr<Cairo::Context> &Cr) {
  // The picture is made anew on each draw, so a setter needs no more than queue_draw() to show its
  // change.
  FBitmap = Render();
  if (FBitmap.Empty())
    return true; // too small: the parent's background shows
  auto Surface = SurfaceOf(FBitmap);
  Cr->set_source(Surface, 0, 0);
  Cr->paint();
  return true;
}

void TProgressCyl::on_size_allocate(Gtk::Allocation &Allocation) {
  Gtk::DrawingArea::on_size_allocate(Allocation);
  // The allocation can be larger than the size asked for, and the bar has to fill what was given.
  FBar.SetBounds(Allocation.get_width(), Allocation.get_height());
}

bool TProgressCyl::on_enter_notify_event(GdkEventCrossing *Event) {
  FMouseEnter.emit();
  queue_draw();
  return Gtk::DrawingArea::on_enter_notify_event(Event);
}

bool TProgressCyl::on_leave_notify_event(GdkEventCrossing *Event) {
  FMouseLeave.emit();
  queue_draw();
  return Gtk::DrawingArea::on_leave_notify_event(Event);
}

} // namespace vesk
