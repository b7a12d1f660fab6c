// An item the sync server brought and the same item fetched from its publisher are one item: what
// ties them together when the publisher's copy comes second (the sync side ties the other order).
// Plain functions over the texts; the store's record calls them inside its transaction.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

struct TRssItem;

// The SHA-1 of Text in lower-case hex.
std::string Sha1Hex(const std::string &Text);
// The hash tt-rss keeps for an item's own guid ("SHA1:<hex>" alone or in its JSON form); empty
// when the server's guid is neither.
std::string TtrssGuidHash(const std::string &ServerGuid);

// The server's items of one feed that no fetched item has met by its own identity yet.
class TServerCopies {
public:
  struct TCopy {
    int64_t Id = 0;
    std::string Guid, Link; // as the server gave them
  };
  explicit TServerCopies(std::vector<TCopy> Copies);
  // The row a publisher's item is (taken, so no other item gets it): the same guid, tt-rss's hash
  // of its guid (or of its link when it has none), then its link when only one copy has it; 0 when none.
  int64_t Take(const TRssItem &Item);

private:
  std::vector<TCopy> FCopies;
  std::vector<bool> FTaken;
  std::unordered_map<std::string, size_t> FByGuid, FByHash;
  std::unordered_multimap<std::string, size_t> FByLink;
};

} // namespace vesk
