// The content window's pictures, drawn with Cairo: button glyphs (normal and disabled), the busy
// animation frames with the idle picture, and the resize grip.
#pragma once

#include <gdkmm/pixbuf.h>

namespace vesk {

enum TContentGlyph { cgBack, cgForward, cgStop, cgHome, cgPrint, cgCount };

// A 20 by 20 button glyph; Disabled draws it in grey.
Glib::RefPtr<Gdk::Pixbuf> DrawContentGlyph(TContentGlyph Glyph, bool Disabled);

// WrkImages: pictures 0, 1 and 2 are the busy frames, 3 the idle picture; 16 by 16 each.
Glib::RefPtr<Gdk::Pixbuf> DrawWrkImage(int Index);

// The 12 by 12 grip at the bottom right corner.
Glib::RefPtr<Gdk::Pixbuf> DrawResizeGrip();

} // namespace vesk
