// The program entry: one copy per user, then the main window and the content window, then the
// message loop until the main window closes.
#include "app/MainForm.h"
#include "content/ContentForm.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"

#include <gtkmm.h>

int main(int, char **argv) {
  using namespace vesk;
  // The program places its own windows, which needs X11 (XWayland on Wayland desktops).
  gdk_set_allowed_backends("x11");
  // No command-line option is read: the toolkit sees only the program's name.
  int Argc = 1;
  char *Args[] = {argv[0], nullptr};
  char **Argv = Args;
  Gtk::Main Kit(Argc, Argv);

  TInstanceLock Lock;
  const TLockResult Locked = Lock.Acquire();
  if (Locked != TLockResult::Acquired) {
    TGtkDialogService Dialogs;
    Dialogs.ShowPlain(Locked == TLockResult::AlreadyRunning ? SAlreadyRunning : SMutexError);
    return 1;
  }

  Glib::set_application_name(SAppTitle);
  TGtkDialogService Dialogs;
  TMainForm MainForm(Dialogs);
  Dialogs.SetParent(&MainForm);
  TContentForm ContentForm;
  MainForm.SetContentForm(&ContentForm);
  Kit.run(MainForm);
  return 0;
}
