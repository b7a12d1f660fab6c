// The user's marks in the main window: Mark all as read, Star, Mark as unread, Delete item and its
// undo go through the mark service (TReaderMarks); what follows a mark (the lists' rows and counts,
// sync's queue, the notification, the status line) follows its announcement, in MarkChanged.
#include "app/MainForm.h"

#include "chain/PipelineRules.h"

namespace vesk {

namespace {

// A Glib timer in the main loop.
std::function<void()> StartGlibTimer(int64_t Milliseconds, std::function<void()> Then) {
  sigc::connection Timer = Glib::signal_timeout().connect(
      [Then] {
        Then();
        return false;
      },
      static_cast<unsigned>(Milliseconds));
  return [Timer]() mutable { Timer.disconnect(); };
}

} // namespace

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

void TMainForm::BuildUndoBar() {
  FUndoTimer = StartGlibTimer;
  FUndoLabel.set_text(SItemDeleted);
  FUndoLabel.set_xalign(0);
  if (auto *Area = dynamic_cast<Gtk::Container *>(UndoBar.get_content_area()))
    Area->add(FUndoLabel);
  UndoBar.add_button(SUndo, Gtk::RESPONSE_ACCEPT);
  // A close button of its own, so it has a name and is reached with Tab like Undo.
  auto *Close = Gtk::manage(new Gtk::Button());
  Close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  Close->set_relief(Gtk::RELIEF_NONE);
  Close->set_tooltip_text(SDismissUndo);
  SetAccessibleName(*Close, SDismissUndo);
  Close->show();
  UndoBar.add_action_widget(*Close, Gtk::RESPONSE_CLOSE);
  UndoBar.set_message_type(Gtk::MESSAGE_INFO);
  UndoBar.signal_response().connect([this](int Response) {
    if (Response == Gtk::RESPONSE_ACCEPT)
      Guarded([this] { UndoDeleteClick(); });
    else if (Response == Gtk::RESPONSE_CLOSE)
      Guarded([this] { FUndoOffer->Finish(); });
  });
  // Ctrl+Z undoes while the offer stands; any key or click in the window gives it its time again.
  signal_key_press_event().connect(
      [this](GdkEventKey *Key) {
        if (!FUndoOffer || !FUndoOffer->Standing())
          return false;
        if ((Key->state & GDK_CONTROL_MASK) && (Key->keyval == GDK_KEY_z || Key->keyval == GDK_KEY_Z)) {
          Guarded([this] { UndoDeleteClick(); });
          return true;
        }
        FUndoOffer->Touch();
        return false;
      },
      false);
  FUndoClicks = Gtk::GestureMultiPress::create(*this);
  FUndoClicks->set_propagation_phase(Gtk::PHASE_CAPTURE);
  FUndoClicks->signal_pressed().connect([this](int, double, double) {
    if (FUndoOffer)
      FUndoOffer->Touch();
  });
  SetAccessibleName(UndoBar, SItemDeleted);
  // Shown only while an undo is offered, above the list (and below the search entry).
  UndoBar.set_no_show_all(true);
  FUndoLabel.show();
  ItemTab.pack_start(UndoBar, Gtk::PACK_SHRINK);
  ItemTab.reorder_child(UndoBar, 1);

  TUndoOffer::THost Host;
  Host.StartTimer = [this](int64_t Milliseconds, std::function<void()> Then) {
    return FUndoTimer(Milliseconds, [this, Then] { Guarded(Then); });
  };
  Host.Show = [this](bool Shown) {
    if (Shown)
      UndoBar.show();
    else
      UndoBar.hide();
  };
  FUndoOffer = std::make_unique<TUndoOffer>(std::move(Host));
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
  FUndoOffer->Offer([this, Item = *Deleted] { FMarks.Restore(Item); }, [this, Ref] { FMarks.FinishDeletion(Ref); });
}

void TMainForm::UndoDeleteClick() { FUndoOffer->Undo(); }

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
