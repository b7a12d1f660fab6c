// The small pictures of the lists' rows and the About button, drawn once per window.
#pragma once

#include <gdkmm/pixbuf.h>

#include <vector>

namespace vesk {

enum TSmallImage {
  siFeed = 0,
  siItem = 1,
  siUnreadItem = 2,
  siFailedFeed = 3,
  siAllUnread = 4, // then "Starred" and "Today", in the order of the views
  siStarredItem = 7,
  siStarredUnreadItem = 8,
  siPausedFeed = 9,
};

using TSmallImages = std::vector<Glib::RefPtr<Gdk::Pixbuf>>;

TSmallImages MakeSmallImages();

// The picture of an item's row.
inline const Glib::RefPtr<Gdk::Pixbuf> &ItemPicture(const TSmallImages &Images, bool Unread, bool Starred) {
  return Images[Starred ? (Unread ? siStarredUnreadItem : siStarredItem) : (Unread ? siUnreadItem : siItem)];
}

} // namespace vesk
