// Cairo drawings of the content window's small pictures.
#include "content/ContentGlyphs.h"

#include <gdkmm/general.h>

#include <cmath>

namespace vesk {

namespace {

struct TRgb {
  double R, G, B;
};

constexpr TRgb GlyphColour{0.64, 0.22, 0.05}; // deep orange-brown, at home on #FFE6D9
constexpr TRgb GlyphLight{1.0, 0.47, 0.21};   // the strip's orange
constexpr TRgb DisabledColour{0.66, 0.62, 0.60};
constexpr TRgb DisabledLight{0.82, 0.79, 0.77};

// Cairo may hold back drawing, so the surface is flushed before its pixels are copied into the
// pixbuf; without that the copy could miss the last strokes.
Glib::RefPtr<Gdk::Pixbuf> ToPixbuf(const Cairo::RefPtr<Cairo::ImageSurface> &Surface) {
  Surface->flush();
  return Gdk::Pixbuf::create(Surface, 0, 0, Surface->get_width(), Surface->get_height());
}

void SetColour(const Cairo::RefPtr<Cairo::Context> &Cr, const TRgb &C) { Cr->set_source_rgb(C.R, C.G, C.B); }

// Leaves only a path on Cr; the caller fills and strokes it. The points describe the left arrow,
// with its tip at x = 2.
void DrawArrow(const Cairo::RefPtr<Cairo::Context> &Cr, bool PointsLeft) {
  Cr->save();
  if (!PointsLeft) {
    // Mirrors the 20 wide picture, so x becomes 20 - x: the tip at 2 lands on 18 and the tail at
    // 18 on 2.
    Cr->translate(20, 0);
    Cr->scale(-1, 1);
  }
  Cr->move_to(2, 10);
  Cr->line_to(10, 2.5);
  Cr->line_to(10, 7);
  Cr->line_to(18, 7);
  Cr->line_to(18, 13);
  Cr->line_to(10, 13);
  Cr->line_to(10, 17.5);
  Cr->close_path();
  // The path is not part of the saved state, so it outlives the restore, while the mirroring ends
  // here and does not touch the caller's stroke.
  Cr->restore();
}

void DrawOctagon(const Cairo::RefPtr<Cairo::Context> &Cr) {
  for (int I = 0; I < 8; ++I) {
    // The extra 22.5 degrees turn the octagon onto a flat side. Corner 0 is at about (17.85,
    // 13.25) and corner 7 at (17.85, 6.75), which makes the right edge vertical.
    double A = (I * 45.0 + 22.5) * M_PI / 180.0;
    double X = 10 + 8.5 * std::cos(A), Y = 10 + 8.5 * std::sin(A);
    if (I == 0)
      Cr->move_to(X, Y);
    else
      Cr->line_to(X, Y);
  }
  Cr->close_path();
}

} // namespace

Glib::RefPtr<Gdk::Pixbuf> DrawContentGlyph(TContentGlyph Glyph, bool Disabled) {
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 20, 20);
  auto Cr = Cairo::Context::create(Surface);
  const TRgb &Ink = Disabled ? DisabledColour : GlyphColour;
  const TRgb &Fill = Disabled ? DisabledLight : GlyphLight;
  Cr->set_line_width(1.2);
  Cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  switch (Glyph) {
  case cgBack:
  case cgForward:
    DrawArrow(Cr, Glyph == cgBack);
    SetColour(Cr, Fill);
    // Preserving the path lets the stroke below outline the same shape; a plain fill would clear
    // it.
    Cr->fill_preserve();
    SetColour(Cr, Ink);
    Cr->stroke();
    break;
  case cgStop:
    DrawOctagon(Cr);
    if (Disabled)
      SetColour(Cr, Fill);
    else
      Cr->set_source_rgb(0.85, 0.16, 0.10);
    Cr->fill_preserve();
    SetColour(Cr, Ink);
    Cr->stroke();
    Cr->set_source_rgb(1, 1, 1);
    Cr->set_line_width(2.2);
    Cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    Cr->move_to(7, 7);
    Cr->line_to(13, 13);
    Cr->move_to(13, 7);
    Cr->line_to(7, 13);
    Cr->stroke();
    break;
  case cgHome:
    Cr->move_to(10, 2);
    Cr->line_to(18.5, 10);
    Cr->line_to(16, 10);
    Cr->line_to(16, 18);
    Cr->line_to(4, 18);
    Cr->line_to(4, 10);
    Cr->line_to(1.5, 10);
    Cr->close_path();
    SetColour(Cr, Fill);
    Cr->fill_preserve();
    SetColour(Cr, Ink);
    Cr->stroke();
    // The door takes the ink colour still set from the outline.
    Cr->rectangle(8.5, 12, 3, 6);
    Cr->fill();
    break;
  case cgPrint:
    Cr->rectangle(5.5, 2.5, 9, 6); // paper going in
    Cr->set_source_rgb(1, 1, 1);
    Cr->fill_preserve();
    SetColour(Cr, Ink);
    Cr->stroke();
    // The order of the three parts matters: the body goes over the lower outline of the upper
    // sheet, and the lower sheet, from y = 13.5, covers part of the body, which ends at 15.5.
    Cr->rectangle(2.5, 8.5, 15, 7); // body
    SetColour(Cr, Fill);
    Cr->fill_preserve();
    SetColour(Cr, Ink);
    Cr->stroke();
    Cr->rectangle(5.5, 13.5, 9, 5); // page coming out
    Cr->set_source_rgb(1, 1, 1);
    Cr->fill_preserve();
    SetColour(Cr, Ink);
    Cr->stroke();
    break;
  // Any other value draws nothing and gives a fully transparent picture, as a new ARGB surface
  // starts out clear.
  default: break;
  }
  return ToPixbuf(Surface);
}

Glib::RefPtr<Gdk::Pixbuf> DrawWrkImage(int Index) {
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 16, 16);
  auto Cr = Cairo::Context::create(Surface);
  if (Index >= 0 && Index <= 2) {
    // Three dots round a circle; the lit one moves on with each frame.
    for (int Dot = 0; Dot < 3; ++Dot) {
      // Starting at -90 degrees puts dot 0 at the top, (8, 3). With y growing downwards dot 1
      // follows clockwise at about (12.3, 10.5) and dot 2 at (3.7, 10.5).
      double A = (Dot * 120.0 - 90.0) * M_PI / 180.0;
      Cr->arc(8 + 5 * std::cos(A), 8 + 5 * std::sin(A), Dot == Index ? 2.8 : 2.0, 0, 2 * M_PI);
      if (Dot == Index)
        SetColour(Cr, GlyphLight);
      else
        SetColour(Cr, DisabledLight);
      // Filling inside the loop also clears the path, so the next arc is not joined to this dot by
      // a line.
      Cr->fill();
    }
  } else {
    // Idle: one calm ring.
    Cr->arc(8, 8, 5, 0, 2 * M_PI);
    Cr->set_line_width(2);
    SetColour(Cr, GlyphColour);
    Cr->stroke();
  }
  return ToPixbuf(Surface);
}

Glib::RefPtr<Gdk::Pixbuf> DrawResizeGrip() {
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 12, 12);
  auto Cr = Cairo::Context::create(Surface);
  // Six dots in a triangle against the bottom right corner.
  for (int Row = 0; Row < 3; ++Row)
    for (int Col = 2 - Row; Col < 3; ++Col) {
      // Row 0 has one dot at x = 9, row 1 two and row 2 three, at 2, 5.5 and 9. The last dot ends
      // at 11, one pixel short of the edge.
      Cr->rectangle(2 + Col * 3.5, 2 + Row * 3.5, 2, 2);
    }
  SetColour(Cr, GlyphColour);
  Cr->fill();
  return ToPixbuf(Surface);
}

} // namespace vesk
