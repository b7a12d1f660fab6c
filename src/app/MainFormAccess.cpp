// The main window for keyboard and screen-reader users: names of the controls that show no text,
// the status label read out as it changes, and the keys: Enter or Space on a feed downloads it as
// a double-click does, Delete deletes it, Enter on an item shows its page, Ctrl+1 and Ctrl+2 switch
// between the "Sites" and "Items" tabs, Ctrl+M marks the feed of the tab shown all read, F5 refreshes every
// feed, Ctrl+comma opens the preferences; Ctrl+F searches, Ctrl+T stars the selected item, Ctrl+U marks
// it unread, Ctrl+N shows the next unread item, Escape on the item list ends a search, and Delete
// there deletes the selected item.
#include "app/MainForm.h"

namespace vesk {

namespace {

constexpr guint ModifierKeys = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK;

// The row with the keyboard cursor, which a key acts on; selected first when it is not, as the
// click of a double-click would select it. -1 when the list has no cursor row.
int SelectCursorRow(Gtk::TreeView &List) {
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  List.get_cursor(Path, Column);
  if (Path.empty())
    return -1;
  if (!List.get_selection()->is_selected(Path))
    List.get_selection()->select(Path);
  return Path[0];
}

} // namespace

void TMainForm::SetUpAccess() {
  SetAccessibleName(SiteList, "Sites");
  SetAccessibleName(ItemList, "Items");
  NameScrollBars(FSiteScroll, "Sites");
  NameScrollBars(FItemScroll, "Items");
  SetAccessibleName(AboutBt, "About..."); // its hint: the button shows a picture only
  SetAccessibleName(ProgressBar, "Progress");
  SetAccessibleName(SearchEntry, SSearchItems);
  FStatusAnnouncer = std::make_unique<TStatusAnnouncer>(ItemsLabel, "Status");
  // The keyboard starts on the tabs, never on a strip button (its focus mark would show).
  set_focus(PageControl);
  signal_key_press_event().connect(sigc::mem_fun(*this, &TMainForm::FormKeyPress), false);
  SiteList.signal_key_press_event().connect(sigc::mem_fun(*this, &TMainForm::SiteListKeyPress), false);
  ItemList.signal_key_press_event().connect(sigc::mem_fun(*this, &TMainForm::ItemListKeyPress), false);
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

bool TMainForm::SiteListKeyPress(GdkEventKey *Event) {
  if (IsPressKey(Event)) {
    // The double-click's download, with its tests (a selected row, no download running).
    if (SelectCursorRow(SiteList) >= 0)
      Guarded([this] { SiteListDblClick(); });
    return true;
  }
  if ((Event->keyval == GDK_KEY_Delete || Event->keyval == GDK_KEY_KP_Delete) && !(Event->state & ModifierKeys)) {
    if (SelectCursorRow(SiteList) >= 0)
      Guarded([this] { DeleteBtClick(); });
    return true;
  }
  return false;
}

bool TMainForm::ItemListKeyPress(GdkEventKey *Event) {
  if (Event->keyval == GDK_KEY_Escape && !(Event->state & ModifierKeys) && SearchEntry.get_visible()) {
    Guarded([this] { CloseSearch(true); });
    return true;
  }
  if ((Event->keyval == GDK_KEY_Delete || Event->keyval == GDK_KEY_KP_Delete) && !(Event->state & ModifierKeys)) {
    // The selected row only: selecting one here would show its page and mark it read first.
    if (ItemListSelected() >= 0)
      Guarded([this] { DeleteItemClick(); });
    return true;
  }
  if (!IsEnterKey(Event))
    return false;
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  ItemList.get_cursor(Path, Column);
  if (Path.empty())
    return true;
  if (ItemList.get_selection()->is_selected(Path))
    Guarded([this] { ItemListDblClick(); }); // the page again, as a double-click shows it
  else
    SelectCursorRow(ItemList); // selecting shows its page
  return true;
}

} // namespace vesk
