// Deleting an item in the main window: "Delete item" (and the Delete key) takes the selected item out
// of the library and its rows out of the item list at once, and the info bar above the list offers
// it back for a while; the pause entry of the Sites menu follows the selected feed. What a deletion
// keeps and gives back is the library's; when the offer ends is TUndoOffer's.
#include "app/MainForm.h"

#include <algorithm>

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
  Gtk::TreeModel::Row Selected;
  TItemRef Ref;
  if (!SelectedItemRef(Selected, Ref))
    return;
  const std::optional<TDeletedItem> Deleted = FLibrary->Delete(Ref);
  if (!Deleted) {
    TellStoreFailure();
    return;
  }
  // Its rows go, in the list shown and in the one a search hides, each remembered with its place.
  struct TRemoved {
    Glib::RefPtr<Gtk::ListStore> Store;
    unsigned Index;
    Glib::RefPtr<Gdk::Pixbuf> Image;
    Glib::ustring Title, Date, Category, Feed;
    TRssItem *Item;
    const TLibraryItem *Kept;
    bool Unread, Starred;
  };
  std::vector<TRemoved> Removed;
  FFillingItems = true;
  for (const Glib::RefPtr<Gtk::ListStore> &Store : {FItemStore, FShownBefore.Store}) {
    if (!Store)
      continue;
    const auto Rows = Store->children();
    for (unsigned Index = Rows.size(); Index-- > 0;) {
      Gtk::TreeModel::Row Row = *Rows[Index];
      TItemRef Listed;
      if (!RowRef(Row, Listed) || !(Listed == Ref))
        continue;
      Removed.push_back({Store, Index, Row[FItemColumns.Image], Row[FItemColumns.Title], Row[FItemColumns.Date],
                         Row[FItemColumns.Category], Row[FItemColumns.Feed], Row[FItemColumns.Item],
                         Row[FItemColumns.Kept], Row[FItemColumns.Unread], Row[FItemColumns.Starred]});
      Store->erase(Row);
    }
  }
  FFillingItems = false;
  NewCountChanged(Ref.Feed);
  TellStoreFailure();

  const uint64_t Listing = FListing;
  FUndoOffer->Offer(
      [this, Item = *Deleted, Removed = std::move(Removed), Listing] {
        CheckLibrary(FLibrary && FLibrary->Restore(Item));
        // Back in place while the same listing stands; a later listing lists it by itself.
        if (Listing == FListing)
          for (auto It = Removed.rbegin(); It != Removed.rend(); ++It) {
            const unsigned Index = std::min<unsigned>(It->Index, It->Store->children().size());
            Gtk::TreeModel::Row Row = *It->Store->insert(It->Store->children()[Index]);
            Row[FItemColumns.Image] = It->Image;
            Row[FItemColumns.Title] = It->Title;
            Row[FItemColumns.Date] = It->Date;
            Row[FItemColumns.Category] = It->Category;
            Row[FItemColumns.Feed] = It->Feed;
            Row[FItemColumns.Item] = It->Item;
            Row[FItemColumns.Kept] = It->Kept;
            Row[FItemColumns.Unread] = It->Unread;
            Row[FItemColumns.Starred] = It->Starred;
          }
        NewCountChanged(Item.Ref.Feed);
        TellStoreFailure();
      },
      [this, Ref] {
        if (FLibrary)
          CheckLibrary(FLibrary->FinishDeletion(Ref));
      });
}

void TMainForm::UndoDeleteClick() { FUndoOffer->Undo(); }

void TMainForm::UpdatePauseAndDeleteEntries() {
  const int Site = SiteListSelected();
  const TFeed *Feed =
      Site >= 0 ? static_cast<TFeed *>((*FSiteStore->children()[static_cast<unsigned>(Site)])[FSiteColumns.Feed])
                : nullptr;
  if (FPauseEntry) {
    const char *Label = Feed && FRefresher->Paused(Feed->Address) ? SResumeUpdates : SPauseUpdates;
    FPauseEntry->set_label(Label);
    SetAccessibleName(*FPauseEntry, Label);
    FPauseEntry->set_sensitive(Feed != nullptr);
  }
  if (FDeleteItemEntry)
    FDeleteItemEntry->set_sensitive(ItemListSelected() >= 0 && FLibrary);
}

} // namespace vesk
