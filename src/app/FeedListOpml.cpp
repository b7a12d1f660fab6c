#include "app/FeedListOpml.h"

#include "app/FeedLogins.h"
#include "platform/FeedKeyring.h"

#include "support/Errors.h"

#include <glib.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

namespace vesk {

namespace {

std::vector<TOpmlFeed> PlainFeeds(const TFeedList &Feeds) {
  std::vector<TOpmlFeed> Plain;
  Plain.reserve(Feeds.size());
  for (const auto &Feed : Feeds)
    Plain.push_back({Feed->Name, Feed->Address});
  return Plain;
}

// The stored list. A settings file that is there but can't be read is an error here: reading it
// as empty would import beside, or export, a list that is not the user's.
TFeedList StoredFeeds(const std::string &SettingsPath) {
  int Fd = ::open(SettingsPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0 && errno != ENOENT)
    throw EFileError("Unable to read " + SettingsPath);
  if (Fd >= 0)
    ::close(Fd);
  TFeedList Feeds;
  LoadFeedList(Feeds, SettingsPath);
  return Feeds;
}

void WriteFileAtomically(const std::string &File, const std::string &Bytes) {
  GError *Error = nullptr;
  // Consistent and durable: a temporary file beside it, fsync, rename.
  if (!g_file_set_contents_full(
          File.c_str(), Bytes.data(), static_cast<gssize>(Bytes.size()),
          static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0666,
          &Error)) {
    // GLib's own wording names the folder or temporary file; the user gets the store's text.
    g_error_free(Error);
    throw EFileError("Unable to write to " + File);
  }
}

} // namespace

TOpmlMerge PlanOpmlImport(const std::string &File, const TFeedList &Feeds) {
  return MergeOpmlFeeds(PlainFeeds(Feeds), ParseOpml(ReadOpmlFile(File)));
}

bool ApplyOpmlImport(TFeedList &Feeds, const TOpmlMerge &Merge, const std::string &SettingsPath,
                     TFeedPasswords &Passwords) {
  if (Merge.Added.empty())
    return true;
  const size_t Before = Feeds.size();
  Feeds.reserve(Before + Merge.Added.size());
  bool AllKept = true;
  for (const TOpmlFeed &Feed : Merge.Added) {
    std::string Address = Feed.Address;
    AllKept = MoveAddressLogin(Address, Passwords) && AllKept;
    Feeds.push_back(std::make_unique<TFeed>(TFeed{Feed.Name, Address}));
  }
  try {
    SaveFeedList(Feeds, SettingsPath);
  } catch (...) {
    // The file kept the old list (the save is atomic), so the list in memory goes back to it.
    Feeds.resize(Before);
    throw;
  }
  return AllKept;
}

std::string FeedListOpml(const TFeedList &Feeds) { return BuildOpml(PlainFeeds(Feeds), std::time(nullptr)); }

void ExportOpmlFile(const TFeedList &Feeds, const std::string &File) { WriteFileAtomically(File, FeedListOpml(Feeds)); }

int ImportOpmlCommand(const std::string &File, const std::string &SettingsPath, std::ostream &Out, std::ostream &Err) {
  try {
    TFeedList Feeds = StoredFeeds(SettingsPath);
    TOpmlMerge Merge = PlanOpmlImport(File, Feeds);
    TSecretFeedKeyring Keyring;
    TFeedPasswords Passwords(&Keyring);
    if (!ApplyOpmlImport(Feeds, Merge, SettingsPath, Passwords))
      Err << "vesk-rss: a feed's password could not be kept (no keyring answers); its address was added without it"
          << std::endl;
    Out << OpmlSummaryText(Merge) << std::endl;
    return 0;
  } catch (const std::exception &E) {
    Err << "vesk-rss: " << E.what() << std::endl;
    return 1;
  }
}

int ExportOpmlCommand(const std::string &File, const std::string &SettingsPath, std::ostream &Out, std::ostream &Err) {
  try {
    const TFeedList Feeds = StoredFeeds(SettingsPath);
    if (File == "-") {
      Out << FeedListOpml(Feeds) << std::flush;
      if (!Out)
        throw EFileError("Unable to write to standard output");
    } else {
      ExportOpmlFile(Feeds, File);
    }
    return 0;
  } catch (const std::exception &E) {
    Err << "vesk-rss: " << E.what() << std::endl;
    return 1;
  }
}

} // namespace vesk
