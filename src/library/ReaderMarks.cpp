// The user's marks written through the library and announced once each.
#include "library/ReaderMarks.h"

#include <algorithm>

namespace vesk {

// Tells whether the change covers Ref. The two bulk kinds carry no item list, so they match by
// feed or match everything; the other kinds match only the items listed.
bool TMarkChange::Names(const TItemRef &Ref) const {
  switch (Kind) {
  case TKind::EverythingRead:
    return true;
  case TKind::FeedRead:
    return Ref.Feed == Feed;
  default:
    return std::find(Items.begin(), Items.end(), Ref) != Items.end();
  }
}

void TReaderMarks::Check(bool Ok) {
  if (!Ok)
    FMemory.WriteFailed();
}

void TReaderMarks::Announce(TMarkChange::TKind Kind, std::vector<TItemRef> Items, std::string Feed) {
  TMarkChange Change;
  Change.Kind = Kind;
  Change.Items = std::move(Items);
  Change.Feed = std::move(Feed);
  FChanged.emit(Change);
}

// Announced even without a library or after a refused write, unlike MarkUnread, which then names
// no item or stays silent.
void TReaderMarks::MarkRead(const TItemRef &Ref) {
  if (FLibrary)
    Check(FLibrary->SetRead(Ref, true));
  Announce(TMarkChange::TKind::Read, {Ref}, Ref.Feed);
}

void TReaderMarks::MarkRead(const std::vector<TLibraryItem> &Items) {
  if (!FLibrary)
    return;
  std::vector<TItemRef> Marked;
  // Items already read are neither written nor named. One announcement covers the whole list, with
  // no feed given since the items may come from several.
  for (const TLibraryItem &Kept : Items)
    if (!Kept.Read) {
      Check(FLibrary->SetRead(Kept.Ref, true));
      Marked.push_back(Kept.Ref);
    }
  Announce(TMarkChange::TKind::Read, std::move(Marked), {});
}

void TReaderMarks::MarkUnread(const TItemRef &Ref) {
  if (!FLibrary)
    return;
  const bool Ok = FLibrary->SetRead(Ref, false);
  Check(Ok);
  // A refused mark leaves the row as it was; the counts are asked again all the same.
  Announce(TMarkChange::TKind::Unread, Ok ? std::vector<TItemRef>{Ref} : std::vector<TItemRef>{}, Ref.Feed);
}

// A refused write is still announced, but with an empty item list, so listeners do not show a star
// that was not stored.
bool TReaderMarks::SetStarred(const TItemRef &Ref, bool On) {
  if (!FLibrary)
    return false;
  const bool Ok = FLibrary->SetStarred(Ref, On);
  Check(Ok);
  Announce(On ? TMarkChange::TKind::Starred : TMarkChange::TKind::Unstarred,
           Ok ? std::vector<TItemRef>{Ref} : std::vector<TItemRef>{}, Ref.Feed);
  return Ok;
}

void TReaderMarks::MarkFeedRead(const std::string &FeedKey) {
  if (FeedKey.empty())
    return;
  // Goes through FMemory and not FLibrary, so it needs no library; only an empty key is turned
  // away.
  FMemory.MarkAllRead(FeedKey);
  Announce(TMarkChange::TKind::FeedRead, {}, FeedKey);
}

void TReaderMarks::MarkEverythingRead() {
  if (!FLibrary)
    return;
  Check(FLibrary->MarkAllRead());
  Announce(TMarkChange::TKind::EverythingRead, {}, {});
}

std::optional<TDeletedItem> TReaderMarks::Delete(const TItemRef &Ref) {
  if (!FLibrary)
    return std::nullopt;
  std::optional<TDeletedItem> Deleted = FLibrary->Delete(Ref);
  // An empty result means that the item was not found, was deleted already or the transaction
  // failed; nothing is announced then.
  if (Deleted)
    Announce(TMarkChange::TKind::Deleted, {Ref}, Ref.Feed);
  return Deleted;
}

void TReaderMarks::Restore(const TDeletedItem &Deleted) {
  // Having no library counts as a failed write here. The announcement follows in either case.
  Check(FLibrary && FLibrary->Restore(Deleted));
  Announce(TMarkChange::TKind::Restored, {Deleted.Ref}, Deleted.Ref.Feed);
}

// Not announced: the item left the views and counts when it was deleted, and this step only
// empties its stored fields.
void TReaderMarks::FinishDeletion(const TItemRef &Ref) {
  if (FLibrary)
    Check(FLibrary->FinishDeletion(Ref));
}

} // namespace vesk
