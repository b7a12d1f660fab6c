// The cell renderer of an item's title or a feed's name: a text renderer with an "unread" property
// that shows the text in bold, a "starred" property, a "hidden" property that dims the text, and a
// "state" text, whose cells tell screen readers the state: an unread item's cell is named
// "<title>, unread" and described "unread"; a starred one adds "starred" ("<title>, unread,
// starred"), a hidden one "hidden"; a cell with a state is named "<text>, <state>" and described by
// the state.
#pragma once

#include <gtk/gtk.h>

namespace vesk {

// A new title renderer (floating, as GTK's own renderers are).
GtkCellRenderer *NewItemTitleCell();

// The words screen readers hear after an unread item's title.
constexpr const char *SUnreadState = "unread";
// And after a starred item's.
constexpr const char *SStarredState = "starred";
// And after a hidden one's (listed, dimmed, while its list shows hidden items).
constexpr const char *SHiddenState = "hidden";

} // namespace vesk
