// The one door for the user's marks: read, unread, star, a feed or the whole library read, delete
// and its undo. Each mark is written to the store, then announced once; whoever shows or sends
// marks (the lists' rows and counts, sync's queue, the notification) follows the announcement
// instead of being called in turn by whoever marked.
#pragma once

#include "library/Library.h"
#include "library/ReaderMemory.h"

#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <vector>

namespace vesk {

// One announced mark.
struct TMarkChange {
  enum class TKind {
    Read,           // Items were marked read
    Unread,         // Items were marked unread again
    Starred,        // Items were starred
    Unstarred,      // Items lost their star
    Deleted,        // Items were taken out of the library (their undo stands)
    Restored,       // Items came back by an undo
    FeedRead,       // every item of Feed was marked read
    EverythingRead, // every item of every feed was marked read
  };
  TKind Kind = TKind::Read;
  std::vector<TItemRef> Items; // the items marked; empty for FeedRead and EverythingRead
  std::string Feed;            // the one feed whose items changed; empty when several did

  // Whether the change takes unread items away or brings them back (a star does not).
  bool ChangesUnread() const { return Kind != TKind::Starred && Kind != TKind::Unstarred; }
  // Whether the item the row shows is one this change names.
  bool Names(const TItemRef &Ref) const;
};

class TReaderMarks {
public:
  // The memory outlives this service; the library is set once the store is open.
  explicit TReaderMarks(TReaderMemory &Memory) : FMemory(Memory) {}
  void SetLibrary(TLibrary *Library) { FLibrary = Library; }
  bool On() const { return FLibrary != nullptr; }

  // Each writes, then announces (a mark the store refused is told as the memory's write failure
  // and announced all the same, as the rows show what the user did).
  void MarkRead(const TItemRef &Ref);
  // The unread ones of Items, in one announcement.
  void MarkRead(const std::vector<TLibraryItem> &Items);
  void MarkUnread(const TItemRef &Ref);
  // False when the store refused: nothing is announced.
  bool SetStarred(const TItemRef &Ref, bool On);
  void MarkFeedRead(const std::string &FeedKey);
  void MarkEverythingRead();
  // Nothing when the store refused (nothing is announced).
  std::optional<TDeletedItem> Delete(const TItemRef &Ref);
  void Restore(const TDeletedItem &Deleted);
  // The deletion can no longer be undone: the item keeps its identity only. Nothing shows it.
  void FinishDeletion(const TItemRef &Ref);

  // Every mark, once written.
  sigc::signal<void, const TMarkChange &> &signal_changed() { return FChanged; }

private:
  void Check(bool Ok);
  void Announce(TMarkChange::TKind Kind, std::vector<TItemRef> Items, std::string Feed);

  TReaderMemory &FMemory;
  TLibrary *FLibrary = nullptr;
  sigc::signal<void, const TMarkChange &> FChanged;
};

} // namespace vesk
