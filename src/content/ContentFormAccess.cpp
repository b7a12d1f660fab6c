// The content window for keyboard and screen-reader users: names of the picture buttons (their
// hints), the status text read out as it changes, and the keys: Alt+Left and Alt+Right back and
// forward, Escape stops a download, Alt+Home the channel page, Ctrl+P print, Ctrl+W (and Escape
// on an idle page) hide the window. A key does what its button does, and nothing while the
// button is disabled.
#include "content/ContentForm.h"

namespace vesk {

void TContentForm::SetUpAccess() {
  for (Gtk::Button *Button : {&BackBt, &ForBt, &StopBt, &HomeBt, &PrintBt})
    SetAccessibleName(*Button, Button->get_tooltip_text());
  SetAccessibleName(ProgressBar, "Progress");
  FStatusAnnouncer = std::make_unique<TStatusAnnouncer>(FStatusPanel1, "Status");
  // A page shown beside the main window leaves the keyboard there.
  set_focus_on_map(false);
  signal_key_press_event().connect(sigc::mem_fun(*this, &TContentForm::FormKeyPress), false);
}

bool TContentForm::FormKeyPress(GdkEventKey *Event) {
  const guint Modifiers = Event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
  const guint Key = Event->keyval;
  // Runs Click when Button is enabled; the key is taken either way, so the page never acts on it.
  auto Press = [](Gtk::Button &Button, void (TContentForm::*Click)(), TContentForm &Form) {
    if (Button.get_sensitive())
      (Form.*Click)();
    return true;
  };
  if (Modifiers == GDK_MOD1_MASK) {
    if (Key == GDK_KEY_Left || Key == GDK_KEY_KP_Left)
      return Press(BackBt, &TContentForm::BackBtClick, *this);
    if (Key == GDK_KEY_Right || Key == GDK_KEY_KP_Right)
      return Press(ForBt, &TContentForm::ForBtClick, *this);
    if (Key == GDK_KEY_Home || Key == GDK_KEY_KP_Home)
      return Press(HomeBt, &TContentForm::HomeBtClick, *this);
  } else if (Modifiers == GDK_CONTROL_MASK) {
    if (Key == GDK_KEY_p || Key == GDK_KEY_P)
      return Press(PrintBt, &TContentForm::PrintBtClick, *this);
    if (Key == GDK_KEY_w || Key == GDK_KEY_W) {
      CloseBtClick();
      return true;
    }
  } else if (Modifiers == 0 && Key == GDK_KEY_Escape) {
    if (DownloadRunning())
      return Press(StopBt, &TContentForm::StopBtClick, *this);
    CloseBtClick();
    return true;
  }
  return false;
}

} // namespace vesk
