// The small pictures of the lists' rows and the About button, drawn with cairo.
#include "app/SmallImages.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>

#include <cmath>

namespace vesk {

namespace {

// A five-pointed star of radius R around X, Y.
void StarPath(const Cairo::RefPtr<Cairo::Context> &Cr, double X, double Y, double R) {
  for (int P = 0; P < 10; ++P) {
    const double Angle = -G_PI / 2 + P * G_PI / 5;
    const double Radius = P % 2 ? R * 0.45 : R;
    if (P == 0)
      Cr->move_to(X + Radius * std::cos(Angle), Y + Radius * std::sin(Angle));
    else
      Cr->line_to(X + Radius * std::cos(Angle), Y + Radius * std::sin(Angle));
  }
  Cr->close_path();
}

void FillStar(const Cairo::RefPtr<Cairo::Context> &Cr, double X, double Y, double R) {
  StarPath(Cr, X, Y, R);
  Cr->set_source_rgb(1.0, 0.78, 0.1);
  Cr->fill_preserve();
  Cr->set_source_rgb(0.6, 0.4, 0.0);
  Cr->set_line_width(0.8);
  Cr->stroke();
}

// One of the small pictures of ImageList1: 0 a feed, 1 an item, 2 an unread item, 3 a feed whose last
// fetch failed, 4 "All unread", 5 "Starred", 6 "Today", 7 a starred item, 8 a starred unread item,
// 9 a paused feed.
Glib::RefPtr<Gdk::Pixbuf> MakeSmallImage(int Index) {
  auto Surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 16, 16);
  auto Cr = Cairo::Context::create(Surface);
  if (Index == 4) {
    // Two pages, one behind the other, with the unread dot.
    for (double Off : {0.0, 3.0}) {
      Cr->set_source_rgb(1, 1, 1);
      Cr->rectangle(4.5 - Off, 1.5 + Off, 9, 11);
      Cr->fill_preserve();
      Cr->set_source_rgb(0.6, 0.4, 0.3);
      Cr->set_line_width(1);
      Cr->stroke();
    }
    Cr->set_source_rgb(0.2, 0.467, 0.8);
    Cr->arc(11.5, 11.5, 3.5, 0, 2 * G_PI);
    Cr->fill();
  } else if (Index == 5) {
    FillStar(Cr, 8, 8.5, 7.5);
  } else if (Index == 6) {
    // A day of the calendar: its orange head and a page below.
    Cr->set_source_rgb(1, 1, 1);
    Cr->rectangle(1.5, 2.5, 13, 12);
    Cr->fill_preserve();
    Cr->set_source_rgb(0.6, 0.4, 0.3);
    Cr->set_line_width(1);
    Cr->stroke();
    Cr->set_source_rgb(1.0, 0.467, 0.208);
    Cr->rectangle(1, 2, 14, 4);
    Cr->fill();
    Cr->set_source_rgb(0.3, 0.3, 0.3);
    for (int Y : {8, 11})
      for (int X : {4, 7, 10}) {
        Cr->rectangle(X, Y, 2, 2);
        Cr->fill();
      }
  } else if (Index == 0) {
    // An orange rounded square with the feed waves.
    Cr->set_source_rgb(1.0, 0.467, 0.208);
    Cr->rectangle(1, 1, 14, 14);
    Cr->fill();
    Cr->set_source_rgb(1, 1, 1);
    Cr->arc(4.5, 11.5, 1.6, 0, 2 * G_PI);
    Cr->fill();
    Cr->set_line_width(1.6);
    Cr->arc(4, 12, 5, -G_PI / 2, 0);
    Cr->stroke();
    Cr->arc(4, 12, 8.5, -G_PI / 2, 0);
    Cr->stroke();
  } else if (Index == 9) {
    // The feed's square, greyed, with the two bars of a pause.
    Cr->set_source_rgb(0.6, 0.6, 0.6);
    Cr->rectangle(1, 1, 14, 14);
    Cr->fill();
    Cr->set_source_rgb(1, 1, 1);
    Cr->rectangle(4.5, 4, 2.5, 8);
    Cr->rectangle(9, 4, 2.5, 8);
    Cr->fill();
  } else if (Index == 3) {
    // The feed's square, greyed, with a red cross.
    Cr->set_source_rgb(0.6, 0.6, 0.6);
    Cr->rectangle(1, 1, 14, 14);
    Cr->fill();
    Cr->set_source_rgb(0.85, 0.0, 0.0);
    Cr->set_line_width(2.5);
    Cr->move_to(4, 4);
    Cr->line_to(12, 12);
    Cr->move_to(12, 4);
    Cr->line_to(4, 12);
    Cr->stroke();
  } else {
    // A small page with lines of text.
    Cr->set_source_rgb(1, 1, 1);
    Cr->rectangle(3, 1, 10, 14);
    Cr->fill_preserve();
    Cr->set_source_rgb(0.6, 0.4, 0.3);
    Cr->set_line_width(1);
    Cr->stroke();
    Cr->set_source_rgb(1.0, 0.467, 0.208);
    for (int y = 4; y <= 12; y += 3) {
      Cr->move_to(5, y + 0.5);
      Cr->line_to(11, y + 0.5);
      Cr->stroke();
    }
    if (Index == 2 || Index == 8) {
      // The same page with a blue dot at its corner: not read yet.
      Cr->set_source_rgb(0.2, 0.467, 0.8);
      Cr->arc(11.5, 4.5, 3.5, 0, 2 * G_PI);
      Cr->fill();
    }
    if (Index == 7 || Index == 8)
      FillStar(Cr, 10.5, 11, 5); // kept: the star at the foot
  }
  return Gdk::Pixbuf::create(Surface, 0, 0, 16, 16);
}

} // namespace

TSmallImages MakeSmallImages() {
  TSmallImages Images;
  for (int Index = 0; Index <= siPausedFeed; ++Index)
    Images.push_back(MakeSmallImage(Index));
  return Images;
}

} // namespace vesk
