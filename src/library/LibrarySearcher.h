// The library's search for a search box: it runs on a worker thread with a connection of its own,
// so typing never waits for the store, however many items a short word matches. Each Find
// supersedes the one before: only the newest search's answer comes, on the main loop of the
// thread that made the searcher.
#pragma once

#include "library/Library.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

class TLibrarySearcher {
public:
  // StorePath: a store that is open already (the worker opens one more connection to it).
  explicit TLibrarySearcher(const std::string &StorePath);
  // A search under way is stopped and waited for; no answer comes after.
  ~TLibrarySearcher();
  TLibrarySearcher(const TLibrarySearcher &) = delete;
  TLibrarySearcher &operator=(const TLibrarySearcher &) = delete;

  // What TLibrary::Search gives (nothing: the store failed), and how many match in all.
  using TAnswer = std::function<void(std::optional<std::vector<TLibraryItem>> Found, size_t Total)>;
  // Searches for Typed as TLibrary::Search does; Answer runs later on the main loop unless another
  // Find or a Cancel comes first.
  void Find(const std::string &Typed, size_t Limit, TAnswer Answer);
  // The last Find's answer never comes.
  void Cancel();

private:
  struct TWorker;
  std::shared_ptr<TWorker> FWorker;
};

} // namespace vesk
