// The reader's memory in the main window: the "New" counts of the site list, the lists' context
// menus (each built from one table of entries) and what the window tells of its store.
#include "app/MainForm.h"

#include "app/FeedListOpml.h"
#include "chain/PipelineRules.h"

namespace vesk {

namespace {

// One entry of a context menu: its label, its key shown beside it (0: none) and its action.
struct TMenuEntry {
  const char *Label; // nullptr: a separator
  guint Key;
  Gdk::ModifierType Modifiers;
  std::function<void()> Run;
};

// Fills Menu; gives back its entries by label.
std::map<std::string, Gtk::MenuItem *> FillMenu(Gtk::Menu &Menu, const std::vector<TMenuEntry> &Entries,
                                                const std::function<void(const std::function<void()> &)> &Guard) {
  std::map<std::string, Gtk::MenuItem *> Items;
  for (const TMenuEntry &E : Entries) {
    if (!E.Label) {
      Menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
      continue;
    }
    auto *Item = Gtk::manage(new Gtk::MenuItem(E.Label));
    if (E.Key) {
      // Shown beside the entry; the window's own key handler does the work.
      if (auto *Label = dynamic_cast<Gtk::AccelLabel *>(Item->get_child()))
        Label->set_accel(E.Key, E.Modifiers);
    }
    auto Run = E.Run;
    Item->signal_activate().connect([Guard, Run] { Guard(Run); });
    SetAccessibleName(*Item, E.Label);
    Menu.append(*Item);
    Items[E.Label] = Item;
  }
  Menu.show_all();
  return Items;
}

} // namespace

void TMainForm::BuildContextMenus() {
  auto Guard = [this](const std::function<void()> &Run) { Guarded(Run); };
  // The actions the "Sites" tab already has, then the memory's and the library's own.
  auto Sites = FillMenu(SiteMenu,
                        {{"Download", 0, Gdk::ModifierType(0), [this] { DownloadBtClick(); }},
                         {"Add", 0, Gdk::ModifierType(0), [this] { AddBtClick(); }},
                         {"Edit", 0, Gdk::ModifierType(0), [this] { EditBtClick(); }},
                         {"Delete", GDK_KEY_Delete, Gdk::ModifierType(0), [this] { DeleteBtClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {"Mark all as read", GDK_KEY_m, Gdk::CONTROL_MASK, [this] { MarkAllReadClick(); }},
                         {SSearchItems, GDK_KEY_f, Gdk::CONTROL_MASK, [this] { SearchClick(); }},
                         {"Refresh all", GDK_KEY_F5, Gdk::ModifierType(0), [this] { RefreshAllClick(); }},
                         {"Preferences...", GDK_KEY_comma, Gdk::CONTROL_MASK, [this] { PreferencesClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {SImportSubscriptionsEntry, 0, Gdk::ModifierType(0), [this] { ImportSubscriptionsClick(); }},
                         {SExportSubscriptionsEntry, 0, Gdk::ModifierType(0), [this] { ExportSubscriptionsClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {SPauseUpdates, 0, Gdk::ModifierType(0), [this] { PauseClick(); }}},
                        Guard);
  FEditEntry = Sites["Edit"];
  FDeleteEntry = Sites["Delete"];
  FPauseEntry = Sites[SPauseUpdates];
  auto Items = FillMenu(ItemMenu,
                        {{"Show", 0, Gdk::ModifierType(0), [this] { ItemListDblClick(); }},
                         {SNextUnread, GDK_KEY_n, Gdk::CONTROL_MASK, [this] { NextUnreadClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {SStar, GDK_KEY_t, Gdk::CONTROL_MASK, [this] { StarClick(); }},
                         {SMarkAsUnread, GDK_KEY_u, Gdk::CONTROL_MASK, [this] { MarkUnreadClick(); }},
                         {"Mark all as read", GDK_KEY_m, Gdk::CONTROL_MASK, [this] { MarkAllReadClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {SSearchItems, GDK_KEY_f, Gdk::CONTROL_MASK, [this] { SearchClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {SDeleteItem, GDK_KEY_Delete, Gdk::ModifierType(0), [this] { DeleteItemClick(); }}},
                        Guard);
  FStarEntry = Items[SStar];
  FDeleteItemEntry = Items[SDeleteItem];
  FUnreadEntry = Items[SMarkAsUnread];
  BuildShowHiddenEntry();
  BuildFeedStatusEntry();
  SetAccessibleName(SiteMenu, "Sites menu");
  SetAccessibleName(ItemMenu, "Items menu");
  SiteMenu.attach_to_widget(SiteList);
  ItemMenu.attach_to_widget(ItemList);
  // The Menu key and Shift+F10 (GTK's own bindings for a widget's menu).
  SiteList.signal_popup_menu().connect([this] {
    PopUpMenu(SiteList, SiteMenu, nullptr);
    return true;
  });
  ItemList.signal_popup_menu().connect([this] {
    PopUpMenu(ItemList, ItemMenu, nullptr);
    return true;
  });
}

bool TMainForm::ListButtonPress(Gtk::TreeView &List, Gtk::Menu &Menu, GdkEventButton *Event) {
  if (Event->type != GDK_BUTTON_PRESS || Event->button != 3)
    return false;
  // A right click selects the row under it first, as the file managers' lists do.
  Gtk::TreeModel::Path Path;
  if (ClickOnRow(List, Event) && List.get_path_at_pos(static_cast<int>(Event->x), static_cast<int>(Event->y), Path)) {
    List.set_cursor(Path);
    List.get_selection()->select(Path);
  }
  PopUpMenu(List, Menu, reinterpret_cast<const GdkEvent *>(Event));
  return true;
}

void TMainForm::PopUpMenu(Gtk::TreeView &List, Gtk::Menu &Menu, const GdkEvent *Event) {
  UpdateMenuEntries();
  if (Event) {
    Menu.popup_at_pointer(Event);
    return;
  }
  // From the keyboard: at the cursor row, or at the list's top when it has none.
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  List.get_cursor(Path, Column);
  Gdk::Rectangle Cell;
  if (!Path.empty())
    List.get_cell_area(Path, *List.get_column(0), Cell);
  int X = 0, Y = 0;
  // The key press that asked for the menu; when nothing did (an assistive technology's action),
  // one of the keyboard stands in, so the menu still knows its device and time.
  GdkEvent *Trigger = gtk_get_current_event();
  if (!Trigger) {
    Trigger = gdk_event_new(GDK_KEY_PRESS);
    Trigger->key.window = GDK_WINDOW(g_object_ref(List.get_window()->gobj()));
    Trigger->key.send_event = TRUE;
    Trigger->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(Trigger, gdk_seat_get_keyboard(gdk_display_get_default_seat(List.get_display()->gobj())));
  }
  List.convert_bin_window_to_widget_coords(Cell.get_x(), Cell.get_y() + Cell.get_height(), X, Y);
  // The list has a window of its own, whose origin is the widget's.
  Menu.popup_at_rect(List.get_window(), Gdk::Rectangle(X, Y, 1, 1), Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST,
                     Trigger);
  gdk_event_free(Trigger);
}

void TMainForm::SetStorePaths(std::string StorePath, std::string KeptFolder) {
  FStorePath = std::move(StorePath);
  FKeptFolder = std::move(KeptFolder);
}

void TMainForm::SetNewCount(const std::string &FeedKey, int Count) {
  const Glib::ustring Text = Count > 0 ? std::to_string(Count) : std::string();
  for (auto &Row : FSiteStore->children()) {
    const TFeed *Feed = Row[FSiteColumns.Feed];
    if (Feed && TReaderMemory::FeedKey(Feed->Address) == FeedKey && Glib::ustring(Row[FSiteColumns.New]) != Text)
      Row[FSiteColumns.New] = Text;
  }
}

void TMainForm::NewCountChanged(const std::string &FeedKey) {
  const int Count = FMemory->UnreadCount(FeedKey);
  SetNewCount(FeedKey, Count);
  ViewCountsChanged();
  if (Count == 0)
    WithdrawNoticeWhenAllRead();
}

void TMainForm::ForgetUnusedFeed(const std::string &FeedKey) {
  for (const auto &Feed : *FFeeds)
    if (TReaderMemory::FeedKey(Feed->Address) == FeedKey)
      return;
  FMemory->Forget(FeedKey);
  ViewCountsChanged(); // its kept items went with it
  TellStoreFailure();
}

void TMainForm::TellStoreFailure() {
  if (FMemory->TakeWriteFailure())
    ItemsLabel.set_text(SStoreNotWritable);
}

std::string TMainForm::SiteListNewCell(int Row) const {
  if (Row < 0 || Row >= SiteListCount())
    return {};
  return Glib::ustring((*FSiteStore->children()[static_cast<unsigned>(Row)])[FSiteColumns.New]);
}

} // namespace vesk
