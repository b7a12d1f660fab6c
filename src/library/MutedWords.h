// The words that hide items ("Hide items containing"): each entry is words and "quoted phrases",
// all of which an item must hold, found as the library's search finds them (whole words, letter
// case and diacritics ignored), in the item's title, text or category; for every feed or for one.
// Plain rules: the store keeps the entries and applies them with its search index.
#pragma once

#include <string>
#include <vector>

namespace vesk {

struct TMutedEntry {
  std::string Text; // as typed, without blanks at either end
  std::string Feed; // the feed's key (TReaderMemory::FeedKey); empty: every feed
  bool operator==(const TMutedEntry &O) const { return Text == O.Text && Feed == O.Feed; }
};

// An entry's text as typed, blanks at either end removed; empty when it holds nothing to match (no
// letter or digit).
std::string MutedEntryText(const std::string &Typed);

// Adds the entry Typed for Feed at the end of Entries; false, and nothing added, when it holds
// nothing to match or the same entry is there already.
bool AddMutedEntry(std::vector<TMutedEntry> &Entries, const std::string &Typed, const std::string &Feed);

// The entries that apply to the items of the feed FeedKey: every feed's and its own, in order.
std::vector<TMutedEntry> MutedEntriesFor(const std::vector<TMutedEntry> &Entries, const std::string &FeedKey);

// The search index's MATCH expression that finds the items any of Entries hides; empty for none.
std::string MutedExpression(const std::vector<TMutedEntry> &Entries);

} // namespace vesk
