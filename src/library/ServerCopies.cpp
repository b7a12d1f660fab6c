/*
 * Matches a publisher's item to one of a feed's server copies and hands out that copy's row id at
 * most once. The constructor indexes the copies by guid, guid hash and link, each index holding
 * positions in FCopies. Take tries them from the strictest to the loosest and marks the winner in
 * FTaken, so the order of calls can decide who gets a copy.
 */
#include "library/ServerCopies.h"

#include "feedtext/RssRecords.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace vesk {

std::string Sha1Hex(const std::string &Text) {
  std::unique_ptr<gchar, decltype(&g_free)> Hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA1, reinterpret_cast<const guchar *>(Text.data()), Text.size()), g_free);
  return Hex ? std::string(Hex.get()) : std::string();
}

std::string TtrssGuidHash(const std::string &ServerGuid) {
  std::string Hash;
  if (ServerGuid.size() > 2 && ServerGuid.size() < 1000 && ServerGuid.front() == '{') {
    const nlohmann::json Doc = nlohmann::json::parse(ServerGuid, nullptr, false);
    if (Doc.is_object()) {
      const auto It = Doc.find("hash");
      if (It != Doc.end() && It->is_string())
        Hash = It->get<std::string>();
    }
  } else {
    Hash = ServerGuid;
  }
  // 45 is the 5 characters of "SHA1:" plus the 40 hex digits of a SHA-1. The digits are lowered
  // below to compare equal with Sha1Hex.
  if (Hash.compare(0, 5, "SHA1:") != 0 || Hash.size() != 45)
    return {};
  Hash.erase(0, 5);
  for (char &C : Hash)
    C = g_ascii_tolower(C);
  return Hash;
}

// FTaken reads its size from FCopies, not from the moved-out argument, so FCopies must stay
// declared first. With duplicate guids or hashes emplace keeps the first copy; the link index
// keeps them all.
TServerCopies::TServerCopies(std::vector<TCopy> Copies) : FCopies(std::move(Copies)), FTaken(FCopies.size(), false) {
  for (size_t N = 0; N < FCopies.size(); ++N) {
    const TCopy &C = FCopies[N];
    if (!C.Guid.empty()) {
      FByGuid.emplace(C.Guid, N);
      const std::string Hash = TtrssGuidHash(C.Guid);
      if (!Hash.empty())
        FByHash.emplace(Hash, N);
    }
    if (!C.Link.empty())
      FByLink.emplace(C.Link, N);
  }
}

int64_t TServerCopies::Take(const TRssItem &Item) {
  const auto Free = [&](const std::unordered_map<std::string, size_t> &Map, const std::string &Value) -> long {
    if (Value.empty())
      return -1;
    const auto It = Map.find(Value);
    return It != Map.end() && !FTaken[It->second] ? static_cast<long>(It->second) : -1;
  };
  long N = Free(FByGuid, Item.Guid);
  if (N < 0)
    N = Free(FByHash, Sha1Hex(!Item.Guid.empty() ? Item.Guid : Item.Link));
  if (N < 0 && !Item.Link.empty()) {
    const auto Range = FByLink.equal_range(Item.Link);
    size_t Count = 0;
    for (auto It = Range.first; It != Range.second; ++It)
      if (!FTaken[It->second]) {
        N = static_cast<long>(It->second);
        ++Count;
      }
    // Taken copies don't count: of two copies sharing a link, neither matches while both are free,
    // but once one is taken the other does.
    if (Count != 1)
      N = -1;
  }
  if (N < 0)
    return 0;
  FTaken[static_cast<size_t>(N)] = true;
  return FCopies[static_cast<size_t>(N)].Id;
}

} // namespace vesk
