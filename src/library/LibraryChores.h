// The library's daily chores: retention under [Reader] KeepDays and a check of the search index.
// They run at most once a day (the last run's time is kept in the store), on a worker thread with
// a connection of its own, so the main loop never waits for them.
#pragma once

#include "library/FeedStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk {

// How often the chores run, and how often the worker looks whether they are due.
constexpr int64_t ChoreSeconds = 24 * 60 * 60;
constexpr unsigned ChoreCheckSeconds = 60 * 60;

// Runs the chores on Store when the last run is ChoreSeconds old or more (or the clock went back
// past it); true when they ran and were recorded.
bool RunDailyChores(TFeedStore &Store, int KeepDays, int64_t Now);

class TLibraryChores {
public:
  // StorePath: a store that is open already (the worker opens one more connection to it).
  TLibraryChores(const std::string &StorePath, int KeepDays);
  // A chore under way is interrupted (its transaction undone) and waited for.
  ~TLibraryChores();
  TLibraryChores(const TLibraryChores &) = delete;
  TLibraryChores &operator=(const TLibraryChores &) = delete;

  // Seconds since 1970; replaceable (tests).
  std::function<int64_t()> Clock;

  // Hands the chores to the worker unless it is busy; Done, on the main loop, gets whether they ran.
  void RunWhenDue(std::function<void(bool Ran)> Done = {});
  // RunWhenDue now and every ChoreCheckSeconds on the thread's default main context.
  void Start();

private:
  struct TWorker;
  std::string FStorePath;
  int FKeepDays;
  unsigned FTimer = 0;
  std::shared_ptr<TWorker> FWorker;
};

} // namespace vesk
