// The feed list and its sections in the settings file: one section "Feed<n>" per feed, numbered
// from 1 without gaps, each with the keys Name and Address.
#pragma once

#include "support/IniFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class TIniBatch;

struct TFeed {
  std::string Name;
  std::string Address;
};

// The main window's FFeeds: the list owns its records; list-view rows only point at them.
using TFeedList = std::vector<std::unique_ptr<TFeed>>;

// "Feed" + Position (1-based, decimal).
std::string FeedSectionName(size_t Position);

// Appends the feeds of the sections Feed1, Feed2, ... up to the first one that is not present
// (holds no key). Names and addresses are taken as they are; an absent key reads empty.
void LoadFeedList(TFeedList &Feeds, const std::string &SettingsPath);
// The same from a settings text already read.
void LoadFeedList(TFeedList &Feeds, const TIniText &Text);

// Erases the feed sections from Feed1 up to the first absent one, then writes one section per
// feed in order. All of it reaches the file in one atomic write: on failure (EFileError) the
// file keeps the previous list whole. Feeds is never changed.
void SaveFeedList(const TFeedList &Feeds, const std::string &SettingsPath);

// Applies Change to a copy of the list and saves the copy; only when the save succeeds does the
// copy become the list. A refused save (EFileError goes on) leaves Feeds, its records and their
// values untouched, so rows pointing at them stay valid and a refused value never lingers to make
// later saves fail. Gives back the records it replaced, to be freed once nothing points at them.
TFeedList SaveFeedChange(TFeedList &Feeds, const std::string &SettingsPath,
                         const std::function<void(TFeedList &)> &Change);

// SaveFeedList's changes, made in a batch of other changes.
void WriteFeedSections(TIniBatch &Batch, const TFeedList &Feeds);

// The default feeds in their order (the eighth unscrambled from the built-in texts).
std::vector<TFeed> DefaultFeeds();

// Appends the default feeds after those already in the list, then SaveFeedList.
void AddDefaultFeeds(TFeedList &Feeds, const std::string &SettingsPath);

// Disposes every record and leaves the list empty.
void FreeFeedList(TFeedList &Feeds);

} // namespace vesk
