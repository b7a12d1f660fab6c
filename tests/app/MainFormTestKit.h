// Shared by the main window's window tests: the loopback HTTP server and the resolver that finds
// no host (common/LoopbackHttp.h), the GTK set-up with private configuration folders, the starting
// settings file, and main-loop pumping.
#pragma once

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "controls/Accessible.h"
#include "common/RealPointer.h"
#include "app/Settings.h"
#include "common/LoopbackHttp.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "support/IniFile.h"
#include "support/DataFolder.h"
#include "common/ScriptedDialogs.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

// ---- GTK with private folders. ----

// Points the user folders at a fresh folder (before GLib reads them) and starts GTK on X11. No host
// name resolves from here on, so nothing a window test starts (a first run's default feeds refreshed
// in the background among them) can reach the internet; the tests' servers are addressed by number.
inline std::string StartGtkWithPrivateFolders() {
  InstallNoHostResolver();
  static std::string Home;
  static std::unique_ptr<Gtk::Main> Kit;
  if (Kit)
    return Home;
  char Pattern[] = "/tmp/vesk-app-gui-XXXXXX";
  Home = ::mkdtemp(Pattern);
  g_setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (Home + "/data").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (Home + "/cache").c_str(), TRUE);
  g_unsetenv("http_proxy");
  g_unsetenv("HTTP_PROXY");
  g_unsetenv("https_proxy");
  g_unsetenv("no_proxy");
  gdk_set_allowed_backends("x11");
  Kit = std::make_unique<Gtk::Main>();
  return Home;
}

// ---- The settings file the window starts from. ----

// A settings file of the current format at the settings path holding these feeds, with the proxy taken
// from the file (so the machine's own proxy settings never reach a test) and the background refresh off.
inline void WriteCurrentSettings(const std::vector<TFeed> &Initial) {
  const std::string SettingsPath = GetSettingsPath();
  ::unlink(SettingsPath.c_str());
  TFeedList Feeds;
  for (const TFeed &F : Initial)
    Feeds.push_back(std::make_unique<TFeed>(F));
  SaveFeedList(Feeds, SettingsPath);
  TIniFile Ini(SettingsPath);
  Ini.WriteString(VersionSectionName(), "Version", "021000");
  Ini.WriteBool("Proxy", "Autodetect", false);
  // No background fetch comes at a random moment of a test.
  Ini.WriteInteger("Reader", "RefreshMinutes", 0);
}

// The feeds in the settings file, as "Name=Address".
inline std::vector<std::string> StoredFeeds() {
  TFeedList Feeds;
  LoadFeedList(Feeds, GetSettingsPath());
  std::vector<std::string> R;
  for (const auto &F : Feeds)
    R.push_back(F->Name + "=" + F->Address);
  return R;
}

// The row of SiteList that shows the feed at Position: the library's views come first.
inline int FeedRow(int Position) { return TMainForm::FirstFeedRow + Position; }

// ---- Main-loop pumping. ----

inline void PumpFor(int Milliseconds) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (std::chrono::steady_clock::now() < End) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The HTML of the page the browser shows now ("" when it can't be had in time).
inline std::string PageHtml(WebKitWebView *View) {
  PumpUntil([View] { return !webkit_web_view_is_loading(View); }, 10000);
  WebKitWebResource *Resource = webkit_web_view_get_main_resource(View);
  if (!Resource)
    return {};
  struct TState {
    bool Done = false;
    std::string Html;
  };
  // Left to the callback when it comes too late, so it never writes into a gone frame.
  auto *State = new TState;
  webkit_web_resource_get_data(
      Resource, nullptr,
      [](GObject *Source, GAsyncResult *Result, gpointer Data) {
        auto *S = static_cast<TState *>(Data);
        gsize Len = 0;
        guchar *Bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(Source), Result, &Len, nullptr);
        if (Bytes)
          S->Html.assign(reinterpret_cast<char *>(Bytes), Len);
        g_free(Bytes);
        S->Done = true;
      },
      State);
  if (!PumpUntil([&] { return State->Done; }, 5000))
    return {};
  std::string Html = State->Html;
  delete State;
  return Html;
}

// ---- Pointer events on a list. ----

// Gives View a double-click of the first button at X, Y of its rows' area, as GTK delivers the
// second press of one.
inline void DoubleClickAt(Gtk::TreeView &View, int X, int Y) {
  GdkWindow *Bin = View.get_bin_window()->gobj();
  GdkEvent *E = gdk_event_new(GDK_2BUTTON_PRESS);
  E->button.window = GDK_WINDOW(g_object_ref(Bin));
  E->button.send_event = TRUE;
  E->button.time = GDK_CURRENT_TIME;
  E->button.x = X;
  E->button.y = Y;
  E->button.button = 1;
  gdk_event_set_device(E, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(Bin))));
  gtk_widget_event(GTK_WIDGET(View.gobj()), E);
  gdk_event_free(E);
}

// A double-click on the middle of a row, and one below the last row (the list must have room there).
inline void DoubleClickRow(Gtk::TreeView &View, int Row) {
  Gdk::Rectangle Cell;
  View.get_cell_area(Gtk::TreeModel::Path(std::to_string(Row)), *View.get_column(0), Cell);
  DoubleClickAt(View, Cell.get_x() + 5, Cell.get_y() + Cell.get_height() / 2);
}
inline bool DoubleClickBelowTheRows(Gtk::TreeView &View, int Rows) {
  Gdk::Rectangle Cell;
  View.get_cell_area(Gtk::TreeModel::Path(std::to_string(Rows - 1)), *View.get_column(0), Cell);
  const int Y = Cell.get_y() + Cell.get_height() + 10;
  if (Y >= View.get_bin_window()->get_height())
    return false;
  DoubleClickAt(View, Cell.get_x() + 5, Y);
  return true;
}

// ---- A shown main window. ----

// A main window over a settings file of the current format holding one feed, Alpha=http://a/,
// shown, its boxes answered by scripted dialogs; gone (and its events run) after each test.
class TShownMainForm : public ::testing::Test {
protected:
  void SetUp() override {
    StartGtkWithPrivateFolders();
    Form = std::make_unique<TMainForm>(Dialogs);
    WriteCurrentSettings({{"Alpha", "http://a/"}});
    Form->show();
    PumpFor(30);
  }
  void TearDown() override {
    Form.reset();
    PumpFor(10);
  }

  TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
};

// ---- A main window over a store of its own, started again as a new run. ----

// The settings file is the test's; the store, the kept copies and the downloads live in the
// fixture's own folders, and the window has its content window and scripted boxes.
class TMainFormWithStore : public ::testing::Test {
protected:
  void TearDown() override {
    Form.reset();
    Content.reset();
    PumpFor(20);
  }

  std::string StorePath() const { return Store.File("reader.db"); }
  std::string Kept() const { return Store.File("feeds"); }

  // A new window over the same settings and store, as a new run of the reader sees them; Labels
  // gets every status text it shows.
  void Start() {
    Form.reset();
    Content.reset();
    PumpFor(20);
    Form = std::make_unique<TMainForm>(Dialogs);
    Form->SetTempFolder(Downloads.Path() + "/");
    Form->SetStorePaths(StorePath(), Kept());
    Content = std::make_unique<TContentForm>();
    Form->SetContentForm(Content.get());
    Form->ItemsLabel.property_label().signal_changed().connect(
        [this] { Labels.push_back(Form->ItemsLabel.get_text()); });
    Form->show();
    PumpFor(50);
  }

  // Downloads the feed at Position of the list (the first by default) and runs the main loop until
  // the chain has ended.
  void RunChain(int Position = 0) {
    Labels.clear();
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(FeedRow(Position));
    Form->DownloadBtClick();
    ASSERT_TRUE(PumpUntil([&] { return Form->ChainRunning(); }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return !Form->ChainRunning(); }, 30000)) << "the chain never ended";
    PumpFor(50);
  }

  TTempDir Downloads, Store;
  TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TContentForm> Content;
  std::vector<std::string> Labels;
};

// ---- Keys. ----

// Gives Widget a press of Keyval with State as GTK delivers a key of the keyboard, its hardware
// code too (key bindings look keys up by it), and runs the events it caused.
inline void PressKey(Gtk::Widget &Widget, guint Keyval, GdkModifierType State = GdkModifierType(0)) {
  ASSERT_TRUE(PumpUntil([&] { return bool(Widget.get_window()); }, 5000));
  GdkEvent *E = gdk_event_new(GDK_KEY_PRESS);
  E->key.window = GDK_WINDOW(g_object_ref(Widget.get_window()->gobj()));
  E->key.send_event = TRUE;
  E->key.keyval = Keyval;
  E->key.state = State;
  GdkKeymapKey *Codes = nullptr;
  gint N = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), Keyval, &Codes, &N) &&
      N > 0)
    E->key.hardware_keycode = static_cast<guint16>(Codes[0].keycode);
  g_free(Codes);
  gdk_event_set_device(E, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(Widget.gobj(), E);
  gdk_event_free(E);
  PumpFor(20);
}

// ---- A drag with the real pointer. ----

// A small window beside the main window (whose left top corner is X, Y) offering Targets, with the
// bytes Data gives for each. Drag() moves the real pointer with xdotool from it onto the main
// window and drops there once the main window has answered the drag.
class TDragSourceWindow {
public:
  TDragSourceWindow(int X, int Y, const std::vector<std::string> &Targets,
                    std::function<std::string(const std::string &Target)> Data)
      : FX(X), FY(Y) {
    FWindow.set_decorated(false);
    FWindow.set_default_size(80, 80);
    FWindow.move(X + 400, Y);
    FHandle.add(FLabel);
    FWindow.add(FHandle);
    std::vector<Gtk::TargetEntry> Entries;
    for (const std::string &T : Targets)
      Entries.emplace_back(T);
    FHandle.drag_source_set(Entries, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_LINK);
    FHandle.signal_drag_data_get().connect(
        [Data](const Glib::RefPtr<Gdk::DragContext> &, Gtk::SelectionData &Selection, guint, guint) {
          Selection.set(Selection.get_target(), Data(Selection.get_target()));
        });
    FWindow.show_all();
    PumpUntil([this] { return FWindow.get_mapped(); }, 5000);
    HandleDisplayEvents();
  }

  // "" once the drop is made, else why it could not be.
  std::string Drag() { return RealDrag(FHandle, FX + 440, FY + 40, FX + 120, FY + 200); }

private:
  int FX, FY;
  Gtk::Window FWindow;
  Gtk::EventBox FHandle;
  Gtk::Label FLabel{"drag"};
};

// Names of the files in a folder.
inline std::vector<std::string> FilesIn(const std::string &Folder) {
  std::vector<std::string> Names;
  if (DIR *D = ::opendir(Folder.c_str())) {
    while (dirent *E = ::readdir(D))
      if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0)
        Names.push_back(E->d_name);
    ::closedir(D);
  }
  return Names;
}

// The accessible name (and description) of the text in a list's cell that holds a picture and a
// text (a container cell of two), as a screen reader reads it.
inline std::string CellTextName(Gtk::TreeView &List, int Row, int Column, std::string *Description = nullptr) {
  AtkObject *Cell = atk_table_ref_at(ATK_TABLE(AccessibleOf(List)), Row, Column);
  if (!Cell)
    return "(no cell)";
  std::string Name;
  for (int I = 0; I < atk_object_get_n_accessible_children(Cell); ++I) {
    AtkObject *Part = atk_object_ref_accessible_child(Cell, I);
    if (ATK_IS_TEXT(Part)) {
      const char *N = atk_object_get_name(Part);
      Name = N ? N : "";
      if (Description) {
        const char *D = atk_object_get_description(Part);
        *Description = D ? D : "";
      }
    }
    g_object_unref(Part);
  }
  g_object_unref(Cell);
  return Name;
}

} // namespace vesk::test
