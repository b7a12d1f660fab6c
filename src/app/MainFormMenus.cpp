// The main window's menus and keys, joining the two lists: the Sites and Items context menus (each
// built from one table of entries, their entries following the selected rows), the panes' signals,
// what screen readers see, and the window's keys: Ctrl+1 and Ctrl+2 switch between the "Sites" and
// "Items" tabs, Ctrl+M marks the feed of the tab shown all read, F5 refreshes every feed,
// Ctrl+comma opens the preferences; Ctrl+F searches, Ctrl+T stars the selected item, Ctrl+U marks
// it unread, Ctrl+N shows the next unread item. The lists' own keys (Enter, Space, Delete, Escape)
// are the panes'.
#include "app/MainForm.h"

#include "app/FeedListOpml.h"
#include "app/FeedStatusDialog.h"
#include "app/ListMenu.h"
#include "chain/PipelineRules.h"

namespace vesk {

namespace {

constexpr guint ModifierKeys = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK;

} // namespace

void TMainForm::ConnectPanes() {
  FSites.signal_activated().connect([this] { Guarded([this] { SiteListDblClick(); }); });
  FSites.signal_delete_pressed().connect([this] { Guarded([this] { DeleteBtClick(); }); });
  FSites.signal_selection_changed().connect([this] { Guarded([this] { SiteListSelectItem(); }); });
  FSites.signal_menu_showing().connect([this] { UpdateMenuEntries(); });
  FItems.signal_chosen().connect([this](int Row) { Guarded([this, Row] { ShowItemRow(Row); }); });
  FItems.signal_delete_pressed().connect([this] { Guarded([this] { DeleteItemClick(); }); });
  FItems.signal_menu_showing().connect([this] { UpdateMenuEntries(); });
  FMarks.signal_changed().connect([this](const TMarkChange &Change) { MarkChanged(Change); });
}

void TMainForm::BuildContextMenus() {
  auto Guard = [this](const std::function<void()> &Run) { Guarded(Run); };
  // The actions the "Sites" tab already has, then the memory's and the library's own.
  auto Sites = FillMenu(FSites.Menu,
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
                         {SPauseUpdates, 0, Gdk::ModifierType(0), [this] { PauseClick(); }},
                         {nullptr, 0, Gdk::ModifierType(0), {}},
                         {SFeedStatusEntry, 0, Gdk::ModifierType(0), [this] { FeedStatusClick(); }}},
                        Guard);
  FEntries.Edit = Sites["Edit"];
  FEntries.Delete = Sites["Delete"];
  FEntries.Pause = Sites[SPauseUpdates];
  auto Items = FillMenu(FItems.Menu,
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
  FEntries.Star = Items[SStar];
  FEntries.DeleteItem = Items[SDeleteItem];
  FEntries.Unread = Items[SMarkAsUnread];
  // "Show hidden items": a feed's hidden items listed too, dimmed.
  FItems.Menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  FEntries.ShowHidden = Gtk::manage(new Gtk::CheckMenuItem(SShowHiddenItems));
  FEntries.ShowHidden->set_active(FShowHidden);
  FEntries.ShowHidden->signal_toggled().connect(
      [this] { Guarded([this] { SetShowHiddenItems(FEntries.ShowHidden->get_active()); }); });
  SetAccessibleName(*FEntries.ShowHidden, SShowHiddenItems);
  FItems.Menu.append(*FEntries.ShowHidden);
  FItems.Menu.show_all();
  SetAccessibleName(FSites.Menu, "Sites menu");
  SetAccessibleName(FItems.Menu, "Items menu");
}

void TMainForm::UpdateMenuEntries() {
  const bool OnView = FSites.SelectedView().has_value();
  for (Gtk::MenuItem *Entry : {FEntries.Edit, FEntries.Delete})
    if (Entry)
      Entry->set_sensitive(!OnView);
  const int Index = FItems.Selected();
  const bool Starred = FItems.Starred(Index);
  if (FEntries.Star) {
    FEntries.Star->set_label(Starred ? SUnstar : SStar);
    SetAccessibleName(*FEntries.Star, Starred ? SUnstar : SStar);
    FEntries.Star->set_sensitive(Index >= 0 && FLibrary);
  }
  if (FEntries.Unread)
    FEntries.Unread->set_sensitive(Index >= 0 && FLibrary && !FItems.Unread(Index));
  const TFeed *Feed = FSites.SelectedFeed();
  if (FEntries.Pause) {
    const char *Label = Feed && FRefresher->Paused(Feed->Address) ? SResumeUpdates : SPauseUpdates;
    FEntries.Pause->set_label(Label);
    SetAccessibleName(*FEntries.Pause, Label);
    FEntries.Pause->set_sensitive(Feed != nullptr);
  }
  if (FEntries.DeleteItem)
    FEntries.DeleteItem->set_sensitive(Index >= 0 && FLibrary);
}

void TMainForm::SearchClick() {
  FItems.OpenSearch([this] { PageControl.set_current_page(1); });
}

void TMainForm::SetUpAccess() {
  SetAccessibleName(FSites.List, "Sites");
  SetAccessibleName(FItems.List, "Items");
  NameScrollBars(FSites.Scroll, "Sites");
  NameScrollBars(FItems.Scroll, "Items");
  SetAccessibleName(AboutBt, "About..."); // its hint: the button shows a picture only
  SetAccessibleName(ProgressBar, "Progress");
  SetAccessibleName(FItems.SearchEntry, SSearchItems);
  FStatusAnnouncer = std::make_unique<TStatusAnnouncer>(ItemsLabel, "Status");
  // The keyboard starts on the tabs, never on a strip button (its focus mark would show).
  set_focus(PageControl);
  signal_key_press_event().connect(sigc::mem_fun(*this, &TMainForm::FormKeyPress), false);
}

bool TMainForm::FormKeyPress(GdkEventKey *Event) {
  if (Event->keyval == GDK_KEY_F5 && !(Event->state & ModifierKeys)) {
    Guarded([this] { RefreshAllClick(); });
    return true;
  }
  if ((Event->state & ModifierKeys) != GDK_CONTROL_MASK)
    return false;
  if (Event->keyval == GDK_KEY_comma) {
    Guarded([this] { PreferencesClick(); });
    return true;
  }
  // The library's keys, wherever the keyboard is in the window.
  const std::pair<guint, void (TMainForm::*)()> Keys[] = {{GDK_KEY_m, &TMainForm::MarkAllReadClick},
                                                          {GDK_KEY_f, &TMainForm::SearchClick},
                                                          {GDK_KEY_t, &TMainForm::StarClick},
                                                          {GDK_KEY_u, &TMainForm::MarkUnreadClick},
                                                          {GDK_KEY_n, &TMainForm::NextUnreadClick}};
  for (const auto &[Key, Handler] : Keys)
    if (gdk_keyval_to_lower(Event->keyval) == Key) {
      Guarded([this, Handler = Handler] { (this->*Handler)(); });
      return true;
    }
  int Page = -1;
  if (Event->keyval == GDK_KEY_1 || Event->keyval == GDK_KEY_KP_1)
    Page = 0;
  else if (Event->keyval == GDK_KEY_2 || Event->keyval == GDK_KEY_KP_2)
    Page = 1;
  if (Page < 0)
    return false;
  PageControl.set_current_page(Page);
  return true;
}

} // namespace vesk
