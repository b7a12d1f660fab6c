// Items planted in a store as the reader records them, for the library's tests.
#pragma once

#include "library/ReaderMemory.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vesk::test {

// Items with these titles, each with its title as its guid.
inline TRssItemList TitledItems(std::initializer_list<const char *> Titles) {
  TRssItemList Items;
  for (const char *Title : Titles) {
    auto I = std::make_unique<TRssItem>();
    I->Title = Title;
    I->Guid = Title;
    Items.push_back(std::move(I));
  }
  return Items;
}

// The items listed from Feed's kept copy, as the chain records them; false when the store failed.
inline bool RecordListing(TReaderMemory &Memory, const std::string &Feed, const TRssItemList &Items,
                          const TRssHead &Head = {}, std::vector<bool> *Unread = nullptr) {
  std::string Pending;
  std::vector<bool> Flags;
  const bool Ok = Memory.Record(Feed, TReaderMemory::TListing::KeptCopy, {}, Pending, Head, Items, Flags, {});
  if (Unread)
    *Unread = Flags;
  return Ok;
}

} // namespace vesk::test
