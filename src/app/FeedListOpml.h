// OPML import and export over the feed list and the settings file, shared by the main window
// and the command line.
#pragma once

#include "app/FeedList.h"
#include "feedtext/Opml.h"
#include "net/FeedPasswords.h"

#include <iosfwd>
#include <string>

namespace vesk {

// The Sites menu's entries for OPML files, their choosers' titles and the name an export offers.
constexpr const char *SImportSubscriptionsEntry = "Import subscriptions...";
constexpr const char *SExportSubscriptionsEntry = "Export subscriptions...";
constexpr const char *SImportSubscriptions = "Import subscriptions";
constexpr const char *SExportSubscriptions = "Export subscriptions";
constexpr const char *SExportFileName = "feeds.opml";

// Reads and checks the OPML file and works out what it adds to Feeds. EOpmlError on bad input.
TOpmlMerge PlanOpmlImport(const std::string &File, const TFeedList &Feeds);

// Appends the planned feeds to Feeds and saves the list in one atomic write. When the save
// fails its error propagates and Feeds, like the file, is as it was before. An address's
// "user:password@" goes to Passwords, never into the list. False when such a login lasts for this
// run only (no keyring answered).
bool ApplyOpmlImport(TFeedList &Feeds, const TOpmlMerge &Merge, const std::string &SettingsPath,
                     TFeedPasswords &Passwords);

// The list as OPML 2.0, dated now.
std::string FeedListOpml(const TFeedList &Feeds);
// Writes the list as OPML 2.0 to File in one atomic replace; EFileError "Unable to write to FILE"
// when it can't.
void ExportOpmlFile(const TFeedList &Feeds, const std::string &File);

// The command-line forms against a given settings file, writing to the given streams.
int ImportOpmlCommand(const std::string &File, const std::string &SettingsPath, std::ostream &Out, std::ostream &Err);
int ExportOpmlCommand(const std::string &File, const std::string &SettingsPath, std::ostream &Out, std::ostream &Err);

} // namespace vesk
