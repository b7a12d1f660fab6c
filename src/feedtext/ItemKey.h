// An item's identity within its feed, which decides whether it is new: its guid; else its link
// and its publication date; else its link alone; else a hash of its title and description. An
// item that only moves in the feed keeps its key; the same link with another date is another item.
#pragma once

#include "feedtext/RssRecords.h"

#include <string>

namespace vesk {

class TItemKey {
public:
  explicit TItemKey(const TRssItem &Item);
  // The key as stored: a kind letter, then the value (never empty).
  const std::string &Text() const { return FText; }
  bool operator==(const TItemKey &O) const { return FText == O.FText; }
  bool operator!=(const TItemKey &O) const { return FText != O.FText; }

private:
  std::string FText;
};

} // namespace vesk
