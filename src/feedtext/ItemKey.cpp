#include "feedtext/ItemKey.h"

#include <glib.h>

#include <memory>

namespace vesk {

namespace {

// The unit separator keeps the parts apart: "a" + "bc" never meets "ab" + "c".
constexpr char Separator = '\x1f';

std::string Sha256Hex(const std::string &Data) {
  std::unique_ptr<gchar, decltype(&g_free)> Hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar *>(Data.data()), Data.size()),
      g_free);
  return Hex.get();
}

} // namespace

TItemKey::TItemKey(const TRssItem &Item) {
  if (!Item.Guid.empty())
    FText = std::string("g") + Separator + Item.Guid;
  else if (!Item.Link.empty())
    // Without a date the link alone names the item: the same text as a link with an empty date.
    FText = std::string("l") + Separator + Item.Link + Separator + Item.PubDate;
  else
    FText = std::string("h") + Separator + Sha256Hex(Item.Title + '\0' + Item.Description);
}

} // namespace vesk
