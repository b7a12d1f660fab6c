/*
 * Works out, on plain lists and without a store or network, how the local feed list and the
 * server's fit together. Feeds are compared by TReaderMemory::FeedKey rather than by the address
 * as spelled, so two spellings with one key count as the same feed. Results keep the order of the
 * list they are drawn from.
 */
#include "sync/SyncFeeds.h"

#include "library/ReaderMemory.h"

namespace vesk {

namespace {

// A name as the settings file can keep it: one line, no surrounding blanks, bounded.
std::string OneLineName(const std::string &Title) {
  constexpr size_t MaxName = 255;
  std::string Name;
  bool Blank = false;
  for (char C : Title) {
    const bool Space = C == ' ' || C == '\t' || C == '\r' || C == '\n' || (static_cast<unsigned char>(C) < 0x20);
    if (Space) {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing ones vanish and runs shrink to one: " A \t B " gives "A B".
      Blank = !Name.empty();
      continue;
    }
    if (Blank)
      Name += ' ';
    Blank = false;
    Name += C;
  }
  // The limit counts bytes. With 254 ASCII letters and a two-byte character, the cut at 255 leaves
  // its first byte alone; that byte goes too and 254 remain.
  if (Name.size() > MaxName) {
    Name.resize(MaxName);
    // Never cut inside a UTF-8 sequence.
    while (!Name.empty() && (static_cast<unsigned char>(Name.back()) & 0xC0) == 0x80)
      Name.pop_back();
    if (!Name.empty() && (static_cast<unsigned char>(Name.back()) & 0x80))
      Name.pop_back();
  }
  return Name;
}

} // namespace

std::vector<std::string> AddressesLeftToFetch(const std::vector<std::string> &Addresses,
                                              const std::set<std::string> &ServerKeys) {
  std::vector<std::string> Left;
  for (const std::string &Address : Addresses)
    if (ServerKeys.empty() || !ServerKeys.count(TReaderMemory::FeedKey(Address)))
      Left.push_back(Address);
  return Left;
}

std::vector<TLocalFeed> FeedsJoiningList(const std::vector<TLocalFeed> &Current, const std::vector<TLocalFeed> &ToAdd) {
  std::set<std::string> Keys, Names;
  for (const TLocalFeed &Feed : Current) {
    Keys.insert(TReaderMemory::FeedKey(Feed.Address));
    Names.insert(Feed.Name);
  }
  std::vector<TLocalFeed> Joining;
  for (const TLocalFeed &Feed : ToAdd) {
    // The insert doubles as the duplicate test, against the current list and against feeds
    // accepted earlier in this loop.
    if (Feed.Address.empty() || Feed.Address.find_first_of("\r\n") != std::string::npos ||
        !Keys.insert(TReaderMemory::FeedKey(Feed.Address)).second)
      continue;
    std::string Name = OneLineName(Feed.Name);
    if (Name.empty())
      Name = Feed.Address;
    // Names must be unique in the list: if "News" and "News (2)" are taken, the next one becomes
    // "News (3)".
    std::string Unique = Name;
    for (int N = 2; Names.count(Unique); ++N)
      Unique = Name + " (" + std::to_string(N) + ")";
    Names.insert(Unique);
    Joining.push_back({Feed.Address, Unique});
  }
  return Joining;
}

std::vector<std::string> FeedsLeavingList(const std::vector<TLocalFeed> &Current,
                                          const std::vector<std::string> &Removed) {
  std::set<std::string> Keys;
  for (const std::string &Address : Removed)
    Keys.insert(TReaderMemory::FeedKey(Address));
  std::vector<std::string> Leaving;
  // The addresses returned are spelled as in Current, so the caller can find them in its own list.
  for (const TLocalFeed &Feed : Current)
    if (Keys.count(TReaderMemory::FeedKey(Feed.Address)))
      Leaving.push_back(Feed.Address);
  return Leaving;
}

std::string KeptFeedsSentence(std::size_t Count) {
  if (Count == 0)
    return {};
  const std::string Which = Count == 1 ? "the feed it held" : "the " + std::to_string(Count) + " feeds it held";
  return "The sync server lists no feed any more (reset, or another account); the reader keeps " + Which + ".";
}

} // namespace vesk
