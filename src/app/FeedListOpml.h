// OPML import and export over the feed list and the settings file, shared by the main window
// and the command line.
#pragma once

#include "app/FeedList.h"
#include "feedtext/Opml.h"

#include <iosfwd>
#include <string>

namespace vesk {

// Reads and checks the OPML file and works out what it adds to Feeds. EOpmlError on bad input.
TOpmlMerge PlanOpmlImport(const std::string &File, const TFeedList &Feeds);

// Appends the planned feeds to Feeds and saves the list in one atomic write. When the save
// fails its error propagates and Feeds, like the file, is as it was before.
void ApplyOpmlImport(TFeedList &Feeds, const TOpmlMerge &Merge, const std::string &SettingsPath);

// The list as OPML 2.0, dated now.
std::string FeedListOpml(const TFeedList &Feeds);

// The command-line forms against a given settings file, writing to the given streams.
int ImportOpmlCommand(const std::string &File, const std::string &SettingsPath, std::ostream &Out, std::ostream &Err);
int ExportOpmlCommand(const std::string &File, const std::string &SettingsPath, std::ostream &Out, std::ostream &Err);

} // namespace vesk
