// The program entry: the command line, one copy per user (a second start hands its links to the
// running copy over the session bus), then the main window and the content window, then the
// message loop until the main window closes.
#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/OpmlCommands.h"
#include "content/ContentForm.h"
#include "platform/DesktopNotifier.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/MainLoopProbe.h"
#include "platform/SessionBus.h"

#include <gtkmm.h>

#include <iostream>

namespace {

// The toolkit sees only the program's name: every argument is ours.
void StartToolkit(char *Program, std::unique_ptr<Gtk::Main> &Kit) {
  // The program places its own windows, which needs X11 (XWayland on Wayland desktops).
  gdk_set_allowed_backends("x11");
  // The windows' class, which the desktop entry's StartupWMClass names.
  g_set_prgname("vesk-rss");
  gdk_set_program_class("Vesk-rss");
  int Argc = 1;
  char *Args[] = {Program, nullptr};
  char **Argv = Args;
  Kit = std::make_unique<Gtk::Main>(Argc, Argv);
}

} // namespace

int main(int argc, char **argv) {
  using namespace vesk;
  std::unique_ptr<gchar, decltype(&g_free)> Cwd(g_get_current_dir(), &g_free);
  const TCommandLine Command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), Cwd.get());
  switch (Command.Action) {
  case TCommandAction::Help: std::cout << UsageText("vesk-rss"); return 0;
  case TCommandAction::Version: std::cout << VersionText() << '\n'; return 0;
  case TCommandAction::UsageError:
    std::cerr << "vesk-rss: " << Command.Error << "\n\n" << UsageText("vesk-rss");
    return ExitUsage;
  case TCommandAction::ExportOpml:
    // Reading the settings file needs no lock: a running copy writes it atomically.
    return RunExportOpml(Command.OpmlFile);
  case TCommandAction::ImportOpml:
  case TCommandAction::Run: break;
  }

  TInstanceLock Lock;
  const TLockResult Locked = Lock.Acquire();
  std::string BusError;
  if (Command.Action == TCommandAction::ImportOpml) {
    if (Locked == TLockResult::Acquired)
      return RunImportOpml(Command.OpmlFile); // no copy can start and overwrite the list meanwhile
    if (Locked == TLockResult::AlreadyRunning && HandOverOpmlImport(Command.OpmlFile, BusError) == THandOver::Done)
      return 0;
    std::cerr << (Locked == TLockResult::AlreadyRunning ? SImportNotHandedOver : SMutexError) << '\n';
    if (!BusError.empty())
      std::cerr << "vesk-rss: " << BusError << '\n';
    return 1;
  }
  if (Locked == TLockResult::AlreadyRunning && !Command.Links.empty()) {
    if (HandOverLinks(Command.Links, BusError) == THandOver::Done)
      return 0;
    // The box below says the links were not added; the bus's reason goes to the terminal.
    std::cerr << "vesk-rss: " << BusError << '\n';
  }

  std::unique_ptr<Gtk::Main> Kit;
  StartToolkit(argv[0], Kit);
  if (Locked != TLockResult::Acquired) {
    TGtkDialogService Dialogs;
    if (Locked == TLockResult::Failed)
      Dialogs.ShowPlain(SMutexError);
    else
      Dialogs.ShowPlain(Command.Links.empty() ? SAlreadyRunning : LinksNotHandedOverText(Command.Links));
    return 1;
  }

  Glib::set_application_name(SAppTitle);
  TGtkDialogService Dialogs;
  TMainForm MainForm(Dialogs);
  Dialogs.SetParent(&MainForm);
  TContentForm ContentForm;
  MainForm.SetContentForm(&ContentForm);
  // Notifications of the background refresh; without a session bus the reader runs without them.
  TDesktopNotifier Notifier;
  Notifier.OnActivate = [&MainForm] { MainForm.present(); };

  // Links and imports run once the start sequence has loaded the feed list; those handed over
  // before then wait, so the list they join is the stored one.
  std::vector<std::function<void()>> Waiting;
  bool Ready = false;
  auto WhenReady = [&](std::function<void()> Job) {
    if (Ready)
      MainForm.Guarded(Job);
    else
      Waiting.push_back(std::move(Job));
  };
  if (!Command.Links.empty())
    WhenReady([&MainForm, Links = Command.Links] { MainForm.AddLinks(Links); });
  TBusService Bus;
  Bus.OnAddLinks = [&](const std::vector<std::string> &Links) {
    WhenReady([&MainForm, Links] { MainForm.AddLinks(Links); });
  };
  Bus.OnImportOpml = [&](const std::string &File) { WhenReady([&MainForm, File] { MainForm.ImportOpmlFile(File); }); };
  MainForm.signal_show().connect(
      [&] {
        Glib::signal_idle().connect_once([&] {
          // The bus is reached once the window is up, so the start never waits for it; a second
          // start keeps asking for the name meanwhile. Without a session bus this copy runs
          // alone; a later start with links says so in its box.
          Bus.Start(BusError);
          // Registering for notifications waits for the bus too; the first round comes later.
          std::string NotifierError;
          if (Notifier.Start(NotifierError))
            MainForm.SetNotifier(&Notifier);
          Ready = true;
          std::vector<std::function<void()>> Jobs;
          Jobs.swap(Waiting);
          for (const auto &Job : Jobs)
            MainForm.Guarded(Job);
        });
      },
      true);

  // Benchmarks watch the main loop's stalls and the status line (bench/refresh-stalls).
  std::unique_ptr<TMainLoopProbe> Probe;
  if (const char *ProbeFile = g_getenv("VESK_MAIN_LOOP_PROBE")) {
    Probe = std::make_unique<TMainLoopProbe>(ProbeFile);
    MainForm.ItemsLabel.property_label().signal_changed().connect([&] { Probe->Note(MainForm.ItemsLabel.get_text()); });
  }
  Kit->run(MainForm);
  return 0;
}
