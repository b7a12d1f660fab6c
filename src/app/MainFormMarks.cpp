// The user's marks in the main window: Mark all as read, Star, Mark as unread, Delete item and its
// undo go through the mark service (TReaderMarks); what follows a mark (the lists' rows and counts,
// sync's queue, the notification, the status line) follows its announcement, in MarkChanged.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"

namespace vesk {

void TMainForm::MarkChanged(const TMarkChange &Change) {
  FItems.FollowMark(Change);
  FSites.FollowMark(Change);
  // Sync's queue may have grown.
  if (FSync)
    FSync->MarksChanged();
  if (Change.ChangesUnread() && (Change.Feed.empty() || FMemory->UnreadCount(Change.Feed) == 0))
    WithdrawNoticeWhenAllRead();
  TellStoreFailure();
}

void TMainForm::MarkAllReadClick() {
  std::string Key;
  std::optional<TLibraryView> View;
  if (PageControl.get_current_page() == 1) {
    // Kept items listed: a search's or a view's are marked as listed; "All unread" means all.
    if (FItems.ShowingResults() || (FItems.ListedView() && *FItems.ListedView() != TLibraryView::AllUnread))
      return FMarks.MarkRead(FItems.ListedKept());
    View = FItems.ListedView();
    Key = FLoader->ListedKey();
  } else {
    const int Selected = FSites.Selected();
    if (Selected < 0) {
      FDialogs.ShowInformation(SSelectFeed);
      return;
    }
    View = ViewOfRow(Selected);
    if (const TFeed *Feed = FSites.FeedAt(Selected))
      Key = TReaderMemory::FeedKey(Feed->Address);
  }
  if (View)
    return MarkViewRead(*View);
  FMarks.MarkFeedRead(Key);
}

void TMainForm::MarkViewRead(TLibraryView View) {
  if (!FLibrary)
    return;
  if (View != TLibraryView::AllUnread) {
    if (const std::optional<std::vector<TLibraryItem>> Items = FLibrary->List(View))
      FMarks.MarkRead(*Items);
    return;
  }
  // Every feed at once: asked first.
  if (FDialogs.Confirm(SMarkEverythingQuestion))
    FMarks.MarkEverythingRead();
}

bool TMainForm::SelectedItemRef(TItemRef &Ref) {
  return FMarks.On() && FItems.RefAt(FItems.Selected(), Ref);
}

void TMainForm::StarClick() {
  TItemRef Ref;
  if (SelectedItemRef(Ref))
    FMarks.SetStarred(Ref, !FItems.Starred(FItems.Selected()));
}

void TMainForm::MarkUnreadClick() {
  TItemRef Ref;
  if (SelectedItemRef(Ref) && !FItems.Unread(FItems.Selected()))
    FMarks.MarkUnread(Ref);
}

void TMainForm::DeleteItemClick() {
  TItemRef Ref;
  if (!SelectedItemRef(Ref))
    return;
  // Its rows go with the announcement, in the list shown and in the one a search hides; the
  // Items list keeps them for the undo.
  const std::optional<TDeletedItem> Deleted = FMarks.Delete(Ref);
  if (!Deleted) {
    TellStoreFailure();
    return;
  }
  UndoBar.Offer([this, Item = *Deleted] { FMarks.Restore(Item); }, [this, Ref] { FMarks.FinishDeletion(Ref); });
}

void TMainForm::UndoDeleteClick() { UndoBar.Undo(); }

void TMainForm::ForgetUnusedFeed(const std::string &FeedKey) {
  for (const auto &Feed : *FFeeds)
    if (TReaderMemory::FeedKey(Feed->Address) == FeedKey)
      return;
  FMemory->Forget(FeedKey);
  FSites.ViewCountsChanged(); // its kept items went with it
  if (FSync)
    FSync->MarksChanged();
  TellStoreFailure();
}

void TMainForm::TellStoreFailure() {
  if (FMemory->TakeWriteFailure())
    ItemsLabel.set_text(SStoreNotWritable);
}

void TMainForm::WithdrawNoticeWhenAllRead() {
  if (!FNotifier)
    return;
  for (const auto &[Key, Count] : FMemory->UnreadCounts())
    if (Count > 0)
      return;
  FNotifier->Withdraw();
}

} // namespace vesk
